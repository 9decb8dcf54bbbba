/*
 * The dialog edits a working copy of shortcut keys, keys_, kept parallel to captions_. Selecting a
 * command loads its key into keyNew. Assign checks the pressed key with KeyRefusal before storing
 * it, Remove stores an empty ShortcutKey, and both rebuild the list so that each line shows
 * caption and key. Refusals and confirmations go to lblNote rather than to message boxes. OK adds
 * no check, so keys given to the constructor are kept as they came, and Run reports true.
 */
#include "dialogs/frmShortcutKeys.h"

namespace {

const int kMargin = 120, kButtonWidth = 1215, kButtonHeight = 375;
const int kWidth = 5760, kHeight = 4830;

// The keys both hosts (the Visual Basic 6 IDE and the VBA editor) give to
// their own commands, with the command's name as their menus show it.
struct HostKey {
    UINT modifiers, key;
    const wchar_t* command;
};
// Entries match on modifiers and key exactly, so Ctrl+Shift+A is not refused by the Ctrl+A entry.
const HostKey kHostKeys[] = {
    {MOD_CONTROL, 'A', L"Select All"},
    {MOD_CONTROL, 'C', L"Copy"},
    {MOD_CONTROL, 'D', L"Add File"},
    {MOD_CONTROL, 'E', L"Menu Editor (and Export File)"},
    {MOD_CONTROL, 'F', L"Find"},
    {MOD_CONTROL, 'G', L"Immediate Window"},
    {MOD_CONTROL, 'H', L"Replace"},
    {MOD_CONTROL, 'I', L"Quick Info"},
    {MOD_CONTROL | MOD_SHIFT, 'I', L"Parameter Info"},
    {MOD_CONTROL, 'J', L"List Properties/Methods"},
    {MOD_CONTROL | MOD_SHIFT, 'J', L"List Constants"},
    {MOD_CONTROL, 'L', L"Call Stack"},
    {MOD_CONTROL, 'M', L"Import File"},
    {MOD_CONTROL, 'N', L"New Project"},
    {MOD_CONTROL, 'O', L"Open Project"},
    {MOD_CONTROL, 'P', L"Print"},
    {MOD_CONTROL, 'R', L"Project Explorer"},
    {MOD_CONTROL, 'S', L"Save"},
    {MOD_CONTROL, 'T', L"Components"},
    {MOD_CONTROL, 'V', L"Paste"},
    {MOD_CONTROL, 'W', L"Edit Watch"},
    {MOD_CONTROL, 'X', L"Cut"},
    {MOD_CONTROL, 'Y', L"Delete Line"},
    {MOD_CONTROL, 'Z', L"Undo"},
    {MOD_CONTROL, VK_SPACE, L"Complete Word"},
    {MOD_CONTROL, VK_TAB, L"Next Window"},
    {MOD_CONTROL, VK_UP, L"Previous Procedure"},
    {MOD_CONTROL, VK_DOWN, L"Next Procedure"},
    {MOD_CONTROL, VK_HOME, L"Start of Module"},
    {MOD_CONTROL, VK_END, L"End of Module"},
    {MOD_CONTROL, VK_LEFT, L"Previous Word"},
    {MOD_CONTROL, VK_RIGHT, L"Next Word"},
    {MOD_CONTROL, VK_DELETE, L"Delete Word"},
    {MOD_CONTROL, VK_BACK, L"Delete Previous Word"},
    {MOD_CONTROL, VK_PAUSE, L"Break"},
    {MOD_CONTROL, VK_PRIOR, L"Top of Procedure"},
    {MOD_CONTROL, VK_NEXT, L"Bottom of Procedure"},
    {0, VK_F1, L"Help"},
    {0, VK_F2, L"Object Browser"},
    {MOD_SHIFT, VK_F2, L"Definition"},
    {MOD_CONTROL | MOD_SHIFT, VK_F2, L"Last Position"},
    {0, VK_F3, L"Find Next"},
    {MOD_SHIFT, VK_F3, L"Find Previous"},
    {0, VK_F4, L"Properties Window"},
    {MOD_SHIFT, VK_F4, L"Property Pages"},
    {MOD_CONTROL, VK_F4, L"Close Window"},
    {MOD_ALT, VK_F4, L"Exit"},
    {0, VK_F5, L"Run"},
    {MOD_CONTROL, VK_F5, L"Start With Full Compile"},
    {0, VK_F6, L"Next Pane"},
    {0, VK_F7, L"Code"},
    {MOD_SHIFT, VK_F7, L"Object"},
    {0, VK_F8, L"Step Into"},
    {MOD_SHIFT, VK_F8, L"Step Over"},
    {MOD_CONTROL | MOD_SHIFT, VK_F8, L"Step Out"},
    {MOD_CONTROL, VK_F8, L"Run To Cursor"},
    {0, VK_F9, L"Toggle Breakpoint"},
    {MOD_SHIFT, VK_F9, L"Quick Watch"},
    {MOD_CONTROL, VK_F9, L"Set Next Statement"},
    {MOD_CONTROL | MOD_SHIFT, VK_F9, L"Clear All Breakpoints"},
    {0, VK_F10, L"Menu Bar"},
    {MOD_SHIFT, VK_F10, L"Shortcut Menu"},
    {MOD_ALT, VK_F11, L"Return to the Host Application"},
};

// Windows virtual-key codes for letters and digits equal their uppercase ASCII characters, so
// plain character ranges suffice.
bool IsLetterOrDigit(UINT key) { return (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'); }

std::wstring ListLine(const std::wstring& caption, const forms::ShortcutKey& key) {
    // The tab lets FitTabStop put the keys in one column; a key without a key code shows as
    // "(none)".
    return PlainCaption(caption) + L"\t" + (key.key ? forms::KeyText(key) : L"(none)");
}

}  // namespace

std::wstring PlainCaption(const std::wstring& caption) {
    std::wstring plain;
    for (wchar_t c : caption)
        if (c != L'&') plain += c;
    // A trailing "..." is cut only when something precedes it: "&Rename..." gives "Rename", but
    // "..." alone stays.
    if (plain.size() > 3 && plain.compare(plain.size() - 3, 3, L"...") == 0) plain.resize(plain.size() - 3);
    return plain;
}

std::wstring KeyRefusal(const forms::ShortcutKey& key, size_t command, const std::vector<std::wstring>& captions,
                        const std::vector<forms::ShortcutKey>& keys) {
    std::wstring text = forms::KeyText(key);
    // The checks run in order and the first reason found is returned; an empty string means the
    // key may be assigned.
    bool function = key.key >= VK_F1 && key.key <= VK_F24;
    // Without Ctrl or Alt only F1 to F24 pass: Shift+A is refused here, while Shift+F5 goes on.
    if (!(key.modifiers & (MOD_CONTROL | MOD_ALT)) && !function)
        return text + L" types in the code window. Choose a key with Ctrl or Alt, or a function key.";
    // Only Alt alone with a letter or digit is refused here; Ctrl+Alt+A and Alt+Shift+A go on to
    // the later checks.
    if (key.modifiers == MOD_ALT && IsLetterOrDigit(key.key))
        return text + L" opens the host's menus. Choose a key with Ctrl as well.";
    for (const HostKey& host : kHostKeys)
        if (host.modifiers == key.modifiers && host.key == key.key)
            return text + L" is the host's key for " + host.command + L".";
    // The command's own slot is skipped, so giving a command its present key passes; the loop
    // stops at the shorter of the two vectors.
    for (size_t other = 0; other < keys.size() && other < captions.size(); ++other)
        if (other != command && keys[other] == key)
            return text + L" is the key of " + PlainCaption(captions[other]) + L".";
    return L"";
}

frmShortcutKeys::frmShortcutKeys(std::vector<std::wstring> captions, std::vector<forms::ShortcutKey> keys)
    : AskingForm(L"frmShortcutKeys"), captions_(std::move(captions)), keys_(std::move(keys)) {
    // Missing keys become default ShortcutKey values, the same value Remove stores, and extra ones
    // are dropped, so every index of captions_ is valid in keys_.
    keys_.resize(captions_.size());
}

void frmShortcutKeys::CreateControls() {
    DesignWindow(L"Shortcut Keys", kWidth, kHeight);
    const int inner = kWidth - 2 * kMargin;
    lblCommands.Design(kMargin, kMargin, inner, 195, L"&Commands:", true);
    lblCommands.TabIndex = 0;
    lstCommands.Design(kMargin, 360, inner, 2400);
    lstCommands.TabIndex = 0;
    lblKey.Design(kMargin, 2910, inner, 195, L"New &key (press it here):", true);
    lblKey.TabIndex = 1;
    // keyNew takes what the two buttons leave: 5520 - 2 × 1335 = 2850. Assign then starts at 3090
    // and Remove at 4425, ending at 5640, one margin inside the 5760 width.
    const int keyWidth = inner - 2 * (kButtonWidth + kMargin);
    keyNew.Design(kMargin, 3150, keyWidth, 315);
    keyNew.TabIndex = 1;
    cmdAssign.Design(2 * kMargin + keyWidth, 3120, kButtonWidth, kButtonHeight, L"&Assign");
    cmdAssign.TabIndex = 2;
    cmdRemove.Design(3 * kMargin + keyWidth + kButtonWidth, 3120, kButtonWidth, kButtonHeight, L"&Remove");
    cmdRemove.TabIndex = 3;
    lblNote.Design(kMargin, 3600, inner, 600, L"");
    cmdOK.Design(kWidth - 2 * kMargin - 2 * kButtonWidth, kHeight - kMargin - kButtonHeight, kButtonWidth,
                 kButtonHeight, L"OK");
    cmdOK.Default = true;
    cmdOK.TabIndex = 4;
    cmdCancel.Design(kWidth - kMargin - kButtonWidth, kHeight - kMargin - kButtonHeight, kButtonWidth,
                     kButtonHeight, L"Cancel");
    cmdCancel.TabIndex = 5;
    lstCommands.Click = [this] { lstCommands_Click(); };
    cmdAssign.Click = [this] { cmdAssign_Click(); };
    cmdRemove.Click = [this] { cmdRemove_Click(); };
    cmdOK.Click = [this] { cmdOK_Click(); };
    cmdCancel.Click = [this] { Unload(); };
}

void frmShortcutKeys::Form_Load() {
    for (size_t i = 0; i < captions_.size(); ++i) lstCommands.AddItem(ListLine(captions_[i], keys_[i]));
    lstCommands.FitTabStop();
    if (lstCommands.ListCount() > 0) lstCommands.SetListIndex(0);
}

// Ctrl+M and Ctrl+[ arrive as Enter and Escape: in the key field they are
// keys being pressed, not answers.
void frmShortcutKeys::Form_KeyPress(int& KeyAscii) {
    // GetKeyState is negative while Ctrl is held; outside keyNew, or without Ctrl, Enter and
    // Escape keep the base behaviour.
    if ((KeyAscii == 13 || KeyAscii == 27) && GetFocus() == keyNew.hwnd() && GetKeyState(VK_CONTROL) < 0) {
        KeyAscii = 0;
        return;
    }
    AskingForm::Form_KeyPress(KeyAscii);
}

void frmShortcutKeys::lstCommands_Click() {
    int index = lstCommands.ListIndex();
    if (index < 0) return;
    // The field shows the command's present key, so pressing Assign right after selecting stores
    // the key it already has.
    keyNew.SetKey(keys_[size_t(index)]);
    lblNote.SetCaption(L"");
}

void frmShortcutKeys::ShowLine(int index) {
    // The list is rebuilt as it was, its selection kept.
    lstCommands.Clear();
    for (size_t i = 0; i < captions_.size(); ++i) lstCommands.AddItem(ListLine(captions_[i], keys_[i]));
    lstCommands.FitTabStop();
    // Reselecting may raise Click, which reloads keyNew and clears lblNote, so the callers write
    // their note only after ShowLine.
    lstCommands.SetListIndex(index);
}

void frmShortcutKeys::cmdAssign_Click() {
    int index = lstCommands.ListIndex();
    if (index < 0) return;
    forms::ShortcutKey key = keyNew.Key();
    std::wstring command = PlainCaption(captions_[size_t(index)]);
    // A key with no key code means nothing has been pressed in the field yet.
    if (!key.key) {
        lblNote.SetCaption(L"Press the new key for " + command + L" in the field first, or choose Remove.");
        keyNew.SetFocus();
        return;
    }
    std::wstring refusal = KeyRefusal(key, size_t(index), captions_, keys_);
    if (!refusal.empty()) {
        // keys_ is left untouched; the note ends with what the command keeps, either its former
        // key or "no key".
        lblNote.SetCaption(refusal + L" " + command + L" keeps " +
                           (keys_[size_t(index)].key ? forms::KeyText(keys_[size_t(index)]) : L"no key") + L".");
        keyNew.SetFocus();
        return;
    }
    // Changes live only in keys_; Cancel leaves them there, but Run then returns false.
    keys_[size_t(index)] = key;
    ShowLine(index);
    lblNote.SetCaption(command + L": " + forms::KeyText(key) + L".");
}

void frmShortcutKeys::cmdRemove_Click() {
    int index = lstCommands.ListIndex();
    if (index < 0) return;
    keys_[size_t(index)] = forms::ShortcutKey();
    ShowLine(index);
    lblNote.SetCaption(PlainCaption(captions_[size_t(index)]) + L" has no key now.");
}

// Each key was checked when it was assigned, so OK only reports the choice.
void frmShortcutKeys::cmdOK_Click() { Chosen(); }
