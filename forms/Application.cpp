/*
 * Run-time services around the message loop, the screen, the clipboard and message boxes. Run
 * pulls messages while any form remains, and PumpOne hands each one to its form's dialog keys or
 * dispatches it. DoEvents drains only what is already queued. End destroys every form and either
 * calls EndHandler or leaves the process, and ResetAfterEnd clears what End set so that a loop can
 * run again. Version data, twips per pixel, the UI font, the clipboard window and the Wine check
 * are each worked out on first use and kept in function-local statics.
 */
#include "Forms.h"
#include "FormsInternal.h"
#include "Automation.h"

#include <algorithm>

namespace forms {

// The caption MsgBox uses when it is given none.
std::wstring Application::Title;
// When set, End calls it and returns instead of ending the process.
std::function<void()> Application::EndHandler;

namespace {

// Set by End and cleared only by ResetAfterEnd; while set, Run and DoEvents take no more messages.
bool gEnded = false;

// A null module names the executable's file, not the module this code is part of (ModuleFolder
// asks for that one).
std::wstring ModuleFileName() { return internal::ModuleFilePath(nullptr); }

struct VersionNumbers {
    int major = 0, minor = 0, revision = 0;
    std::wstring productName;
};

// Read once, on the first call; any failed step leaves zeros and an empty product name.
const VersionNumbers& Version() {
    static VersionNumbers numbers = [] {
        VersionNumbers result;
        std::wstring file = ModuleFileName();
        DWORD handle = 0;
        // Zero when the file has no version resource.
        DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
        if (!size) return result;
        std::vector<BYTE> data(size);
        if (!GetFileVersionInfoW(file.c_str(), 0, size, data.data())) return result;
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        // The root block "\\" yields the fixed file information.
        if (VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed) {
            result.major = HIWORD(fixed->dwFileVersionMS);
            result.minor = LOWORD(fixed->dwFileVersionMS);
            result.revision = LOWORD(fixed->dwFileVersionLS);
        }
        struct Translation { WORD language, codePage; }* translations = nullptr;
        // Four bytes hold one language and code-page pair; only the first pair is used.
        if (VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                           reinterpret_cast<void**>(&translations), &length) && length >= 4) {
            wchar_t key[64];
            // Both numbers as four hex digits each, e.g. language 0x0409 and code page 0x04B0 give
            // "040904b0".
            wsprintfW(key, L"\\StringFileInfo\\%04x%04x\\ProductName", translations[0].language,
                      translations[0].codePage);
            wchar_t* text = nullptr;
            if (VerQueryValueW(data.data(), key, reinterpret_cast<void**>(&text), &length) && text)
                result.productName = text;
        }
        return result;
    }();
    return numbers;
}

}  // namespace

// The folder of the module this code is part of, with a trailing "\" only at a drive root.
std::wstring Application::Path() { return ModuleFolder(); }

// "C:\dir\app.exe" gives "app"; a name without a dot is returned whole.
std::wstring Application::ExeName() {
    std::wstring file = ModuleFileName();
    size_t slash = file.find_last_of(L'\\');
    std::wstring name = slash == std::wstring::npos ? file : file.substr(slash + 1);
    size_t dot = name.find_last_of(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

std::wstring Application::ProductName() { return Version().productName; }
int Application::Major() { return Version().major; }
int Application::Minor() { return Version().minor; }
int Application::Revision() { return Version().revision; }

bool Application::PrevInstance() {
    // A named mutex per executable name and user session; the handle stays
    // open for the life of the process.
    static int answer = -1;
    // -1 means not yet asked; the first call's answer stands for the rest of the process.
    if (answer < 0) {
        std::wstring name = L"Local\\forms.PrevInstance." + LCase(ExeName());
        HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
        // A mutex that cannot be made counts as no previous instance.
        answer = (mutex && GetLastError() == ERROR_ALREADY_EXISTS) ? 1 : 0;
    }
    return answer == 1;
}

void Application::AppActivate(const std::wstring& caption) {
    // Matches a top-level window by its exact caption; no match does nothing.
    HWND window = FindWindowW(nullptr, caption.c_str());
    if (!window) return;
    // A minimized window keeps its state: it is activated, not restored.
    SetForegroundWindow(window);
}

Form* Application::ActiveForm() { return internal::State().activeForm; }

bool Application::Ended() { return gEnded; }

void Application::ResetAfterEnd() {
    // Clearing eventsStopped lets handlers run again after End silenced them.
    gEnded = false;
    internal::State().eventsStopped = false;
    MSG msg;
    // A WM_QUIT still queued would end the next GetMessage loop at once.
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

void Application::PumpOne(MSG& msg) {
    // A control's message maps to its top-level form; a message without a window belongs to no
    // form.
    HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    Form* form = root ? internal::FormFromWindow(root) : nullptr;
    // A key pressed in another window (a message box, a window that closed
    // on the press) is released here: its release is no key of this form.
    if (form && msg.wParam < 256) {
        // Virtual-key codes below 256 index the form's bit set of keys held down.
        if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) form->keysDown_.set(msg.wParam);
        if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP) {
            if (!form->keysDown_.test(msg.wParam)) return;
            form->keysDown_.reset(msg.wParam);
        }
    }
    // IsDialogMessageW gives Tab, the arrows, Enter and Esc their dialog meaning; a message it
    // handles must not be dispatched again.
    if (form && IsDialogMessageW(root, &msg)) return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

int Application::Run() {
    MSG msg;
    while (!gEnded && !internal::State().forms.empty()) {
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        // GetMessageW returns 0 for WM_QUIT and -1 on an error; both end the loop.
        if (got <= 0) break;
        PumpOne(msg);
    }
    return 0;
}

void Application::DoEvents() {
    MSG msg;
    while (!gEnded && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Posted again, the quit reaches the outer Run loop, which then stops.
            PostQuitMessage(int(msg.wParam));
            break;
        }
        PumpOne(msg);
    }
}

void Application::End() {
    gEnded = true;
    // Set before any form is destroyed, so destroying raises no events.
    internal::State().eventsStopped = true;
    // Destroy every form without raising events.
    std::vector<Form*> forms = internal::State().forms;
    for (Form* form : forms) form->Destroy();
    if (EndHandler) {
        EndHandler();
        return;
    }
    // Without an EndHandler the process ends here with exit code 0.
    ExitProcess(0);
}

// ---------------------------------------------------------------------------

double Screen::TwipsPerPixelX() { return internal::TwipsPerPixel(LOGPIXELSX); }
double Screen::TwipsPerPixelY() { return internal::TwipsPerPixel(LOGPIXELSY); }
// Pixels times twips per pixel: 1920 pixels at 15 twips each give 28800.
int Screen::Width() { return int(GetSystemMetrics(SM_CXSCREEN) * TwipsPerPixelX()); }
int Screen::Height() { return int(GetSystemMetrics(SM_CYSCREEN) * TwipsPerPixelY()); }

namespace internal {

double TwipsPerPixel(int axis) {
    // Slot 0 is the horizontal axis and slot 1 every other; 0 means not yet measured.
    static double perPixel[2] = {0, 0};
    double& slot = perPixel[axis == LOGPIXELSX ? 0 : 1];
    if (slot == 0) {
        HDC dc = GetDC(nullptr);
        int dpi = dc ? GetDeviceCaps(dc, axis) : 96;
        if (dc) ReleaseDC(nullptr, dc);
        // 1440 twips make an inch: 96 dpi gives 15 twips per pixel, 120 dpi gives 12; a missing
        // screen context or a bad reading counts as 96.
        slot = 1440.0 / (dpi > 0 ? dpi : 96);
    }
    return slot;
}

int ToPixels(double twips, int axis) {
    // At 15 twips per pixel, 300 twips give 20 pixels.
    return int(RoundHalfEven(twips / TwipsPerPixel(axis)));
}

int ToTwips(int pixels, int axis) {
    return int(RoundHalfEven(pixels * TwipsPerPixel(axis)));
}

RunTimeState& State() {
    // Made on first use, so it exists before any caller reaches it.
    static RunTimeState state;
    return state;
}

Form* FormFromWindow(HWND hwnd) {
    // Only forms in the run time's list are found; any other window gives null.
    for (Form* form : State().forms)
        if (form->hwnd() == hwnd) return form;
    return nullptr;
}

std::wstring ModuleFilePath(HMODULE module) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(module, &path[0], DWORD(path.size()));
        // A full buffer may mean the path was cut; it is doubled (260, 520, ...) until the path
        // fits with room to spare.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

void ReadWindowText(HWND hwnd, std::wstring& target) {
    int length = GetWindowTextLengthW(hwnd);
    target.resize(size_t(length) + 1);
    // The copy may be shorter than the length reported first; the string is trimmed to what was
    // really copied.
    int copied = GetWindowTextW(hwnd, &target[0], length + 1);
    target.resize(size_t(copied));
}

HFONT UiFont() {
    // The forms' design sizes in twips are made for the classic 8-point
    // dialog face; larger faces would cut captions short.
    static HFONT font = [] {
        NONCLIENTMETRICSW metrics = {};
        metrics.cbSize = sizeof metrics;
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
        LOGFONTW face = metrics.lfMessageFont;
        HDC dc = GetDC(nullptr);
        // Eight points at the screen's resolution: at 96 dpi, -MulDiv(8, 96, 72) is -11, a
        // character height of 11 pixels.
        face.lfHeight = -MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72);
        ReleaseDC(nullptr, dc);
        face.lfWidth = 0;
        lstrcpynW(face.lfFaceName, L"MS Sans Serif", LF_FACESIZE);
        return CreateFontIndirectW(&face);
    }();
    return font;
}

}  // namespace internal

// ---------------------------------------------------------------------------

namespace {

HGLOBAL TextBlock(std::initializer_list<std::wstring_view> pieces) {
    // The block holds exactly the text and its zero: other programs (and
    // Linux programs under Wine) take the whole block for the text.
    size_t length = 0;
    for (std::wstring_view piece : pieces) length += piece.size();
    // The clipboard takes only movable memory; {"ab", "c"} needs 3 characters and the zero, 8
    // bytes.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (length + 1) * sizeof(wchar_t));
    if (!memory) return nullptr;
    auto* target = static_cast<wchar_t*>(GlobalLock(memory));
    if (!target) {
        GlobalFree(memory);
        return nullptr;
    }
    for (std::wstring_view piece : pieces) target = std::copy(piece.begin(), piece.end(), target);
    *target = L'\0';
    GlobalUnlock(memory);
    return memory;
}

// The clipboard's owner: a window of the run time's own.
HWND ClipboardWindow() {
    // A message-only window, made once, whose default procedure handles all it is sent.
    static HWND window = [] {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"forms.Clipboard";
        RegisterClassExW(&wc);
        return CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                               nullptr);
    }();
    return window;
}

// Another program may hold the clipboard for a moment; try for about half
// a second before giving up.
bool OpenClipboardPatiently() {
    HWND owner = ClipboardWindow();
    // 25 tries 20 ms apart: about half a second.
    for (int attempt = 0; attempt < 25; ++attempt) {
        if (OpenClipboard(owner)) return true;
        Sleep(20);
    }
    return false;
}

}  // namespace

bool Clipboard::Clear() {
    if (!OpenClipboardPatiently()) return false;
    BOOL ok = EmptyClipboard();
    CloseClipboard();
    return ok != FALSE;
}

bool Clipboard::SetText(const std::wstring& text) { return SetText({std::wstring_view(text)}); }

bool Clipboard::SetText(std::initializer_list<std::wstring_view> pieces) {
    HGLOBAL memory = TextBlock(pieces);
    if (!memory) return false;
    if (!OpenClipboardPatiently()) {
        GlobalFree(memory);
        return false;
    }
    EmptyClipboard();
    // Once the clipboard accepts the block it owns it; only a refused block is freed here.
    bool ok = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    if (!ok) GlobalFree(memory);
    CloseClipboard();
    return ok;
}

std::wstring Clipboard::GetText() {
    // Empty when the clipboard stays locked or holds no Unicode text; the text ends at its first
    // zero.
    if (!OpenClipboardPatiently()) return L"";
    std::wstring text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const wchar_t* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

int MsgBox(const std::wstring& text, int style, const std::wstring& caption) {
    HWND owner = nullptr;
    if (Form* active = Application::ActiveForm()) owner = active->hwnd();
    // A form whose window is already gone owns no box; the box then has no owner.
    if (owner && !IsWindow(owner)) owner = nullptr;
    // The style numbers are Windows' own message-box flags.
    const std::wstring& title = caption.empty() ? Application::Title : caption;
    // A box as wide as its longest unbroken run would leave the screen.
    return MessageBoxW(owner, FoldLongRuns(text).c_str(), title.c_str(), UINT(style) | MB_SETFOREGROUND);
}

}  // namespace forms

namespace forms::internal {

bool RunsOnWine() {
    static const bool wine = [] {
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        // Only Wine's ntdll exports wine_get_version; the answer is found once and kept.
        return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
    }();
    return wine;
}

}  // namespace forms::internal
