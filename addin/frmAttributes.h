// The small dialogs of the attribute commands: a member's description, and
// the type and name of a new collection class.
#pragma once

#include "Forms.h"

#include <string>
#include <vector>

// "Set Description": the text the Object Browser shows for a member.
class frmDescription : public forms::Form {
public:
    frmDescription(std::wstring member, std::wstring proposed);
    // Modal over the host's window; true with Text() when the user chose OK.
    bool Run(HWND owner);
    const std::wstring& Text() const { return text_; }

    forms::Label lblDescription{*this};
    forms::TextBox txtDescription{*this};
    forms::Label lblHint{*this};
    forms::CommandButton cmdOK{*this};
    forms::CommandButton cmdCancel{*this};

protected:
    void CreateControls() override;
    void Form_Load() override;
    void Form_KeyPress(int& KeyAscii) override;
    void Form_KeyUp(int& KeyCode, int Shift) override;

private:
    void cmdOK_Click();
    std::wstring member_, proposed_, text_;
    bool chosen_ = false;
};

// "New Collection Class": the type the collection holds (from the
// generator's type list) and the class's name.
class frmCollection : public forms::Form {
public:
    // types: the object types to offer; taken: the project's module names.
    frmCollection(std::vector<std::wstring> types, std::vector<std::wstring> taken);
    bool Run(HWND owner);
    const std::wstring& ItemType() const { return type_; }
    const std::wstring& ClassName() const { return name_; }
    bool Keyed() const { return keyed_; }

    forms::Label lblType{*this};
    forms::ListBox lstTypes{*this};
    forms::Label lblName{*this};
    forms::TextBox txtName{*this};
    forms::CheckBox chkKeyed{*this};
    forms::CommandButton cmdOK{*this};
    forms::CommandButton cmdCancel{*this};

protected:
    void CreateControls() override;
    void Form_Load() override;
    void Form_KeyPress(int& KeyAscii) override;
    void Form_KeyUp(int& KeyCode, int Shift) override;

private:
    void lstTypes_Click();
    void cmdOK_Click();
    std::vector<std::wstring> types_, taken_;
    std::wstring type_, name_, suggested_;
    bool keyed_ = false, chosen_ = false;
};
