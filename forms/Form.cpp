#include "Forms.h"
#include "FormsInternal.h"

#include <windowsx.h>

#include <commctrl.h>

#include <algorithm>

namespace forms {

namespace {

const wchar_t kFormClass[] = L"forms.Form";
const UINT kFirstControlId = 100;
const UINT kFirstMenuId = 1000;

void RegisterFormClass(WNDPROC windowProc) {
    static bool registered = false;
    if (registered) return;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kFormClass;
    RegisterClassExW(&wc);
    registered = true;
}

bool IsPushButton(HWND hwnd) {
    wchar_t cls[16] = {};
    GetClassNameW(hwnd, cls, 16);
    if (lstrcmpiW(cls, L"Button") != 0) return false;
    LONG type = GetWindowLongW(hwnd, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

int ShiftState() {
    return (GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) |
           (GetKeyState(VK_MENU) < 0 ? 4 : 0);
}

}  // namespace

Form::Form(std::wstring name) : name_(std::move(name)) {}

Form::~Form() {
    if (hwnd_) Destroy();
}

// ---------------------------------------------------------------------------
// Loading, showing, unloading.

void Form::Load() {
    if (hwnd_) return;
    if (!designed_) {
        designed_ = true;
        CreateControls();
    }
    CreateWindowAndControls();
    if (!loadRaised_) {
        loadRaised_ = true;
        Form_Load();
    }
}

void Form::CreateWindowAndControls() {
    RegisterFormClass(WindowProc);
    auto& state = internal::State();

    // No WS_CLIPCHILDREN: a frame (group box) is transparent inside and
    // relies on the form painting the face colour under it.
    DWORD style = 0;
    DWORD exStyle = WS_EX_CONTROLPARENT;
    if (Window.border == Sizable) {
        style |= WS_OVERLAPPEDWINDOW;
    } else {
        style |= WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_DLGFRAME;
        exStyle |= WS_EX_TOOLWINDOW;
    }

    // Menus: top-level popups with consecutive item ids.
    if (!menus_.empty()) {
        menu_ = CreateMenu();
        UINT id = kFirstMenuId;
        for (Menu* menu : menus_) {
            HMENU popup = CreatePopupMenu();
            for (MenuItem& item : menu->Items) {
                item.id = id++;
                AppendMenuW(popup, MF_STRING, item.id, item.Caption.c_str());
            }
            AppendMenuW(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), menu->Caption.c_str());
        }
    }

    RECT rect = {internal::ToPixels(Window.left, LOGPIXELSX), internal::ToPixels(Window.top, LOGPIXELSY), 0,
                 0};
    rect.right = rect.left + internal::ToPixels(Window.width, LOGPIXELSX);
    rect.bottom = rect.top + internal::ToPixels(Window.height, LOGPIXELSY);
    if (Window.clientSize) AdjustWindowRectEx(&rect, style, menu_ != nullptr, exStyle);

    HWND owner = nullptr;
    if (!Window.showInTaskbar && state.activeForm) owner = state.activeForm->hwnd();

    state.forms.push_back(this);
    hwnd_ = CreateWindowExW(exStyle, kFormClass, Window.caption.c_str(), style, rect.left, rect.top,
                            rect.right - rect.left, rect.bottom - rect.top, owner, menu_,
                            GetModuleHandleW(nullptr), this);
    if (!hwnd_) {
        state.forms.erase(std::find(state.forms.begin(), state.forms.end(), this));
        throw RuntimeError(long(GetLastError()), L"The window could not be created: " +
                                                     SystemErrorText(long(GetLastError())));
    }

    if (Window.iconResource) {
        HINSTANCE instance = GetModuleHandleW(nullptr);
        auto big = LoadImageW(instance, MAKEINTRESOURCEW(Window.iconResource), IMAGE_ICON,
                              GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0);
        auto small = LoadImageW(instance, MAKEINTRESOURCEW(Window.iconResource), IMAGE_ICON,
                                GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0);
        SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
        SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
    }

    // Controls in tab order: the z-order of the children is the order in
    // which the Tab key moves the focus. A label that shares its TabIndex
    // with a control goes just before it: the label's access key then
    // focuses that control, as a dialog's label focuses the next one.
    std::vector<Control*> ordered = controls_;
    std::stable_sort(ordered.begin(), ordered.end(), [](Control* a, Control* b) {
        int ia = a->TabIndex < 0 ? 1 << 20 : a->TabIndex;
        int ib = b->TabIndex < 0 ? 1 << 20 : b->TabIndex;
        if (ia != ib) return ia < ib;
        return dynamic_cast<Label*>(a) != nullptr && dynamic_cast<Label*>(b) == nullptr;
    });
    UINT id = kFirstControlId;
    for (Control* control : ordered) {
        Control::Design design = control->GetDesign();
        DWORD childStyle = design.style | WS_CHILD | WS_CLIPSIBLINGS;
        if (control->visible_) childStyle |= WS_VISIBLE;
        if (!control->enabled_) childStyle |= WS_DISABLED;
        if (control->TabStop) childStyle |= WS_TABSTOP;
        // Created where it belongs: each later move costs a round trip.
        RECT& r = control->placed_;
        r = control->PixelRect();
        control->hwnd_ = CreateWindowExW(design.exStyle, design.windowClass, design.text.c_str(), childStyle, r.left,
                                         r.top, r.right - r.left, r.bottom - r.top, hwnd_,
                                         reinterpret_cast<HMENU>(UINT_PTR(id++)), GetModuleHandleW(nullptr), nullptr);
        SendMessageW(control->hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(internal::UiFont()), FALSE);
        // The run time sees each control's messages first. The control rides
        // in the window's user data (free for the application in every
        // standard control): reading it costs no trip to the window server
        // at every message, as a window property would.
        SetWindowLongPtrW(control->hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
        control->baseProc_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(control->hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ControlProc)));
        control->AfterCreate();
    }

    UINT_PTR timerId = 1;
    for (Timer* timer : timers_) {
        timer->id_ = timerId++;
        if (timer->Enabled && timer->Interval > 0) SetTimer(hwnd_, timer->id_, UINT(timer->Interval), nullptr);
    }
}

namespace {
// Moves a window into the work area of the monitor that holds most of it
// (the nearest, if none does); one larger than the area keeps its top left
// corner inside.
void KeepInsideWorkArea(HWND hwnd) {
    RECT mine;
    GetWindowRect(hwnd, &mine);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromRect(&mine, MONITOR_DEFAULTTONEAREST), &monitor)) return;
    const RECT& work = monitor.rcWork;
    long left = std::max(std::min(mine.left, work.right - (mine.right - mine.left)), work.left);
    long top = std::max(std::min(mine.top, work.bottom - (mine.bottom - mine.top)), work.top);
    if (left != mine.left || top != mine.top)
        SetWindowPos(hwnd, nullptr, int(left), int(top), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
}  // namespace

void Form::Show(ShowStyle style, Form* owner) {
    Form* modalOwner = nullptr;
    if (style == vbModal) {
        modalOwner = owner ? owner : internal::State().activeForm;
        if (modalOwner == this) modalOwner = nullptr;
    }
    Show(style, modalOwner ? modalOwner->hwnd_ : nullptr);
}

void Form::Show(ShowStyle style, HWND owner) {
    Load();
    if (!hwnd_) return;
    HWND modalOwner = style == vbModal && owner != hwnd_ ? owner : nullptr;
    if (modalOwner) {
        SetWindowLongPtrW(hwnd_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(modalOwner));
        EnableWindow(modalOwner, FALSE);
    }
    if (Window.centerOwner) {
        RECT area;
        if (modalOwner)
            GetWindowRect(modalOwner, &area);
        else
            SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
        RECT mine;
        GetWindowRect(hwnd_, &mine);
        int width = mine.right - mine.left, height = mine.bottom - mine.top;
        SetWindowPos(hwnd_, nullptr, area.left + (area.right - area.left - width) / 2,
                     area.top + (area.bottom - area.top - height) / 2, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // A dialog opens whole on its monitor, however far its owner (or where
    // it was left last time) reaches off the screen.
    if ((style == vbModal || Window.centerOwner) && pendingState_ != vbMaximized) KeepInsideWorkArea(hwnd_);

    bool first = !shownOnce_;
    shownOnce_ = true;
    resizeSeen_ = false;
    // The first layout is done before the window appears: moving controls
    // of a hidden window repaints nothing.
    if (first && !internal::State().eventsStopped && !IsWindowVisible(hwnd_)) {
        resizeSeen_ = true;
        RaiseResize();
        if (!hwnd_) return;
    }
    int command = SW_SHOW;
    if (pendingState_ == vbMaximized) command = SW_SHOWMAXIMIZED;
    if (pendingState_ == vbMinimized) command = SW_SHOWMINIMIZED;
    pendingState_ = -1;
    ShowWindow(hwnd_, command);
    // Resize on first display, whether or not Windows sends a size change.
    if (first && hwnd_ && !internal::State().eventsStopped && IsWindowVisible(hwnd_) && !resizeSeen_) RaiseResize();
    if (hwnd_) SetForegroundWindow(hwnd_);

    if (style != vbModal) return;
    modalOwner_ = modalOwner;
    modalDone_ = false;
    MSG msg;
    while (!modalDone_ && !Application::Ended()) {
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            if (got == 0) PostQuitMessage(int(msg.wParam));
            break;
        }
        Application::PumpOne(msg);
    }
}

void Form::Hide() {
    if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
}

void Form::Unload() {
    if (hwnd_) QueryAndUnload(vbFormCode);
}

// A layout sets most controls more than once (a left, then a width); each
// window moves once, to where the layout leaves it.
void Form::RaiseResize() {
    struct Arranging {
        Form& form;
        explicit Arranging(Form& f) : form(f) { ++form.arranging_; }
        ~Arranging() {
            if (--form.arranging_ > 0) return;
            std::vector<Control*> pending;
            pending.swap(form.toPlace_);
            for (Control* control : pending) control->ApplyGeometry();
        }
    } arranging(*this);
    Form_Resize();
}

bool Form::QueryAndUnload(int mode) {
    auto& state = internal::State();
    if (!hwnd_ || unloading_ || state.eventsStopped) return false;
    int cancel = 0;
    Form_QueryUnload(cancel, mode);
    if (state.eventsStopped || !hwnd_) return true;
    if (cancel) return false;
    unloading_ = true;
    Form_Unload(cancel);
    if (state.eventsStopped || !hwnd_) return true;
    unloading_ = false;
    if (cancel) return false;
    Destroy();
    return true;
}

void Form::Destroy() {
    HWND window = hwnd_;
    if (!window) return;
    // A modal owner must be enabled again before this window goes, or
    // Windows activates some other program's window.
    if (modalOwner_ && IsWindow(modalOwner_)) EnableWindow(modalOwner_, TRUE);
    for (Timer* timer : timers_) KillTimer(window, timer->id_);
    destroying_ = true;
    DestroyWindow(window);
    destroying_ = false;
    ForgetWindow();
}

// The window is gone (destroyed by us or by anyone else): the form is
// unloaded.
void Form::ForgetWindow() {
    if (!hwnd_) return;
    auto& state = internal::State();
    if (state.activeForm == this) state.activeForm = nullptr;
    state.forms.erase(std::remove(state.forms.begin(), state.forms.end(), this), state.forms.end());
    hwnd_ = nullptr;
    tooltip_ = nullptr;
    menu_ = nullptr;
    lastFocus_ = nullptr;
    for (Control* control : controls_) control->hwnd_ = nullptr;
    unloading_ = false;
    shownOnce_ = false;
    resizeSeen_ = false;
    loadRaised_ = false;
    modalDone_ = true;
    if (modalOwner_ && IsWindow(modalOwner_)) {
        EnableWindow(modalOwner_, TRUE);
        SetForegroundWindow(modalOwner_);
        SetActiveWindow(modalOwner_);
    }
    modalOwner_ = nullptr;
    // Wakes the message loop, which ends when no form is left.
    if (state.forms.empty()) PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
}

// ---------------------------------------------------------------------------
// Window properties.

std::wstring Form::Caption() const {
    if (!hwnd_) return Window.caption;
    std::wstring text;
    internal::ReadWindowText(hwnd_, text);
    return text;
}

void Form::SetCaption(const std::wstring& caption) {
    Window.caption = caption;
    if (hwnd_) SetWindowTextW(hwnd_, caption.c_str());
}

namespace {
RECT OuterRect(HWND hwnd) {
    RECT rect = {};
    GetWindowRect(hwnd, &rect);
    return rect;
}
}  // namespace

int Form::Left() const { return internal::ToTwips(OuterRect(hwnd_).left, LOGPIXELSX); }
int Form::Top() const { return internal::ToTwips(OuterRect(hwnd_).top, LOGPIXELSY); }
int Form::Width() const {
    RECT r = OuterRect(hwnd_);
    return internal::ToTwips(r.right - r.left, LOGPIXELSX);
}
int Form::Height() const {
    RECT r = OuterRect(hwnd_);
    return internal::ToTwips(r.bottom - r.top, LOGPIXELSY);
}

void Form::SetWidth(double twips) {
    if (!hwnd_ || IsIconic(hwnd_) || IsZoomed(hwnd_)) return;
    RECT r = OuterRect(hwnd_);
    int pixels = internal::ToPixels(twips, LOGPIXELSX);
    if (pixels == r.right - r.left) return;
    SetWindowPos(hwnd_, nullptr, 0, 0, pixels, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::SetHeight(double twips) {
    if (!hwnd_ || IsIconic(hwnd_) || IsZoomed(hwnd_)) return;
    RECT r = OuterRect(hwnd_);
    int pixels = internal::ToPixels(twips, LOGPIXELSY);
    if (pixels == r.bottom - r.top) return;
    SetWindowPos(hwnd_, nullptr, 0, 0, r.right - r.left, pixels,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::Move(double left, double top) {
    if (!hwnd_ || IsIconic(hwnd_) || IsZoomed(hwnd_)) return;
    SetWindowPos(hwnd_, nullptr, internal::ToPixels(left, LOGPIXELSX), internal::ToPixels(top, LOGPIXELSY), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::Move(double left, double top, double width, double height) {
    if (!hwnd_ || IsIconic(hwnd_) || IsZoomed(hwnd_)) return;
    SetWindowPos(hwnd_, nullptr, internal::ToPixels(left, LOGPIXELSX), internal::ToPixels(top, LOGPIXELSY),
                 internal::ToPixels(width, LOGPIXELSX), internal::ToPixels(height, LOGPIXELSY),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

int Form::ScaleWidth() const {
    RECT r = {};
    GetClientRect(hwnd_, &r);
    return internal::ToTwips(r.right, LOGPIXELSX);
}

int Form::ScaleHeight() const {
    RECT r = {};
    GetClientRect(hwnd_, &r);
    return internal::ToTwips(r.bottom, LOGPIXELSY);
}

int Form::WindowState() const {
    if (!hwnd_) return vbNormal;
    if (!IsWindowVisible(hwnd_) && pendingState_ >= 0) return pendingState_;
    if (IsIconic(hwnd_)) return vbMinimized;
    if (IsZoomed(hwnd_)) return vbMaximized;
    return vbNormal;
}

void Form::SetWindowState(int state) {
    if (!hwnd_) return;
    if (!IsWindowVisible(hwnd_)) {
        // Applied when the form is shown.
        pendingState_ = state;
        return;
    }
    ShowWindow(hwnd_, state == vbMaximized ? SW_MAXIMIZE : state == vbMinimized ? SW_MINIMIZE : SW_RESTORE);
}

// ---------------------------------------------------------------------------
// Controls of the form.

HWND Form::DefaultButton() const {
    for (Control* control : controls_)
        if (auto* button = dynamic_cast<CommandButton*>(control))
            if (button->Default && button->hwnd_ && IsWindowEnabled(button->hwnd_)) return button->hwnd_;
    return nullptr;
}

Control* Form::FindControl(HWND hwnd) const {
    for (Control* control : controls_)
        if (control->hwnd_ == hwnd) return control;
    return nullptr;
}

// The tips' window is made when the mouse first comes over a control that
// has a tip: a window that is never pointed at costs nothing for them.
void Form::CreateToolTips() {
    if (tooltip_ || !hwnd_) return;
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    for (Control* control : controls_)
        if (!control->toolTip_.empty()) RegisterToolTip(*control);
}

void Form::RegisterToolTip(Control& control) {
    if (!tooltip_ || !control.hwnd_) return;
    TOOLINFOW info = {};
    info.cbSize = sizeof info;
    info.uFlags = TTF_IDISHWND;  // the control's mouse messages are relayed by ControlProc
    info.hwnd = hwnd_;
    info.uId = reinterpret_cast<UINT_PTR>(control.hwnd_);
    info.lpszText = const_cast<wchar_t*>(control.toolTip_.c_str());
    SendMessageW(tooltip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    if (!control.toolTip_.empty()) SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

void Form::RaiseKeyPress(Control* control, int& keyAscii) {
    if (internal::State().eventsStopped) {
        keyAscii = 0;
        return;
    }
    if (KeyPreview) Form_KeyPress(keyAscii);
    if (!hwnd_ || internal::State().eventsStopped) keyAscii = 0;
    if (keyAscii == 0) return;
    if (control && control->KeyPress) control->KeyPress(keyAscii);
    if (!hwnd_ || internal::State().eventsStopped) keyAscii = 0;
}

void Form::RaiseKeyUp(Control* /*control*/, int& keyCode) {
    if (internal::State().eventsStopped) {
        keyCode = 0;
        return;
    }
    if (KeyPreview) Form_KeyUp(keyCode, ShiftState());
    if (!hwnd_ || internal::State().eventsStopped) keyCode = 0;
}

// ---------------------------------------------------------------------------
// Message handling.

LRESULT CALLBACK Form::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* creating = static_cast<Form*>(create->lpCreateParams);
        creating->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creating));
    }
    Form* form = reinterpret_cast<Form*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!form) return DefWindowProcW(hwnd, message, wParam, lParam);
    return form->HandleMessage(message, wParam, lParam);
}

LRESULT Form::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND hwnd = hwnd_;
    auto& state = internal::State();
    bool quiet = destroying_ || state.eventsStopped;
    switch (message) {
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && !quiet) {
            // Give the focus back to the control that had it.
            if (lastFocus_ && IsWindow(lastFocus_) && IsWindowEnabled(lastFocus_) && IsWindowVisible(lastFocus_))
                ::SetFocus(lastFocus_);
            else if (HWND first = GetNextDlgTabItem(hwnd, nullptr, FALSE))
                ::SetFocus(first);
            if (state.activeForm != this) {
                state.activeForm = this;
                if (loadRaised_) Form_Activate();
            }
            return 0;
        }
        break;
    case WM_SETFOCUS:
        if (lastFocus_ && IsWindow(lastFocus_)) ::SetFocus(lastFocus_);
        return 0;
    // What a dialog does for IsDialogMessage, which moves the focus with it
    // when a label's access key is pressed (to the label, then on to the
    // next control a Tab would reach): the focus to the control named, or
    // to the next or previous one.
    case WM_NEXTDLGCTL: {
        HWND to = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                 : GetNextDlgTabItem(hwnd, GetFocus(), wParam != 0);
        if (to) ::SetFocus(to);
        return 0;
    }
    case WM_SIZE:
        for (Control* control : controls_)
            if (auto* picture = dynamic_cast<PictureBox*>(control); picture && picture->AlignTop) {
                picture->left_ = 0;
                picture->top_ = 0;
                picture->width_ = ScaleWidth();
                picture->ApplyGeometry();
            }
        if (!quiet && (loadRaised_ || IsWindowVisible(hwnd))) {
            resizeSeen_ = true;
            RaiseResize();
        }
        return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        // Labels, check boxes and frames sit on the form's face colour.
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
        SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNTEXT));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_CLOSE:
        if (!quiet) QueryAndUnload(vbFormControlMenu);
        return 0;
    case WM_QUERYENDSESSION:
        if (!quiet) QueryAndUnload(vbAppWindows);
        return TRUE;
    case DM_GETDEFID: {
        // Enter presses the focused push button, as in any dialog; else
        // the form's default button, if it has one.
        HWND focus = GetFocus();
        if (focus && GetParent(focus) == hwnd && IsPushButton(focus))
            return MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID);
        if (HWND button = DefaultButton()) return MAKELRESULT(GetDlgCtrlID(button), DC_HASDEFID);
        return 0;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (Control* control = item ? FindControl(item->hwndItem) : nullptr)
            if (control->OnDrawItem(*item)) return TRUE;
        break;
    }
    case WM_COMMAND:
        if (quiet) return 0;
        if (lParam) {
            if (Control* control = FindControl(reinterpret_cast<HWND>(lParam))) control->OnCommand(HIWORD(wParam));
        } else if (HIWORD(wParam) == 0) {
            UINT id = LOWORD(wParam);
            for (Menu* menu : menus_)
                for (size_t i = 0; i < menu->Items.size(); ++i)
                    if (menu->Items[i].id == id) {
                        if (menu->ItemClick) menu->ItemClick(int(i));
                        return 0;
                    }
        }
        return 0;
    case WM_TIMER:
        if (quiet) return 0;
        for (Timer* timer : timers_) {
            if (timer->id_ != wParam) continue;
            if (timer->Enabled && timer->Tick) timer->Tick();
            // A timer switched off stops ticking.
            if (!timer->Enabled && hwnd_) KillTimer(hwnd_, timer->id_);
            break;
        }
        return 0;
    case WM_CHAR:
        if (!quiet) {
            int key = int(wParam);
            RaiseKeyPress(nullptr, key);
        }
        return 0;
    case WM_KEYUP:
        if (!quiet) {
            int key = int(wParam);
            RaiseKeyUp(nullptr, key);
        }
        return 0;
    case WM_NCDESTROY:
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        if (!destroying_) ForgetWindow();
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK Form::ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* control = reinterpret_cast<Control*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!control) return DefWindowProcW(hwnd, message, wParam, lParam);
    Form* form = control->form_;
    WNDPROC base = control->baseProc_;
    if (message == WM_MOUSEMOVE) control->OnMouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST && !control->toolTip_.empty()) {
        form->CreateToolTips();
        MSG relayed = {hwnd, message, wParam, lParam, 0, {}};
        SendMessageW(form->tooltip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
    }
    control->BeforeMessage(message);
    LRESULT answer = 0;
    if (control->OnMessage(message, wParam, lParam, answer)) return answer;
    switch (message) {
    case WM_GETDLGCODE: {
        // Escape and (except on push buttons) Enter reach the control as
        // characters, so that key preview and KeyPress see them.
        LRESULT code = CallWindowProcW(base, hwnd, message, wParam, lParam);
        const MSG* msg = reinterpret_cast<const MSG*>(lParam);
        if (msg && msg->message == WM_KEYDOWN &&
            (msg->wParam == VK_ESCAPE || (msg->wParam == VK_RETURN && control->WantsEnterKey())))
            code |= DLGC_WANTMESSAGE;
        // Tab and Shift+Tab always move the focus on: a multi-line edit
        // would otherwise keep them, and a keyboard user could not leave it.
        if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_TAB) code &= ~(DLGC_WANTTAB | DLGC_WANTMESSAGE);
        if (!control->SelectsAllWhenTabbedTo()) code &= ~DLGC_HASSETSEL;
        return code;
    }
    case WM_CHAR: {
        int key = int(wParam);
        form->RaiseKeyPress(control, key);
        if (key == 0 || !IsWindow(hwnd)) return 0;
        return CallWindowProcW(base, hwnd, message, WPARAM(key), lParam);
    }
    case WM_PASTE:
        if (control->OnPaste()) return 0;
        break;
    case WM_KEYUP: {
        int key = int(wParam);
        form->RaiseKeyUp(control, key);
        if (key == 0 || !IsWindow(hwnd)) return 0;
        break;
    }
    case WM_SETFOCUS: {
        // Enter presses only a focused push button: a field's focus takes
        // the default border off the button that had it, so that it does
        // not say Enter would press it.
        // A form's default button keeps (or gets back) its border while
        // the focus is on anything but a push button.
        if (!IsPushButton(hwnd)) {
            HWND keep = form->DefaultButton();
            for (Control* other : form->controls_)
                if (other->hwnd_ && other->hwnd_ != keep && IsPushButton(other->hwnd_) &&
                    (GetWindowLongW(other->hwnd_, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                    SendMessageW(other->hwnd_, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
            if (keep && (GetWindowLongW(keep, GWL_STYLE) & BS_TYPEMASK) != BS_DEFPUSHBUTTON)
                SendMessageW(keep, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        }
        LRESULT result = CallWindowProcW(base, hwnd, message, wParam, lParam);
        form->lastFocus_ = hwnd;
        if (!form->destroying_ && !internal::State().eventsStopped && control->GotFocus) control->GotFocus();
        return result;
    }
    case WM_NCDESTROY:
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(base));
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        break;
    }
    return CallWindowProcW(base, hwnd, message, wParam, lParam);
}

}  // namespace forms
