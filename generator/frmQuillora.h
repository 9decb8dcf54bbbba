// The main window: the generator's inputs, the two output panes and the
// commands.
#pragma once

#include "Forms.h"
#include "modQuillora.h"
#include "modStatements.h"

#include <cstdint>
#include <set>
#include <string>

class frmQuillora : public forms::Form {
public:
    frmQuillora();
    ~frmQuillora() override;

    struct Generated {
        int nGenerated = 0;  // names whose statements were appended
        int nRefused = 0;    // names left out, each named in the message
        // The field whose text made the first refusal, where the user
        // corrects it.
        forms::TextBox* pFaultField = nullptr;
    };
    // Generates the statements for the names in the name field and appends
    // them to the output; with bSkipGenerated, names already in the output
    // are passed over without a word.
    Generated DoAddToClip(bool bSkipGenerated = false);

    // Placement of the window (restored at load, centred on request).
    void PlaceMainWindow();
    int32_t ClampToScreen(int32_t& value, bool horizontal);

    // The output is the two panes' text; generating only appends to it.
    bool mbDirty = false;
    bool mbAppending = false;  // a generation is adding its text to the panes
    // The members and properties in the output, in lower case, while known.
    NameHashes mNamesTaken;
    bool mbNamesKnown = false;
    // Splitter drag in progress, and the offset from the pointer to the
    // indicator's top.
    bool mbSplitMoving = false;
    float msngSplitOffset = 0;

    forms::TextBox Text1{*this};  // the property name field (several names, separated by commas)
    // [0] "&OK": generate if needed, copy, close; [1] "&Add to Clipboard";
    // [2] "&Edit": the type list's editor; [3] "&Clear Clipboard"
    forms::ControlArray<forms::CommandButton> cmd{*this, 4};
    forms::Frame Frame1{*this};  // " Create ", around the check boxes
    // [0] "Private General Declaration"; [1] "Public Property Let Statement"
    // (the Set procedure for an object type); [2] "Public Property Get
    // Statement"; [3] "Add vbTab": the declaration indented, a tab before As;
    // [4] "Private &Type": the members in one Private Type; [5] "&Raise
    // Changed event"; [6] "&Let/Set as Friend"
    forms::ControlArray<forms::CheckBox> chk{*this, 7, &Frame1};
    forms::Label lblTypeName{*this, &Frame1};    // "Na&me", before txtTypeName
    forms::TextBox txtTypeName{*this, &Frame1};  // the Private Type's name
    forms::ListBox List1{*this};  // the type list, sorted; item data: the entry's key
    // [0] the type prefix, put before the property name; [1] the member
    // prefix, put before the property's full name in the declaration
    forms::ControlArray<forms::TextBox> Text3{*this, 2};
    // [0] the declarations pane; [1] the procedures pane
    forms::ControlArray<forms::TextBox> Text2{*this, 2};
    forms::ControlArray<forms::Label> Label1{*this, 2};  // [0] "Property Name", [1] "As Type"
    forms::Label lblTypePrefix{*this};                  // above Text3[0]
    forms::Label lblMemberPrefix{*this};                // above Text3[1]
    forms::Label lblDeclarations{*this};                // above Text2[0]
    forms::Label lblProcedures{*this};                  // beside Text2[1], follows it
    forms::PictureBox Picture1{*this};  // thin strip along the top edge
    forms::PictureBox picSplit{*this};  // the splitter bar between the panes
    forms::PictureBox txtSplit{*this};  // the bar's shadow while it is dragged
    forms::Timer Timer1{*this};         // re-evaluates "&Clear Clipboard" every second
    forms::Timer tmrShown{*this};       // once, when the window has appeared
    forms::Menu mnuFile{*this, L"&File"};      // [0] "E&xit"
    forms::Menu mnuWindow{*this, L"&Window"};  // [0] "&Center"
    forms::Menu mnuHelp{*this, L"&Help"};      // [0] "&Readme...", [1] "&About"

protected:
    void CreateControls() override;
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;
    void Form_KeyPress(int& KeyAscii) override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    void Form_Unload(int& Cancel) override;

private:
    void cmd_Click(int Index);
    void chk_Click(int Index);
    void txtTypeName_KeyPress(int& KeyAscii);
    void txtTypeName_Paste(std::wstring& sText);
    void ShowStyleOptions();
    void List1_Click();
    void List1_KeyPress(int& KeyAscii);
    void Text1_Change();
    void Text1_GotFocus();
    void Text1_KeyPress(int& KeyAscii);
    void Text1_Paste(std::wstring& sText);
    void Text3_KeyPress(int Index, int& KeyAscii);
    void Text3_Paste(int Index, std::wstring& sText);
    void Text2_Change(int Index);
    void Timer1_Timer();
    void tmrShown_Timer();
    void mnuFileItem_Click(int Index);
    void mnuWindowItem_Click(int Index);
    void mnuHelpItem_Click(int Index);
    void picSplit_MouseDown(int Button, int Shift, double X, double Y);
    void picSplit_MouseMove(int Button, int Shift, double X, double Y);
    void picSplit_MouseUp(int Button, int Shift, double X, double Y);

    bool CopyToClip();
    bool OutputEmpty() const;
    StatementOptions CurrentOptions() const;
    std::set<std::wstring> NamesInOutput() const;
    bool ClearOutput(const bool& bClearClipboard);
    void DoClose();
    void EnableAddButton();
    void FocusNameField();
    bool ReadyToGenerate();
    // The caret stands after a comma or semicolon, blanks between.
    bool FollowsNameSeparator() const;
    // The focus in the field a message was about, its text selected.
    void FocusFaultField(forms::TextBox& field);
    void SelectName();
    void FitCheckBoxes();

public:
    void ArrangeControls();
};

extern frmQuillora* gfrmQuillora;
