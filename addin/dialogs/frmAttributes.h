// The small dialogs of the attribute commands: a member's description, and
// the type and name of a new collection class.
#pragma once

#include "Forms.h"

#include <string>
#include <vector>

// A small dialog that asks and is answered with OK: Enter is OK wherever
// the focus is (Cancel pressed by Enter cancels), Escape cancels on its
// release, as the other dialogs do.
class AskingForm : public forms::Form {
public:
    using forms::Form::Form;
    // Modal over the host's window; true when the user chose OK and OK
    // took the answer.
    bool Run(HWND owner);

protected:
    void Form_KeyPress(int& KeyAscii) override;
    void Form_KeyUp(int& KeyCode, int Shift) override;
    // A fixed dialog of this size (twips, inside its frame) over its owner,
    // out of the taskbar, seeing its keys first.
    void DesignWindow(const std::wstring& caption, int width, int height);
    // OK: takes the answer and closes, or says what is wrong and stays.
    virtual void cmdOK_Click() = 0;
    void Chosen();

private:
    bool chosen_ = false;
};

// "Set Description": the text the Object Browser shows for a member.
class frmDescription : public AskingForm {
public:
    frmDescription(std::wstring member, std::wstring proposed);
    const std::wstring& Text() const { return text_; }

    forms::Label lblDescription{*this};
    forms::TextBox txtDescription{*this};
    forms::Label lblHint{*this};
    forms::CommandButton cmdOK{*this};
    forms::CommandButton cmdCancel{*this};

protected:
    void CreateControls() override;
    void Form_Load() override;
    void cmdOK_Click() override;

private:
    std::wstring member_, proposed_, text_;
};

// "New Collection Class": the type the collection holds (from the
// generator's type list) and the class's name.
class frmCollection : public AskingForm {
public:
    // types: the types to offer; taken: the project's module names.
    frmCollection(std::vector<std::wstring> types, std::vector<std::wstring> taken);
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
    void cmdOK_Click() override;

private:
    void lstTypes_Click();
    std::vector<std::wstring> types_, taken_;
    std::wstring type_, name_, suggested_;
    bool keyed_ = false;
};
