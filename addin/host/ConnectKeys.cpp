// The module commands' shortcut keys: stored per user beside the other
// options, shown in the menus, bound to the host's main window while the
// host is the active application.
#include "host/Connect.h"
#include "dialogs/frmShortcutKeys.h"
#include "modQuillora.h"
#include "modRegistry.h"
#include "modStoredList.h"

#include "Forms.h"

using forms::ObjectRef;
using forms::RuntimeError;
using forms::ShortcutKey;
using forms::Variant;

namespace {

// "Key Rename" = "Ctrl+Shift+R"; "None" for a command the user left
// without a key. A command without a value has its own default.
const wchar_t kNoKey[] = L"None";
std::wstring KeyValueName(const wchar_t* name) { return std::wstring(L"Key ") + name; }

}  // namespace

std::vector<ShortcutKey> Connect::StoredKeys(std::wstring& unreadable) {
    std::vector<ShortcutKey> keys;
    for (const ModuleCommand& entry : ModuleCommands()) {
        ShortcutKey key;
        forms::ParseKeyText(entry.defaultKey, key);
        RegRawValue value;
        if (GetRegRawValue(GetProductKey(), KeyValueName(entry.keyName), value)) {
            std::wstring text;
            ShortcutKey stored;
            if (StoredText(value, text) && (text == kNoKey || (forms::ParseKeyText(text, stored) && stored.key)))
                key = stored;
            else {
                // Kept as it is; the command is without a key meanwhile.
                key = ShortcutKey();
                unreadable += L"\r\n" + PlainCaption(entry.command->caption) + L" (" + KeyValueName(entry.keyName) +
                              L")";
            }
        }
        keys.push_back(key);
    }
    return keys;
}

void Connect::BindKeys() {
    std::wstring unreadable;
    keys_ = StoredKeys(unreadable);
    ShowKeys(keys_);
    hotKeys_.reset();
    forms::ResumeNext([&] {
        Variant window = forms::CallByName(VBInstance.get(), L"MainWindow", forms::vbGet);
        Variant handle = forms::CallByName(window.Object(), L"HWnd", forms::vbGet);
        auto keys = std::make_unique<forms::HotKeys>(HWND(LONG_PTR(handle.Long())));
        if (!keys->Window()) return;
        keys->Pressed = [this](size_t index) { KeyPressed(index); };
        keys->Taken = [this](const std::vector<size_t>& indexes) { KeysTaken(indexes); };
        hotKeys_ = std::move(keys);
        hotKeys_->Set(keys_);
    });
    if (!unreadable.empty())
        forms::MsgBox(L"These shortcut keys stored under HKEY_CURRENT_USER\\" + GetProductKey() +
                          L" name no key, so the commands have none until you choose one with Shortcut Keys:" +
                          unreadable,
                      forms::vbExclamation, kAppTitle);
}

// ShortcutText only shows the key; the hot key binds it.
void Connect::ShowKeys(const std::vector<ShortcutKey>& keys) {
    std::vector<ModuleCommand> commands = ModuleCommands();
    for (size_t i = 0; i < commands.size() && i < keys.size(); ++i) {
        std::wstring text = forms::KeyText(keys[i]);
        for (IDispatch* control : {commands[i].command->control.get(), commands[i].command->contextControl.get()})
            if (control)
                forms::ResumeNext(
                    [&] { forms::CallByName(control, L"ShortcutText", forms::vbLet, {Variant(text)}); });
    }
}

// As a click: nothing while the command is disabled in the menu.
void Connect::KeyPressed(size_t index) {
    std::vector<ModuleCommand> commands = ModuleCommands();
    if (index >= commands.size() || index >= keys_.size()) return;
    const ModuleCommand& entry = commands[index];
    // The pane may have changed since the menus were last brought up to date.
    UpdatePaneCommands();
    if (IDispatch* control = entry.command->control.get()) {
        bool enabled = true;
        forms::ResumeNext([&] { enabled = forms::CallByName(control, L"Enabled", forms::vbGet).Long() != 0; });
        if (!enabled) {
            MessageBeep(MB_OK);
            return;
        }
    }
    bool holdsShift = (keys_[index].modifiers & MOD_SHIFT) != 0;
    keyHoldsShift_ = holdsShift;
    try {
        RunCommand(entry);
    } catch (...) {
        keyHoldsShift_ = false;
        throw;
    }
    keyHoldsShift_ = false;
}

void Connect::KeysTaken(const std::vector<size_t>& indexes) {
    std::vector<ModuleCommand> commands = ModuleCommands();
    std::wstring list;
    for (size_t index : indexes)
        if (index < commands.size() && index < keys_.size())
            list += L"\r\n" + forms::KeyText(keys_[index]) + L" (" + PlainCaption(commands[index].command->caption) +
                    L")";
    if (list.empty()) return;
    forms::MsgBox(L"Another program uses these keys, so they do nothing here:" + list +
                      L"\r\n\r\nChoose other keys with Shortcut Keys in the VH Quilloras Commands menu.",
                  forms::vbInformation, kAppTitle);
}

void Connect::ChangeKeys() {
    std::vector<ModuleCommand> commands = ModuleCommands();
    std::vector<std::wstring> captions;
    for (const ModuleCommand& entry : commands) captions.push_back(entry.command->caption);
    // While the dialog reads keys, none of ours may take them first.
    if (hotKeys_) hotKeys_->Suspend(true);
    commandRunning_ = true;
    frmShortcutKeys dialog(captions, keys_);
    bool chosen = dialog.Run(GetActiveWindow());
    commandRunning_ = false;
    if (chosen) {
        std::vector<ShortcutKey> chosenKeys = dialog.Keys();
        for (size_t i = 0; i < commands.size() && i < chosenKeys.size(); ++i) {
            if (chosenKeys[i] == keys_[i]) continue;  // an unreadable value stays as it is
            ShortcutKey byDefault;
            forms::ParseKeyText(commands[i].defaultKey, byDefault);
            std::wstring text = chosenKeys[i].key ? forms::KeyText(chosenKeys[i]) : kNoKey;
            SetRegValue(GetProductKey(), KeyValueName(commands[i].keyName), chosenKeys[i] == byDefault ? L"" : text);
        }
        keys_ = chosenKeys;
        ShowKeys(keys_);
        if (hotKeys_) hotKeys_->Set(keys_);
    }
    if (hotKeys_) hotKeys_->Suspend(false);
}
