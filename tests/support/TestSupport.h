// Helpers for tests that run under Wine: the registry, the clipboard, and
// the real program started as a process and driven from outside.
#pragma once

#include <windows.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace test {

std::wstring ExeDir();
// The folder laid out like a release: the program (and later its add-in and
// readme) side by side.
std::wstring DistDir();
std::wstring MakeTempDir(const std::wstring& name);
// Runs a command line and waits (a minute at most); its exit code.
DWORD RunAndWait(const std::wstring& commandLine);

// A steady clock in milliseconds, for figures taken in a benchmark.
double NowMs();

// Runs this thread's messages while waiting for a condition.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000);
void Pump(int milliseconds);

// Settings of the program under HKEY_CURRENT_USER.
extern const wchar_t kProductKey[];
extern const wchar_t kFormKey[];
void ResetSettings();
bool RegValueExists(const std::wstring& key, const std::wstring& name);
std::wstring ReadRegText(const std::wstring& key, const std::wstring& name);
void WriteRegText(const std::wstring& key, const std::wstring& name, const std::wstring& value);
bool RegKeyExists(const std::wstring& key);

// The clipboard as other programs see it.
std::wstring ClipboardText();
std::string ClipboardAnsiText();
bool ClipboardHasText();
// The size of the clipboard's Unicode text block, in bytes, as another
// program receives it.
size_t ClipboardBlockBytes();
void PutOnClipboard(const std::wstring& text);

// Window helpers that work across processes.
std::wstring WindowText(HWND hwnd);
std::wstring ClassOf(HWND hwnd);
std::vector<HWND> ChildrenOfClass(HWND parent, const std::wstring& cls);
HWND ChildWithText(HWND parent, const std::wstring& cls, const std::wstring& text);
void TypeChars(HWND control, const std::wstring& text);
void PressKey(HWND control, wchar_t key);  // one WM_CHAR
// A key pressed and released on the keyboard, as the user does it: it goes
// to whatever window has the focus. With shift, Shift is held down.
void Keyboard(WORD virtualKey, bool shift = false);
// The control that has the keyboard focus in a window's thread.
HWND FocusedControl(HWND window);
bool IsChecked(HWND checkBox);
void ClickListLine(HWND listBox, int index);  // the mouse on the line
int ListIndex(HWND listBox);
int ListCount(HWND listBox);
std::wstring ListLine(HWND listBox, int index);
int FindListLine(HWND listBox, const std::wstring& text);  // exact text, or -1

// The generator, started as a process from a release folder.
class Program {
public:
    explicit Program(const std::wstring& folder = DistDir());
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool Started() const { return window_ != nullptr; }
    HWND Window() const { return window_; }
    DWORD ProcessId() const { return processId_; }
    bool WaitForExit(int timeoutMs = 5000);
    bool Running() const;

    // The main window's controls, found as another program would: buttons
    // and check boxes by caption, the rest by class in tab order.
    HWND Button(const std::wstring& caption) const { return ChildWithText(window_, L"Button", caption); }
    HWND NameField() const { return Edit(0); }
    HWND TypeName() const { return Edit(1); }
    HWND DeclaredPrefix() const { return Edit(2); }
    HWND DeclarationsPane() const { return Edit(3); }
    HWND ProceduresPane() const { return Edit(4); }
    HWND TypePrefix() const { return Edit(5); }
    HWND TypeList() const;
    HWND Edit(int tabOrder) const;

    // A menu item through the keyboard: the menu's access key, then the item's.
    void ChooseMenu(wchar_t menuKey, wchar_t itemKey);
    // Selects the type list line whose type is this (exact).
    void SelectType(const std::wstring& asType);

private:
    HANDLE process_ = nullptr;
    DWORD processId_ = 0;
    HWND window_ = nullptr;
};

// Runs the current test again in a new process of this program for each
// screen resolution (dots per inch) and expects each run to pass; returns
// true there, in the parent, which then has nothing more to do. In the new
// process it returns false and the test goes on at that resolution.
bool RerunAtEachDpi(std::initializer_list<int> dpis);

// What a message box of this process showed; it is answered with OK.
struct MessageBoxSeen {
    std::wstring caption, text;
    int buttons = 0;
    bool icon = false;
    RECT rect = {};  // on the screen
};
// Runs an action that shows a message box in this process and answers it.
MessageBoxSeen AnswerMessageBox(const std::function<void()>& action);

// Finds a visible top-level window of a process by its caption.
HWND FindProcessWindow(DWORD processId, const std::wstring& caption);

// What the public VBA grammar (vbparse, beside the project's clone in
// shared/tools) says of module texts: each problem as
// "<module number>:<line>:<column>: <message>", numbers from 1. Not checked
// where the grammar is not there.
struct GrammarVerdict {
    bool checked = false;
    std::vector<std::string> problems;
};
GrammarVerdict ParseModules(const std::vector<std::wstring>& modules, bool classModules = true);
// Why no grammar check could run here, for a skipped test's message.
std::string GrammarUnavailableReason();

}  // namespace test
