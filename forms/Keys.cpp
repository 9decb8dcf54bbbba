// Key combinations: their names, the field that reads one, and keys bound
// to a window while its application is active.
#include "Forms.h"
#include "FormsInternal.h"

#include <commctrl.h>

namespace forms {

namespace {

// Keys with a name of their own; letters and digits are themselves, the
// function keys F1 to F24.
struct NamedKey {
    UINT key;
    const wchar_t* name;
};
// KeyName searches this table by code and KeyOfName searches it by name without regard to case, so
// "esc" and "ESC" both read as VK_ESCAPE. Each punctuation key is named by one character, so
// KeyText gives, for example, "Ctrl+,".
const NamedKey kNamedKeys[] = {
    {VK_INSERT, L"Ins"},     {VK_DELETE, L"Del"},   {VK_HOME, L"Home"},       {VK_END, L"End"},
    {VK_PRIOR, L"PgUp"},     {VK_NEXT, L"PgDn"},    {VK_UP, L"Up"},           {VK_DOWN, L"Down"},
    {VK_LEFT, L"Left"},      {VK_RIGHT, L"Right"},  {VK_SPACE, L"Space"},     {VK_TAB, L"Tab"},
    {VK_RETURN, L"Enter"},   {VK_ESCAPE, L"Esc"},   {VK_BACK, L"Backspace"},  {VK_PAUSE, L"Pause"},
    {VK_OEM_MINUS, L"-"},    {VK_OEM_PLUS, L"="},   {VK_OEM_COMMA, L","},     {VK_OEM_PERIOD, L"."},
    {VK_OEM_2, L"/"},        {VK_OEM_1, L";"},      {VK_OEM_7, L"'"},         {VK_OEM_4, L"["},
    {VK_OEM_6, L"]"},        {VK_OEM_5, L"\\"},     {VK_OEM_3, L"`"},
};

// This list and kModifierFlags run in parallel: entry i of one belongs to entry i of the other.
// Their order fixes the order of the text, so MOD_ALT|MOD_CONTROL is written "Ctrl+Alt+".
const wchar_t* const kModifierNames[] = {L"Ctrl", L"Shift", L"Alt"};
const UINT kModifierFlags[] = {MOD_CONTROL, MOD_SHIFT, MOD_ALT};

std::wstring KeyName(UINT key) {
    // The virtual-key codes of letters and digits equal their upper-case characters, so the code
    // is its own name.
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return std::wstring(1, wchar_t(key));
    // The F-keys have consecutive codes: VK_F5 gives 5 - 1 + 1 = 5, so "F5".
    if (key >= VK_F1 && key <= VK_F24) return L"F" + std::to_wstring(key - VK_F1 + 1);
    for (const NamedKey& named : kNamedKeys)
        if (named.key == key) return named.name;
    // A key without a name gives an empty string, and KeyText then returns an empty text whatever
    // the modifiers are.
    return L"";
}

bool KeyOfName(const std::wstring& name, UINT& key) {
    if (name.size() == 1 && ((name[0] >= L'A' && name[0] <= L'Z') || (name[0] >= L'0' && name[0] <= L'9'))) {
        key = name[0];
        return true;
    }
    // A single lower-case letter reads as its upper-case key: "a" gives 'A'.
    if (name.size() == 1 && name[0] >= L'a' && name[0] <= L'z') {
        key = UINT(name[0] - L'a' + L'A');
        return true;
    }
    if (name.size() >= 2 && (name[0] == L'F' || name[0] == L'f')) {
        int number = 0;
        for (size_t i = 1; i < name.size(); ++i) {
            // Stopping once the number passes 24 keeps a long run of digits from overflowing. For
            // "F1234" the number grows 1, 12, 123, and the fourth digit finds 123 > 24, so the
            // name is refused.
            if (name[i] < L'0' || name[i] > L'9' || number > 24) return false;
            number = number * 10 + (name[i] - L'0');
        }
        // This refuses "F0" and also "F25" to "F99", whose two digits never trip the check inside
        // the loop.
        if (number < 1 || number > 24) return false;
        key = UINT(VK_F1 + number - 1);
        return true;
    }
    for (const NamedKey& named : kNamedKeys)
        if (lstrcmpiW(named.name, name.c_str()) == 0) {
            key = named.key;
            return true;
        }
    return false;
}

}  // namespace

std::wstring KeyText(const ShortcutKey& key) {
    std::wstring name = KeyName(key.key);
    if (name.empty()) return L"";
    std::wstring text;
    for (size_t i = 0; i < 3; ++i)
        if (key.modifiers & kModifierFlags[i]) text += std::wstring(kModifierNames[i]) + L"+";
    return text + name;
}

bool ParseKeyText(const std::wstring& text, ShortcutKey& key) {
    // The key is cleared first, so any failure leaves an empty ShortcutKey. An empty text is valid
    // and means no key.
    key = ShortcutKey();
    if (text.empty()) return true;
    ShortcutKey read;
    size_t start = 0;
    for (;;) {
        // "Ctrl++" is Ctrl and the plus key's "=": the last part may be "+".
        size_t plus = text.find(L'+', start + 1);
        if (plus == std::wstring::npos) break;
        std::wstring part = text.substr(start, plus - start);
        bool known = false;
        for (size_t i = 0; i < 3; ++i)
            if (lstrcmpiW(part.c_str(), kModifierNames[i]) == 0) {
                // A modifier named twice, as in "Ctrl+ctrl+A", makes the whole text invalid.
                if (read.modifiers & kModifierFlags[i]) return false;
                read.modifiers |= kModifierFlags[i];
                known = true;
            }
        // A part that is not a modifier name, such as "Win" in "Win+A", fails the parse.
        if (!known) return false;
        start = plus + 1;
    }
    if (!KeyOfName(text.substr(start), read.key)) return false;
    // The result is only copied out once every part has parsed.
    key = read;
    return true;
}

// ---------------------------------------------------------------------------
// The key field.

namespace {

// The hot key control's modifier flags and RegisterHotKey's differ.
WORD ControlModifiers(UINT modifiers) {
    return WORD(((modifiers & MOD_SHIFT) ? HOTKEYF_SHIFT : 0) | ((modifiers & MOD_CONTROL) ? HOTKEYF_CONTROL : 0) |
                ((modifiers & MOD_ALT) ? HOTKEYF_ALT : 0));
}

UINT KeyModifiers(WORD flags) {
    return ((flags & HOTKEYF_SHIFT) ? MOD_SHIFT : 0) | ((flags & HOTKEYF_CONTROL) ? MOD_CONTROL : 0) |
           ((flags & HOTKEYF_ALT) ? MOD_ALT : 0);
}

}  // namespace

void KeyBox::Design(double left, double top, double width, double height) {
    SetDesignRect(left, top, width, height);
    // This registers the hot key window class before the control's window is created from
    // GetDesign.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_HOTKEY_CLASS};
    InitCommonControlsEx(&controls);
}

Control::Design KeyBox::GetDesign() const { return {HOTKEY_CLASSW, L"", 0, WS_EX_CLIENTEDGE}; }

// SetKey before creation only stores the key, so the stored key is pushed into the new control
// here.
void KeyBox::AfterCreate() { SetKey(key_); }

ShortcutKey KeyBox::Key() const {
    if (!hwnd_) return key_;
    LRESULT value = SendMessageW(hwnd_, HKM_GETHOTKEY, 0, 0);
    ShortcutKey key;
    key.key = LOBYTE(LOWORD(value));
    // The control reports modifiers even when no key is set. They are dropped here, so a lone
    // modifier reads as an empty key.
    key.modifiers = key.key ? KeyModifiers(HIBYTE(LOWORD(value))) : 0;
    return key;
}

void KeyBox::SetKey(const ShortcutKey& key) {
    key_ = key;
    // The control takes the key in the low byte and its own modifier flags in the high byte.
    if (hwnd_) SendMessageW(hwnd_, HKM_SETHOTKEY, MAKEWORD(BYTE(key.key), ControlModifiers(key.modifiers)), 0);
}

// ---------------------------------------------------------------------------
// Keys bound while the application is active.

namespace {

// Hot key ids of an application lie below 0xC000; ours start at an
// arbitrary base so as not to meet the host's own.
const int kFirstId = 0x5148;
// Posted to the window after an activation that found keys taken, so that
// the report is made once the activation is over.
UINT ReportMessage() {
    // The message is registered once per process and then reused.
    static UINT message = RegisterWindowMessageW(L"VHQ.HotKeys.Report");
    return message;
}

bool ThreadIsActive(HWND window) {
    HWND foreground = GetForegroundWindow();
    // The application counts as active when the foreground window belongs to the same thread as
    // the window.
    return foreground && GetWindowThreadProcessId(foreground, nullptr) == GetWindowThreadProcessId(window, nullptr);
}

}  // namespace

HotKeys::HotKeys(HWND window) {
    // Only a window of the calling thread is subclassed. Otherwise window_ stays null, and Update
    // never registers anything.
    if (!window || !IsWindow(window) || GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) return;
    // The subclass carries this object as its data. The destructor's Detach removes the subclass
    // before the object goes away.
    if (!SetWindowSubclass(window, Subclass, UINT_PTR(kFirstId), reinterpret_cast<DWORD_PTR>(this))) return;
    window_ = window;
    active_ = ThreadIsActive(window);
}

HotKeys::~HotKeys() { Detach(); }

void HotKeys::Detach() {
    if (!window_) return;
    // Keys are released while window_ still names the window they were registered for.
    ReleaseAll();
    RemoveWindowSubclass(window_, Subclass, UINT_PTR(kFirstId));
    window_ = nullptr;
}

// A key's index in the list becomes its hot key id, kFirstId + index. Clearing the report flags
// lets a key that is still taken be reported again.
void HotKeys::Set(const std::vector<ShortcutKey>& keys) {
    ReleaseAll();
    keys_ = keys;
    registered_.assign(keys.size(), false);
    reported_.assign(keys.size(), false);
    toReport_.clear();
    Update();
}

void HotKeys::Suspend(bool suspended) {
    suspended_ = suspended;
    Update();
}

bool HotKeys::Registered(size_t index) const { return index < registered_.size() && registered_[index]; }

void HotKeys::Update() {
    // Keys are held only while the window is attached, its application is active and the object is
    // not suspended. In any other state every key is released.
    if (window_ && active_ && !suspended_)
        RegisterAll();
    else
        ReleaseAll();
}

void HotKeys::RegisterAll() {
    for (size_t i = 0; i < keys_.size(); ++i) {
        // Keys that are already held and empty entries are skipped, so a repeated call only tries
        // the keys still missing.
        if (registered_[i] || !keys_[i].key) continue;
        // MOD_NOREPEAT keeps a held key from sending WM_HOTKEY again and again.
        if (RegisterHotKey(window_, kFirstId + int(i), keys_[i].modifiers | MOD_NOREPEAT, keys_[i].key)) {
            registered_[i] = true;
        } else if (!reported_[i]) {
            // Another program holds it: said once, never fought for.
            reported_[i] = true;
            toReport_.push_back(i);
        }
    }
    // Only one report message is in flight at a time. If posting fails, the flag stays false, and
    // the next RegisterAll tries again.
    if (!toReport_.empty() && !reportPosted_ && PostMessageW(window_, ReportMessage(), 0, 0)) reportPosted_ = true;
}

void HotKeys::ReleaseAll() {
    for (size_t i = 0; i < registered_.size(); ++i)
        if (registered_[i]) {
            UnregisterHotKey(window_, kFirstId + int(i));
            registered_[i] = false;
        }
}

LRESULT CALLBACK HotKeys::Subclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                   DWORD_PTR data) {
    auto* keys = reinterpret_cast<HotKeys*>(data);
    // Nothing of ours may be thrown into the window's owner.
    try {
        // Ids outside this object's range go on to the window. A key that is not registered is
        // swallowed without calling Pressed.
        if (message == WM_HOTKEY && int(wParam) >= kFirstId && size_t(int(wParam) - kFirstId) < keys->keys_.size()) {
            size_t index = size_t(int(wParam) - kFirstId);
            if (keys->registered_[index] && keys->Pressed) keys->Pressed(index);
            return 0;
        }
        if (message == ReportMessage()) {
            keys->reportPosted_ = false;
            std::vector<size_t> taken;
            // The swap empties the pending list before Taken runs, so keys found taken during the
            // callback wait for the next report.
            taken.swap(keys->toReport_);
            if (!taken.empty() && keys->Taken) keys->Taken(taken);
            return 0;
        }
        if (message == WM_ACTIVATEAPP) {
            // Default handling runs first, and then the keys follow the new activation state.
            LRESULT result = DefSubclassProc(hwnd, message, wParam, lParam);
            keys->active_ = wParam != 0;
            keys->Update();
            return result;
        }
        if (message == WM_NCDESTROY) {
            // The host is closing: every key goes with its window.
            keys->ReleaseAll();
            LRESULT result = DefSubclassProc(hwnd, message, wParam, lParam);
            // Detach also removes the subclass. Its own ReleaseAll finds nothing left to release.
            keys->Detach();
            return result;
        }
    } catch (...) {
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

}  // namespace forms
