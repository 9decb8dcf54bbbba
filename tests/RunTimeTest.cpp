// Pieces of the forms run time that the generator leans on for long texts:
// a multi-line text box given a new text or more text, the warning before
// a user's edit, and the clipboard filled from pieces or offered for later;
// a listing's wrapped notes and a dialog's default button.
#include "Forms.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

class PaneForm : public forms::Form {
public:
    PaneForm() : Form(L"PaneForm") {}
    forms::TextBox Pane{*this};
    int changes = 0;
    std::vector<std::wstring> seenWhenEditing;  // the text each time Editing was raised

protected:
    void CreateControls() override {
        Window.width = 6000;
        Window.height = 4000;
        Pane.MultiLine = true;
        Pane.ScrollBarVertical = true;
        Pane.Design(120, 120, 5000, 2000);
        Pane.Change = [this] { ++changes; };
        Pane.Editing = [this] { seenWhenEditing.push_back(Pane.Text()); };
    }
};

std::wstring Lines(int count, const wchar_t* line) {
    std::wstring text;
    for (int i = 0; i < count; ++i) text += std::to_wstring(i) + line + L"\r\n";
    return text;
}

TEST(MultiLineTextBox, ANewTextIsShownWholeWithOneChangeAndTheCaretAtTheStart) {
    std::wstring longText = Lines(300, L" Public Property Let Customer(Customer As Variant)");
    struct Case { const char* what; std::wstring before, after; } cases[] = {
        {"appended to", L"Private a\r\n", L"Private a\r\nPrivate b\r\n"},
        {"grown far beyond its buffer", longText, longText + Lines(400, L" End Property")},
        {"changed in the middle", L"Private a\r\nPrivate b\r\n", L"Private a\r\nPrivate c\r\nPrivate d\r\n"},
        {"made shorter", L"Private a\r\nPrivate b\r\n", L"Private a\r\n"},
        {"given the same text", L"Private a\r\n", L"Private a\r\n"},
        {"filled from empty", L"", L"Private a\r\n"},
        {"emptied", L"Private a\r\n", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PaneForm form;
        form.Show();
        form.Pane.SetText(c.before);
        SendMessageW(form.Pane.hwnd(), EM_SETSEL, 3, 3);
        form.changes = 0;
        form.Pane.SetText(c.after);
        EXPECT_EQ(form.changes, 1);
        EXPECT_EQ(test::WindowText(form.Pane.hwnd()), c.after);
        EXPECT_EQ(form.Pane.Text(), c.after);
        EXPECT_EQ(form.Pane.SelStart(), 0);
        EXPECT_EQ(form.Pane.SelLength(), 0);
        form.Unload();
    }
}

TEST(MultiLineTextBox, TypingAfterAGrownTextKeepsEveryCharacter) {
    PaneForm form;
    form.Show();
    std::wstring text = Lines(100, L" Private mvntCustomer As Variant");
    form.Pane.SetText(text);
    form.Pane.SetText(text + Lines(200, L" End Property"));
    int end = GetWindowTextLengthW(form.Pane.hwnd());
    SendMessageW(form.Pane.hwnd(), EM_SETSEL, WPARAM(end), LPARAM(end));
    test::TypeChars(form.Pane.hwnd(), L"xy");
    EXPECT_EQ(form.Pane.Text(), text + Lines(200, L" End Property") + L"xy");
    form.Unload();
}

TEST(MultiLineTextBox, AppendTextAddsAtTheEndWithOneChangeAndTheCaretWhereAsked) {
    std::wstring first = Lines(5, L" Private a"), added = Lines(3, L" Private b");
    struct Case { const char* what; int selStart, caret; } cases[] = {
        {"caret past the end", 9999, int((first + added).size())},
        {"caret inside", 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PaneForm form;
        form.Show();
        form.Pane.SetText(first);
        form.changes = 0;
        form.Pane.AppendText(added, c.selStart);
        EXPECT_EQ(form.changes, 1);
        EXPECT_EQ(form.Pane.Text(), first + added);
        EXPECT_EQ(form.Pane.SelStart(), c.caret);
        EXPECT_EQ(form.Pane.Mid(int(first.size()), 9), added.substr(0, 9));
        form.Pane.AppendText(L"", 9999);  // nothing added: no change, the caret placed all the same
        EXPECT_EQ(form.changes, 1);
        EXPECT_EQ(form.Pane.SelStart(), int((first + added).size()));
        EXPECT_TRUE(form.seenWhenEditing.empty());
        form.Unload();
    }
}

// An append leaves the box exactly as a rewrite of the whole text and the
// caret placed after it do: the first line shown, the selection, the caret
// where the selection is, the box visible and focused, at a short text and
// past the 9,999 characters where the caret stops short of the end.
TEST(MultiLineTextBox, AnAppendLeavesTheViewAsARewriteWould) {
    struct Case { const char* what; int lines; } cases[] = {{"short", 5}, {"past 9,999 characters", 400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::wstring first = Lines(c.lines, L" Public Property Get Customer() As Variant");
        std::wstring added = Lines(8, L" Private mvntCustomer  As Variant");
        struct View { int firstLine; DWORD start, end; bool visible, focused; POINT caret; };
        auto look = [](forms::TextBox& pane) {
            View v = {};
            v.firstLine = int(SendMessageW(pane.hwnd(), EM_GETFIRSTVISIBLELINE, 0, 0));
            SendMessageW(pane.hwnd(), EM_GETSEL, reinterpret_cast<WPARAM>(&v.start), reinterpret_cast<LPARAM>(&v.end));
            v.visible = IsWindowVisible(pane.hwnd()) && (GetWindowLongPtrW(pane.hwnd(), GWL_STYLE) & WS_VISIBLE);
            v.focused = GetFocus() == pane.hwnd();
            GetCaretPos(&v.caret);
            return v;
        };
        PaneForm appended, rewritten;
        for (PaneForm* form : {&appended, &rewritten}) {
            form->Show();
            form->Pane.SetText(first);
        }
        appended.Pane.SetFocus();
        appended.Pane.AppendText(added, 9999);
        View a = look(appended.Pane);
        rewritten.Pane.SetFocus();
        rewritten.Pane.SetText(first + added);
        rewritten.Pane.SetSelStart(9999);
        View b = look(rewritten.Pane);
        EXPECT_EQ(a.firstLine, b.firstLine);
        EXPECT_EQ(a.start, b.start);
        EXPECT_EQ(a.end, b.end);
        EXPECT_TRUE(a.visible);
        EXPECT_TRUE(a.focused);
        EXPECT_EQ(a.caret.x, b.caret.x);
        EXPECT_EQ(a.caret.y, b.caret.y);
        EXPECT_EQ(appended.Pane.Text(), first + added);
        appended.Unload();
        rewritten.Unload();
    }
}

// Editing comes before every way a key, the mouse or another program can
// change the text, while the text is still the old one; never for the
// program's own SetText and AppendText.
TEST(MultiLineTextBox, EditingIsRaisedBeforeTheUserOrAnotherProgramChangesTheText) {
    const std::wstring before = L"Private a\r\nPrivate b\r\n";
    struct Case { const char* what; std::function<void(HWND)> edit; } cases[] = {
        {"a character", [](HWND pane) { SendMessageW(pane, WM_CHAR, L'x', 1); }},
        {"Delete", [](HWND pane) { SendMessageW(pane, WM_KEYDOWN, VK_DELETE, 1); }},
        {"Alt+Backspace (undo)", [](HWND pane) { SendMessageW(pane, WM_SYSKEYDOWN, VK_BACK, 0x20000001); }},
        {"a paste", [](HWND pane) { SendMessageW(pane, WM_PASTE, 0, 0); }},
        {"a cut", [](HWND pane) { SendMessageW(pane, WM_CUT, 0, 0); }},
        {"a deletion", [](HWND pane) { SendMessageW(pane, WM_CLEAR, 0, 0); }},
        {"an undo", [](HWND pane) { SendMessageW(pane, EM_UNDO, 0, 0); }},
        {"a replacement", [](HWND pane) { SendMessageW(pane, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"y")); }},
        {"a new text", [](HWND pane) { SendMessageW(pane, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"z")); }},
        {"the middle button", [](HWND pane) { SendMessageW(pane, WM_MBUTTONDOWN, 0, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::PutOnClipboard(L"pasted");
        PaneForm form;
        form.Show();
        form.Pane.SetText(before);
        form.Pane.AppendText(L"", 9999);
        EXPECT_TRUE(form.seenWhenEditing.empty());
        SendMessageW(form.Pane.hwnd(), EM_SETSEL, 0, 3);
        c.edit(form.Pane.hwnd());
        ASSERT_FALSE(form.seenWhenEditing.empty());
        EXPECT_EQ(form.seenWhenEditing.front(), before);
        form.Unload();
    }
}

class TipForm : public forms::Form {
public:
    TipForm() : Form(L"TipForm") {}
    forms::TextBox Field{*this};
    forms::CommandButton Button{*this};

protected:
    void CreateControls() override {
        Field.Design(120, 120, 3000, 315);
        Field.SetToolTipText(L" Type a name here ");
        Button.Design(120, 600, 1500, 375, L"&Go");
    }
};

HWND ToolTipOf(const forms::Form& form) {
    HWND tip = nullptr;
    while ((tip = FindWindowExW(nullptr, tip, L"tooltips_class32", nullptr)))
        if (GetWindow(tip, GW_OWNER) == form.hwnd()) return tip;
    return nullptr;
}

std::wstring TipText(HWND tip, HWND owner, HWND control) {
    wchar_t text[128] = {};
    TOOLINFOW info = {};
    info.cbSize = sizeof info;
    info.hwnd = owner;
    info.uId = reinterpret_cast<UINT_PTR>(control);
    info.lpszText = text;
    SendMessageW(tip, TTM_GETTEXTW, 128, reinterpret_cast<LPARAM>(&info));
    return text;
}

// Counts what reaches the tooltip, then lets it do its work.
int relayed;
WNDPROC tipProc;
LRESULT CALLBACK CountRelays(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == TTM_RELAYEVENT) ++relayed;
    return CallWindowProcW(tipProc, hwnd, message, wParam, lParam);
}

class NameForm : public forms::Form {
public:
    NameForm() : Form(L"NameForm") {}
    forms::TextBox Name{*this};

protected:
    void CreateControls() override {
        Window.width = 4000;
        Window.height = 2000;
        Name.Design(120, 120, 1500, 315);
    }
};

// A name longer than its field, the caret at its end: selected whole, the
// field shows its beginning again.
TEST(TextBox, SelectWholeSelectsEverythingAndShowsTheStart) {
    NameForm form;
    form.Show();
    std::wstring names = L"CustomerName, CustomerAddress, CustomerPhone, CustomerMail";
    form.Name.SetText(names);
    form.Name.SetFocus();
    SendMessageW(form.Name.hwnd(), EM_SETSEL, WPARAM(names.size()), LPARAM(names.size()));
    test::Pump(20);
    ASSERT_GT(SendMessageW(form.Name.hwnd(), EM_GETFIRSTVISIBLELINE, 0, 0), 0);  // scrolled to the end
    form.Name.SelectWhole();
    test::Pump(20);
    EXPECT_EQ(form.Name.SelStart(), 0);
    EXPECT_EQ(form.Name.SelLength(), int(names.size()));
    EXPECT_EQ(SendMessageW(form.Name.hwnd(), EM_GETFIRSTVISIBLELINE, 0, 0), 0);  // the first character shows
    form.Unload();
}

TEST(ToolTips, AControlsTipIsKnownAndGetsTheMouseMessages) {
    TipForm form;
    form.Show();
    // No tips' window until the mouse first comes over a control with a tip.
    EXPECT_EQ(ToolTipOf(form), nullptr);
    SendMessageW(form.Button.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(10, 5));
    EXPECT_EQ(ToolTipOf(form), nullptr);
    SendMessageW(form.Field.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(10, 5));
    HWND tip = ToolTipOf(form);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    EXPECT_EQ(TipText(tip, form.hwnd(), form.Field.hwnd()), L" Type a name here ");
    form.Button.SetToolTipText(L" Go now ");
    EXPECT_EQ(TipText(tip, form.hwnd(), form.Button.hwnd()), L" Go now ");

    // Mouse messages over a control with a tip go on to the tooltip, which
    // decides when to show it.
    relayed = 0;
    tipProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(tip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountRelays)));
    SendMessageW(form.Field.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(10, 5));
    SendMessageW(form.Field.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 5));
    EXPECT_EQ(relayed, 2);
    form.Button.SetToolTipText(L"");
    SendMessageW(form.Button.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(10, 5));
    EXPECT_EQ(relayed, 2);
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    form.Unload();
}

TEST(Clipboard, PiecesAreCopiedAsOneText) {
    struct Case { std::wstring a, b, whole; } cases[] = {
        {L"Private a\r\n", L"Public Property", L"Private a\r\nPublic Property"},
        {L"", L"only the second", L"only the second"},
        {L"only the first", L"", L"only the first"},
        {std::wstring(5000, L'x'), std::wstring(3000, L'y'), std::wstring(5000, L'x') + std::wstring(3000, L'y')},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(forms::Clipboard::SetText({c.a, c.b}));
        EXPECT_EQ(test::ClipboardText(), c.whole);
    }
}

// A form's controls, timers and menus are members of the form's class and
// die before its window: from then on the window's messages no longer reach
// them (no call into an object that is gone), and the form's window still
// works and goes with the form.
class ShortLivedControls : public forms::Form {
public:
    ShortLivedControls() : Form(L"ShortLivedControls") {}
    std::unique_ptr<forms::TextBox> Field = std::make_unique<forms::TextBox>(*this);
    std::unique_ptr<forms::Timer> Tick = std::make_unique<forms::Timer>(*this);
    int* changes = nullptr;

protected:
    void CreateControls() override {
        Window.width = 4000;
        Window.height = 3000;
        Field->Design(120, 120, 2000, 300);
        Field->Change = [this] { ++*changes; };
        Tick->Interval = 10;
    }
};

TEST(FormLifetime, AControlGoneBeforeItsFormsWindowIsNeverCalledAgain) {
    int changes = 0;
    auto form = std::make_unique<ShortLivedControls>();
    form->changes = &changes;
    form->Show();
    HWND field = form->Field->hwnd();
    SetFocus(field);
    SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"a"));
    EXPECT_EQ(changes, 1);
    form->Field.reset();
    form->Tick.reset();
    // The window lives on without its object: messages, focus and timer
    // ticks reach nothing of ours.
    EXPECT_TRUE(IsWindow(field));
    SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"b"));
    SendMessageW(field, WM_CHAR, L'c', 1);
    SendMessageW(form->hwnd(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(field), EN_CHANGE), reinterpret_cast<LPARAM>(field));
    test::Pump(50);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(test::WindowText(field), L"cb");  // the character at the caret, at the start
    HWND window = form->hwnd();
    form.reset();  // destroyed without an Unload, as a test or a crash path does
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(IsWindow(field));
}

// A listing's notes are prose: wrapped at the view's width between words,
// again when the width changes, while its copy keeps each note on one line.
class ListingForm : public forms::Form {
public:
    ListingForm() : Form(L"ListingForm") {}
    forms::LinesView View{*this};
    forms::CommandButton Go{*this}, Stop{*this};
    forms::TextBox Field{*this};

protected:
    void CreateControls() override {
        Window.width = 6000;
        Window.height = 4000;
        View.Design(120, 120, 3000, 2000);
        Field.Design(120, 2300, 1500, 300);
        Go.Design(3000, 2300, 1000, 375, L"Go");
        Go.Default = true;
        Stop.Design(4200, 2300, 1000, 375, L"Stop");
    }
};

TEST(LinesView, NotesWrapToTheWidthAndAreCopiedWhole) {
    ListingForm form;
    form.Show();
    const std::wstring note =
        L"Item becomes the default member of the class, so that people(1) reads as people.Item(1), and NewEnum its "
        L"hidden enumerator, so that For Each goes through it.";
    form.View.SetLines({{forms::LinesView::Note, note},
                        {forms::LinesView::Heading, L"People"},
                        {forms::LinesView::Added, L"Option Explicit"}});
    HWND view = form.View.hwnd();
    auto rows = [&] { return int(SendMessageW(view, LB_GETCOUNT, 0, 0)); };
    int narrow = rows();
    EXPECT_GE(narrow, 5);  // the note in three rows at least, at 200 pixels
    EXPECT_EQ(form.View.Text(), note + L"\r\nPeople\r\n+ Option Explicit\r\n");
    form.View.Move(120, 120, 5700, 2000);
    EXPECT_LT(rows(), narrow);
    EXPECT_GE(rows(), 3);
}

// The default button is drawn so while the focus is on anything but
// another push button, which is drawn so while it has the focus.
TEST(CommandButton, TheDefaultButtonLooksItWhileNoOtherButtonHasTheFocus) {
    ListingForm form;
    form.Show();
    auto isDefault = [](const forms::CommandButton& button) {
        return (GetWindowLongW(button.hwnd(), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    };
    SetFocus(form.Field.hwnd());
    EXPECT_TRUE(isDefault(form.Go));
    EXPECT_FALSE(isDefault(form.Stop));
    SetFocus(form.Stop.hwnd());
    SendMessageW(form.Stop.hwnd(), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);  // as the dialog manager does on Tab
    SendMessageW(form.Go.hwnd(), BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    SetFocus(form.View.hwnd());
    EXPECT_TRUE(isDefault(form.Go));
    EXPECT_FALSE(isDefault(form.Stop));
    EXPECT_EQ(LOWORD(SendMessageW(form.hwnd(), DM_GETDEFID, 0, 0)), GetDlgCtrlID(form.Go.hwnd()));
}

}  // namespace
