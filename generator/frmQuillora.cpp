#include "frmQuillora.h"

#include "modAddToINI.h"
#include "modQuillora.h"
#include "modRegistry.h"
#include "modStoredList.h"
#include "resource.h"

#include <algorithm>
#include <map>
#include <set>
#include <cmath>

using forms::Trim;

frmQuillora* gfrmQuillora = nullptr;

namespace {

const wchar_t kCaption[] = L" VH Quilloras";
const wchar_t kCrLf[] = L"\r\n";
// Visual Basic's identifiers end at 255 characters; a prefix is never longer.
const int kMaxPrefix = 255;
// The refused names a message lists one by one.
const int kMaxRefusedShown = 20;
// The type list's design width: where the layout starts it from.
const int kListDesignWidth = 1335;

}  // namespace

frmQuillora::frmQuillora() : Form(L"frmQuillora") { gfrmQuillora = this; }

frmQuillora::~frmQuillora() {
    if (gfrmQuillora == this) gfrmQuillora = nullptr;
}

void frmQuillora::CreateControls() {
    Window.caption = L"Quilloras";
    Window.left = 2190;
    Window.top = 2235;
    Window.width = 7650;
    Window.height = 6990;
    Window.iconResource = IDI_QUILLORA;
    KeyPreview = true;

    Text1.Design(720, 420, 4455, 315);
    Text1.TabIndex = 0;
    cmd[1].Design(720, 840, 2745, 375, L"&Add to Clipboard");
    cmd[1].TabIndex = 1;
    cmd[3].Design(3540, 840, 1605, 375, L"&Clear Clipboard");
    cmd[3].TabIndex = 2;
    chk[0].Design(240, 360, 2340, 240, L"Private General &Declaration", 1);
    chk[0].TabIndex = 3;
    chk[3].Design(2700, 360, 1200, 240, L"Add &vbTab", 1);
    chk[3].SetToolTipText(L" Precede the Variable Declaration with a Tab ");
    chk[3].TabIndex = 4;
    chk[1].Design(240, 660, 3000, 240, L"Public Property Let &Statement", 1);
    chk[1].TabIndex = 5;
    chk[2].Design(240, 960, 3000, 240, L"P&ublic Property Get Statement", 1);
    chk[2].TabIndex = 6;
    // The styles of today's VBA: off unless the user turns them on.
    chk[4].Design(240, 1275, 1300, 240, L"Private &Type", 0);
    chk[4].SetToolTipText(L" Keep the members in one Private Type, reached through 'this' ");
    chk[4].TabIndex = 7;
    lblTypeName.Design(1620, 1275, 435, 195, L"Na&me", true);
    lblTypeName.TabIndex = 8;
    txtTypeName.Design(2115, 1230, 1500, 315, L"TClass");
    txtTypeName.MaxLength = kMaxPrefix;
    txtTypeName.SetToolTipText(L" The name of the Private Type ");
    txtTypeName.TabIndex = 8;
    chk[5].Design(240, 1620, 2100, 240, L"&Raise Changed event", 0);
    chk[5].SetToolTipText(L" A Changed event for each property, raised when its value changes ");
    chk[5].TabIndex = 9;
    chk[6].Design(2460, 1620, 1800, 240, L"&Let/Set as Friend", 0);
    chk[6].SetToolTipText(L" Only the project may set the properties ");
    chk[6].TabIndex = 10;
    // As high as the other push buttons, as clear of the menu bar as the
    // other controls and clear of the list below it.
    cmd[2].Design(6060, 120, 555, 375, L"&Edit");
    cmd[2].SetToolTipText(L" Edit the 'As Type' list. ");
    cmd[2].TabIndex = 11;
    List1.Design(5280, 570, kListDesignWidth, 3030);
    List1.Sorted = true;
    // Long type names end in an ellipsis; every prefix shows whole.
    List1.TabColumn = true;
    List1.TabIndex = 12;
    Text3[1].Design(180, 3660, 495, 315, L"m_");
    Text3[1].AlignRight = true;
    Text3[1].MaxLength = kMaxPrefix;
    Text3[1].SetToolTipText(L" Add this Prefix to the declared Property Name ");
    Text3[1].TabIndex = 13;
    for (int i = 0; i < 2; ++i) {
        Text2[i].MultiLine = true;
        Text2[i].ScrollBarVertical = true;
    }
    Text2[0].Design(720, 3660, 5895, 975);
    Text2[0].SetToolTipText(L" Created Declaration Statements ");
    Text2[0].TabIndex = 14;
    Text2[1].Design(720, 4680, 5895, 2175);
    Text2[1].SetToolTipText(L" Created Let or Get Statements ");
    Text2[1].TabIndex = 15;
    cmd[0].Design(6840, 6480, 735, 375, L"&OK");
    cmd[0].TabIndex = 16;
    // Each label shares its TabIndex with the field its access key focuses.
    Label1[0].Design(780, 180, 1050, 195, L"Property &Name", true);
    Label1[0].TabIndex = 0;
    Label1[1].Design(5340, 180, 585, 195, L"As T&ype", true);
    Label1[1].TabIndex = 12;
    // The two prefix fields, named where the keyboard and a screen reader
    // find them: above each, in the margin's full width.
    lblTypePrefix.AlignRight = true;
    lblTypePrefix.Design(60, 180, 615, 195, L"&Prefix");
    lblTypePrefix.TabIndex = 20;
    lblMemberPrefix.Design(60, 3420, 705, 195, L"Mem&ber");
    lblMemberPrefix.TabIndex = 13;
    // The panes' names: the upper one's on the row of "Member", the lower
    // one's in the margin beside its first line (it moves with the splitter).
    // Clear of "Member" before it, so that the two read as two names.
    lblDeclarations.Design(840, 3420, 1050, 195, L"Declarat&ions", true);
    lblDeclarations.TabIndex = 14;
    lblProcedures.AlignRight = true;
    lblProcedures.Design(60, 4725, 615, 195, L"Let/&Get");
    lblProcedures.TabIndex = 15;
    Frame1.Design(720, 1380, 4455, 1980, L" Create ");
    Frame1.TabIndex = 19;
    Text3[0].Design(180, 420, 480, 315, L"vnt");
    Text3[0].AlignRight = true;
    Text3[0].MaxLength = kMaxPrefix;
    Text3[0].SetToolTipText(L" Add this Prefix to the Property Name ");
    Text3[0].TabIndex = 20;
    Picture1.Design(0, 0, 7650, 60);
    Picture1.AlignTop = true;
    Picture1.TabIndex = 21;
    picSplit.Design(6720, 3540, 795, 195);
    picSplit.Pointer = forms::vbCustom;
    picSplit.PointerIconResource = IDC_SPLITTER;
    picSplit.TabIndex = 22;
    txtSplit.Design(6660, 3240, 975, 195);
    txtSplit.SetVisible(false);
    txtSplit.TabIndex = 23;
    Timer1.Interval = 1000;

    mnuFile.AddItem(L"E&xit");
    mnuWindow.AddItem(L"&Center");
    mnuHelp.AddItem(L"&Readme...");
    mnuHelp.AddItem(L"&About");

    for (int i = 0; i < cmd.Count(); ++i) cmd[i].Click = [this, i] { cmd_Click(i); };
    for (int i = 0; i < chk.Count(); ++i) chk[i].Click = [this, i] { chk_Click(i); };
    for (int i = 0; i < Text2.Count(); ++i) Text2[i].Change = [this, i] { Text2_Change(i); };
    List1.Click = [this] { List1_Click(); };
    List1.KeyPress = [this](int& KeyAscii) { List1_KeyPress(KeyAscii); };
    Text1.Change = [this] { Text1_Change(); };
    Text1.GotFocus = [this] { Text1_GotFocus(); };
    Text1.KeyPress = [this](int& KeyAscii) { Text1_KeyPress(KeyAscii); };
    Text1.Paste = [this](std::wstring& sText) { Text1_Paste(sText); };
    txtTypeName.KeyPress = [this](int& KeyAscii) { txtTypeName_KeyPress(KeyAscii); };
    txtTypeName.Paste = [this](std::wstring& sText) { txtTypeName_Paste(sText); };
    for (int i = 0; i < Text3.Count(); ++i) {
        Text3[i].KeyPress = [this, i](int& KeyAscii) { Text3_KeyPress(i, KeyAscii); };
        Text3[i].Paste = [this, i](std::wstring& sText) { Text3_Paste(i, sText); };
    }
    Timer1.Tick = [this] { Timer1_Timer(); };
    // A timer's turn comes after the window's first painting.
    tmrShown.Interval = 1;
    tmrShown.Tick = [this] { tmrShown_Timer(); };
    mnuFile.ItemClick = [this](int Index) { mnuFileItem_Click(Index); };
    mnuWindow.ItemClick = [this](int Index) { mnuWindowItem_Click(Index); };
    mnuHelp.ItemClick = [this](int Index) { mnuHelpItem_Click(Index); };
    picSplit.MouseDown = [this](int b, int s, double x, double y) { picSplit_MouseDown(b, s, x, y); };
    picSplit.MouseMove = [this](int b, int s, double x, double y) { picSplit_MouseMove(b, s, x, y); };
    picSplit.MouseUp = [this](int b, int s, double x, double y) { picSplit_MouseUp(b, s, x, y); };
}

// ---------------------------------------------------------------------------
// Start-up, activation and shut-down.

void frmQuillora::Form_Load() {
    if (forms::Application::PrevInstance()) {
        forms::Application::AppActivate(kCaption);
        forms::Application::End();
        return;
    }
    SetCaption(kCaption);
    FitCheckBoxes();
    // Everything stored is read now, each key opened once.
    RegKeysHeldOpen held;
    // The options as stored, once: from here on they are the user's, also
    // across the Edit As Type dialog, until they are stored at the end.
    std::wstring sPrefix;
    int16_t nAddTab = 0;
    DeclarationFieldSettings(sPrefix, nAddTab, false);
    Text3[1].SetText(sPrefix);
    chk[3].SetValue(nAddTab);
    StatementOptions style;
    StyleSettings(style, false);
    chk[4].SetValue(style.bPrivateType ? 1 : 0);
    txtTypeName.SetText(style.sTypeName);
    chk[5].SetValue(style.bChangedEvent ? 1 : 0);
    chk[6].SetValue(style.bFriendSetters ? 1 : 0);
    ShowStyleOptions();
    Text1.SetText(L"");
    LoadAsTypes();
    FillAsTypeList(List1, true);
    PlaceMainWindow();
    SelectLastAsType(List1);
    // The buttons have their state before the window first paints.
    Timer1_Timer();
}

void frmQuillora::Form_Activate() {
    mbDirty = true;
    FocusNameField();
    Timer1_Timer();
}

void frmQuillora::Form_Resize() { ArrangeControls(); }

void frmQuillora::Form_KeyPress(int& KeyAscii) {
    if (KeyAscii == 27) {
        KeyAscii = 0;
        Unload();
    }
}

void frmQuillora::Form_QueryUnload(int& /*Cancel*/, int UnloadMode) {
    if (UnloadMode == forms::vbFormControlMenu) DoClose();
}

void frmQuillora::Form_Unload(int& /*Cancel*/) {
    SaveWindowPlacement(*this);
    std::wstring sPrefix = Trim(Text3[1].Text());
    int16_t nAddTab = int16_t(chk[3].Value());
    DeclarationFieldSettings(sPrefix, nAddTab, true);
    StatementOptions style = CurrentOptions();
    StyleSettings(style, true);
    forms::Application::End();
}

void frmQuillora::DoClose() {
    SaveLastAsType(List1);
    ClearOutput(false);
    Unload();
}

// ---------------------------------------------------------------------------
// Commands.

void frmQuillora::cmd_Click(int Index) {
    forms::TextBox* pFaultField = nullptr;
    switch (Index) {
    case 0: {  // OK
        // An empty name or no type gives no statements worth copying; what
        // was generated already is not generated again. Names that cannot
        // be generated keep the window open, so that they can be corrected.
        if (mbDirty && !Text1.Text().empty() && List1.ListIndex() >= 0) {
            Generated generated = DoAddToClip(true);
            pFaultField = generated.pFaultField;
            if (generated.nRefused > 0) break;
        }
        // If the clipboard is busy the window stays open, so that the
        // output is not lost.
        if (!CopyToClip()) break;
        DoClose();
        return;
    }
    case 1: {  // Add to Clipboard
        // What is missing is said, where the user sets it.
        if (!ReadyToGenerate()) return;
        // Refused names change nothing, the clipboard included.
        Generated generated = DoAddToClip();
        pFaultField = generated.pFaultField;
        if (generated.nGenerated > 0 || generated.nRefused == 0) CopyToClip();
        break;
    }
    case 2:  // Edit
        EditAsTypes(*this, List1);
        EnableAddButton();
        break;
    case 3:  // Clear Clipboard
        ClearOutput(true);
        break;
    }
    Timer1_Timer();
    // After a message about a field the user goes on in that field.
    if (pFaultField && pFaultField != &Text1) {
        FocusFaultField(*pFaultField);
        return;
    }
    FocusNameField();
    // The focus may have been in the name field all along (Enter): the
    // name is selected all the same, so that the next one replaces it.
    if (Index == 1 || pFaultField) SelectName();
}

bool frmQuillora::ClearOutput(const bool& bClearClipboard) {
    while (bClearClipboard && !forms::Clipboard::Clear()) {
        if (forms::MsgBox(L"The clipboard could not be cleared, because another program is using it.\r\n"
                          L"Retry to clear it now; Cancel to keep the clipboard and the panes as they are.",
                          forms::vbRetryCancel | forms::vbExclamation) != forms::vbRetry)
            return false;
    }
    Text1.SetText(L"");
    Text2[0].SetText(L"");
    Text2[1].SetText(L"");
    return true;
}

void frmQuillora::chk_Click(int Index) {
    mbDirty = true;
    if (Index == 4) ShowStyleOptions();
}

// The type's name counts only for a Private Type, and the member prefix
// only without one.
void frmQuillora::ShowStyleOptions() {
    bool bPrivateType = chk[4].Value() == 1;
    txtTypeName.SetEnabled(bPrivateType);
    lblTypeName.SetEnabled(bPrivateType);
    Text3[1].SetEnabled(!bPrivateType);
    lblMemberPrefix.SetEnabled(!bPrivateType);
}

void frmQuillora::txtTypeName_KeyPress(int& KeyAscii) { Text3_KeyPress(0, KeyAscii); }
void frmQuillora::txtTypeName_Paste(std::wstring& sText) { Text3_Paste(0, sText); }

void frmQuillora::List1_Click() {
    mbDirty = true;
    GetSelectedPrefix(List1, Text3[0]);
    EnableAddButton();
}

void frmQuillora::Text1_Change() {
    mbDirty = true;
    EnableAddButton();
}

// Generating needs a name; what else it needs is asked for when it is
// missing, rather than by a button that cannot say why it is disabled.
void frmQuillora::EnableAddButton() { cmd[1].SetEnabled(!Text1.Text().empty()); }

// A type to generate for and at least one statement to write; otherwise a
// message, and the focus where the user puts it right.
bool frmQuillora::ReadyToGenerate() {
    if (List1.ListIndex() < 0) {
        bool bEmpty = List1.ListCount() == 0;
        forms::MsgBox(bEmpty ? L"The type list is empty. Add a type with Edit, then generate."
                             : L"Pick the property's type in the list, then generate.",
                      forms::vbExclamation);
        forms::Control& target = bEmpty ? static_cast<forms::Control&>(cmd[2]) : List1;
        forms::ResumeNext([&target] { target.SetFocus(); });
        return false;
    }
    StatementOptions options = CurrentOptions();
    if (!options.bDeclaration && !options.bLet && !options.bGet) {
        forms::MsgBox(L"Nothing to write: tick at least one of Private General Declaration, Public Property Let "
                      L"Statement and Public Property Get Statement.",
                      forms::vbExclamation);
        forms::ResumeNext([this] { chk[0].SetFocus(); });
        return false;
    }
    return true;
}

void frmQuillora::Text1_GotFocus() { SelectName(); }

void frmQuillora::SelectName() { Text1.SelectWhole(); }

// Type a name, pick a type, press Enter: Enter in the list generates as it
// does in the name field, and the focus goes back to the name.
void frmQuillora::List1_KeyPress(int& KeyAscii) {
    if (KeyAscii != 13) return;
    KeyAscii = 0;
    if (cmd[1].Enabled())
        cmd_Click(1);
    else
        FocusNameField();
}

void frmQuillora::Text1_KeyPress(int& KeyAscii) {
    // Only what can stand in a name, and the separators between names;
    // control keys (Backspace, Ctrl+V, ...) pass.
    // A blank after a comma or semicolon ("Customer, Name") separates
    // names and stands as typed; inside a name it is no part of it.
    if (KeyAscii == ' ') {
        if (!FollowsNameSeparator()) KeyAscii = 0;
    } else if (KeyAscii >= 32 && !IsNameCharacter(wchar_t(KeyAscii))) {
        KeyAscii = 0;
    } else if (KeyAscii == 13) {
        KeyAscii = 0;
        if (cmd[1].Enabled()) cmd_Click(1);
    }
}

bool frmQuillora::FollowsNameSeparator() const {
    int nAt = Text1.SelStart();
    while (nAt > 0) {
        std::wstring sBefore = Text1.Mid(nAt - 1, 1);
        if (sBefore == L"," || sBefore == L";") return true;
        if (sBefore != L" ") return false;
        --nAt;
    }
    return false;
}

// Pasted lines are names one after the other: the line breaks become
// blanks, which separate names as commas do (the one-line field would
// otherwise keep only the first line).
void frmQuillora::Text1_Paste(std::wstring& sText) {
    std::wstring sNames;
    for (wchar_t c : sText) {
        bool bBreak = c == L'\r' || c == L'\n' || c == L'\t';
        if (!bBreak)
            sNames += c;
        else if (sNames.empty() || sNames.back() != L' ')
            sNames += L' ';
    }
    sText = sNames;
}

// The prefixes become part of every name: only what a name may hold.
void frmQuillora::Text3_KeyPress(int /*Index*/, int& KeyAscii) {
    if (KeyAscii >= 32 && !IsIdentifierCharacter(wchar_t(KeyAscii))) KeyAscii = 0;
}

void frmQuillora::Text3_Paste(int /*Index*/, std::wstring& sText) {
    std::wstring sKept;
    for (wchar_t c : sText)
        if (IsIdentifierCharacter(c)) sKept += c;
    sText = sKept;
}

void frmQuillora::Text2_Change(int /*Index*/) {
    // A generation has added what it knows of.
    if (mbAppending) return;
    // The names in the output are read again at the next generation.
    mbNamesKnown = false;
}

void frmQuillora::Timer1_Timer() { cmd[3].SetEnabled(!OutputEmpty()); }

// What the window does not need in order to appear waits until it has.
void frmQuillora::tmrShown_Timer() {
    tmrShown.Enabled = false;
    RegisterAddIn();
}

// The options as the window shows them now.
StatementOptions frmQuillora::CurrentOptions() const {
    StatementOptions options;
    options.bDeclaration = chk[0].Value() == 1;
    options.bLet = chk[1].Value() == 1;
    options.bGet = chk[2].Value() == 1;
    options.bTab = chk[3].Value() == 1;
    options.bPrivateType = chk[4].Value() == 1;
    options.sTypeName = Trim(txtTypeName.Text());
    options.bChangedEvent = chk[5].Value() == 1;
    options.bFriendSetters = chk[6].Value() == 1;
    return options;
}

bool frmQuillora::OutputEmpty() const { return Text2[0].TextLength() == 0 && Text2[1].TextLength() == 0; }

std::set<std::wstring> frmQuillora::NamesInOutput() const {
    std::set<std::wstring> names;
    CollectDeclaredNames(Text2[0].Text(), names);
    CollectDeclaredNames(Text2[1].Text(), names);
    return names;
}

void frmQuillora::FocusNameField() {
    forms::ResumeNext([this] { Text1.SetFocus(); });
}

void frmQuillora::FocusFaultField(forms::TextBox& field) {
    forms::ResumeNext([&field] {
        field.SetFocus();
        field.SelectWhole();
    });
}

// A check box takes the width its caption needs in the font the program
// has; "Add vbTab" moves over when the box beside it grows. Nothing leaves
// the frame.
void frmQuillora::FitCheckBoxes() {
    int limit = Frame1.Width() - 60;
    for (int i : {0, 3, 1, 2, 4, 5, 6}) {
        int left = chk[i].Left();
        if (i == 3) left = std::max(left, chk[0].Left() + chk[0].Width() + 60);
        if (i == 6) left = std::max(left, chk[5].Left() + chk[5].Width() + 60);
        chk[i].SetLeft(left);
        chk[i].SetWidth(std::min(std::max(chk[i].Width(), chk[i].CaptionWidth()), limit - left));
    }
    // The type's name and its label follow its box.
    lblTypeName.SetLeft(std::max(int(lblTypeName.Left()), int(chk[4].Left() + chk[4].Width() + 60)));
    int left = std::max(int(txtTypeName.Left()), int(lblTypeName.Left() + lblTypeName.Width() + 60));
    txtTypeName.SetLeft(left);
    txtTypeName.SetWidth(std::min(int(txtTypeName.Width()), limit - left));
}

// ---------------------------------------------------------------------------
// Menus.

void frmQuillora::mnuFileItem_Click(int Index) {
    if (Index == 0) Unload();
}

void frmQuillora::mnuWindowItem_Click(int Index) {
    if (Index != 0 || WindowState() == forms::vbMaximized) return;
    double left = std::trunc(forms::RoundHalfEven(forms::Screen::Width() - Width()) / 2);
    double top = std::trunc(forms::RoundHalfEven(forms::Screen::Height() - Height()) / 2);
    Move(left, top);
}

void frmQuillora::mnuHelpItem_Click(int Index) {
    if (Index == 0) ShowReadme(*this);
    if (Index == 1) ShowAbout(*this);
}

// ---------------------------------------------------------------------------
// Generation.

// One group of statements per name in the name field, with the selected
// type and the current options. A name Visual Basic would refuse, or one
// already in the output, is left out and named in one message; on OK
// (bSkipGenerated) a name already in the output is simply passed over.
frmQuillora::Generated frmQuillora::DoAddToClip(bool bSkipGenerated) {
    std::wstring sDeclaredPrefix = Trim(Text3[1].Text());
    std::wstring sTypePrefix = Trim(Text3[0].Text());
    const clsAsType* entry = GetSelectedAsTypeEntry(List1);
    std::wstring sAsType = entry ? entry->sAsType : std::wstring();
    AsTypeKind kind = entry ? entry->kind : AsTypeKind::Value;
    StatementOptions options = CurrentOptions();
    Generated result;
    if (options.bPrivateType) {
        std::wstring why = options.sTypeName.empty() ? L"" : IdentifierFault(options.sTypeName);
        if (why.empty() && forms::LCase(options.sTypeName) == kBackingName)
            why = L"is the name of the variable that holds the Type";
        if (options.sTypeName.empty() || !why.empty()) {
            // Nothing is generated into a Type Visual Basic would refuse.
            std::wstring sAsk = L"Type a name for the Private Type, such as TCustomer.";
            forms::MsgBox(options.sTypeName.empty()
                              ? sAsk
                              : L"The Private Type's name " + forms::Quoted(options.sTypeName) + L" " + why +
                                    L".\r\n" + sAsk,
                          forms::vbExclamation);
            result.nRefused = 1;
            result.pFaultField = &txtTypeName;
            return result;
        }
    }

    // The names in the output are read from the panes only after the user
    // changed them; otherwise each generation adds its own. A name whose
    // hash is among them is looked up in the panes themselves.
    if (!mbNamesKnown) {
        mNamesTaken.Clear();
        for (const std::wstring& sName : NamesInOutput()) mNamesTaken.Insert(sName);
        mbNamesKnown = true;
    }
    std::set<std::wstring> sNamesAdded, sNamesInOutput;
    bool bOutputRead = false;
    auto taken = [&](const std::wstring& sName) {
        std::wstring sLower = forms::LCase(sName);
        if (sNamesAdded.count(sLower)) return true;
        if (!mNamesTaken.MayHold(sLower)) return false;
        if (!bOutputRead) {
            sNamesInOutput = NamesInOutput();
            bOutputRead = true;
        }
        return sNamesInOutput.count(sLower) > 0;
    };
    auto take = [&](const std::wstring& sName) {
        std::wstring sLower = forms::LCase(sName);
        sNamesAdded.insert(sLower);
        mNamesTaken.Insert(sLower);
    };

    // This generation's Changed events, each with the property raising it.
    std::map<std::wstring, std::wstring> eventsAdded;
    bool bEvents = options.bChangedEvent && options.bLet;

    std::wstring sDeclarations, sEvents, sProcedures, sRefused;
    for (const std::wstring& sName : SplitPropertyNames(Text1.Text())) {
        std::wstring sFullName = sTypePrefix + sName;
        // In a Private Type the member is the property's own name.
        std::wstring sMemberName = options.bPrivateType ? sFullName : sDeclaredPrefix + sFullName;
        std::wstring sFault;
        forms::TextBox* pField = &Text1;
        for (const std::wstring* identifier : {&sFullName, &sMemberName}) {
            std::wstring why = IdentifierFault(*identifier);
            if (sFault.empty() && !why.empty()) {
                sFault = forms::Quoted(*identifier) + L" " + why;
                // The property's own name is fine: the member prefix is why.
                if (identifier == &sMemberName) {
                    sFault += L" (member prefix " + forms::Quoted(sDeclaredPrefix) + L")";
                    pField = &Text3[1];
                }
            }
        }
        // Without a member prefix the member would carry the property's name.
        if (sFault.empty() && !options.bPrivateType && options.bDeclaration && (options.bLet || options.bGet) &&
            forms::LCase(sMemberName) == forms::LCase(sFullName))
            sFault = forms::Quoted(sFullName) + L" would name both the member and the property (member prefix is empty)";
        // In the Private Type style the Type and its variable have names too.
        if (sFault.empty() && options.bPrivateType) {
            if (forms::LCase(sFullName) == kBackingName)
                sFault = forms::Quoted(sFullName) + L" is the name of the variable that holds the Private Type";
            else if (forms::LCase(sFullName) == forms::LCase(options.sTypeName))
                sFault = forms::Quoted(sFullName) + L" is the Private Type's name";
        }
        std::wstring sEventName = sFullName + L"Changed";
        if (sFault.empty() && bEvents) {
            // Visual Basic takes no "_" in an event's name.
            if (sFullName.find(L'_') != std::wstring::npos)
                sFault = forms::Quoted(sFullName) + L" cannot raise a Changed event: an event's name may not hold '_'";
            else if (!IdentifierFault(sEventName).empty())
                sFault = forms::Quoted(sFullName) + L" cannot raise a Changed event: " + forms::Quoted(sEventName) + L" " +
                         IdentifierFault(sEventName);
        }
        auto raisedBy = eventsAdded.find(forms::LCase(sFullName));
        if (sFault.empty() && raisedBy != eventsAdded.end())
            sFault = forms::Quoted(sFullName) + L" is the name of the Changed event of " + forms::Quoted(raisedBy->second);
        if (sFault.empty() && (taken(sFullName) || taken(sMemberName))) {
            if (bSkipGenerated) continue;
            sFault = forms::Quoted(sName) + L" is already in the output";
        }
        if (sFault.empty() && bEvents && taken(sEventName))
            sFault = forms::Quoted(sFullName) + L" cannot raise a Changed event: the name " + forms::Quoted(sEventName) + L" is taken";
        if (!sFault.empty()) {
            // A box of a few hundred lines would not fit any screen.
            if (result.nRefused < kMaxRefusedShown) sRefused += kCrLf + sFault;
            if (result.nRefused == 0) result.pFaultField = pField;
            ++result.nRefused;
            continue;
        }
        ++result.nGenerated;

        // What stands in the output from now on, as reading it would find it.
        PropertyStatements statements = BuildProperty({sFullName, sMemberName, sAsType, kind}, options);
        if (!statements.sMember.empty()) {
            sDeclarations += statements.sMember;
            take(sMemberName);
        }
        if (!statements.sEvent.empty()) {
            sEvents += statements.sEvent;
            take(sEventName);
            eventsAdded[forms::LCase(sEventName)] = sFullName;
        }
        if (!statements.sProcedures.empty()) {
            sProcedures += statements.sProcedures;
            take(sFullName);
        }
    }

    if (result.nGenerated > 0) {
        // Each pane with its caret at 9999: at its end while it is shorter
        // than that.
        // A generation starts on a line of its own, whatever an edit left at
        // the end of a pane.
        // A Type block or events place the members among what the pane
        // holds; otherwise everything goes at the end.
        bool bPlaced = options.bPrivateType || !sEvents.empty();
        for (auto* pane : {&sDeclarations, &sProcedures}) {
            if (bPlaced && pane == &sDeclarations) continue;
            forms::TextBox& box = Text2[pane == &sDeclarations ? 0 : 1];
            int n = box.TextLength();
            if (!pane->empty() && n > 0 && box.Mid(n - 1, 1) != L"\n") *pane = kCrLf + *pane;
        }
        mbAppending = true;
        if (bPlaced) {
            Text2[0].InsertText(PlanDeclarations(Text2[0].Text(), sDeclarations, sEvents, options), 9999);
        } else {
            Text2[0].AppendText(sDeclarations, 9999);
        }
        Text2[1].AppendText(sProcedures, 9999);
        mbAppending = false;
    }
    mbDirty = false;
    if (result.nRefused > kMaxRefusedShown)
        sRefused += std::wstring(kCrLf) + L"and " + std::to_wstring(result.nRefused - kMaxRefusedShown) + L" more";
    if (!sRefused.empty())
        forms::MsgBox(std::wstring(result.nRefused == 1 ? L"This name was left out:" : L"These names were left out:") +
                          sRefused,
                      forms::vbExclamation);
    return result;
}

// Nothing is generated again on a retry: the panes' text is copied as it
// stands, without the procedures' last line break. It is handed over at
// once, so that the clipboard holds it whatever becomes of the program.
bool frmQuillora::CopyToClip() {
    for (;;) {
        if (OutputEmpty()) return true;
        // Straight from the panes' own text into the clipboard's block.
        bool bCopied = false;
        Text2[0].ReadText([&](std::wstring_view sDeclarations) {
            Text2[1].ReadText([&](std::wstring_view sProcedures) {
                if (sProcedures.size() >= 2 && sProcedures.substr(sProcedures.size() - 2) == kCrLf)
                    sProcedures.remove_suffix(2);
                bCopied = forms::Clipboard::SetText({sDeclarations, sProcedures});
            });
        });
        if (bCopied) return true;
        if (forms::MsgBox(L"The text could not be put on the clipboard, because another program is using it.\r\n"
                          L"Retry to copy the panes' text now; Cancel to leave it in the panes only.",
                          forms::vbRetryCancel | forms::vbExclamation) != forms::vbRetry)
            return false;
    }
}

// ---------------------------------------------------------------------------
// Layout and splitter.

namespace {

const int kMinWidth = 7500, kMinHeight = 6100;  // outer size, normal state
const int kMinPane = 500;
const int kMinSplitter = 1000;
const int kBelowSplitter = 4600;  // the splitter stays this far above the bottom

double R(double twips) { return forms::RoundHalfEven(twips); }

}  // namespace

void frmQuillora::ArrangeControls() {
    if (WindowState() == forms::vbMinimized) return;
    if (WindowState() == forms::vbNormal) {
        SetWidth(std::max(R(Width()), double(kMinWidth)));
        SetHeight(std::max(R(Height()), double(kMinHeight)));
    }
    double SW = ScaleWidth(), SH = ScaleHeight();

    cmd[0].SetLeft(SW - cmd[0].Width() - 60);
    cmd[0].SetTop(SH - cmd[0].Height() - 120);

    double W = std::max(SW - R(Text2[0].Left()) - cmd[0].Width() - 120, double(kMinPane));
    double H;
    if (glSplitter <= 0) {
        H = R(Text2[0].Height());
    } else {
        H = glSplitter;
        // When the window is too low for both bounds the lower one wins, so
        // that successive passes agree.
        if (H < kMinSplitter || SH - kBelowSplitter < kMinSplitter)
            H = kMinSplitter;
        else if (SH - kBelowSplitter < H)
            H = R(SH - kBelowSplitter);
        if (H != glSplitter) {
            glSplitter = int32_t(H);
            SplitterSetting(*this, glSplitter, true);
        }
    }
    Text2[0].SetWidth(W);
    Text2[0].SetHeight(H);

    double L = R(Text2[0].Left());
    double T = Text2[0].Top() + Text2[0].Height() - 10;
    double barWidth = R(Text2[0].Width());
    picSplit.Move(L, T, barWidth, 90);
    txtSplit.Move(L, T, barWidth, 90);
    picSplit.SetBorderStyle(0);

    double T1 = Text2[0].Top() + Text2[0].Height() + 60;
    double lowerHeight = std::max(SH - T1 - 120, double(kMinPane));
    Text2[1].Move(R(Text2[1].Left()), T1, R(Text2[0].Width()), lowerHeight);
    lblProcedures.SetTop(T1 + 45);

    // The list keeps its place beside the name field and reaches into the
    // free column above OK, so that the usual type names show whole.
    double listLeft = Text2[1].Left() + Text2[1].Width() - kListDesignWidth;
    List1.SetLeft(listLeft);
    List1.SetWidth(std::max(SW - 60 - listLeft, double(kListDesignWidth)));
    cmd[2].SetLeft(List1.Left() + List1.Width() - cmd[2].Width() - 30);
    Label1[1].SetLeft(List1.Left() + 30);
    Text1.SetWidth(std::max(double(List1.Left() - Text1.Left() - 60), double(kMinPane)));

    double A = R(Text1.Width() * 0.6);
    double C = Text1.Width() - A - 60;
    cmd[1].SetWidth(A);
    cmd[1].SetLeft(Text1.Left());
    cmd[3].SetLeft(Text1.Left() + Text1.Width() - C);
    cmd[3].SetWidth(C);
}

void frmQuillora::picSplit_MouseDown(int /*Button*/, int /*Shift*/, double /*X*/, double Y) {
    txtSplit.SetBackColorSystem(COLOR_BTNSHADOW);
    txtSplit.SetVisible(true);
    msngSplitOffset = float(picSplit.Top() - Y);
    mbSplitMoving = true;
}

void frmQuillora::picSplit_MouseMove(int /*Button*/, int /*Shift*/, double /*X*/, double Y) {
    if (!mbSplitMoving) return;
    txtSplit.SetTop(msngSplitOffset + Y);
    txtSplit.SetHeight(60);
    txtSplit.ZOrder();
}

void frmQuillora::picSplit_MouseUp(int /*Button*/, int /*Shift*/, double /*X*/, double /*Y*/) {
    txtSplit.SetVisible(false);
    mbSplitMoving = false;
    // Dragged past the top it stops at its least height, as when dragged
    // just there; the layout holds the lower bound.
    int32_t v = std::max(int32_t(R(txtSplit.Top()) - R(Text2[0].Top())), int32_t(kMinSplitter));
    glSplitter = v;
    SplitterSetting(*this, v, true);
    ArrangeControls();
}

// ---------------------------------------------------------------------------
// Placement.

void frmQuillora::PlaceMainWindow() {
    int16_t nState = forms::vbNormal;
    int32_t nLeft = 0, nTop = 0, nWidth = 0, nHeight = 0;
    if (RestoreWindowPlacement(*this, nState, nLeft, nTop, nWidth, nHeight)) {
        if (WindowState() != forms::vbNormal) SetWindowState(forms::vbNormal);
        SetWidth(nWidth);
        SetHeight(nHeight);
        nLeft = ClampToScreen(nLeft, true);
        nTop = ClampToScreen(nTop, false);
        Move(nLeft, nTop);
        // The window never starts minimized.
        if (nState == forms::vbMinimized) nState = forms::vbNormal;
        SetWindowState(nState);
    } else {
        mnuWindowItem_Click(0);
    }
    glSplitter = SplitterSetting(*this, 0, false);
}

int32_t frmQuillora::ClampToScreen(int32_t& value, bool horizontal) {
    if (value < 0) {
        value = 0;
        return value;
    }
    double limit = horizontal ? double(forms::Screen::Width()) - Width()
                              : double(forms::Screen::Height()) - Height() - 500;
    if (!(limit >= value)) value = int32_t(R(limit));
    return value;
}
