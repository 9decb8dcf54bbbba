// The floor for the main window itself: the same standard controls, menu,
// face, icon and visual styles, created straight against Win32 with nothing
// behind them. What the program takes beyond this is its own doing.
//
// It is also the floor of a generation: Enter in the name field appends
// what the program writes for that name as Boolean to the two panes and
// puts both panes' text on the clipboard, by the program's own methods in
// bare code: the panes' bracket (nothing drawn until the text is in, then
// each pane drawn once), room for the whole text in one step, the caret at
// character 9999 with the view where the program puts it, and the
// clipboard's block filled straight from the panes' own buffers. The
// benchmark drives it exactly as it drives the program.
//
//   /noclipboard  the panes only (what the edits alone keep)
//   /paintlate    Enter only paints, for 30 ms, once the window's thread
//                 comes to it on its own: the benchmark's proof that its
//                 stamp waits for that
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string>

namespace {

HWND gName, gUpper, gLower;
bool gClipboard = true;  // false: the panes only (what the edits alone keep)
bool gPaintLate = false;
const UINT kPaintLate = WM_APP + 1;
WNDPROC gNameProc;

// A pane's buffer, twice the room it needs and never less than a megabyte,
// holding what it shows: the pane then does not grow its buffer a few
// characters at a time.
void ReserveRoom(HWND pane, size_t characters, size_t shown) {
    HLOCAL current = reinterpret_cast<HLOCAL>(SendMessageW(pane, EM_GETHANDLE, 0, 0));
    SIZE_T needed = (characters + 1) * sizeof(wchar_t);
    if (!current || LocalSize(current) >= needed) return;
    SIZE_T room = SIZE_T(1) << 20;
    while (room < needed * 2) room *= 2;
    HLOCAL bigger = LocalAlloc(LMEM_MOVEABLE, room);
    auto* target = bigger ? static_cast<wchar_t*>(LocalLock(bigger)) : nullptr;
    auto* source = static_cast<const wchar_t*>(LocalLock(current));
    if (!target || !source) {
        if (source) LocalUnlock(current);
        if (target) LocalUnlock(bigger);
        if (bigger) LocalFree(bigger);
        return;
    }
    wmemcpy(target, source, shown);
    target[shown] = L'\0';
    LocalUnlock(current);
    LocalUnlock(bigger);
    SendMessageW(pane, EM_SETHANDLE, reinterpret_cast<WPARAM>(bigger), 0);
    LocalFree(current);
}

// The caret at a character and the view where scrolling it into sight from
// the top puts it, in one scroll.
void PlaceCaretFromTop(HWND pane, int start) {
    start = std::min(start, GetWindowTextLengthW(pane));
    SendMessageW(pane, EM_SETSEL, WPARAM(start), LPARAM(start));
    int line = int(SendMessageW(pane, EM_LINEFROMCHAR, WPARAM(start), 0));
    RECT format = {};
    SendMessageW(pane, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    HDC dc = GetDC(pane);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(pane, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(pane, dc);
    int visible = std::max(1, int(format.bottom - format.top) / std::max(1, int(metrics.tmHeight)));
    int first = line < visible ? 0 : line - visible + 1;
    int now = int(SendMessageW(pane, EM_GETFIRSTVISIBLELINE, 0, 0));
    if (first != now) SendMessageW(pane, EM_LINESCROLL, 0, LPARAM(first - now));
}

// Appends as the panes do: the pane takes itself for hidden while the text
// goes in and the caret goes back (Wine's edit draws on at every scroll
// otherwise), then draws once.
void Append(HWND pane, const std::wstring& text) {
    SendMessageW(pane, WM_SETREDRAW, FALSE, 0);
    LONG_PTR style = GetWindowLongPtrW(pane, GWL_STYLE);
    SetWindowLongPtrW(pane, GWL_STYLE, style & ~LONG_PTR(WS_VISIBLE));
    int end = GetWindowTextLengthW(pane);
    ReserveRoom(pane, size_t(end) + text.size(), size_t(end));
    SendMessageW(pane, EM_SETSEL, WPARAM(end), LPARAM(end));
    SendMessageW(pane, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    PlaceCaretFromTop(pane, 9999);
    SetWindowLongPtrW(pane, GWL_STYLE, style);
    DWORD start = 0, finish = 0;
    SendMessageW(pane, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&finish));
    SendMessageW(pane, EM_SETSEL, WPARAM(start), LPARAM(finish));
    SendMessageW(pane, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(pane, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

// A pane's own text, lent without a copy.
const wchar_t* LockText(HWND pane, HLOCAL& buffer) {
    buffer = reinterpret_cast<HLOCAL>(SendMessageW(pane, EM_GETHANDLE, 0, 0));
    return buffer ? static_cast<const wchar_t*>(LocalLock(buffer)) : nullptr;
}

void Generate(HWND owner) {
    wchar_t typed[256] = {};
    GetWindowTextW(gName, typed, 256);
    std::wstring full = std::wstring(L"b") + typed, member = L"m" + full;
    Append(gUpper, L"Private " + member + L"  As Boolean\r\n");
    Append(gLower, L"Public Property Let " + full + L"(" + full + L" As Boolean)\r\n    " + member + L" = " + full +
                       L"\r\nEnd Property\r\nPublic Property Get " + full + L"() As Boolean\r\n    " + full +
                       L" = " + member + L"\r\nEnd Property\r\n\r\n");
    if (!gClipboard) {
        SendMessageW(gName, EM_SETSEL, 0, -1);
        return;
    }
    // Straight from the panes' buffers into the clipboard's block, without
    // the procedures' last line break.
    HLOCAL upperBuffer, lowerBuffer;
    const wchar_t* upper = LockText(gUpper, upperBuffer);
    const wchar_t* lower = LockText(gLower, lowerBuffer);
    size_t upperLength = size_t(GetWindowTextLengthW(gUpper)), lowerLength = size_t(GetWindowTextLengthW(gLower));
    if (lowerLength >= 2) lowerLength -= 2;
    HGLOBAL memory = upper && lower ? GlobalAlloc(GMEM_MOVEABLE, (upperLength + lowerLength + 1) * sizeof(wchar_t))
                                    : nullptr;
    if (auto* chars = memory ? static_cast<wchar_t*>(GlobalLock(memory)) : nullptr) {
        wmemcpy(chars, upper, upperLength);
        wmemcpy(chars + upperLength, lower, lowerLength);
        chars[upperLength + lowerLength] = L'\0';
        GlobalUnlock(memory);
    }
    if (upper) LocalUnlock(upperBuffer);
    if (lower) LocalUnlock(lowerBuffer);
    if (memory && OpenClipboard(owner)) {
        EmptyClipboard();
        if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
        CloseClipboard();
    } else if (memory) {
        GlobalFree(memory);
    }
    SendMessageW(gName, EM_SETSEL, 0, -1);
}

LRESULT CALLBACK NameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CHAR && wParam == L'\r' && gPaintLate) {
        PostMessageW(GetParent(hwnd), kPaintLate, 0, 0);
        return 0;
    }
    if (message == WM_CHAR && wParam == L'\r') {
        Generate(GetParent(hwnd));
        return 0;
    }
    return CallWindowProcW(gNameProc, hwnd, message, wParam, lParam);
}

LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) PostQuitMessage(0);
    if (message == kPaintLate) {
        // Painting that takes 30 ms, begun by the window's thread itself:
        // nothing is left invalid for another process to ask for.
        HDC dc = GetDC(hwnd);
        for (double begin = GetTickCount(); GetTickCount() - begin < 30;) PatBlt(dc, 0, 0, 8, 8, PATINVERT);
        ReleaseDC(hwnd, dc);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

struct Child {
    const wchar_t* cls;
    const wchar_t* text;
    DWORD style, exStyle;
    int left, top, width, height;  // twips
    bool hidden = false;
};

const DWORD kEdit = ES_LEFT | ES_AUTOHSCROLL, kPane = ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL;
const DWORD kList = LBS_NOTIFY | LBS_HASSTRINGS | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | LBS_SORT;

// In the main window's tab order, at its design places.
const Child kChildren[] = {
    {L"EDIT", L"", kEdit, WS_EX_CLIENTEDGE, 720, 420, 4455, 315},
    {L"BUTTON", L"&Add to Clipboard", BS_PUSHBUTTON, 0, 720, 840, 2745, 375},
    {L"BUTTON", L"&Clear Clipboard", BS_PUSHBUTTON, 0, 3540, 840, 1605, 375},
    {L"BUTTON", L"Private General Declaration", BS_AUTOCHECKBOX, 0, 960, 1740, 2340, 240},
    {L"BUTTON", L"Add vbTab", BS_AUTOCHECKBOX, 0, 3420, 1740, 1200, 240},
    {L"BUTTON", L"Public Property Let Statement", BS_AUTOCHECKBOX, 0, 960, 2040, 3000, 240},
    {L"BUTTON", L"Public Property Get Statement", BS_AUTOCHECKBOX, 0, 960, 2340, 3000, 240},
    {L"BUTTON", L"Private &Type", BS_AUTOCHECKBOX, 0, 960, 2655, 1300, 240},
    {L"EDIT", L"TClass", kEdit, WS_EX_CLIENTEDGE, 2835, 2610, 1500, 315},
    {L"BUTTON", L"&Raise Changed event", BS_AUTOCHECKBOX, 0, 960, 3000, 2100, 240},
    {L"BUTTON", L"&Let/Set as Friend", BS_AUTOCHECKBOX, 0, 3180, 3000, 1800, 240},
    {L"BUTTON", L"&Edit", BS_PUSHBUTTON, 0, 6060, 15, 555, 375},
    {L"LISTBOX", L"", kList, WS_EX_CLIENTEDGE, 5280, 480, 1335, 3120},
    {L"EDIT", L"m_", ES_RIGHT, WS_EX_CLIENTEDGE, 180, 3660, 495, 315},
    {L"EDIT", L"", kPane, WS_EX_CLIENTEDGE, 720, 3660, 5895, 975},
    {L"EDIT", L"", kPane, WS_EX_CLIENTEDGE, 720, 4680, 5895, 2175},
    {L"BUTTON", L"&OK", BS_PUSHBUTTON, 0, 6840, 6480, 735, 375},
    {L"STATIC", L"Property &Name", SS_LEFT, 0, 780, 180, 1050, 195},
    {L"STATIC", L"As T&ype", SS_LEFT, 0, 5340, 180, 585, 195},
    {L"STATIC", L"&Prefix", SS_RIGHT, 0, 60, 180, 615, 195},
    {L"STATIC", L"Mem&ber", SS_LEFT, 0, 60, 3420, 705, 195},
    {L"STATIC", L"Na&me", SS_LEFT, 0, 2340, 2655, 435, 195},
    {L"STATIC", L"Declarat&ions", SS_LEFT, 0, 840, 3420, 1050, 195},
    {L"STATIC", L"Let/&Get", SS_RIGHT, 0, 60, 4725, 615, 195},
    {L"BUTTON", L" Create ", BS_GROUPBOX, 0, 720, 1380, 4455, 1980},
    {L"EDIT", L"vnt", ES_RIGHT, WS_EX_CLIENTEDGE, 180, 420, 480, 315},
    {L"SameControlsPicture", L"", 0, 0, 0, 0, 7650, 60},
    {L"SameControlsPicture", L"", 0, 0, 6720, 3540, 795, 195},
    {L"SameControlsPicture", L"", 0, 0, 6660, 3240, 975, 195, true},  // the splitter's drag indicator
};

const wchar_t* const kTypes[] = {L"Boolean\t [b]", L"Byte\t [c]",   L"Date\t [d]",   L"Double\t [f]",  L"Integer\t [i]",
                                 L"Long\t [l]",    L"Single\t [r]", L"String\t [s]", L"Variant\t [vnt]"};

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int show) {
    gClipboard = !wcsstr(commandLine, L"/noclipboard");
    gPaintLate = wcsstr(commandLine, L"/paintlate") != nullptr;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = L"SameControlsWindow";
    RegisterClassW(&wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.hIcon = nullptr;
    wc.lpszClassName = L"SameControlsPicture";
    RegisterClassW(&wc);

    HMENU bar = CreateMenu();
    const wchar_t* menus[][3] = {{L"&File", L"E&xit", nullptr},
                                 {L"Window", L"&Center", nullptr},
                                 {L"&Help", L"&Readme...", L"&About"}};
    UINT id = 100;
    for (auto& menu : menus) {
        HMENU popup = CreatePopupMenu();
        for (int i = 1; i < 3 && menu[i]; ++i) AppendMenuW(popup, MF_STRING, id++, menu[i]);
        AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), menu[0]);
    }

    HDC screen = GetDC(nullptr);
    int dpiX = GetDeviceCaps(screen, LOGPIXELSX), dpiY = GetDeviceCaps(screen, LOGPIXELSY);
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    LOGFONTW face = metrics.lfMessageFont;
    face.lfHeight = -MulDiv(8, dpiY, 72);
    face.lfWidth = 0;
    lstrcpynW(face.lfFaceName, L"MS Sans Serif", LF_FACESIZE);
    HFONT font = CreateFontIndirectW(&face);
    ReleaseDC(nullptr, screen);
    auto x = [&](int twips) { return MulDiv(twips, dpiX, 1440); };
    auto y = [&](int twips) { return MulDiv(twips, dpiY, 1440); };

    HWND hwnd = CreateWindowExW(WS_EX_CONTROLPARENT, L"SameControlsWindow", L"Same controls window",
                                WS_OVERLAPPEDWINDOW, x(2190), y(2235), x(7650), y(6990), nullptr, bar, instance,
                                nullptr);
    UINT childId = 1000;
    for (const Child& c : kChildren) {
        DWORD style = c.style | WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | (c.hidden ? 0 : WS_VISIBLE);
        HWND child = CreateWindowExW(c.exStyle, c.cls, c.text, style, x(c.left), y(c.top), x(c.width),
                                     y(c.height), hwnd, reinterpret_cast<HMENU>(UINT_PTR(childId++)), instance,
                                     nullptr);
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (lstrcmpW(c.cls, L"BUTTON") == 0 && c.style == BS_AUTOCHECKBOX)
            SendMessageW(child, BM_SETCHECK, BST_CHECKED, 0);
        if (lstrcmpW(c.cls, L"EDIT") == 0 && c.style == kEdit && !gName) gName = child;
        if (lstrcmpW(c.cls, L"EDIT") == 0 && c.style == kPane) {
            (gUpper ? gLower : gUpper) = child;
            SendMessageW(child, EM_SETLIMITTEXT, 0, 0);  // as the panes: no limit
        }
        if (lstrcmpW(c.cls, L"LISTBOX") == 0)
            for (const wchar_t* type : kTypes) SendMessageW(child, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(type));
    }
    gNameProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(gName, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(NameProc)));
    ShowWindow(hwnd, show);
    // The name field has the focus, as the program's has from its start.
    SetFocus(gName);

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (IsDialogMessageW(hwnd, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
