#include "Forms.h"
#include "FormsInternal.h"

#include <commctrl.h>
#include <windowsx.h>
#include <richedit.h>

#include <algorithm>

namespace forms {

using internal::ToPixels;
using internal::ToTwips;

namespace {

int Quantized(int twips, int axis) { return ToTwips(ToPixels(twips, axis), axis); }

int Whole(double twips) { return int(RoundHalfEven(twips)); }

// A device context with the control's own font selected, for measuring
// text as the control draws it. Measuring needs no window's context: one
// memory context per thread, made once, measures the same and costs no
// trip to the window server.
class FontDC {
public:
    explicit FontDC(HWND hwnd) : dc_(MeasuringDC()) {
        HFONT font = hwnd ? reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)) : nullptr;
        old_ = SelectObject(dc_, font ? font : internal::UiFont());
    }
    ~FontDC() { SelectObject(dc_, old_); }
    FontDC(const FontDC&) = delete;
    FontDC& operator=(const FontDC&) = delete;
    operator HDC() const { return dc_; }

private:
    static HDC MeasuringDC() {
        thread_local HDC dc = CreateCompatibleDC(nullptr);
        return dc;
    }
    HDC dc_;
    HGDIOBJ old_;
};

// A list's selection while the list has not the focus: a grey half-way
// between the face and its shadow, plain to see, plainly not where the keys
// go.
COLORREF InactiveSelectionColor() {
    COLORREF face = GetSysColor(COLOR_BTNFACE), shadow = GetSysColor(COLOR_BTNSHADOW);
    return RGB((GetRValue(face) + GetRValue(shadow)) / 2, (GetGValue(face) + GetGValue(shadow)) / 2,
               (GetBValue(face) + GetBValue(shadow)) / 2);
}

}  // namespace

// ---------------------------------------------------------------------------
// Control

Control::Control(Form& form, Control* container) : form_(&form), container_(container) {
    form.controls_.push_back(this);
}

// A form's controls, timers and menus are members of the form's own class,
// so they die before the form's base destroys its window. Each takes itself
// out of the form first: a message the dying window still sends must not
// reach an object that is gone.
namespace {

template <typename T>
void Forget(std::vector<T*>& list, T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

Control::~Control() {
    if (hwnd_) {
        if (baseProc_) SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(baseProc_));
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    }
    Forget(form_->controls_, this);
    Forget(form_->toPlace_, this);
}

void Control::PixelOrigin(int& x, int& y) const {
    x = ToPixels(left_, LOGPIXELSX);
    y = ToPixels(top_, LOGPIXELSY);
    if (container_) {
        int cx = 0, cy = 0;
        container_->PixelOrigin(cx, cy);
        x += cx;
        y += cy;
    }
}

RECT Control::PixelRect() const {
    int x = 0, y = 0;
    PixelOrigin(x, y);
    return {x, y, x + ToPixels(width_, LOGPIXELSX), y + ToPixels(height_, LOGPIXELSY)};
}

void Control::ApplyGeometry() {
    if (!hwnd_) return;
    if (form_->arranging_ > 0) {
        auto& pending = form_->toPlace_;
        if (std::find(pending.begin(), pending.end(), this) == pending.end()) pending.push_back(this);
        return;
    }
    // A layout pass sets every control, most of them where they already
    // are; each real move costs a round trip and a repaint.
    RECT rect = PixelRect();
    if (EqualRect(&rect, &placed_)) return;
    // No copying of the old pixels: a control moved into the part of the
    // form that a larger window has just uncovered would keep its copied
    // pixels only until the form paints its background there, and then
    // nothing would tell it to paint again. Drawn afresh, it paints after
    // the form.
    SetWindowPos(hwnd_, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
    bool resized = rect.right - rect.left != placed_.right - placed_.left ||
                   rect.bottom - rect.top != placed_.bottom - placed_.top;
    placed_ = rect;
    if (resized) OnResized();
}

// Reported as the window really has them: whole pixels, in twips.
int Control::Left() const { return Quantized(left_, LOGPIXELSX); }
int Control::Top() const { return Quantized(top_, LOGPIXELSY); }
int Control::Width() const { return Quantized(width_, LOGPIXELSX); }
int Control::Height() const { return Quantized(height_, LOGPIXELSY); }

void Control::SetLeft(double twips) {
    left_ = Whole(twips);
    ApplyGeometry();
}
void Control::SetTop(double twips) {
    top_ = Whole(twips);
    ApplyGeometry();
}
void Control::SetWidth(double twips) {
    width_ = Whole(twips);
    ApplyGeometry();
}
void Control::SetHeight(double twips) {
    height_ = Whole(twips);
    ApplyGeometry();
}
void Control::Move(double left, double top, double width, double height) {
    SetDesignRect(left, top, width, height);
    ApplyGeometry();
}

void Control::SetDesignRect(double left, double top, double width, double height) {
    left_ = Whole(left);
    top_ = Whole(top);
    width_ = Whole(width);
    height_ = Whole(height);
}

bool Control::Enabled() const { return hwnd_ ? IsWindowEnabled(hwnd_) != FALSE : enabled_; }

void Control::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (!hwnd_) return;
    bool hadFocus = !enabled && GetFocus() == hwnd_;
    EnableWindow(hwnd_, enabled ? TRUE : FALSE);
    if (hadFocus) PassFocusOn();
}

bool Control::Visible() const { return visible_; }

void Control::SetVisible(bool visible) {
    visible_ = visible;
    if (!hwnd_) return;
    bool hadFocus = !visible && GetFocus() == hwnd_;
    ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE);
    if (hadFocus) PassFocusOn();
}

// A control that can no longer take the focus hands it to the next one in
// the Tab order: a window without a focused control takes no key at all.
void Control::PassFocusOn() {
    HWND formWindow = form_->hwnd();
    if (!formWindow) return;
    HWND next = GetNextDlgTabItem(formWindow, hwnd_, FALSE);
    ::SetFocus(next && next != hwnd_ ? next : formWindow);
}

void Control::SetFocus() {
    HWND formWindow = form_->hwnd();
    if (!hwnd_ || !formWindow || !IsWindowVisible(formWindow) || !IsWindowEnabled(formWindow) ||
        !IsWindowVisible(hwnd_) || !IsWindowEnabled(hwnd_))
        throw RuntimeError(5, L"Invalid procedure call or argument");
    ::SetFocus(hwnd_);
}

void Control::ZOrder() {
    if (hwnd_) SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Control::SetToolTipText(const std::wstring& text) {
    toolTip_ = text;
    if (hwnd_) form_->RegisterToolTip(*this);
}

// ---------------------------------------------------------------------------
// TextBox

void TextBox::Design(double left, double top, double width, double height, const std::wstring& text) {
    SetDesignRect(left, top, width, height);
    text_ = text;
}

Control::Design TextBox::GetDesign() const {
    DWORD style = AlignRight ? ES_RIGHT : ES_LEFT;
    if (MultiLine)
        style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | (ScrollBarVertical ? WS_VSCROLL : 0);
    else
        style |= ES_AUTOHSCROLL;
    return {L"EDIT", text_, style, WS_EX_CLIENTEDGE};
}

void TextBox::AfterCreate() {
    // Without a MaxLength, no limit: typing and pasting must never cut a
    // long text.
    SendMessageW(hwnd_, EM_SETLIMITTEXT, WPARAM(MaxLength > 0 ? MaxLength : 0), 0);
}

std::wstring TextBox::Text() const {
    std::wstring text;
    if (!hwnd_)
        text = text_;
    else
        internal::ReadWindowText(hwnd_, text);
    return text;
}

int TextBox::TextLength() const { return hwnd_ ? GetWindowTextLengthW(hwnd_) : int(text_.size()); }

// A multi-line edit lends its own buffer; a single-line one is read whole.
std::wstring TextBox::Mid(int start, int length) const {
    int total = TextLength();
    start = std::max(0, std::min(start, total));
    length = std::max(0, std::min(length, total - start));
    std::wstring part;
    bool lent = MultiLine && ReadOwnText([&](const wchar_t* chars, size_t) { part.assign(chars + start, size_t(length)); });
    return lent ? part : Text().substr(size_t(start), size_t(length));
}

void TextBox::ReadText(const std::function<void(std::wstring_view text)>& read) const {
    if (MultiLine && ReadOwnText([&](const wchar_t* chars, size_t length) { read({chars, length}); })) return;
    std::wstring text = Text();
    read(text);
}

// Hands a multi-line edit's own text and its length to read, without a
// copy; false when the edit lends none.
bool TextBox::ReadOwnText(const std::function<void(const wchar_t* chars, size_t length)>& read) const {
    return hwnd_ && ReadEditText(hwnd_, read);
}

bool ReadEditText(HWND edit, const std::function<void(const wchar_t* chars, size_t length)>& read) {
    HLOCAL buffer = reinterpret_cast<HLOCAL>(SendMessageW(edit, EM_GETHANDLE, 0, 0));
    const auto* chars = buffer ? static_cast<const wchar_t*>(LocalLock(buffer)) : nullptr;
    if (!chars) return false;
    read(chars, size_t(GetWindowTextLengthW(edit)));
    LocalUnlock(buffer);
    return true;
}

void TextBox::SetText(const std::wstring& text) {
    if (!hwnd_) {
        text_ = text;
    } else {
        ++raising_;
        PutText(text);
        // Where a rewrite leaves the caret: at the start, the view at the top.
        SendMessageW(hwnd_, EM_SETSEL, 0, 0);
        SendMessageW(hwnd_, EM_SCROLLCARET, 0, 0);
        --raising_;
    }
    if (Change && !internal::State().eventsStopped) Change();
}

void TextBox::AppendText(const std::wstring& text, int selStart) {
    InsertText({{size_t(-1), text}}, selStart);
}

void TextBox::InsertText(const std::vector<Insertion>& insertions, int selStart) {
    size_t added = 0;
    for (const Insertion& insertion : insertions) added += insertion.text.size();
    if (!hwnd_) {
        std::wstring text = text_;
        for (auto insertion = insertions.rbegin(); insertion != insertions.rend(); ++insertion)
            text.insert(std::min(insertion->at, text.size()), insertion->text);
        SetText(text);
        return;
    }
    ++raising_;
    size_t end = size_t(GetWindowTextLengthW(hwnd_));
    // Adding text scrolls to where it goes, the caret's place may scroll
    // back: nothing is drawn in between, and the box paints once, where it
    // ends.
    bool quiet = MultiLine && added > 0 && IsWindowVisible(hwnd_);
    // Windows' edit stops drawing on WM_SETREDRAW; Wine's draws on, its
    // scroll bar at every scroll, unless it takes itself for hidden. The
    // style alone changes: the window stays on screen, focused if it was.
    bool unseen = quiet && internal::RunsOnWine();
    if (quiet) SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
    LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE);
    if (unseen) SetWindowLongPtrW(hwnd_, GWL_STYLE, style & ~LONG_PTR(WS_VISIBLE));
    if (MultiLine && added > 0) ReserveRoom(end + added, end);
    // The last place first: the places before it stay where they were.
    for (auto insertion = insertions.rbegin(); insertion != insertions.rend(); ++insertion) {
        if (insertion->text.empty()) continue;
        size_t at = std::min(insertion->at, end);
        SendMessageW(hwnd_, EM_SETSEL, WPARAM(at), LPARAM(at));
        SendMessageW(hwnd_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(insertion->text.c_str()));
    }
    PlaceCaretFromTop(selStart);
    if (unseen) {
        SetWindowLongPtrW(hwnd_, GWL_STYLE, style);
        // The caret stayed where the hidden box could not move it: the same
        // selection again puts it there, the view already showing it.
        DWORD start = 0, finish = 0;
        SendMessageW(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&finish));
        SendMessageW(hwnd_, EM_SETSEL, WPARAM(start), LPARAM(finish));
    }
    if (quiet) {
        SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
        RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    }
    --raising_;
    // Nothing added is no change.
    if (added > 0 && Change && !internal::State().eventsStopped) Change();
}

// The window holds the text (a copy here would double what a long text
// costs). Windows sends a change notification for this only on single-line
// edits; the run time raises Change itself, once, for both kinds.
void TextBox::PutText(const std::wstring& text) {
    size_t shown = MultiLine ? ShownPrefixOf(text) : 0;
    if (shown > 0 && text.size() > shown)
        // Rewriting a long multi-line text costs time that grows with the
        // text; appending costs only what is added.
        AppendAt(shown, text.c_str() + shown, text.size() - shown);
    else
        SetWindowTextW(hwnd_, text.c_str());
}

// Adds text after the first shown characters, which are all the box holds.
void TextBox::AppendAt(size_t shown, const wchar_t* text, size_t length) {
    if (MultiLine) ReserveRoom(shown + length, shown);
    SendMessageW(hwnd_, EM_SETSEL, WPARAM(shown), LPARAM(shown));
    SendMessageW(hwnd_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
}

// The caret at a place, and the view where scrolling the caret into sight
// from the top would put it, in one scroll: every scroll of a multi-line
// edit costs a repaint of its scroll bar.
void TextBox::PlaceCaretFromTop(int start) {
    int length = GetWindowTextLengthW(hwnd_);
    start = std::max(0, std::min(start, length));
    SendMessageW(hwnd_, EM_SETSEL, WPARAM(start), LPARAM(start));
    if (!MultiLine) {
        SendMessageW(hwnd_, EM_SCROLLCARET, 0, 0);
        return;
    }
    int line = int(SendMessageW(hwnd_, EM_LINEFROMCHAR, WPARAM(start), 0));
    int visible = VisibleLines();
    int first = line < visible ? 0 : line - visible + 1;
    int now = int(SendMessageW(hwnd_, EM_GETFIRSTVISIBLELINE, 0, 0));
    if (first != now) SendMessageW(hwnd_, EM_LINESCROLL, 0, LPARAM(first - now));
}

// How many lines the formatting rectangle shows, as the edit counts them.
int TextBox::VisibleLines() const {
    RECT format = {};
    SendMessageW(hwnd_, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    TEXTMETRICW metrics = {};
    GetTextMetricsW(FontDC(hwnd_), &metrics);
    int lineHeight = metrics.tmHeight > 0 ? int(metrics.tmHeight) : 1;
    return std::max(1, int(format.bottom - format.top) / lineHeight);
}

// How much of the text a multi-line edit already shows: the length of what
// it shows when the text begins with it, otherwise 0.
size_t TextBox::ShownPrefixOf(const std::wstring& text) const {
    size_t shown = 0;
    ReadOwnText([&](const wchar_t* chars, size_t length) {
        if (length <= text.size() && wmemcmp(chars, text.data(), length) == 0) shown = length;
    });
    return shown;
}

// A multi-line edit grows its buffer a few characters at a time; a text
// that grows all session long then leaves holes all over the heap. When the
// buffer is short, the control gets one twice the size it needs, holding
// the first characters it shows (as a rewrite would, this clears its undo).
// The new room is not cleared, so that pages nobody has written yet cost
// no memory; and it is never less than a megabyte, which the heap takes
// from the system as pages of its own and gives back whole when the box
// moves on (smaller rooms, once written, would stay behind as free space).
void TextBox::ReserveRoom(size_t characters, size_t shown) {
    HLOCAL current = reinterpret_cast<HLOCAL>(SendMessageW(hwnd_, EM_GETHANDLE, 0, 0));
    SIZE_T needed = (characters + 1) * sizeof(wchar_t);
    if (!current || LocalSize(current) >= needed) return;
    SIZE_T room = SIZE_T(1) << 20;
    while (room < needed * 2) room *= 2;
    HLOCAL bigger = LocalAlloc(LMEM_MOVEABLE, room);
    if (!bigger) return;
    auto* target = static_cast<wchar_t*>(LocalLock(bigger));
    const auto* source = static_cast<const wchar_t*>(LocalLock(current));
    if (!target || !source) {
        if (source) LocalUnlock(current);
        if (target) LocalUnlock(bigger);
        LocalFree(bigger);
        return;
    }
    wmemcpy(target, source, shown);
    target[shown] = L'\0';
    LocalUnlock(current);
    LocalUnlock(bigger);
    SendMessageW(hwnd_, EM_SETHANDLE, reinterpret_cast<WPARAM>(bigger), 0);
    LocalFree(current);
}

bool TextBox::OnPaste() {
    if (!Paste || internal::State().eventsStopped) return false;
    std::wstring text = Clipboard::GetText();
    Paste(text);
    if (hwnd_) SendMessageW(hwnd_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    return true;
}

// The messages by which a key, the mouse, the box's own menu or another
// program can change an edit's text.
void TextBox::BeforeMessage(UINT message) {
    if (!Editing || raising_ > 0 || internal::State().eventsStopped) return;
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:  // Alt+Backspace undoes
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_UNICHAR:
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_COMPOSITION:
    case WM_IME_CHAR:
    case WM_CONTEXTMENU:
    case WM_MBUTTONDOWN:  // pastes the selection on some systems
    case WM_MBUTTONUP:
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_UNDO:
    case EM_REPLACESEL:
    case WM_SETTEXT:
    case EM_SETHANDLE:
    case EM_FMTLINES:
        Editing();
        break;
    }
}

void TextBox::OnCommand(int notification) {
    if (notification == EN_CHANGE && raising_ == 0 && Change) Change();
    // Typed or pasted text the box's limit cut off: the user hears that
    // something was left out.
    if (notification == EN_MAXTEXT && MaxLength > 0) MessageBeep(MB_OK);
}

int TextBox::SelStart() const {
    if (!hwnd_) return 0;
    DWORD start = 0, end = 0;
    SendMessageW(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return int(start);
}

void TextBox::SetSelStart(int start) {
    if (!hwnd_) return;
    int length = GetWindowTextLengthW(hwnd_);
    if (start < 0) start = 0;
    if (start > length) start = length;
    SendMessageW(hwnd_, EM_SETSEL, WPARAM(start), LPARAM(start));
    SendMessageW(hwnd_, EM_SCROLLCARET, 0, 0);
}

int TextBox::SelLength() const {
    if (!hwnd_) return 0;
    DWORD start = 0, end = 0;
    SendMessageW(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return int(end - start);
}

void TextBox::SetSelLength(int length) {
    if (!hwnd_) return;
    int start = SelStart();
    int total = GetWindowTextLengthW(hwnd_);
    if (length < 0) length = 0;
    if (start + length > total) length = total - start;
    SendMessageW(hwnd_, EM_SETSEL, WPARAM(start), LPARAM(start + length));
}

void TextBox::SelectWhole() {
    if (!hwnd_) return;
    // The anchor at the end and the caret at the start.
    SendMessageW(hwnd_, EM_SETSEL, WPARAM(GetWindowTextLengthW(hwnd_)), 0);
}

// ---------------------------------------------------------------------------
// CommandButton

void CommandButton::Design(double left, double top, double width, double height, const std::wstring& caption) {
    SetDesignRect(left, top, width, height);
    text_ = caption;
}

Control::Design CommandButton::GetDesign() const {
    return {L"BUTTON", text_, DWORD(Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), 0};
}

void CommandButton::OnCommand(int notification) {
    if (notification == BN_CLICKED && Click) Click();
}

// ---------------------------------------------------------------------------
// CheckBox

void CheckBox::Design(double left, double top, double width, double height, const std::wstring& caption,
                      int value) {
    SetDesignRect(left, top, width, height);
    text_ = caption;
    value_ = value;
}

Control::Design CheckBox::GetDesign() const { return {L"BUTTON", text_, BS_AUTOCHECKBOX, 0}; }

void CheckBox::AfterCreate() { SendMessageW(hwnd_, BM_SETCHECK, value_ ? BST_CHECKED : BST_UNCHECKED, 0); }

int CheckBox::Value() const {
    if (!hwnd_) return value_;
    return SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
}

void CheckBox::SetValue(int value) {
    value = value ? 1 : 0;
    if (value == Value()) return;
    value_ = value;
    if (hwnd_) SendMessageW(hwnd_, BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
    if (Click && !internal::State().eventsStopped) Click();
}

int CheckBox::CaptionWidth() const {
    std::wstring caption;
    for (size_t i = 0; i < text_.size(); ++i) {
        // "&&" shows one ampersand; a single one only underlines.
        if (text_[i] == L'&') {
            if (i + 1 < text_.size() && text_[i + 1] == L'&')
                ++i;
            else
                continue;
        }
        caption += text_[i];
    }
    FontDC dc(hwnd_);
    SIZE size = {};
    GetTextExtentPoint32W(dc, caption.c_str(), int(caption.size()), &size);
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    // The box is as wide as the font is high; the caption follows after a
    // gap of about half a character, and the focus rectangle needs a pixel
    // on either side.
    int box = std::max(int(metrics.tmHeight), GetSystemMetrics(SM_CXMENUCHECK));
    int pixels = box + metrics.tmAveCharWidth / 2 + 4 + size.cx + 2;
    return ToTwips(pixels, LOGPIXELSX);
}

void CheckBox::OnCommand(int notification) {
    if (notification != BN_CLICKED) return;
    value_ = Value();
    if (Click) Click();
}

Control::Design OptionButton::GetDesign() const {
    return {L"BUTTON", text_, DWORD(BS_AUTORADIOBUTTON) | (GroupStart ? WS_GROUP : 0), 0};
}

// ---------------------------------------------------------------------------
// ListBox

void ListBox::Design(double left, double top, double width, double height) {
    SetDesignRect(left, top, width, height);
}

Control::Design ListBox::GetDesign() const {
    // As high as designed, at every resolution and with any font: the
    // layout lines its bottom up with its neighbours.
    DWORD style = LBS_NOTIFY | LBS_HASSTRINGS | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL |
                  (Sorted ? LBS_SORT : 0) | (OwnerDrawn() ? LBS_OWNERDRAWFIXED : 0);
    return {L"LISTBOX", L"", style, WS_EX_CLIENTEDGE};
}

// An owner-drawn list measured its lines before it had its font; they
// keep the height a list of text gives them.
void ListBox::AfterCreate() {
    if (!OwnerDrawn()) return;
    TEXTMETRICW metrics = {};
    GetTextMetricsW(FontDC(hwnd_), &metrics);
    // A line with a check box has room for the box and its border.
    int height = int(metrics.tmHeight) + (Style == vbListBoxCheckbox ? 3 : 0);
    SendMessageW(hwnd_, LB_SETITEMHEIGHT, 0, LPARAM(std::max(height, Style == vbListBoxCheckbox ? CheckBoxPixels() + 3 : 0)));
}

// The check box's side: a standard check box's at the screen's resolution.
int ListBox::CheckBoxPixels() const { return internal::ToPixels(195, LOGPIXELSY); }

bool ListBox::Checked(int index) const {
    return index >= 0 && size_t(index) < checked_.size() && checked_[size_t(index)];
}

void ListBox::SetChecked(int index, bool checked) {
    if (index < 0 || index >= ListCount()) throw RuntimeError(381, L"Invalid property array index");
    if (checked_.size() < size_t(ListCount())) checked_.resize(size_t(ListCount()), false);
    if (checked_[size_t(index)] == checked) return;
    checked_[size_t(index)] = checked;
    RECT line = {};
    if (hwnd_ && SendMessageW(hwnd_, LB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&line)) != LB_ERR)
        InvalidateRect(hwnd_, &line, FALSE);
    if (ItemCheck && !internal::State().eventsStopped) ItemCheck(index);
}

// With check boxes: Space ticks or clears the line with the caret, a click
// on a box its line's.
bool ListBox::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // The selection is drawn in the highlight colour only while the list has
    // the focus, grey otherwise: redrawn as the focus comes and goes.
    if ((message == WM_SETFOCUS || message == WM_KILLFOCUS) && OwnerDrawn() && hwnd_)
        InvalidateRect(hwnd_, nullptr, FALSE);
    if (Style != vbListBoxCheckbox || !hwnd_) return false;
    if (message == WM_CHAR && wParam == L' ') {
        int index = int(SendMessageW(hwnd_, LB_GETCARETINDEX, 0, 0));
        if (index >= 0 && index < ListCount()) SetChecked(index, !Checked(index));
        result = 0;
        return true;
    }
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
        int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        LRESULT hit = SendMessageW(hwnd_, LB_ITEMFROMPOINT, 0, MAKELPARAM(x, y));
        bool onBox = HIWORD(hit) == 0 && x < CheckBoxPixels() + 4;
        HWND window = hwnd_;
        result = CallWindowProcW(baseProc_, window, message, wParam, lParam);
        if (onBox && IsWindow(window) && hwnd_) SetChecked(int(LOWORD(hit)), !Checked(int(LOWORD(hit))));
        return true;
    }
    return false;
}

double ListBox::TabColumnLeft() const { return columnPixels_ * Screen::TwipsPerPixelX(); }

bool ListBox::OnDrawItem(const DRAWITEMSTRUCT& item) {
    if (!OwnerDrawn()) return false;
    HDC dc = item.hDC;
    RECT r = item.rcItem;
    bool selected = (item.itemState & ODS_SELECTED) != 0;
    // The line with the caret is marked while the list has the focus, also
    // where the system would hide the mark until a key is pressed: the user
    // who opened the list from the keyboard needs to see where he is.
    bool focused = GetFocus() == hwnd_;
    bool caret = focused && int(item.itemID) >= 0 && int(item.itemID) == int(SendMessageW(hwnd_, LB_GETCARETINDEX, 0, 0));
    auto fill = [&](const RECT& area, bool marked) {
        if (marked && !focused) {
            SetDCBrushColor(dc, InactiveSelectionColor());
            FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
        } else {
            FillRect(dc, &area, GetSysColorBrush(marked ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        }
    };
    int highlightText = focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT;
    if (Style == vbListBoxCheckbox) {
        FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
        if (int(item.itemID) >= 0) {
            int side = CheckBoxPixels();
            RECT box = {r.left + 2, r.top + (r.bottom - r.top - side) / 2, 0, 0};
            box.right = box.left + side;
            box.bottom = box.top + side;
            DrawFrameControl(dc, &box, DFC_BUTTON,
                             DFCS_BUTTONCHECK | (Checked(int(item.itemID)) ? DFCS_CHECKED : 0));
            std::wstring line = List(int(item.itemID));
            RECT text = {box.right + 4, r.top, r.right, r.bottom};
            SIZE size = {};
            GetTextExtentPoint32W(dc, line.c_str(), int(line.size()), &size);
            RECT mark = {text.left - 1, r.top, std::min(long(r.right), text.left + size.cx + 2), r.bottom};
            fill(mark, selected);
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(selected ? highlightText : COLOR_WINDOWTEXT));
            text.left += 1;
            DrawTextW(dc, line.c_str(), int(line.size()), &text,
                      DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
            if (caret) DrawFocusRect(dc, &mark);
        }
        return true;
    }
    fill(r, selected);
    if (int(item.itemID) >= 0) {
        std::wstring line = List(int(item.itemID));
        size_t tab = line.find(L'\t');
        std::wstring before = line.substr(0, tab), after = tab == std::wstring::npos ? L"" : line.substr(tab + 1);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(selected ? highlightText : COLOR_WINDOWTEXT));
        int margin = 2;
        RECT name = {r.left + margin, r.top, after.empty() ? r.right : r.left + columnPixels_, r.bottom};
        DrawTextW(dc, before.c_str(), int(before.size()), &name,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        RECT column = {r.left + columnPixels_, r.top, r.right, r.bottom};
        DrawTextW(dc, after.c_str(), int(after.size()), &column, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    if (caret) DrawFocusRect(dc, &r);
    return true;
}

void ListBox::OnMouseMove(int x, int y) {
    if (!TabColumn || !hwnd_) return;
    LRESULT hit = SendMessageW(hwnd_, LB_ITEMFROMPOINT, 0, MAKELPARAM(x, y));
    std::wstring tip;
    if (HIWORD(hit) == 0) {
        std::wstring line = List(int(LOWORD(hit)));
        size_t tab = line.find(L'\t');
        std::wstring name = line.substr(0, tab);
        RECT client = {};
        GetClientRect(hwnd_, &client);
        int room = (tab == std::wstring::npos ? int(client.right) : columnPixels_) - 2;
        FontDC dc(hwnd_);
        SIZE size = {};
        GetTextExtentPoint32W(dc, name.c_str(), int(name.size()), &size);
        if (size.cx > room) tip = name;
    }
    if (tip != toolTip_) SetToolTipText(tip);
}

// A list of two columns puts its second column where the new width lets it.
void ListBox::OnResized() {
    if (TabColumn && ListCount() > 0) FitTabStop();
}

void ListBox::Clear() {
    newIndex_ = -1;
    checked_.clear();
    if (hwnd_) SendMessageW(hwnd_, LB_RESETCONTENT, 0, 0);
}

void ListBox::AddItem(const std::wstring& text) {
    if (!hwnd_) return;
    LRESULT index = SendMessageW(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    newIndex_ = index < 0 ? -1 : int(index);
    // A new line's box starts clear; the lines after it keep theirs.
    if (index >= 0 && Style == vbListBoxCheckbox && size_t(index) <= checked_.size())
        checked_.insert(checked_.begin() + index, false);
}

void ListBox::AddItems(const std::vector<std::pair<std::wstring, int32_t>>& items) {
    if (!hwnd_ || items.empty()) return;
    // A visible list box redraws its scroll bar at every line otherwise.
    SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
    size_t chars = 0;
    for (const auto& item : items) chars += item.first.size() + 1;
    SendMessageW(hwnd_, LB_INITSTORAGE, WPARAM(items.size()), LPARAM(chars * sizeof(wchar_t)));
    // In the order a sorted list keeps, each line lands at the end instead
    // of moving every line after it.
    std::vector<const std::pair<std::wstring, int32_t>*> order;
    order.reserve(items.size());
    for (const auto& item : items) order.push_back(&item);
    if (Sorted)
        std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
            return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a->first.c_str(), -1, b->first.c_str(), -1) ==
                   CSTR_LESS_THAN;
        });
    for (const auto* item : order) {
        LRESULT index = SendMessageW(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item->first.c_str()));
        if (index < 0) continue;
        if (Style == vbListBoxCheckbox && size_t(index) <= checked_.size())
            checked_.insert(checked_.begin() + index, false);
        SendMessageW(hwnd_, LB_SETITEMDATA, WPARAM(index), LPARAM(item->second));
        newIndex_ = int(index);
    }
    SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwnd_, nullptr, TRUE);
}

int ListBox::ListCount() const { return hwnd_ ? int(SendMessageW(hwnd_, LB_GETCOUNT, 0, 0)) : 0; }

std::wstring ListBox::List(int index) const {
    if (!hwnd_) return L"";
    LRESULT length = SendMessageW(hwnd_, LB_GETTEXTLEN, WPARAM(index), 0);
    if (length < 0) return L"";
    std::wstring text(size_t(length) + 1, L'\0');
    LRESULT copied = SendMessageW(hwnd_, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(copied < 0 ? 0 : size_t(copied));
    return text;
}

int32_t ListBox::ItemData(int index) const {
    if (!hwnd_) return 0;
    return int32_t(SendMessageW(hwnd_, LB_GETITEMDATA, WPARAM(index), 0));
}

void ListBox::SetItemData(int index, int32_t data) {
    if (hwnd_) SendMessageW(hwnd_, LB_SETITEMDATA, WPARAM(index), LPARAM(data));
}

int ListBox::ListIndex() const { return hwnd_ ? int(SendMessageW(hwnd_, LB_GETCURSEL, 0, 0)) : -1; }

void ListBox::SetListIndex(int index) {
    if (!hwnd_) return;
    if (index < -1 || index >= ListCount()) throw RuntimeError(380, L"Invalid property value");
    int before = ListIndex();
    SendMessageW(hwnd_, LB_SETCURSEL, WPARAM(index), 0);
    // Windows reports no selection change made by code; raise Click here.
    if (ListIndex() != before && Click && !internal::State().eventsStopped) Click();
}

bool ListBox::Selected(int index) const { return index >= 0 && index == ListIndex(); }

void ListBox::SetSelected(int index, bool selected) {
    if (selected)
        SetListIndex(index);
    else if (Selected(index))
        SetListIndex(-1);
}

void ListBox::FitTabStop() {
    if (!hwnd_) return;
    FontDC dc(hwnd_);
    // Tab stops are counted in quarters of the font's average character
    // width, measured as the list box measures it.
    static const wchar_t kAlphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE size = {};
    GetTextExtentPoint32W(dc, kAlphabet, 52, &size);
    int average = (size.cx / 26 + 1) / 2;
    int widest = 0, widestAfter = 0;
    int count = ListCount();
    for (int i = 0; i < count; ++i) {
        std::wstring line = List(i);
        size_t tab = line.find(L'\t');
        if (tab == std::wstring::npos) continue;
        SIZE before = {}, after = {};
        GetTextExtentPoint32W(dc, line.c_str(), int(tab), &before);
        GetTextExtentPoint32W(dc, line.c_str() + tab + 1, int(line.size() - tab - 1), &after);
        widest = std::max(widest, int(before.cx));
        widestAfter = std::max(widestAfter, int(after.cx));
    }
    if (average <= 0) return;
    if (TabColumn) {
        // Every second part whole; the first parts as far as room allows.
        RECT client = {};
        GetClientRect(hwnd_, &client);
        int gap = (average + 1) / 2;
        columnPixels_ = std::min(2 + widest + gap, int(client.right) - widestAfter - 2);
        columnPixels_ = std::max(columnPixels_, 2);
        InvalidateRect(hwnd_, nullptr, TRUE);
        return;
    }
    // A quarter of a character to spare. Where one long name would push
    // every line's second part out of sight, the stop stays where the
    // others still fit; the long name's line alone loses its second part.
    RECT client = {};
    GetClientRect(hwnd_, &client);
    int pixels = widest + (average + 3) / 4;
    int room = int(client.right) - 2 - widestAfter;
    int stop = (pixels * 4 + average - 1) / average;
    if (pixels > room && room > 2 * average) stop = room * 4 / average;
    SendMessageW(hwnd_, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void ListBox::OnCommand(int notification) {
    if (notification == LBN_SELCHANGE && Click) Click();
    if (notification == LBN_DBLCLK && DblClick) DblClick();
}

// ---------------------------------------------------------------------------
// LinesView

void LinesView::Design(double left, double top, double width, double height) {
    SetDesignRect(left, top, width, height);
}

LinesView::~LinesView() {
    for (HFONT font : {font_, bold_, note_})
        if (font) DeleteObject(font);
}

// The list holds no text of its own: it asks for each line in sight as it
// draws it, so that any number of lines costs one message.
Control::Design LinesView::GetDesign() const {
    return {L"LISTBOX", L"",
            DWORD(LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_NODATA | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_HSCROLL),
            WS_EX_CLIENTEDGE};
}

// Code reads in a font of fixed pitch, as in the code window.
void LinesView::AfterCreate() {
    LOGFONTW face = {};
    face.lfHeight = -internal::ToPixels(180, LOGPIXELSY);  // 9 points
    face.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    lstrcpynW(face.lfFaceName, L"Courier New", LF_FACESIZE);
    face.lfWeight = FW_NORMAL;
    font_ = CreateFontIndirectW(&face);
    face.lfWeight = FW_BOLD;
    lstrcpynW(face.lfFaceName, L"MS Sans Serif", LF_FACESIZE);
    face.lfPitchAndFamily = DEFAULT_PITCH | FF_SWISS;
    face.lfHeight = -internal::ToPixels(160, LOGPIXELSY);  // 8 points, as the dialog's own text
    bold_ = CreateFontIndirectW(&face);
    face.lfWeight = FW_NORMAL;
    note_ = CreateFontIndirectW(&face);
    HDC dc = GetDC(hwnd_);
    HGDIOBJ old = SelectObject(dc, font_);
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, bold_);
    TEXTMETRICW boldMetrics = {};
    GetTextMetricsW(dc, &boldMetrics);
    SelectObject(dc, old);
    ReleaseDC(hwnd_, dc);
    SendMessageW(hwnd_, LB_SETITEMHEIGHT, 0, LPARAM(std::max(metrics.tmHeight, boldMetrics.tmHeight) + 1));
    if (!lines_.empty()) SetLines(std::move(lines_));
}

// The rows: a line each, a note as many as it takes at the view's width,
// broken between words (a word longer than a row is broken where it must).
void LinesView::Wrap() {
    RECT client = {};
    GetClientRect(hwnd_, &client);
    wrappedWidth_ = int(client.right);
    int room = std::max(int(client.right) - 8, 40);
    rows_.clear();
    rows_.reserve(lines_.size());
    HDC dc = GetDC(hwnd_);
    HGDIOBJ old = SelectObject(dc, note_);
    for (size_t k = 0; k < lines_.size(); ++k) {
        const std::wstring& text = lines_[k].text;
        if (lines_[k].kind != Note || text.empty()) {
            rows_.push_back({k, 0, text.size()});
            continue;
        }
        for (size_t start = 0; start < text.size();) {
            int fit = 0;
            SIZE size = {};
            GetTextExtentExPointW(dc, text.c_str() + start, int(text.size() - start), room, &fit, nullptr, &size);
            size_t end = start + size_t(std::max(fit, 1));
            if (end < text.size()) {
                size_t blank = text.rfind(L' ', end);
                if (blank != std::wstring::npos && blank > start) end = blank + 1;
            }
            rows_.push_back({k, start, end - start});
            start = end;
        }
    }
    SelectObject(dc, old);
    ReleaseDC(hwnd_, dc);
}

void LinesView::SetLines(std::vector<Line> lines) {
    lines_ = std::move(lines);
    if (!hwnd_) return;
    SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
    Wrap();
    SendMessageW(hwnd_, LB_SETCOUNT, WPARAM(rows_.size()), 0);
    // The widest line in the fixed-pitch font, for the horizontal scroll bar.
    size_t longest = 0;
    for (const Line& line : lines_)
        if (line.kind != Note) longest = std::max(longest, line.text.size());
    HDC dc = GetDC(hwnd_);
    HGDIOBJ old = SelectObject(dc, font_);
    SIZE one = {};
    GetTextExtentPoint32W(dc, L"M", 1, &one);
    SelectObject(dc, old);
    ReleaseDC(hwnd_, dc);
    SendMessageW(hwnd_, LB_SETHORIZONTALEXTENT, WPARAM(long(longest + 4) * one.cx), 0);
    SendMessageW(hwnd_, LB_SETTOPINDEX, 0, 0);
    SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwnd_, nullptr, TRUE);
}

std::wstring LinesView::Text() const {
    std::wstring text;
    for (const Line& line : lines_) {
        switch (line.kind) {
        case Removed: text += L"- "; break;
        case Added: text += L"+ "; break;
        case Kept: text += L"  "; break;
        default: break;
        }
        text += line.text + L"\r\n";
    }
    return text;
}

int LinesView::ListIndex() const {
    if (!hwnd_) return -1;
    LRESULT row = SendMessageW(hwnd_, LB_GETCURSEL, 0, 0);
    return row >= 0 && size_t(row) < rows_.size() ? int(rows_[size_t(row)].line) : -1;
}

void LinesView::SetListIndex(int index) {
    if (!hwnd_) return;
    for (size_t r = 0; r < rows_.size(); ++r)
        if (int(rows_[r].line) == index) {
            SendMessageW(hwnd_, LB_SETCURSEL, WPARAM(r), 0);
            return;
        }
    SendMessageW(hwnd_, LB_SETCURSEL, WPARAM(-1), 0);
}

void LinesView::OnCommand(int notification) {
    if (notification == LBN_DBLCLK && DblClick) DblClick();
}

bool LinesView::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if ((message == WM_SETFOCUS || message == WM_KILLFOCUS) && Selectable && hwnd_)
        InvalidateRect(hwnd_, nullptr, FALSE);
    // A new width wraps the notes again, the view staying where it was.
    if (message == WM_SIZE && int(LOWORD(lParam)) != wrappedWidth_ && wrappedWidth_ >= 0) {
        bool anyNote = false;
        for (const Line& line : lines_) anyNote |= line.kind == Note;
        if (!anyNote) return false;
        LRESULT top = SendMessageW(hwnd_, LB_GETTOPINDEX, 0, 0);
        size_t topLine = top >= 0 && size_t(top) < rows_.size() ? rows_[size_t(top)].line : 0;
        Wrap();
        SendMessageW(hwnd_, LB_SETCOUNT, WPARAM(rows_.size()), 0);
        for (size_t r = 0; r < rows_.size(); ++r)
            if (rows_[r].line == topLine) {
                SendMessageW(hwnd_, LB_SETTOPINDEX, WPARAM(r), 0);
                break;
            }
        InvalidateRect(hwnd_, nullptr, TRUE);
        return false;
    }
    bool copy = message == WM_COPY || (message == WM_KEYDOWN && (wParam == 'C' || wParam == VK_INSERT) &&
                                       GetKeyState(VK_CONTROL) < 0);
    if (!copy) return false;
    Clipboard::SetText(Text());
    result = 0;
    return true;
}

bool LinesView::OnDrawItem(const DRAWITEMSTRUCT& item) {
    HDC dc = item.hDC;
    RECT r = item.rcItem;
    if (int(item.itemID) < 0 || size_t(item.itemID) >= rows_.size()) {
        FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
        if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &r);
        return true;
    }
    const Row& row = rows_[item.itemID];
    const Line& line = lines_[row.line];
    // Removed and added lines by colour and by their sign.
    COLORREF back = GetSysColor(COLOR_WINDOW);
    const wchar_t* sign = L"  ";
    switch (line.kind) {
    case Removed:
        back = RGB(255, 221, 221);
        sign = L"- ";
        break;
    case Added:
        back = RGB(214, 245, 214);
        sign = L"+ ";
        break;
    case Heading: back = GetSysColor(COLOR_BTNFACE); break;
    default: break;
    }
    bool selected = Selectable && (item.itemState & ODS_SELECTED) != 0;
    bool focused = GetFocus() == hwnd_;
    if (selected) back = focused ? GetSysColor(COLOR_HIGHLIGHT) : InactiveSelectionColor();
    SetBkColor(dc, back);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    SetBkMode(dc, TRANSPARENT);
    bool plain = line.kind == Heading || line.kind == Note;
    // A note is prose in the dialog's font, in the text colour: grey on
    // white was too faint to read.
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    if (line.kind == Removed || line.kind == Added) SetTextColor(dc, RGB(0, 0, 0));
    if (selected && focused) SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    HGDIOBJ old = SelectObject(dc, line.kind == Heading ? bold_ : line.kind == Note ? note_ : font_);
    std::wstring piece = line.text.substr(row.start, row.length);
    std::wstring text = plain ? piece : sign + piece;
    RECT place = {r.left + 3, r.top, r.right, r.bottom};
    DrawTextW(dc, text.c_str(), int(text.size()), &place, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(dc, old);
    if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &r);
    return true;
}

// ---------------------------------------------------------------------------
// Label and Frame

void Label::Design(double left, double top, double width, double height, const std::wstring& caption,
                   bool autoSize) {
    SetDesignRect(left, top, width, height);
    TabStop = false;  // a label never takes the focus
    text_ = caption;
    autoSize_ = autoSize;
}

void Label::SetCaption(const std::wstring& caption) {
    if (caption == text_) return;
    text_ = caption;
    if (hwnd_) SetWindowTextW(hwnd_, caption.c_str());
    if (autoSize_) AfterCreate();
}

Control::Design Label::GetDesign() const { return {L"STATIC", text_, DWORD(AlignRight ? SS_RIGHT : SS_LEFT), 0}; }

void Label::AfterCreate() {
    if (!autoSize_) return;
    // The access key's "&" is drawn as an underline, not as a character.
    std::wstring shown;
    for (size_t i = 0; i < text_.size(); ++i) {
        if (text_[i] == L'&' && i + 1 < text_.size()) ++i;
        shown += text_[i];
    }
    SIZE size = {};
    GetTextExtentPoint32W(FontDC(hwnd_), shown.c_str(), int(shown.size()), &size);
    width_ = ToTwips(size.cx, LOGPIXELSX);
    height_ = ToTwips(size.cy, LOGPIXELSY);
    ApplyGeometry();
}

void Frame::Design(double left, double top, double width, double height, const std::wstring& caption) {
    SetDesignRect(left, top, width, height);
    text_ = caption;
    TabStop = false;
}

Control::Design Frame::GetDesign() const { return {L"BUTTON", text_, BS_GROUPBOX, 0}; }

// ---------------------------------------------------------------------------
// RichTextBox

namespace {

const wchar_t* RichEditClass() {
    static const wchar_t* name = [] {
        if (LoadLibraryW(L"msftedit.dll")) return L"RICHEDIT50W";
        LoadLibraryW(L"riched20.dll");
        return L"RichEdit20W";
    }();
    return name;
}

DWORD CALLBACK ReadFileChunk(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* read) {
    DWORD got = 0;
    BOOL ok = ReadFile(reinterpret_cast<HANDLE>(cookie), buffer, DWORD(size), &got, nullptr);
    *read = LONG(got);
    return ok ? 0 : 1;
}

}  // namespace

void RichTextBox::Design(double left, double top, double width, double height) {
    SetDesignRect(left, top, width, height);
}

Control::Design RichTextBox::GetDesign() const {
    return {RichEditClass(), L"", ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL, WS_EX_CLIENTEDGE};
}

void RichTextBox::AfterCreate() { SendMessageW(hwnd_, EM_EXLIMITTEXT, 0, 0x7FFFFFFF); }

void RichTextBox::LoadFile(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        throw RuntimeError(missing ? 53 : 75, (missing ? L"File not found: " : L"Path/File access error: ") + path);
    }
    char head[5] = {};
    DWORD got = 0;
    ReadFile(file, head, 5, &got, nullptr);
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    EDITSTREAM stream = {reinterpret_cast<DWORD_PTR>(file), 0, ReadFileChunk};
    WPARAM format = (got == 5 && memcmp(head, "{\\rtf", 5) == 0) ? SF_RTF : SF_TEXT;
    SendMessageW(hwnd_, EM_STREAMIN, format, reinterpret_cast<LPARAM>(&stream));
    CloseHandle(file);
    if (stream.dwError) throw RuntimeError(75, L"Path/File access error: " + path);
    SendMessageW(hwnd_, EM_SETSEL, 0, 0);
}

std::wstring RichTextBox::Text() const {
    std::wstring text;
    if (hwnd_) internal::ReadWindowText(hwnd_, text);
    return text;
}

// ---------------------------------------------------------------------------
// PictureBox

namespace {
const wchar_t kPictureClass[] = L"forms.PictureBox";
}

void PictureBox::Design(double left, double top, double width, double height) {
    SetDesignRect(left, top, width, height);
    TabStop = false;
}

Control::Design PictureBox::GetDesign() const {
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = WindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
        wc.lpszClassName = kPictureClass;
        RegisterClassExW(&wc);
        registered = true;
    }
    return {kPictureClass, L"", DWORD(BorderStyle ? WS_BORDER : 0), 0};
}

void PictureBox::SetBorderStyle(int style) {
    BorderStyle = style;
    if (!hwnd_) return;
    LONG_PTR before = GetWindowLongPtrW(hwnd_, GWL_STYLE);
    LONG_PTR bits = style ? (before | WS_BORDER) : (before & ~LONG_PTR(WS_BORDER));
    if (bits == before) return;  // a layout sets it at every pass
    SetWindowLongPtrW(hwnd_, GWL_STYLE, bits);
    SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

void PictureBox::SetBackColorSystem(int index) {
    backColor_ = index;
    if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
}

LRESULT CALLBACK PictureBox::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The run time keeps the control in the window's user data.
    auto* picture = static_cast<PictureBox*>(reinterpret_cast<Control*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)));
    if (!picture) return DefWindowProcW(hwnd, message, wParam, lParam);
    bool quiet = internal::State().eventsStopped;
    auto raise = [&](const std::function<void(int, int, double, double)>& handler, int button) {
        if (!handler || quiet) return;
        int shift = ((wParam & MK_SHIFT) ? 1 : 0) | ((wParam & MK_CONTROL) ? 2 : 0);
        double x = short(LOWORD(lParam)) * internal::TwipsPerPixel(LOGPIXELSX);
        double y = short(HIWORD(lParam)) * internal::TwipsPerPixel(LOGPIXELSY);
        handler(button, shift, x, y);
    };
    auto heldButtons = [&] {
        return ((wParam & MK_LBUTTON) ? 1 : 0) | ((wParam & MK_RBUTTON) ? 2 : 0) | ((wParam & MK_MBUTTON) ? 4 : 0);
    };
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        // The pressed control keeps the mouse until the button is released.
        SetCapture(hwnd);
        raise(picture->MouseDown, message == WM_LBUTTONDOWN ? 1 : message == WM_RBUTTONDOWN ? 2 : 4);
        return 0;
    case WM_MOUSEMOVE:
        raise(picture->MouseMove, heldButtons());
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        if (GetCapture() == hwnd) ReleaseCapture();
        raise(picture->MouseUp, message == WM_LBUTTONUP ? 1 : message == WM_RBUTTONUP ? 2 : 4);
        return 0;
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT && picture->Pointer != vbDefault) {
            HCURSOR cursor = nullptr;
            if (picture->Pointer == vbCustom && picture->PointerIconResource)
                cursor = LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(picture->PointerIconResource));
            if (!cursor) cursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32645));  // IDC_SIZENS
            SetCursor(cursor);
            return TRUE;
        }
        break;
    case WM_ERASEBKGND: {
        RECT rect;
        GetClientRect(hwnd, &rect);
        FillRect(reinterpret_cast<HDC>(wParam), &rect,
                 GetSysColorBrush(picture->backColor_ >= 0 ? picture->backColor_ : COLOR_BTNFACE));
        return TRUE;
    }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// Timer and Menu

Timer::Timer(Form& form) : form_(&form) { form.timers_.push_back(this); }

Timer::~Timer() {
    if (form_->hwnd_ && id_) KillTimer(form_->hwnd_, id_);
    Forget(form_->timers_, this);
}

Menu::Menu(Form& form, std::wstring caption) : Caption(std::move(caption)), form_(&form) {
    form.menus_.push_back(this);
}

Menu::~Menu() { Forget(form_->menus_, this); }

void Menu::AddItem(const std::wstring& caption) {
    MenuItem item;
    item.Caption = caption;
    Items.push_back(item);
}

}  // namespace forms
