// The dialog in which the user edits the As-Type list.
#pragma once

#include "Forms.h"

class frmEditType : public forms::Form {
public:
    frmEditType();

    // True once the user pressed OK.
    bool gbOKPressed = false;

    forms::PictureBox Picture1{*this};
    forms::ControlArray<forms::Label> Label1{*this, 3};
    forms::Label lblHint{*this};  // says why Add or Update is not offered
    forms::ListBox List1{*this};
    forms::ControlArray<forms::TextBox> Text3{*this, 2};
    forms::ControlArray<forms::CommandButton> cmd{*this, 4};
    forms::Timer Timer1{*this};
    forms::Menu mnuHelp{*this, L"&Help"};

protected:
    void CreateControls() override;
    void Form_Load() override;
    void Form_Activate() override;
    void Form_KeyUp(int& KeyCode, int Shift) override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;

private:
    void List1_Click();
    void Text3_Change(int Index);
    void Text3_GotFocus(int Index);
    void Timer1_Timer();
    void cmd_Click(int Index);
    void mnuHelpItem_Click(int Index);

    // The selected entry's type is in the type field and only its prefix
    // was changed.
    bool IsPrefixChangePending();
    // The type field names the selected entry (ignoring case and blanks).
    bool NamesSelectedEntry();
};
