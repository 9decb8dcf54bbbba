/*
 * Gives tests the means to drive a Windows program from outside: path and process helpers,
 * registry and clipboard access, message pumping, window lookup and synthetic input, a Program
 * that starts the executable and finds its main window, reruns of a test at other screen
 * resolutions, and a bridge to a Linux grammar checker. Waiting is built on Pump and WaitFor,
 * which keep this thread's messages moving while a condition is polled, so windows of this process
 * stay responsive during the wait. Window helpers only send messages to handles found through
 * ChildrenOfClass and EnumWindows, so they work on windows of other processes too. ParseModules
 * writes module files into the build tree, starts a shell and reads back a verdict file line by
 * line.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace test {

namespace {

// Whatever a test starts ends with the test: the test process and everything
// it starts share a job that ends them all when its handle, held here until
// the process ends, closes. A test stopped from outside, or one that fails
// with a program still running, leaves nothing behind for the next test.
struct EndChildrenWithTheTest {
    // Runs once, before any test, as the constructor of a namespace-scope object; if no job can be
    // made, children are simply left unmanaged.
    EndChildrenWithTheTest() {
        HANDLE job = CreateJobObjectW(nullptr, nullptr);
        if (!job) return;
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        // The kill-on-close flag is set through the extended limit structure, which is the one
        // that carries it.
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        // The handle is never closed here, so the job ends only when the process ends and its
        // handles close.
        AssignProcessToJobObject(job, GetCurrentProcess());
    }
} endChildrenWithTheTest;

}  // namespace

const wchar_t kProductKey[] = L"Software\\Varnholt\\VH Quillora";
const wchar_t kFormKey[] = L"Software\\Varnholt\\VH Quillora\\frmQuillora";

// Cuts the executable's full path at its last backslash, e.g. C:\b\tests\t.exe gives C:\b\tests.
std::wstring ExeDir() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir = path;
    return dir.substr(0, dir.find_last_of(L'\\'));
}

double NowMs() {
    // The counter's frequency is fixed, so it is read once, on the first call.
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    // Ticks times 1000 over ticks per second gives milliseconds; only differences between two
    // calls mean anything.
    return double(t.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

// One folder up from the executable's folder, then dist: C:\b\tests\t.exe gives C:\b\dist.
std::wstring DistDir() {
    std::wstring parent = ExeDir();
    parent = parent.substr(0, parent.find_last_of(L'\\'));
    return parent + L"\\dist";
}

// The process id in the name keeps concurrent test runs apart, e.g. "work" with process 1234 gives
// <temp>vhq-work-1234; the temp path already ends in a backslash.
std::wstring MakeTempDir(const std::wstring& name) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring dir = std::wstring(temp) + L"vhq-" + name + L"-" + std::to_wstring(GetCurrentProcessId());
    // An existing folder makes this fail without harm; the path is returned either way.
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
}

// Returns DWORD(-1) when the process cannot start at all.
DWORD RunAndWait(const std::wstring& commandLine) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    std::wstring line = commandLine;
    // CreateProcessW may write into its command line buffer, so it gets a modifiable copy.
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return DWORD(-1);
    // After a minute the process is left running and its exit code reads as STILL_ACTIVE.
    WaitForSingleObject(info.hProcess, 60000);
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return code;
}

// Dispatches this thread's messages for at least the given time, in 5 ms rests, so windows of this
// process keep working while a test waits.
void Pump(int milliseconds) {
    DWORD end = GetTickCount() + DWORD(milliseconds);
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(5);
    } while (int(end - GetTickCount()) > 0);
}

// Checks the condition before the first pump, so a condition already true costs no wait; between
// checks it pumps 10 ms.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    DWORD end = GetTickCount() + DWORD(timeoutMs);
    for (;;) {
        if (condition()) return true;
        // The same wrap-safe signed difference as in Pump.
        if (int(end - GetTickCount()) <= 0) return false;
        Pump(10);
    }
}

// ---------------------------------------------------------------------------
// Registry

void ResetSettings() { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Varnholt"); }

// A key that cannot be opened for reading counts as absent.
bool RegKeyExists(const std::wstring& key) {
    HKEY handle;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
    RegCloseKey(handle);
    return true;
}

bool RegValueExists(const std::wstring& key, const std::wstring& name) {
    return RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_ANY, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
}

// The first call only asks for the size in bytes, terminator included; "<missing>" stands for a
// value that is absent or not a string.
std::wstring ReadRegText(const std::wstring& key, const std::wstring& name) {
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &size) !=
        ERROR_SUCCESS)
        return L"<missing>";
    // Bytes to characters: "abc" takes 8 bytes, so 4 characters; the resize below drops the
    // terminator and leaves 3.
    std::wstring text(size / sizeof(wchar_t), L'\0');
    RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, &text[0], &size);
    text.resize(wcslen(text.c_str()));
    return text;
}

// ASSERT_EQ returns from this function on failure, so a key that cannot be created writes nothing
// and fails the test.
void WriteRegText(const std::wstring& key, const std::wstring& name, const std::wstring& value) {
    HKEY handle;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(handle, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   DWORD((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(handle);
}

// ---------------------------------------------------------------------------
// Clipboard

namespace {
// Another process may hold the clipboard for a moment, so opening is tried up to 100 times, 10 ms
// apart: about a second.
bool OpenClipboardSoon() {
    for (int i = 0; i < 100; ++i) {
        if (OpenClipboard(nullptr)) return true;
        Sleep(10);
    }
    return false;
}
}  // namespace

// The text is copied out of the locked block before unlocking; "<clipboard busy>" and "<no text>"
// mark the two failures.
std::wstring ClipboardText() {
    if (!OpenClipboardSoon()) return L"<clipboard busy>";
    std::wstring text = L"<no text>";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        text = static_cast<const wchar_t*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

// The same as ClipboardText, for the 8-bit text format.
std::string ClipboardAnsiText() {
    if (!OpenClipboardSoon()) return "<clipboard busy>";
    std::string text = "<no text>";
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        text = static_cast<const char*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

// 0 both when the clipboard stays busy and when it holds no Unicode text; GlobalSize can be larger
// than the text needs.
size_t ClipboardBlockBytes() {
    if (!OpenClipboardSoon()) return 0;
    size_t bytes = 0;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) bytes = GlobalSize(data);
    CloseClipboard();
    return bytes;
}

bool ClipboardHasText() {
    if (!OpenClipboardSoon()) return false;
    // Either format counts, since the system can convert one text format to the other.
    bool has = IsClipboardFormatAvailable(CF_UNICODETEXT) || IsClipboardFormatAvailable(CF_TEXT);
    CloseClipboard();
    return has;
}

// EmptyClipboard makes this process the clipboard owner, which SetClipboardData needs.
void PutOnClipboard(const std::wstring& text) {
    ASSERT_TRUE(OpenClipboardSoon());
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(memory);
    // Once handed over, the memory belongs to the system and is not freed here.
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
}

// ---------------------------------------------------------------------------
// Windows

std::wstring WindowText(HWND hwnd) {
    // The length excludes the terminator, so the buffer and the limit passed to WM_GETTEXT take
    // one more.
    LRESULT length = SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(size_t(length) + 1, L'\0');
    LRESULT copied = SendMessageW(hwnd, WM_GETTEXT, WPARAM(length + 1), reinterpret_cast<LPARAM>(&text[0]));
    // Cuts to the count WM_GETTEXT reports, which may be less than the length asked for first.
    text.resize(size_t(copied));
    return text;
}

// Class names longer than 63 characters are cut short.
std::wstring ClassOf(HWND hwnd) {
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    return name;
}

// Only direct children, in window order; class names compare without regard to case.
std::vector<HWND> ChildrenOfClass(HWND parent, const std::wstring& cls) {
    std::vector<HWND> result;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (lstrcmpiW(ClassOf(child).c_str(), cls.c_str()) == 0) result.push_back(child);
    return result;
}

HWND ChildWithText(HWND parent, const std::wstring& cls, const std::wstring& text) {
    for (HWND child : ChildrenOfClass(parent, cls))
        if (WindowText(child) == text) return child;
    return nullptr;
}

// A lParam of 1 is a repeat count of one; the character goes to the control directly, whatever has
// the focus.
void PressKey(HWND control, wchar_t key) { SendMessageW(control, WM_CHAR, WPARAM(key), 1); }

void TypeChars(HWND control, const std::wstring& text) {
    for (wchar_t c : text) PressKey(control, c);
}

// Shift goes down before the key and up after it, all in one SendInput call so nothing else can
// come in between.
void Keyboard(WORD virtualKey, bool shift) {
    std::vector<INPUT> inputs;
    auto key = [&](WORD vk, bool up) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    };
    if (shift) key(VK_SHIFT, false);
    key(virtualKey, false);
    key(virtualKey, true);
    if (shift) key(VK_SHIFT, true);
    SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT));
    // Lets the input reach windows of this process before the caller looks at the result.
    Pump(100);
}

HWND FocusedControl(HWND window) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    // GetGUIThreadInfo reads the focus of another thread, even one in another process, which
    // GetFocus cannot.
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    return info.hwndFocus;
}

bool IsChecked(HWND checkBox) { return SendMessageW(checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// Clicks 4 pixels in, at the middle of the line's row as seen from the top visible line: index 5,
// top 2, height 16 give y = 3 * 16 + 8 = 56.
void ClickListLine(HWND listBox, int index) {
    int top = int(SendMessageW(listBox, LB_GETTOPINDEX, 0, 0));
    int height = int(SendMessageW(listBox, LB_GETITEMHEIGHT, 0, 0));
    LPARAM point = MAKELPARAM(4, (index - top) * height + height / 2);
    SendMessageW(listBox, WM_LBUTTONDOWN, MK_LBUTTON, point);
    SendMessageW(listBox, WM_LBUTTONUP, 0, point);
}

int ListIndex(HWND listBox) { return int(SendMessageW(listBox, LB_GETCURSEL, 0, 0)); }
int ListCount(HWND listBox) { return int(SendMessageW(listBox, LB_GETCOUNT, 0, 0)); }

// LB_GETTEXTLEN gives LB_ERR, which is negative, for an index out of range; that reads as an empty
// line.
std::wstring ListLine(HWND listBox, int index) {
    LRESULT length = SendMessageW(listBox, LB_GETTEXTLEN, WPARAM(index), 0);
    if (length < 0) return L"";
    std::wstring text(size_t(length) + 1, L'\0');
    SendMessageW(listBox, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(size_t(length));
    return text;
}

// The count is asked again on each pass; the first exact match wins.
int FindListLine(HWND listBox, const std::wstring& text) {
    for (int i = 0; i < ListCount(listBox); ++i)
        if (ListLine(listBox, i) == text) return i;
    return -1;
}

// Carries the search from FindProcessWindow into the callback and the match back out of it.
struct FindData {
    DWORD processId;
    const std::wstring* caption;
    HWND found;
};

// Callbacks handed to Win32 are named CALLBACK functions: a lambda converts
// only to a __cdecl pointer, which 32-bit Windows would call wrongly.
BOOL CALLBACK FindProcessWindowProc(HWND hwnd, LPARAM param) {
    // EnumWindows visits top-level windows only; returning FALSE ends the walk at the first match.
    auto* find = reinterpret_cast<FindData*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == find->processId && IsWindowVisible(hwnd) && WindowText(hwnd) == *find->caption) {
        find->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

HWND FindProcessWindow(DWORD processId, const std::wstring& caption) {
    FindData data = {processId, &caption, nullptr};
    EnumWindows(FindProcessWindowProc, reinterpret_cast<LPARAM>(&data));
    return data.found;
}

// The match is written through the LPARAM; FALSE stops the walk at the first visible window of the
// system dialog class in this process.
BOOL CALLBACK FindOwnDialogProc(HWND hwnd, LPARAM found) {
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == GetCurrentProcessId() && ClassOf(hwnd) == L"#32770" && IsWindowVisible(hwnd)) {
        *reinterpret_cast<HWND*>(found) = hwnd;
        return FALSE;
    }
    return TRUE;
}

// The action shows the box on this thread, while a second thread watches for it for about ten
// seconds (1000 tries, 10 ms apart) and answers it.
MessageBoxSeen AnswerMessageBox(const std::function<void()>& action) {
    MessageBoxSeen seen;
    // The thread reads and writes seen by reference; that is sound only because join comes before
    // seen is returned.
    std::thread watcher([&] {
        for (int i = 0; i < 1000; ++i) {
            HWND box = nullptr;
            EnumWindows(FindOwnDialogProc, reinterpret_cast<LPARAM>(&box));
            // Read it once it is complete: its button and its text are there.
            if (box && (ChildrenOfClass(box, L"Button").empty() || ChildWithText(box, L"Static", L"") == nullptr)) {
                bool hasText = false;
                for (HWND child : ChildrenOfClass(box, L"Static")) hasText |= !WindowText(child).empty();
                if (!hasText || ChildrenOfClass(box, L"Button").empty()) box = nullptr;
            }
            if (box) {
                seen.caption = WindowText(box);
                GetWindowRect(box, &seen.rect);
                for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                    if (ClassOf(child) != L"Static") continue;
                    // A Static child with the icon style counts as the icon when it holds one; the
                    // text comes from the last Static child with text.
                    if (GetWindowLongW(child, GWL_STYLE) & SS_ICON)
                        seen.icon = SendMessageW(child, STM_GETICON, 0, 0) != 0;
                    else if (!WindowText(child).empty())
                        seen.text = WindowText(child);
                }
                seen.buttons = int(ChildrenOfClass(box, L"Button").size());
                // Posted, not sent: the box's own thread handles the answer, so the watcher does
                // not wait on the modal loop.
                PostMessageW(box, WM_COMMAND, IDOK, 0);
                return;
            }
            Sleep(10);
        }
    });
    // Runs on this thread, which stays inside the message box until the watcher answers it.
    action();
    // If no box ever appears, the watcher gives up after its tries and seen stays at its defaults.
    watcher.join();
    return seen;
}

// ---------------------------------------------------------------------------
// Screen resolution

namespace {
// A dpi of 0 deletes the value instead of writing it, which restores the default resolution.
void SetLogPixels(HKEY root, const wchar_t* key, DWORD dpi) {
    HKEY handle;
    if (RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr) != ERROR_SUCCESS) return;
    if (dpi)
        RegSetValueExW(handle, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
    else
        RegDeleteValueW(handle, L"LogPixels");
    RegCloseKey(handle);
}
void SetDpi(DWORD dpi) {
    // Where Windows and Wine look for it when a program starts.
    SetLogPixels(HKEY_CURRENT_USER, L"Control Panel\\Desktop", dpi);
    SetLogPixels(HKEY_CURRENT_CONFIG, L"Software\\Fonts", dpi);
}
}  // namespace

// In the rerun process the marker variable is set; there this checks that the screen took the
// resolution and returns false so the test goes on.
bool RerunAtEachDpi(std::initializer_list<int> dpis) {
    wchar_t marker[16] = {};
    if (GetEnvironmentVariableW(L"VHQ_TEST_DPI", marker, 16)) {
        HDC dc = GetDC(nullptr);
        int dpi = GetDeviceCaps(dc, LOGPIXELSY);
        ReleaseDC(nullptr, dc);
        EXPECT_EQ(std::to_wstring(dpi), marker) << "the screen resolution did not take";
        return false;
    }
    // The filter SuiteName.TestName makes the child run only the current test.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string filter = std::string(info->test_suite_name()) + "." + info->name();
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    for (int dpi : dpis) {
        SetDpi(DWORD(dpi));
        // CreateProcessW with no environment block passes this process's environment, marker
        // included, to the child.
        SetEnvironmentVariableW(L"VHQ_TEST_DPI", std::to_wstring(dpi).c_str());
        // A copy under a name of its own: forms this process made already
        // would make the new one's forms take themselves for a second
        // instance of a running program.
        std::wstring copy = std::wstring(exe);
        // Drops the 4-character extension: t.exe at 144 dpi gives t-at-144.exe.
        copy = copy.substr(0, copy.size() - 4) + L"-at-" + std::to_wstring(dpi) + L".exe";
        CopyFileW(exe, copy.c_str(), FALSE);
        std::wstring line = L"\"" + copy + L"\" --gtest_filter=" + std::wstring(filter.begin(), filter.end());
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        DWORD code = DWORD(-1);
        if (CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
            // A child that is still running after two minutes keeps STILL_ACTIVE as its code,
            // which fails the check below.
            WaitForSingleObject(process.hProcess, 120000);
            GetExitCodeProcess(process.hProcess, &code);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
        // Clears the marker and the resolution after each run, so the next resolution, and this
        // process, start clean.
        SetEnvironmentVariableW(L"VHQ_TEST_DPI", nullptr);
        SetDpi(0);
        DeleteFileW(copy.c_str());
        // Code stays DWORD(-1) when the child could not start, which fails this check too.
        EXPECT_EQ(code, 0u) << "at " << dpi << " dpi";
    }
    return true;
}

// ---------------------------------------------------------------------------
// Program

Program::Program(const std::wstring& folder) {
    // The working folder is a fresh temp folder, so the program's files do not land in the test's
    // folder.
    std::wstring exe = folder + L"\\VHQuillora.exe";
    std::wstring commandLine = L"\"" + exe + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    std::wstring workDir = MakeTempDir(L"work");
    // On failure the process handle stays null, so Started, Running and the destructor all see
    // nothing to manage.
    if (!CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, workDir.c_str(), &startup,
                        &info)) {
        ADD_FAILURE() << "cannot start the program, error " << GetLastError();
        return;
    }
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    processId_ = info.dwProcessId;
    // Waits until the program is idle for input, then polls for its main window by its exact
    // caption.
    WaitForInputIdle(process_, 10000);
    WaitFor(
        [&] {
            window_ = FindProcessWindow(processId_, L" VH Quilloras");
            // Stops waiting early when the process has ended; window_ then stays null and Started
            // is false.
            return window_ != nullptr || WaitForSingleObject(process_, 0) == WAIT_OBJECT_0;
        },
        10000);
}

Program::~Program() {
    if (!process_) return;
    // A program still running is killed so it cannot outlive the test; one that ended on its own
    // is left alone.
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_, 1);
        WaitForSingleObject(process_, 5000);
    }
    CloseHandle(process_);
}

bool Program::WaitForExit(int timeoutMs) {
    // False without a process; otherwise polls every 10 ms while pumping this thread's messages.
    return process_ && WaitFor([&] { return WaitForSingleObject(process_, 0) == WAIT_OBJECT_0; }, timeoutMs);
}

bool Program::Running() const { return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

// Index into the Edit children in window order; nullptr when there are fewer controls.
HWND Program::Edit(int tabOrder) const {
    std::vector<HWND> edits = ChildrenOfClass(window_, L"Edit");
    return tabOrder < int(edits.size()) ? edits[size_t(tabOrder)] : nullptr;
}

HWND Program::TypeList() const {
    std::vector<HWND> lists = ChildrenOfClass(window_, L"ListBox");
    return lists.empty() ? nullptr : lists[0];
}

void Program::ChooseMenu(wchar_t menuKey, wchar_t itemKey) {
    // SC_KEYMENU with a character in lParam opens the menu whose access key it is; the pause lets
    // the menu open before the item's key arrives.
    PostMessageW(window_, WM_SYSCOMMAND, SC_KEYMENU, menuKey);
    Pump(200);
    PostMessageW(window_, WM_CHAR, itemKey, 0);
}

void Program::SelectType(const std::wstring& asType) {
    HWND list = TypeList();
    for (int i = 0; i < ListCount(list); ++i)
        if (ListLine(list, i).rfind(asType + L"\t", 0) == 0) {
            ClickListLine(list, i);
            return;
        }
    ADD_FAILURE() << "no line for the type";
}

// ---------------------------------------------------------------------------
// The VBA grammar, a Linux program: Wine starts it from a Unix path, and
// the two sides meet in files of the build tree.

namespace {

// Prefixes Z: and turns each slash into a backslash, widening each byte on its own: /b/x.bas gives
// Z:\b\x.bas.
std::wstring WindowsPathOf(const std::string& unixPath) {
    std::wstring path = L"Z:";
    for (char c : unixPath) path += c == '/' ? L'\\' : wchar_t(static_cast<unsigned char>(c));
    return path;
}

// Overwrites any file there; true only when every byte was written.
bool WriteBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

// Empty when the file cannot be opened; the result is cut to the bytes actually read.
std::string ReadBytes(const std::wstring& path) {
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    bytes.resize(GetFileSize(file, nullptr));
    DWORD got = 0;
    ReadFile(file, bytes.empty() ? nullptr : &bytes[0], DWORD(bytes.size()), &got, nullptr);
    CloseHandle(file);
    bytes.resize(got);
    return bytes;
}

}  // namespace

std::string GrammarUnavailableReason() {
    return std::string("the VBA grammar (") + VHQ_VBPARSE +
           ") is not beside this clone or cannot run here: generated code was not parsed";
}

// Without the grammar, or with VHQ_NO_GRAMMAR set, the verdict comes back unchecked; with no
// modules it is checked and has no problems.
GrammarVerdict ParseModules(const std::vector<std::wstring>& modules, bool classModules) {
    GrammarVerdict verdict;
    if (GetFileAttributesW(WindowsPathOf(VHQ_VBPARSE).c_str()) == INVALID_FILE_ATTRIBUTES) return verdict;
    // The test command found that the grammar cannot run here.
    if (GetEnvironmentVariableW(L"VHQ_NO_GRAMMAR", nullptr, 0) > 0) return verdict;
    verdict.checked = true;
    if (modules.empty()) return verdict;
    const std::string work = std::string(VHQ_TEST_BUILD_DIR) + "/vbparse-work";
    CreateDirectoryW(WindowsPathOf(work).c_str(), nullptr);
    // The process id in each file name keeps concurrent test processes from reading each other's
    // verdicts.
    const std::string stem = work + "/" + std::to_string(GetCurrentProcessId()) + "-";
    const char* extension = classModules ? ".cls" : ".bas";
    std::string files;
    for (size_t i = 0; i < modules.size(); ++i) {
        // The grammar reads the module as Visual Basic saves it: in the ANSI
        // code page.
        const std::wstring& text = modules[i];
        // The first call measures the converted size and the second converts; an empty module
        // stays an empty file.
        int size = WideCharToMultiByte(1252, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
        std::string bytes(size_t(size), '\0');
        if (size > 0) WideCharToMultiByte(1252, 0, text.c_str(), int(text.size()), &bytes[0], size, nullptr, nullptr);
        // Modules are numbered from 1 in file names and in problems, e.g. <stem>2.cls for the
        // second.
        std::string file = stem + std::to_string(i + 1) + extension;
        if (!WriteBytes(WindowsPathOf(file), bytes)) verdict.problems.push_back("cannot write " + file);
        files += " '" + file + "'";
    }
    const std::string output = stem + "verdict.txt";
    // A verdict left by an earlier run would be read as this run's, so it is removed first.
    DeleteFileW(WindowsPathOf(output).c_str());
    // Wine does not wait for a Unix process: the verdict is written aside
    // and moved into place when it is complete.
    std::string script = "'" + std::string(VHQ_VBPARSE) + "' " + (classModules ? "--cls" : "--bas") + files +
                         " > '" + output + ".part' 2>&1; mv '" + output + ".part' '" + output + "'";
    std::wstring line = L"/bin/sh -c \"" + std::wstring(script.begin(), script.end()) + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        verdict.problems.push_back("cannot start the grammar, error " + std::to_string(GetLastError()));
        return verdict;
    }
    // Only the output file's arrival is awaited, not the process.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Its first run installs its parser from npm.
    if (!WaitFor([&] { return GetFileAttributesW(WindowsPathOf(output).c_str()) != INVALID_FILE_ATTRIBUTES; },
                 180000))
        verdict.problems.push_back("the grammar gave no verdict within three minutes");

    // A missing file reads as empty; each module then gets a no-verdict problem below.
    std::string said = ReadBytes(WindowsPathOf(output));
    std::vector<bool> passed(modules.size(), false);
    size_t start = 0;
    while (start < said.size()) {
        size_t end = said.find('\n', start);
        if (end == std::string::npos) end = said.size();
        std::string text = said.substr(start, end - start);
        start = end + 1;
        if (text.empty()) continue;
        bool known = false;
        for (size_t i = 0; i < modules.size() && !known; ++i) {
            std::string file = stem + std::to_string(i + 1) + extension;
            if (text == "OK " + file) {
                passed[i] = true;
                known = true;
            } else if (text.rfind(file + ":", 0) == 0) {
                // E.g. "<stem>2.cls:4:7: message" becomes "2:4:7: message".
                verdict.problems.push_back(std::to_string(i + 1) + text.substr(file.size()));
                known = true;
            }
        }
        // A line that names no module is kept as it is, so output such as a crash is not lost.
        if (!known) verdict.problems.push_back(text);
    }
    for (size_t i = 0; i < modules.size(); ++i) {
        // A module with neither an OK line nor a problem line gets one of its own; its file is
        // deleted either way.
        if (!passed[i] && said.find(stem + std::to_string(i + 1) + extension + ":") == std::string::npos)
            verdict.problems.push_back(std::to_string(i + 1) + ": no verdict from the grammar");
        DeleteFileW(WindowsPathOf(stem + std::to_string(i + 1) + extension).c_str());
    }
    DeleteFileW(WindowsPathOf(output).c_str());
    return verdict;
}

}  // namespace test
