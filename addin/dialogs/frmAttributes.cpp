/*
 * Two modal dialogs share one base. AskingForm::Run shows the form modally and returns chosen_,
 * which only Chosen sets, just before Unload. So Run reports true only after a subclass's
 * cmdOK_Click has accepted the input. frmDescription flattens the typed text to one trimmed line
 * and refuses characters outside the ANSI code page. frmCollection lists the given types, proposes
 * a class name from the selected one, and refuses names that are empty, invalid or already among
 * taken_. On refusal either dialog shows a message box, puts the focus back and stays open; the
 * results are stored only on acceptance.
 */
#include "dialogs/frmAttributes.h"

#include "model/ModuleFile.h"
#include "modQuillora.h"

#include <algorithm>

namespace {
const int kMargin = 120, kButtonWidth = 1215, kButtonHeight = 375;

// Both sides pass through forms::LCase before comparing, so suggested and typed names are tested
// for clashes the same way; an empty list gives false.
bool Taken(const std::vector<std::wstring>& names, const std::wstring& name) {
    for (const std::wstring& other : names)
        if (forms::LCase(other) == forms::LCase(name)) return true;
    return false;
}
}  // namespace

// ---------------------------------------------------------------------------
// AskingForm

bool AskingForm::Run(HWND owner) {
    // Reset so that a second Run of the same form does not report an earlier OK.
    chosen_ = false;
    Show(forms::vbModal, owner);
    return chosen_;
}

void AskingForm::Form_KeyPress(int& KeyAscii) {
    // Enter goes to the subclass's cmdOK_Click, which may refuse and leave the form open; Escape
    // is swallowed here and acted on in Form_KeyUp.
    if (KeyAscii == 13) {
        KeyAscii = 0;
        cmdOK_Click();
    }
    if (KeyAscii == 27) KeyAscii = 0;
}

void AskingForm::Form_KeyUp(int& KeyCode, int /*Shift*/) {
    // Escape closes without Chosen, so Run returns false.
    if (KeyCode == 27) Unload();
}

void AskingForm::DesignWindow(const std::wstring& caption, int width, int height) {
    Window.caption = caption;
    Window.clientSize = true;
    Window.width = width;
    Window.height = height;
    Window.centerOwner = true;
    Window.showInTaskbar = false;
    KeyPreview = true;
}

void AskingForm::Chosen() {
    chosen_ = true;
    Unload();
}

// ---------------------------------------------------------------------------
// frmDescription

frmDescription::frmDescription(std::wstring member, std::wstring proposed)
    : AskingForm(L"frmDescription"), member_(std::move(member)), proposed_(std::move(proposed)) {}

void frmDescription::CreateControls() {
    // The buttons are right-aligned: OK at 6000 - 240 - 2430 = 3330 and Cancel at 6000 - 120 -
    // 1215 = 4665, leaving 120 twips between them and 120 to the right edge.
    DesignWindow(L"Set Description", 6000, 1935);
    lblDescription.Design(kMargin, kMargin, 5760, 195, L"&Description of " + member_ + L":", true);
    lblDescription.TabIndex = 0;
    txtDescription.Design(kMargin, 360, 5760, 315, proposed_);
    txtDescription.MaxLength = 900;  // it stands on one line of at most 1,023 characters
    txtDescription.TabIndex = 0;
    lblHint.Design(kMargin, 780, 5760, 195, L"Shown in the Object Browser. Empty: no description.", true);
    cmdOK.Design(6000 - 2 * kMargin - 2 * kButtonWidth, 1440, kButtonWidth, kButtonHeight, L"OK");
    cmdOK.TabIndex = 1;
    cmdCancel.Design(6000 - kMargin - kButtonWidth, 1440, kButtonWidth, kButtonHeight, L"Cancel");
    cmdCancel.TabIndex = 2;
    cmdOK.Click = [this] { cmdOK_Click(); };
    cmdCancel.Click = [this] { Unload(); };
}

void frmDescription::Form_Load() { txtDescription.SelectWhole(); }

void frmDescription::cmdOK_Click() {
    // One line: a line break typed or pasted becomes a blank.
    text_ = txtDescription.Text();
    // Each of CR and LF is replaced on its own and runs are not collapsed: "a\r\nb" becomes "a  b"
    // with two blanks, and only the ends are trimmed.
    for (wchar_t& c : text_)
        if (c == L'\r' || c == L'\n' || c == L'\t') c = L' ';
    text_ = forms::Trim(text_);
    // Both hosts keep a description in the ANSI code page: VB6 would turn
    // what it cannot hold into "?" without a word, so it is said here.
    std::wstring outside = CharactersOutsideAnsi(text_);
    // On refusal text_ already holds the cleaned text, but Run still returns false unless a later
    // OK passes this check.
    if (!outside.empty()) {
        forms::MsgBox(L"The description holds characters that the ANSI code page of this computer cannot hold (" +
                          outside + L"), and Visual Basic keeps descriptions in that code page only. Change or "
                                    L"remove them.",
                      forms::vbInformation, L"VHQ");
        txtDescription.SetFocus();
        return;
    }
    Chosen();
}

// ---------------------------------------------------------------------------
// frmCollection

frmCollection::frmCollection(std::vector<std::wstring> types, std::vector<std::wstring> taken)
    : AskingForm(L"frmCollection"), types_(std::move(types)), taken_(std::move(taken)) {}

void frmCollection::CreateControls() {
    DesignWindow(L"New Collection Class", 4800, 4455);
    lblType.Design(kMargin, kMargin, 4560, 195, L"&Type of its items:", true);
    lblType.TabIndex = 0;
    lstTypes.Design(kMargin, 360, 4560, 2160);
    lstTypes.TabIndex = 0;
    lblName.Design(kMargin, 2640, 4560, 195, L"Class &name:", true);
    lblName.TabIndex = 1;
    txtName.Design(kMargin, 2880, 4560, 315);
    txtName.MaxLength = 31;  // the longest module name Visual Basic takes
    txtName.TabIndex = 1;
    chkKeyed.Design(kMargin, 3330, 4560, 300, L"Add takes a &key", 0);
    chkKeyed.TabIndex = 2;
    cmdOK.Design(4800 - 2 * kMargin - 2 * kButtonWidth, 3960, kButtonWidth, kButtonHeight, L"OK");
    cmdOK.TabIndex = 3;
    cmdCancel.Design(4800 - kMargin - kButtonWidth, 3960, kButtonWidth, kButtonHeight, L"Cancel");
    cmdCancel.TabIndex = 4;
    lstTypes.Click = [this] { lstTypes_Click(); };
    cmdOK.Click = [this] { cmdOK_Click(); };
    cmdCancel.Click = [this] { Unload(); };
}

void frmCollection::Form_Load() {
    // The direct call gives the first suggestion even if setting the index raises no Click; if it
    // does raise one, the second pass finds the text equal to suggested_ and writes the same name.
    // With an empty list the call returns at once.
    for (const std::wstring& type : types_) lstTypes.AddItem(type);
    if (lstTypes.ListCount() > 0) lstTypes.SetListIndex(0);
    lstTypes_Click();
}

// The name follows the type while the user has not typed one of his own.
void frmCollection::lstTypes_Click() {
    int index = lstTypes.ListIndex();
    if (index < 0) return;
    std::wstring type = lstTypes.List(index);
    // Only the part after the last dot is kept: "Lib.Person" gives "Person".
    std::wstring plain = type.substr(type.rfind(L'.') == std::wstring::npos ? 0 : type.rfind(L'.') + 1);
    // While the field still shows the last suggestion (at first the empty suggested_), a new one
    // replaces it; text the user typed no longer matches and is kept.
    if (txtName.Text() != suggested_) return;
    // "Persons" for Person; a plural already, or a name the project has,
    // gives "StatusCollection" instead of "Statuss".
    bool plural = !plain.empty() && (plain.back() == L's' || plain.back() == L'S');
    suggested_ = plural || Taken(taken_, plain + L"s") ? plain + L"Collection" : plain + L"s";
    txtName.SetText(suggested_);
}

// The name is checked as every name is: what VB would refuse is said, and
// the field keeps the focus with its text selected.
void frmCollection::cmdOK_Click() {
    int index = lstTypes.ListIndex();
    if (index < 0) {
        forms::MsgBox(L"Choose the type of the collection's items.", forms::vbInformation, L"VHQ");
        lstTypes.SetFocus();
        return;
    }
    std::wstring name = forms::Trim(txtName.Text());
    std::wstring fault;
    // The checks run in order and the first failure wins: empty, then IdentifierFault's wording,
    // then a case-insensitive clash with taken_.
    if (name.empty())
        fault = L"Type a name for the class.";
    else if (!IdentifierFault(name).empty())
        fault = L"The name " + name + L" " + IdentifierFault(name) + L".";
    else if (Taken(taken_, name))
        fault = L"The project has a module named " + name + L" already.";
    if (!fault.empty()) {
        forms::MsgBox(fault, forms::vbInformation, L"VHQ");
        txtName.SetFocus();
        txtName.SelectWhole();
        return;
    }
    // The results are written only after every check passes.
    type_ = lstTypes.List(index);
    name_ = name;
    keyed_ = chkKeyed.Value() == 1;
    Chosen();
}
