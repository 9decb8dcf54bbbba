// The floor for the main window itself: the same standard controls, menu,
// face, icon and visual styles, created straight against Win32 with nothing
// behind them. What the program takes beyond this is its own doing.
//
// It is also the floor of a generation: Enter in the name field appends
// what the program writes for that name as Boolean to the two panes, with
// the panes' bracket (nothing drawn until both are appended, then each
// drawn once), and puts both panes' text on the clipboard as a bare program
// would: read with WM_GETTEXT, one block. The benchmark drives it exactly
// as it drives the program.
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

HWND gName, gUpper, gLower;
bool gClipboard = true;  // false: the panes only (what the edits alone keep)
WNDPROC gNameProc;

std::wstring TextOf(HWND edit) {
    std::wstring text(size_t(GetWindowTextLengthW(edit)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(edit, &text[0], int(text.size()))));
    return text;
}

// Appends as the panes do: the pane takes itself for hidden while the text
// goes in (Wine's edit draws on at every scroll otherwise), then draws once.
void Append(HWND pane, const std::wstring& text) {
    SendMessageW(pane, WM_SETREDRAW, FALSE, 0);
    LONG_PTR style = GetWindowLongPtrW(pane, GWL_STYLE);
    SetWindowLongPtrW(pane, GWL_STYLE, style & ~LONG_PTR(WS_VISIBLE));
    int end = GetWindowTextLengthW(pane);
    SendMessageW(pane, EM_SETSEL, WPARAM(end), LPARAM(end));
    SendMessageW(pane, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    SetWindowLongPtrW(pane, GWL_STYLE, style);
    SendMessageW(pane, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(pane, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

void Generate(HWND owner) {
    std::wstring full = L"b" + TextOf(gName), member = L"m" + full;
    Append(gUpper, L"Private " + member + L"  As Boolean\r\n");
    Append(gLower, L"Public Property Let " + full + L"(" + full + L" As Boolean)\r\n    " + member + L" = " + full +
                       L"\r\nEnd Property\r\nPublic Property Get " + full + L"() As Boolean\r\n    " + full +
                       L" = " + member + L"\r\nEnd Property\r\n\r\n");
    if (!gClipboard) {
        SendMessageW(gName, EM_SETSEL, 0, -1);
        return;
    }
    std::wstring upper = TextOf(gUpper), lower = TextOf(gLower);
    if (lower.size() >= 2) lower.resize(lower.size() - 2);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (upper.size() + lower.size() + 1) * sizeof(wchar_t));
    if (auto* chars = static_cast<wchar_t*>(GlobalLock(memory))) {
        upper.copy(chars, upper.size());
        lower.copy(chars + upper.size(), lower.size());
        chars[upper.size() + lower.size()] = L'\0';
        GlobalUnlock(memory);
    }
    if (OpenClipboard(owner)) {
        EmptyClipboard();
        if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
        CloseClipboard();
    } else {
        GlobalFree(memory);
    }
    SendMessageW(gName, EM_SETSEL, 0, -1);
}

LRESULT CALLBACK NameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CHAR && wParam == L'\r') {
        Generate(GetParent(hwnd));
        return 0;
    }
    return CallWindowProcW(gNameProc, hwnd, message, wParam, lParam);
}

LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) PostQuitMessage(0);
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
