// The dialog in which the user edits the As-Type list.
#pragma once

#include "Forms.h"
#include "modStatements.h"

class frmEditType : public forms::Form {
public:
    frmEditType();

    // True once the user pressed OK.
    bool gbOKPressed = false;

    forms::PictureBox Picture1{*this};                   // thin strip under the menu bar
    forms::ControlArray<forms::Label> Label1{*this, 3};  // captions: [0] "Type", [1] "As Type", [2] "Prefix"
    forms::Label lblHint{*this};                         // says why Add or Update is not offered
    forms::ListBox List1{*this};                         // the catalogue, sorted
    forms::ControlArray<forms::TextBox> Text3{*this, 2};  // [0] the prefix field, [1] the type field
    // What the type holds, as the property assigns it: [0] "&Value (Let)",
    // [1] "&Object (Set)", [2] "Ei&ther (Let and Set)"; indexed by AsTypeKind
    forms::ControlArray<forms::OptionButton> optKind{*this, 3};
    forms::ControlArray<forms::CommandButton> cmd{*this, 4};  // [0] OK, [1] Add, [2] Delete, [3] Update
    forms::Timer Timer1{*this};                          // re-evaluates which buttons are enabled
    forms::Menu mnuHelp{*this, L"&Help"};                // [0] "&Information": the user guide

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
    void optKind_Click(int Index);
    void Timer1_Timer();
    void cmd_Click(int Index);
    void mnuHelpItem_Click(int Index);

    // The selected entry's type is in the type field and only its prefix or
    // its kind was changed.
    bool IsChangePending();
    // The type field names the selected entry (ignoring case and blanks).
    bool NamesSelectedEntry();
    // Shows the kind that goes with the type field's name, unless the user
    // has chosen one since a line was selected.
    void SuggestKind();
    AsTypeKind ChosenKind() const;

    bool mbKindChosen = false;   // the user chose the kind himself
    bool mbSettingKind = false;  // the kind is being set from code
};
