#include "frmEditType.h"

#include "modQuillora.h"

using forms::LCase;
using forms::Trim;

namespace {
const int kType = 1, kPrefix = 0;               // Text3 indexes
const int kOK = 0, kAdd = 1, kDelete = 2, kUpdate = 3;  // cmd indexes
const int kMaxField = kMaxAsTypeField;
}  // namespace

frmEditType::frmEditType() : Form(L"frmEditType") {}

void frmEditType::CreateControls() {
    Window.caption = L" Edit As Type";
    Window.border = FixedToolWindow;
    Window.clientSize = true;
    Window.width = 5445;
    Window.height = 3840;
    Window.centerOwner = true;
    Window.showInTaskbar = false;
    KeyPreview = true;

    Picture1.Design(0, 0, 5445, 60);
    Picture1.AlignTop = true;
    // Each label shares its TabIndex with the field its access key focuses.
    Label1[1].Design(240, 120, 585, 195, L"A&s Type", true);
    Label1[1].TabIndex = 0;
    Label1[0].Design(2700, 120, 360, 195, L"T&ype", true);
    Label1[0].TabIndex = 1;
    Label1[2].Design(4680, 120, 390, 195, L"&Prefix", true);
    Label1[2].TabIndex = 2;
    lblHint.Design(2640, 2000, 2595, 615, L"");
    List1.Design(180, 360, 2355, 3375);
    List1.Sorted = true;
    // Wide enough for the longer names most lists hold (Scripting.Dictionary)
    // beside their prefixes; longer names end in an ellipsis.
    List1.TabColumn = true;
    List1.TabIndex = 0;
    Text3[kType].Design(2640, 360, 1980, 315, L"Variant");
    Text3[kType].MaxLength = kMaxField;
    Text3[kType].TabIndex = 1;
    Text3[kPrefix].Design(4680, 360, 540, 315, L"vnt");
    Text3[kPrefix].MaxLength = kMaxField;
    Text3[kPrefix].TabIndex = 2;
    const wchar_t* const kinds[] = {L"&Value (Let)", L"&Object (Set)", L"Ei&ther (Let and Set)"};
    const wchar_t* const tips[] = {L" Values of this type are values: the property gets a Property Let ",
                                   L" Values of this type are objects: the property gets a Property Set ",
                                   L" A Variant holds values or objects: the property gets a Let and a Set "};
    for (int i = 0; i < 3; ++i) {
        optKind[i].Design(2640, 1200 + 240 * i, 2595, 240, kinds[i], i == 0 ? 1 : 0);
        optKind[i].SetToolTipText(tips[i]);
        optKind[i].TabIndex = 3;
    }
    optKind[0].GroupStart = true;
    cmd[kAdd].Design(2640, 780, 795, 375, L"&Add");
    cmd[kAdd].TabIndex = 4;
    cmd[kDelete].Design(3540, 780, 795, 375, L"&Delete");
    cmd[kDelete].TabIndex = 5;
    cmd[kUpdate].Design(4440, 780, 795, 375, L"&Update");
    cmd[kUpdate].TabIndex = 6;
    cmd[kOK].Design(4440, 3360, 855, 375, L"O&K");
    cmd[kOK].TabIndex = 7;
    Timer1.Interval = 1000;
    mnuHelp.AddItem(L"&Information");

    List1.Click = [this] { List1_Click(); };
    for (int i = 0; i < Text3.Count(); ++i) {
        Text3[i].Change = [this, i] { Text3_Change(i); };
        Text3[i].GotFocus = [this, i] { Text3_GotFocus(i); };
    }
    for (int i = 0; i < optKind.Count(); ++i) optKind[i].Click = [this, i] { optKind_Click(i); };
    for (int i = 0; i < cmd.Count(); ++i) cmd[i].Click = [this, i] { cmd_Click(i); };
    Timer1.Tick = [this] { Timer1_Timer(); };
    mnuHelp.ItemClick = [this](int Index) { mnuHelpItem_Click(Index); };
}

void frmEditType::Form_Load() {
    // What the user deleted stays deleted, also after an Escape: the list
    // shows the catalogue as he left it.
    FillAsTypeList(List1, false);
    if (List1.ListCount() == 0)
        cmd[kDelete].SetEnabled(false);
    else
        List1.SetListIndex(0);
    Timer1_Timer();
}

void frmEditType::Form_Activate() { gbOKPressed = false; }

void frmEditType::Form_KeyUp(int& KeyCode, int /*Shift*/) {
    if (KeyCode == 27) Unload();
}

void frmEditType::Form_QueryUnload(int& /*Cancel*/, int UnloadMode) {
    if (UnloadMode != forms::vbFormControlMenu) return;
    // The close box throws the edits away.
    LoadAsTypes();
    gbOKPressed = false;
}

void frmEditType::List1_Click() {
    mbKindChosen = false;
    GetSelectedPrefix(List1, Text3[kPrefix]);
    Text3[kType].SetText(GetSelectedAsType(List1));
}

void frmEditType::Text3_Change(int Index) {
    if (Index == kType) SuggestKind();
    Timer1_Timer();
}

void frmEditType::optKind_Click(int Index) {
    // A button switched off by its neighbour says nothing of its own.
    if (optKind[Index].Value() == 0) return;
    if (!mbSettingKind) mbKindChosen = true;
    Timer1_Timer();
}

AsTypeKind frmEditType::ChosenKind() const {
    for (int i = 0; i < optKind.Count(); ++i)
        if (optKind[i].Value() == 1) return AssignedKind(Text3[kType].Text(), AsTypeKind(i));
    return AsTypeKind::Value;
}

void frmEditType::SuggestKind() {
    // An array is assigned with Let whatever its elements are: the other
    // kinds are no choice for it.
    bool bArray = IsArrayType(Text3[kType].Text());
    for (int i = 1; i < optKind.Count(); ++i) optKind[i].SetEnabled(!bArray);
    if (mbKindChosen && !bArray) return;
    AsTypeKind kind;
    if (bArray)
        kind = AsTypeKind::Value;
    else if (NamesSelectedEntry())
        kind = GetSelectedAsTypeEntry(List1)->kind;
    else
        // A class wrongly taken for a value fails only at run time; an enum
        // wrongly taken for an object already fails to compile.
        kind = IsVbValueType(Text3[kType].Text()) ? AsTypeKind::Value : AsTypeKind::Object;
    mbSettingKind = true;
    for (int i = 0; i < optKind.Count(); ++i) optKind[i].SetValue(i == int(kind) ? 1 : 0);
    mbSettingKind = false;
}

void frmEditType::Text3_GotFocus(int Index) {
    Text3[Index].SetSelStart(0);
    Text3[Index].SetSelLength(int(Text3[Index].Text().size()));
}

bool frmEditType::NamesSelectedEntry() {
    const clsAsType* entry = GetSelectedAsTypeEntry(List1);
    return entry && LCase(Trim(Text3[kType].Text())) == LCase(Trim(entry->sAsType));
}

bool frmEditType::IsChangePending() {
    if (!NamesSelectedEntry()) return false;
    const clsAsType* entry = GetSelectedAsTypeEntry(List1);
    return Text3[kPrefix].Text() != entry->sAsTypePrefix || ChosenKind() != entry->kind;
}

// Enabling of Add, Delete and Update; run by the timer and at every change
// of the two fields.
void frmEditType::Timer1_Timer() {
    std::wstring sType = Trim(Text3[kType].Text());
    std::wstring sPrefix = Trim(Text3[kPrefix].Text());
    bool bNew = IsNewAsType(LCase(sType));
    std::wstring sTypeFault = sType.empty() ? L"" : AsTypeNameFault(sType);
    // The limits hold for the list itself, however the fields were filled:
    // a longer text could not be read back.
    bool bTooLong = Text3[kType].Text().size() > size_t(kMaxField) || Text3[kPrefix].Text().size() > size_t(kMaxField);
    // A blank name or prefix could not be stored: the list would end there.
    bool bStorable = !sType.empty() && !sPrefix.empty() && sTypeFault.empty() && !bTooLong;
    bool bSelected = List1.ListIndex() >= 0;

    cmd[kAdd].SetEnabled(bNew && bStorable);
    cmd[kDelete].SetEnabled(List1.ListCount() > 0 && bSelected);
    cmd[kUpdate].SetEnabled(List1.ListCount() > 0 && bSelected && bStorable &&
                            (bNew || IsChangePending()));

    std::wstring sHint;
    if (sType.empty())
        sHint = L"Type a name for the type.";
    else if (!sTypeFault.empty())
        sHint = L"The type name " + sTypeFault + L".";
    else if (bTooLong)
        sHint = L"A type name or prefix has at most 255 characters.";
    else if (sPrefix.empty())
        sHint = L"Type a prefix for the type.";
    else if (!bNew && !NamesSelectedEntry())
        sHint = L"This type is in the list already.";
    lblHint.SetCaption(sHint);
}

void frmEditType::cmd_Click(int Index) {
    switch (Index) {
    case kOK:
        gbOKPressed = true;
        // A name or prefix left typed in the fields counts as if its button
        // had been pressed.
        if (cmd[kAdd].Enabled())
            AddNewAsType(List1, Text3[kPrefix].Text(), Text3[kType].Text(), ChosenKind());
        else if (cmd[kUpdate].Enabled() && IsChangePending())
            UpdateAsType(List1, Text3[kPrefix].Text(), Text3[kType].Text(), ChosenKind());
        Unload();
        return;
    case kAdd:
        AddNewAsType(List1, Text3[kPrefix].Text(), Text3[kType].Text(), ChosenKind());
        if (List1.ListCount() > 0) cmd[kDelete].SetEnabled(true);
        break;
    case kDelete:
        DeleteAsType(List1);
        if (List1.ListCount() == 0) {
            cmd[kDelete].SetEnabled(false);
            Text3[kType].SetText(L"");
            Text3[kPrefix].SetText(L"");
            Text3[kType].SetFocus();
        } else {
            // Not on Delete: a second Enter or Space must not delete the
            // neighbour too.
            List1.SetFocus();
        }
        break;
    case kUpdate:
        UpdateAsType(List1, Text3[kPrefix].Text(), Text3[kType].Text(), ChosenKind());
        break;
    }
    Timer1_Timer();
    // Ready for the next type. Add and Update turn themselves off, and the
    // focus must not fall to Delete, where Enter would delete what was just
    // added.
    if (Index == kAdd || Index == kUpdate) Text3[kType].SetFocus();
}

void frmEditType::mnuHelpItem_Click(int Index) {
    if (Index == 0) ShowInformation(*this);
}
