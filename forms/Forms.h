// The forms run time: forms with controls that raise events, over plain Win32.
//
// Everything that touches window messages lives in this library. A form
// derives from Form, declares its controls as members, sets their design
// properties in CreateControls() and binds their events to its own
// <control>_<event> member functions. Geometry is in twips.
#pragma once

#include <windows.h>

#include <cstdint>
#include <bitset>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace forms {

// ---------------------------------------------------------------------------
// Errors. A failing run-time call throws RuntimeError; "resume next" code
// wraps the statement in ResumeNext().

class RuntimeError {
public:
    RuntimeError(long number, std::wstring description)
        : Number(number), Description(std::move(description)) {}
    long Number;
    std::wstring Description;
};

// The description Windows gives for an HRESULT or Win32 error code.
std::wstring SystemErrorText(long code);

// Runs one statement; a RuntimeError from it is ignored.
void ResumeNext(const std::function<void()>& statement);

// ---------------------------------------------------------------------------
// Conversions used throughout the program.

// Rounds to the nearest whole number, halves to the even neighbour.
double RoundHalfEven(double value);

// The standard text-to-32-bit-integer conversion: blanks around the number
// are allowed, a fraction is rounded half to even, anything else (empty text,
// not a number, out of range) is refused.
bool TryTextToLong(const std::wstring& text, int32_t& result);

// The number a text begins with: leading blanks skipped, reading stops at
// the first character that cannot belong to the number; no number gives 0.
double LeadingNumber(const std::wstring& text);

// Removes spaces (code 32 only) at both ends.
std::wstring Trim(const std::wstring& text);
std::wstring LCase(const std::wstring& text);
// Decimal digits padded with zeros to at least two digits ("05", "10", "123").
std::wstring Format00(long value);
// A name as a message quotes it: 'Name'. A name too long for a message box
// to show on one screen is quoted by its start and its length:
// 'aaaaaaaaaaaaaaaaaaaaaaaa...' (300 characters).
std::wstring Quoted(const std::wstring& name);
// Items for a message, each on a line of its own (a line break before
// each): the first twenty, then how many more there are.
std::wstring Listed(const std::vector<std::wstring>& items);
// The text with every unbroken run of characters longer than a message box
// can show on one line broken into lines: nothing is cut, and the box fits
// the screen.
std::wstring FoldLongRuns(const std::wstring& text);

// ---------------------------------------------------------------------------
// Screen and twips.

class Screen {
public:
    static double TwipsPerPixelX();
    static double TwipsPerPixelY();
    static int Width();   // twips
    static int Height();  // twips
};

// ---------------------------------------------------------------------------
// Controls.

class Form;

enum MousePointer { vbDefault = 0, vbSizeNS = 7, vbCustom = 99 };

class Control {
public:
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    HWND hwnd() const { return hwnd_; }
    Form& Parent() const { return *form_; }

    // Position relative to the container (the form, or the frame the control
    // sits in), in twips.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(double twips);
    void SetTop(double twips);
    void SetWidth(double twips);
    void SetHeight(double twips);
    void Move(double left, double top, double width, double height);

    bool Enabled() const;
    void SetEnabled(bool enabled);
    bool Visible() const;
    void SetVisible(bool visible);
    // Throws RuntimeError when the control cannot take the focus.
    void SetFocus();
    void ZOrder();  // brings the control to the front
    void SetToolTipText(const std::wstring& text);
    const std::wstring& ToolTipText() const { return toolTip_; }

    // Design-time settings, read when the form creates its window.
    int TabIndex = -1;
    bool TabStop = true;

    std::function<void()> GotFocus;
    std::function<void(int& keyAscii)> KeyPress;

protected:
    Control(Form& form, Control* container = nullptr);

    struct Design {
        const wchar_t* windowClass;
        std::wstring text;
        DWORD style;
        DWORD exStyle;
    };
    // Called by the form when it creates its window.
    virtual Design GetDesign() const = 0;
    virtual void AfterCreate() {}
    virtual void OnCommand(int /*notification*/) {}
    // An owner-drawn control draws an item; false when it draws none.
    virtual bool OnDrawItem(const DRAWITEMSTRUCT& /*item*/) { return false; }
    virtual bool WantsEnterKey() const { return true; }
    // Whether Tab into the control selects all of its text, as Windows
    // does for a text field.
    virtual bool SelectsAllWhenTabbedTo() const { return true; }
    // A paste into the control; true when the control has done it itself.
    virtual bool OnPaste() { return false; }
    // Every message, before the control's own window procedure has it.
    virtual void BeforeMessage(UINT /*message*/) {}
    // After the window has taken a new size.
    virtual void OnResized() {}
    // The pointer moved over the control, before its tip is shown.
    virtual void OnMouseMove(int /*x*/, int /*y*/) {}
    // A message the control answers itself, instead of its window class:
    // true with the answer in result.
    virtual bool OnMessage(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/, LRESULT& /*result*/) {
        return false;
    }

    Form* form_;
    Control* container_;
    HWND hwnd_ = nullptr;
    std::wstring text_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;  // design twips
    RECT placed_ = {};  // where the window was last put, in pixels
    bool enabled_ = true;
    bool visible_ = true;
    std::wstring toolTip_;
    WNDPROC baseProc_ = nullptr;  // the window class's own procedure
    int raising_ = 0;  // >0 while the run time raises an event itself

    void ApplyGeometry();
    void PassFocusOn();
    void SetDesignRect(double left, double top, double width, double height);
    void PixelOrigin(int& x, int& y) const;
    RECT PixelRect() const;

    friend class Form;
};

class TextBox : public Control {
public:
    TextBox(Form& form, Control* container = nullptr) : Control(form, container) {}
    void Design(double left, double top, double width, double height, const std::wstring& text = L"");

    bool MultiLine = false;
    bool ScrollBarVertical = false;
    bool AlignRight = false;
    // The most characters the user can type or paste (0: no limit). Text
    // set from code is never cut.
    int MaxLength = 0;

    std::wstring Text() const;
    int TextLength() const;
    // length characters of the text from start (0 is the first), without
    // a copy of the rest.
    std::wstring Mid(int start, int length) const;
    // Lends the whole text to read, without a copy where the box can lend
    // its own (a multi-line box); the view is good only during the call.
    void ReadText(const std::function<void(std::wstring_view text)>& read) const;
    // Raises Change before it returns.
    void SetText(const std::wstring& text);
    // Adds text at the end, then puts the caret at selStart: the box ends as
    // SetText of the whole text followed by SetSelStart leaves it, scrolled
    // once. Raises Change before it returns.
    void AppendText(const std::wstring& text, int selStart);
    // The same for texts put at several places of the present text (places
    // in ascending order; one past the end or more: at the end).
    struct Insertion {
        size_t at;
        std::wstring text;
    };
    void InsertText(const std::vector<Insertion>& insertions, int selStart);
    int SelStart() const;
    void SetSelStart(int start);
    int SelLength() const;
    void SetSelLength(int length);
    // The whole text selected, the caret and the view at its start: what
    // SetSelStart(0) and SetSelLength(all) leave, in one step and one redraw.
    void SelectWhole();

    std::function<void()> Change;
    // Raised with the clipboard's text before it is pasted; the handler may
    // change what goes in.
    std::function<void(std::wstring& text)> Paste;
    // Raised before the user or another program may change the text: a
    // key, a paste or cut, the box's own menu, a message from outside;
    // never for SetText or AppendText. Nothing need change after it.
    std::function<void()> Editing;

protected:
    Control::Design GetDesign() const override;
    void AfterCreate() override;
    void OnCommand(int notification) override;
    bool OnPaste() override;
    void BeforeMessage(UINT message) override;
    // A multi-line box is a document: Tab into it leaves its selection and
    // caret where they were, so that the next key replaces nothing.
    bool SelectsAllWhenTabbedTo() const override { return !MultiLine; }

private:
    void PutText(const std::wstring& text);
    void AppendAt(size_t shown, const wchar_t* text, size_t length);
    void PlaceCaretFromTop(int start);
    int VisibleLines() const;
    size_t ShownPrefixOf(const std::wstring& text) const;
    bool ReadOwnText(const std::function<void(const wchar_t* chars, size_t length)>& read) const;
    void ReserveRoom(size_t characters, size_t shown);
};

class CommandButton : public Control {
public:
    CommandButton(Form& form, Control* container = nullptr) : Control(form, container) {}
    void Design(double left, double top, double width, double height, const std::wstring& caption);
    std::wstring Caption() const { return text_; }
    std::function<void()> Click;
    // Design time: the button Enter presses while the focus is on no other
    // push button, drawn with the default border then (the form itself
    // decides what Enter does, in its KeyPress).
    bool Default = false;

protected:
    Control::Design GetDesign() const override;
    void OnCommand(int notification) override;
    bool WantsEnterKey() const override { return false; }
};

class CheckBox : public Control {
public:
    CheckBox(Form& form, Control* container = nullptr) : Control(form, container) {}
    void Design(double left, double top, double width, double height, const std::wstring& caption,
                int value);
    int Value() const;
    // Raises Click when the value changes.
    void SetValue(int value);
    // The width the box and its whole caption take, in twips.
    int CaptionWidth() const;
    std::function<void()> Click;

protected:
    Control::Design GetDesign() const override;
    void AfterCreate() override;
    void OnCommand(int notification) override;

private:
    int value_ = 0;
};

// A round option button; the buttons of one group (from one with
// GroupStart up to the next) exclude each other, and the arrow keys move
// among them.
class OptionButton : public CheckBox {
public:
    OptionButton(Form& form, Control* container = nullptr) : CheckBox(form, container) {}
    bool GroupStart = false;

protected:
    Control::Design GetDesign() const override;
};

enum ListBoxStyle { vbListBoxStandard = 0, vbListBoxCheckbox = 1 };

class ListBox : public Control {
public:
    ListBox(Form& form, Control* container = nullptr) : Control(form, container) {}
    void Design(double left, double top, double width, double height);
    bool Sorted = false;
    // Design time. With check boxes, each line has a box of its own that
    // the Space key or a click on it ticks or clears.
    ListBoxStyle Style = vbListBoxStandard;
    bool Checked(int index) const;
    // Raises ItemCheck when the box changes.
    void SetChecked(int index, bool checked);
    std::function<void(int index)> ItemCheck;

    void Clear();
    void AddItem(const std::wstring& text);
    // Many lines at once, each with its item data, drawn once at the end: a
    // long list fills in proportion to its length.
    void AddItems(const std::vector<std::pair<std::wstring, int32_t>>& items);
    int NewIndex() const { return newIndex_; }
    int ListCount() const;
    std::wstring List(int index) const;
    int32_t ItemData(int index) const;
    void SetItemData(int index, int32_t data);
    int ListIndex() const;
    // Raises Click when the selection changes.
    void SetListIndex(int index);
    bool Selected(int index) const;
    void SetSelected(int index, bool selected);
    // Puts the tab stop just past the widest text before a tab in any line,
    // so that what follows the tab lines up and shows as far as room allows.
    void FitTabStop();
    // With TabColumn, what follows a line's tab is a column of its own that
    // is always shown whole; the text before the tab ends in an ellipsis
    // where it would run into it. Set before the form loads.
    bool TabColumn = false;
    // Where that column begins, from the list's left edge, in twips. A name
    // cut there shows whole in a tip while the pointer is on its line.
    double TabColumnLeft() const;
    std::function<void()> Click;
    // A line double-clicked.
    std::function<void()> DblClick;

protected:
    void OnResized() override;
    Control::Design GetDesign() const override;
    void AfterCreate() override;
    void OnCommand(int notification) override;
    bool OnDrawItem(const DRAWITEMSTRUCT& item) override;
    // A line whose name the list cuts shows whole in a tip.
    void OnMouseMove(int x, int y) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    bool OwnerDrawn() const { return TabColumn || Style == vbListBoxCheckbox; }
    int CheckBoxPixels() const;
    int newIndex_ = -1;
    int columnPixels_ = 0;
    std::vector<bool> checked_;  // with check boxes: each line's box
};

// A read-only list of lines, each shown as its kind says: a heading, a line
// removed or added (marked by colour and by a sign, so that it reads without
// colour too), a line kept, a note (wrapped to the view's width, since it is
// prose). It holds any number of lines and draws only those in sight.
class LinesView : public Control {
public:
    LinesView(Form& form, Control* container = nullptr) : Control(form, container) {}
    ~LinesView() override;
    void Design(double left, double top, double width, double height);
    enum Kind { Kept, Removed, Added, Heading, Note };
    struct Line {
        Kind kind;
        std::wstring text;
    };
    // Shows these lines, the view at the top.
    void SetLines(std::vector<Line> lines);
    // The lines as plain text, a removed line after "- ", an added one
    // after "+ ", a kept one after two blanks; what Ctrl+C (or WM_COPY)
    // puts on the clipboard.
    std::wstring Text() const;
    // Design time: a line can be selected (drawn in the highlight colour
    // while the view has the focus, grey otherwise), as in a list.
    bool Selectable = false;
    // The selected line (-1: none), and selecting one (scrolled into view).
    int ListIndex() const;
    void SetListIndex(int index);
    // A line double-clicked.
    std::function<void()> DblClick;

protected:
    Control::Design GetDesign() const override;
    void AfterCreate() override;
    bool OnDrawItem(const DRAWITEMSTRUCT& item) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnCommand(int notification) override;

private:
    // What one row of the list shows: a line, or a piece of a wrapped note.
    struct Row {
        size_t line, start, length;
    };
    void Wrap();
    std::vector<Line> lines_;
    std::vector<Row> rows_;
    int wrappedWidth_ = -1;  // the client width the notes were wrapped to
    HFONT font_ = nullptr, bold_ = nullptr, note_ = nullptr;
};

class Label : public Control {
public:
    Label(Form& form, Control* container = nullptr) : Control(form, container) {}
    // An AutoSize label takes the size of its caption.
    void Design(double left, double top, double width, double height, const std::wstring& caption,
                bool autoSize = false);
    std::wstring Caption() const { return text_; }
    void SetCaption(const std::wstring& caption);
    // Design time: the caption against the label's right edge.
    bool AlignRight = false;

protected:
    Control::Design GetDesign() const override;
    void AfterCreate() override;

private:
    bool autoSize_ = false;
};

// A key combination as the user presses it: a virtual key and the
// modifiers RegisterHotKey takes (MOD_CONTROL, MOD_SHIFT, MOD_ALT). No key
// when key is 0.
struct ShortcutKey {
    UINT modifiers = 0;
    UINT key = 0;
    bool operator==(const ShortcutKey& other) const { return modifiers == other.modifiers && key == other.key; }
    bool operator!=(const ShortcutKey& other) const { return !(*this == other); }
};
// As menus show it: "Ctrl+Shift+R", "Alt+F5"; "" for no key.
std::wstring KeyText(const ShortcutKey& key);
// The reverse; false for a text that names no key ("" is no key, true).
bool ParseKeyText(const std::wstring& text, ShortcutKey& key);

// A field that shows the key combination pressed in it (Windows' hot key
// control); Backspace clears it.
class KeyBox : public Control {
public:
    KeyBox(Form& form, Control* container = nullptr) : Control(form, container) {}
    void Design(double left, double top, double width, double height);
    ShortcutKey Key() const;
    void SetKey(const ShortcutKey& key);

protected:
    Control::Design GetDesign() const override;
    void AfterCreate() override;
    // Every key is the field's to show, Enter and Escape included.
    bool WantsEnterKey() const override { return true; }
    bool SelectsAllWhenTabbedTo() const override { return false; }

private:
    ShortcutKey key_;
};

// A read-only rich-text view.
class RichTextBox : public Control {
public:
    RichTextBox(Form& form, Control* container = nullptr) : Control(form, container) {}
    void Design(double left, double top, double width, double height);
    // Shows a rich-text (or plain-text) file; throws RuntimeError when the
    // file cannot be read.
    void LoadFile(const std::wstring& path);
    std::wstring Text() const;

protected:
    Control::Design GetDesign() const override;
    void AfterCreate() override;
};

class Frame : public Control {
public:
    Frame(Form& form) : Control(form) {}
    void Design(double left, double top, double width, double height, const std::wstring& caption);

protected:
    Control::Design GetDesign() const override;
};

class PictureBox : public Control {
public:
    PictureBox(Form& form, Control* container = nullptr) : Control(form, container) {}
    void Design(double left, double top, double width, double height);
    // Align to the top edge of the form; the width follows the form.
    bool AlignTop = false;
    int BorderStyle = 0;        // 0 none, 1 fixed single
    MousePointer Pointer = vbDefault;
    int PointerIconResource = 0;  // for vbCustom

    void SetBorderStyle(int style);
    // A system colour index (COLOR_BTNSHADOW is 16), or -1 for the face colour.
    void SetBackColorSystem(int index);

    std::function<void(int button, int shift, double x, double y)> MouseDown;
    std::function<void(int button, int shift, double x, double y)> MouseMove;
    std::function<void(int button, int shift, double x, double y)> MouseUp;

protected:
    Control::Design GetDesign() const override;

private:
    int backColor_ = -1;
    static LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);
};

// Controls of one kind that share their handlers; each handler gets the
// element's index.
template <class T>
class ControlArray {
public:
    ControlArray(Form& form, size_t count, Control* container = nullptr) {
        for (size_t i = 0; i < count; ++i) items_.push_back(std::make_unique<T>(form, container));
    }
    T& operator[](size_t index) { return *items_.at(index); }
    const T& operator[](size_t index) const { return *items_.at(index); }
    int Count() const { return int(items_.size()); }

private:
    std::vector<std::unique_ptr<T>> items_;
};

// A timer belongs to a form and has no window of its own.
class Timer {
public:
    explicit Timer(Form& form);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    int Interval = 0;  // ms
    bool Enabled = true;
    std::function<void()> Tick;

private:
    Form* form_;
    UINT_PTR id_ = 0;
    friend class Form;
};

class MenuItem {
public:
    std::wstring Caption;
    std::function<void()> Click;
    UINT id = 0;
};

class Menu {
public:
    Menu(Form& form, std::wstring caption);
    ~Menu();
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;
    std::wstring Caption;
    // Control-array style items: the handler receives the index.
    void AddItem(const std::wstring& caption);
    std::function<void(int index)> ItemClick;
    std::vector<MenuItem> Items;

private:
    Form* form_;
};

// ---------------------------------------------------------------------------
// Forms.

enum WindowStateValue { vbNormal = 0, vbMinimized = 1, vbMaximized = 2 };
enum UnloadModeValue { vbFormControlMenu = 0, vbFormCode = 1, vbAppWindows = 2, vbAppTaskManager = 3 };
enum ShowStyle { vbModeless = 0, vbModal = 1 };

class Form {
public:
    explicit Form(std::wstring name);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    const std::wstring& Name() const { return name_; }
    HWND hwnd() const { return hwnd_; }
    bool IsLoaded() const { return hwnd_ != nullptr; }

    // Creates the window and its controls and raises Load (once).
    void Load();
    // Loads if needed and shows; a modal show returns after the unload.
    void Show(ShowStyle style = vbModeless, Form* owner = nullptr);
    // The same over a window that is no form (a host program's), which a
    // modal show disables meanwhile.
    void Show(ShowStyle style, HWND owner);
    void Hide();
    // Unload from code: QueryUnload (mode 1), Unload, then the window goes.
    void Unload();

    std::wstring Caption() const;
    void SetCaption(const std::wstring& caption);

    // Outer rectangle and inner size, in twips.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetWidth(double twips);
    void SetHeight(double twips);
    // Refused (ignored) while minimized or maximized.
    void Move(double left, double top);
    void Move(double left, double top, double width, double height);
    int ScaleWidth() const;
    int ScaleHeight() const;
    int WindowState() const;
    void SetWindowState(int state);

    bool KeyPreview = false;

    // Design of the window itself.
    enum Border { Sizable, FixedToolWindow };
    struct WindowDesign {
        std::wstring caption;
        Border border = Sizable;
        bool clientSize = false;  // true: width/height are of the inner area
        double left = 0, top = 0, width = 0, height = 0;
        bool centerOwner = false;
        bool showInTaskbar = true;
        int iconResource = 0;
    } Window;

protected:
    // Set the design properties of the controls and bind their events.
    virtual void CreateControls() {}
    virtual void Form_Load() {}
    virtual void Form_Activate() {}
    virtual void Form_Resize() {}
    virtual void Form_KeyPress(int& /*keyAscii*/) {}
    virtual void Form_KeyUp(int& /*keyCode*/, int /*shift*/) {}
    virtual void Form_QueryUnload(int& /*cancel*/, int /*unloadMode*/) {}
    virtual void Form_Unload(int& /*cancel*/) {}

private:
    std::wstring name_;
    HWND hwnd_ = nullptr;
    HWND tooltip_ = nullptr;
    HMENU menu_ = nullptr;
    bool designed_ = false;
    bool loadRaised_ = false;
    bool shownOnce_ = false;
    bool unloading_ = false;
    bool modalDone_ = false;
    bool destroying_ = false;
    bool resizeSeen_ = false;
    // While Resize runs, controls note their new places here and move once
    // each when it has finished.
    int arranging_ = 0;
    std::vector<Control*> toPlace_;
    void RaiseResize();
    int pendingState_ = -1;      // window state to apply when first shown
    HWND modalOwner_ = nullptr;  // disabled while this form is shown modal
    HWND lastFocus_ = nullptr;
    // Keys pressed while this form had the focus: a key's release belongs to
    // the window it was pressed in, not to the one its press uncovered.
    std::bitset<256> keysDown_;
    std::vector<Control*> controls_;
    std::vector<Timer*> timers_;
    std::vector<Menu*> menus_;

    void CreateWindowAndControls();
    bool QueryAndUnload(int mode);
    void Destroy();
    void ForgetWindow();
    Control* FindControl(HWND hwnd) const;
    // The window of the enabled button designed as the form's Default.
    HWND DefaultButton() const;
    void CreateToolTips();
    void RegisterToolTip(Control& control);
    void RaiseKeyPress(Control* control, int& keyAscii);
    void RaiseKeyUp(Control* control, int& keyCode);
    void Arrange(Control& control);
    static LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK ControlProc(HWND, UINT, WPARAM, LPARAM);
    LRESULT HandleMessage(UINT, WPARAM, LPARAM);

    friend class Control;
    friend class Timer;
    friend class Menu;
    friend class Application;
};

// ---------------------------------------------------------------------------
// The application object.

class Application {
public:
    // The program's directory, with a trailing "\" only at a drive root.
    static std::wstring Path();
    static std::wstring ExeName();
    static std::wstring Title;
    // From the program's version record.
    static std::wstring ProductName();
    static int Major();
    static int Minor();
    static int Revision();

    // True when another instance of this program (same executable name)
    // is already running. The first call decides.
    static bool PrevInstance();

    // Gives the focus to the top-level window with this caption, leaving
    // its state as it is. Nothing happens when there is none.
    static void AppActivate(const std::wstring& caption);

    // Runs the message loop until End or until the last form is unloaded.
    static int Run();
    // Runs the pending window events.
    static void DoEvents();
    // Stops the program at once: no further event of any form runs. Returns
    // only when an EndHandler is set (in-process tests set one).
    static void End();
    static std::function<void()> EndHandler;
    static bool Ended();
    // Lets an in-process test start over after End.
    static void ResetAfterEnd();

    static Form* ActiveForm();

private:
    static void PumpOne(MSG& msg);
    friend class Form;
};

// Hands a multi-line edit's own text and its length to read, without a
// copy; false when the edit lends none (a single-line edit).
bool ReadEditText(HWND edit, const std::function<void(const wchar_t* chars, size_t length)>& read);

// The clipboard, as plain Unicode text (Windows supplies the ANSI form to
// programs that ask for it). All return false when the clipboard stays
// busy (held by another program) for about half a second.
class Clipboard {
public:
    static bool Clear();
    static bool SetText(const std::wstring& text);
    // The pieces one after the other, as one text.
    static bool SetText(std::initializer_list<std::wstring_view> pieces);
    static std::wstring GetText();
};

// Keys bound to commands while a program's own window is active: each is
// registered with the system (RegisterHotKey on that window) when the
// window's application becomes active and released when it stops being
// active, so that other programs keep their keys; all are released when
// the window goes or this object does. The window is subclassed, and must
// belong to the calling thread.
class HotKeys {
public:
    explicit HotKeys(HWND window);
    ~HotKeys();
    HotKeys(const HotKeys&) = delete;
    HotKeys& operator=(const HotKeys&) = delete;

    // The keys, by index (a key with no key is skipped); registered at once
    // when the application is active.
    void Set(const std::vector<ShortcutKey>& keys);
    // While suspended nothing is registered (a dialog that reads keys).
    void Suspend(bool suspended);
    // Which keys are registered now.
    bool Registered(size_t index) const;
    HWND Window() const { return window_; }

    // A key was pressed while the application was active.
    std::function<void(size_t index)> Pressed;
    // Keys that another program holds, raised once per key for each Set,
    // from the message loop after the activation that found them.
    std::function<void(const std::vector<size_t>& indexes)> Taken;

private:
    void Update();
    void RegisterAll();
    void ReleaseAll();
    void Detach();
    static LRESULT CALLBACK Subclass(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    HWND window_ = nullptr;
    std::vector<ShortcutKey> keys_;
    std::vector<bool> registered_, reported_;
    std::vector<size_t> toReport_;
    bool active_ = false, suspended_ = false, reportPosted_ = false;
};

enum MsgBoxStyle { vbOKOnly = 0, vbRetryCancel = 5, vbExclamation = 48, vbInformation = 64 };
enum MsgBoxResult { vbOK = 1, vbCancel = 2, vbRetry = 4 };

// A modal message box; the caption defaults to the application's title.
int MsgBox(const std::wstring& text, int style = vbOKOnly, const std::wstring& caption = L"");

}  // namespace forms
