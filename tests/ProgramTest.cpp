// The generator started as a process and used from outside, as a user (or a
// screen reader) reaches it: by captions, classes and real messages.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace test;

namespace {

// Every generated line ends in a carriage return and line feed, the last one included, so an
// expected pane or clipboard text is the lines with this appended.
const std::wstring kCrLf = L"\r\n";

// Each test gets a freshly started program with settings reset around it, so a type, prefix or
// check box saved by one test cannot show up at the next one's start.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings are reset before the start because the program reads them as it starts; a reset
        // after Start would not change what it shows.
        ResetSettings();
        // A known foreign text on the clipboard lets a test prove that the program left the
        // clipboard alone or replaced it.
        PutOnClipboard(L"text of another program");
        Start();
    }
    void TearDown() override {
        // The program is ended before the settings are reset, so whatever it saves on its way out
        // is wiped rather than carried into the next test.
        program.reset();
        ResetSettings();
    }
    // Tests that close the program and start it again, or loop over several ways of doing
    // something, call this repeatedly. An ASSERT in a helper returns only from the helper, and the
    // calling test goes on.
    void Start() {
        // The old process must be gone before the new one starts: a second start only activates
        // the running window and does not count as started, as
        // ASecondStartActivatesTheFirstWindowAndTouchesNothing shows.
        program.reset();
        program = std::make_unique<Program>();
        ASSERT_TRUE(program->Started());
    }
    void SetName(const std::wstring& name) {
        // WM_SETTEXT sets the whole name at once and passes by the per-character filtering that
        // TypeChars goes through.
        SendMessageW(program->NameField(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    // BM_CLICK is sent, so the call returns only after the program has handled the click; a click
    // that opens a message box would block here, which is why the busy-clipboard tests post the
    // click instead.
    void Click(const std::wstring& caption) { SendMessageW(program->Button(caption), BM_CLICK, 0, 0); }
    bool Enabled(const std::wstring& caption) { return IsWindowEnabled(program->Button(caption)) != FALSE; }

    std::unique_ptr<Program> program;
};

// Polls until the given process owns a window of the message box's class. The lambda stores the
// handle as a side effect, so the found box is kept, and null comes back if WaitFor gives up.
HWND WaitForProgramBox(DWORD processId) {
    HWND box = nullptr;
    WaitFor([&] { return (box = FindProcessWindow(processId, L"VHQuillora")) != nullptr; });
    return box;
}

// A message box of the program: its text and its buttons; answered with
// the given button.
std::wstring AnswerProgramBox(DWORD processId, int answer) {
    // A missing box yields a text that no expected message can equal, so the test fails on the
    // comparison instead of working on a null handle.
    HWND box = WaitForProgramBox(processId);
    if (!box) return L"<no box>";
    std::wstring text;
    // The box can hold several Static children, some with empty text; the last one with text is
    // taken as the message.
    for (HWND child : ChildrenOfClass(box, L"Static"))
        if (!WindowText(child).empty()) text = WindowText(child);
    std::wstring buttons;
    // Buttons are listed in child order, each in brackets, giving for example "[&Retry][Cancel]"
    // as in kCopyBox.
    for (HWND button : ChildrenOfClass(box, L"Button")) buttons += L"[" + WindowText(button) + L"]";
    // WM_COMMAND with a button's ID (IDOK, IDRETRY, IDCANCEL) answers the box as that button
    // would. Waiting until the box is gone makes sure the program has gone on before the caller
    // looks at it.
    SendMessageW(box, WM_COMMAND, WPARAM(answer), 0);
    WaitFor([&] { return !IsWindow(box); });
    return text + L" " + buttons;
}

TEST_F(ProgramTest, StartsReadyForANameWithTheDefaultTypes) {
    // The caption starts with a space.
    EXPECT_EQ(WindowText(program->Window()), L" VH Quilloras");
    HWND list = program->TypeList();
    // Nine default types, Boolean first and Variant last; each line is the type, a tab and its
    // prefix in brackets.
    ASSERT_EQ(ListCount(list), 9);
    EXPECT_EQ(ListLine(list, 0), L"Boolean\t [b]");
    EXPECT_EQ(ListLine(list, 8), L"Variant\t [vnt]");
    EXPECT_EQ(ListIndex(list), 0);
    // The type prefix follows the selected type. With the declared prefix m, the name Customer
    // becomes mbCustomer, as the later tests show.
    EXPECT_EQ(WindowText(program->TypePrefix()), L"b");
    EXPECT_EQ(WindowText(program->DeclaredPrefix()), L"m");
    EXPECT_EQ(WindowText(program->NameField()), L"");
    EXPECT_FALSE(IsChecked(ChildWithText(program->Window(), L"Button", L"Add &vbTab")));
    EXPECT_TRUE(IsChecked(ChildWithText(program->Window(), L"Button", L"Private General &Declaration")));
    EXPECT_FALSE(Enabled(L"&Add to Clipboard"));
    EXPECT_FALSE(Enabled(L"&Clear Clipboard"));
    EXPECT_TRUE(Enabled(L"&OK"));
    // GetGUIThreadInfo reads the focus of the program's GUI thread, which GetFocus here could not,
    // since that window belongs to another process. cbSize must be set before the call.
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(program->Window(), nullptr), &info);
    EXPECT_EQ(info.hwndFocus, program->NameField());
}

TEST_F(ProgramTest, TheTabKeyVisitsTheControlsInTheirOrder) {
    HWND window = program->Window();
    std::vector<HWND> expected = {
        program->NameField(),
        program->Button(L"&Add to Clipboard"),
        program->Button(L"&Clear Clipboard"),
        program->Button(L"Private General &Declaration"),
        program->Button(L"Add &vbTab"),
        program->Button(L"Public Property Let &Statement"),
        program->Button(L"P&ublic Property Get Statement"),
        program->Button(L"Private &Type"),  // the type's name field is off with it
        program->Button(L"&Raise Changed event"),
        program->Button(L"&Let/Set as Friend"),
        program->Button(L"&Edit"),
        program->TypeList(),
        program->DeclaredPrefix(),
        program->DeclarationsPane(),
        program->ProceduresPane(),
        program->Button(L"&OK"),
        program->TypePrefix(),
    };
    // Disabled buttons are passed over by the Tab key; enable them by giving
    // the program something to clear.
    SetName(L"Customer");
    // After a generation both Add and Clear are enabled; disabled buttons would be left out of the
    // walk below and the list would not match.
    Click(L"&Add to Clipboard");
    std::vector<HWND> visited;
    HWND control = program->NameField();
    // Walks the tab order from the name field until it wraps back to it. The cap of 30 steps ends
    // a walk that never gets back to the name field.
    do {
        visited.push_back(control);
        control = GetNextDlgTabItem(window, control, FALSE);
    } while (control && control != program->NameField() && visited.size() < 30);
    // TypePrefix comes last, after OK, and then the walk wraps to the name field.
    EXPECT_EQ(visited, expected);
}

// A keyboard user can leave the panes with Tab and Shift+Tab like any other
// control; no tab character lands in the generated code.
TEST_F(ProgramTest, TabAndShiftTabLeaveThePanes) {
    SetName(L"Customer");
    Click(L"&Add to Clipboard");
    std::wstring declarations = WindowText(program->DeclarationsPane());
    std::wstring procedures = WindowText(program->ProceduresPane());
    // Tab is pressed at most 20 times until the declarations pane has the focus, so a pane outside
    // the tab order fails the assert instead of looping.
    for (int i = 0; i < 20 && FocusedControl(program->Window()) != program->DeclarationsPane(); ++i)
        Keyboard(VK_TAB);
    ASSERT_EQ(FocusedControl(program->Window()), program->DeclarationsPane());
    // Tab from a pane moves on instead of typing a tab character; comparing the pane texts at the
    // end proves that nothing was inserted.
    Keyboard(VK_TAB);
    EXPECT_EQ(FocusedControl(program->Window()), program->ProceduresPane());
    Keyboard(VK_TAB);
    EXPECT_EQ(FocusedControl(program->Window()), program->Button(L"&OK"));
    // With true, Keyboard presses Shift+Tab, and the same order is walked backwards.
    Keyboard(VK_TAB, true);
    EXPECT_EQ(FocusedControl(program->Window()), program->ProceduresPane());
    Keyboard(VK_TAB, true);
    EXPECT_EQ(FocusedControl(program->Window()), program->DeclarationsPane());
    Keyboard(VK_TAB, true);
    EXPECT_EQ(FocusedControl(program->Window()), program->DeclaredPrefix());
    EXPECT_EQ(WindowText(program->DeclarationsPane()), declarations);
    EXPECT_EQ(WindowText(program->ProceduresPane()), procedures);
}

// Tab into a pane selects nothing: a key typed there adds to the output
// instead of replacing it.
TEST_F(ProgramTest, TabIntoAPaneSelectsNothing) {
    SetName(L"Customer");
    Click(L"&Add to Clipboard");
    for (HWND pane : {program->DeclarationsPane(), program->ProceduresPane()}) {
        std::wstring before = WindowText(pane);
        for (int i = 0; i < 20 && FocusedControl(program->Window()) != pane; ++i) Keyboard(VK_TAB);
        ASSERT_EQ(FocusedControl(program->Window()), pane);
        DWORD start = 0, end = 0;
        // EM_GETSEL writes the selection's start and end. Equal values mean a bare caret, so the X
        // below is inserted and the length grows by exactly one.
        SendMessageW(pane, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, end);
        Keyboard('X');
        // Had Tab selected the whole text, X would replace it and the length would be 1.
        EXPECT_EQ(WindowText(pane).size(), before.size() + 1);
    }
}

// The prefix fields take only what a name may hold, as the name field does.
TEST_F(ProgramTest, ThePrefixFieldsRefuseWhatNoNameMayHold) {
    for (HWND field : {program->DeclaredPrefix(), program->TypePrefix()}) {
        SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
        // Of "m' _x-1 " only m, _, x and 1 stand, giving m_x1; the quote, the spaces and the
        // hyphen are refused.
        TypeChars(field, L"m' _x-1 ");
        EXPECT_EQ(WindowText(field), L"m_x1");
        // A paste is filtered the same way, line break included: "a b'c\r\nd" adds abcd.
        PutOnClipboard(L"a b'c\r\nd");
        SendMessageW(field, WM_PASTE, 0, 0);
        EXPECT_EQ(WindowText(field), L"m_x1abcd");
    }
}

// Type a name, press Enter, type the next: it replaces the first, however
// the first was generated.
TEST_F(ProgramTest, TheNameIsSelectedAfterEveryGeneration) {
    HWND name = program->NameField();
    TypeChars(name, L"Customer");
    // The expected declaration has two spaces before As.
    Keyboard(VK_RETURN);
    EXPECT_EQ(WindowText(program->DeclarationsPane()), L"Private mbCustomer  As Boolean" + kCrLf);
    // Because the name is left selected, typing Name replaces Customer instead of giving
    // CustomerName.
    TypeChars(name, L"Name");
    EXPECT_EQ(WindowText(name), L"Name");
    // The same holds after a generation by the Add button.
    Click(L"&Add to Clipboard");
    TypeChars(name, L"Size");
    EXPECT_EQ(WindowText(name), L"Size");
}

// After picking a type in the list, Enter there generates and hands the
// focus back to the name, selected.
TEST_F(ProgramTest, EnterInTheTypeListGenerates) {
    SetName(L"Customer");
    for (int i = 0; i < 20 && FocusedControl(program->Window()) != program->TypeList(); ++i) Keyboard(VK_TAB);
    ASSERT_EQ(FocusedControl(program->Window()), program->TypeList());
    // Down moves from Boolean to Byte, the second line, whose prefix is c: the declaration reads
    // mcCustomer.
    Keyboard(VK_DOWN);  // Byte
    Keyboard(VK_RETURN);
    EXPECT_EQ(WindowText(program->DeclarationsPane()), L"Private mcCustomer  As Byte" + kCrLf);
    EXPECT_EQ(FocusedControl(program->Window()), program->NameField());
    TypeChars(program->NameField(), L"Size");
    EXPECT_EQ(WindowText(program->NameField()), L"Size");
}

TEST_F(ProgramTest, TypingRefusesWhatCannotStandInANameAndEnterGeneratesKeepingIt) {
    HWND name = program->NameField();
    // Enter with an empty name generates nothing and leaves the other program's text on the
    // clipboard.
    PressKey(name, L'\r');  // empty: nothing happens
    EXPECT_EQ(WindowText(program->DeclarationsPane()), L"");
    EXPECT_EQ(ClipboardText(), L"text of another program");

    program->SelectType(L"Variant");
    EXPECT_EQ(WindowText(program->TypePrefix()), L"vnt");
    // The space, hyphen, period and exclamation mark are dropped; a letter outside ASCII, here an
    // e with an acute accent, is kept.
    TypeChars(name, L"Cust omer-.\u00e9!");
    EXPECT_EQ(WindowText(name), L"Customer\u00e9");
    SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Customer"));
    EXPECT_TRUE(Enabled(L"&Add to Clipboard"));
    // Enter generates one declaration in the pane, while the clipboard gets the declaration
    // followed by the Let and the Get procedure.
    PressKey(name, L'\r');
    EXPECT_EQ(WindowText(program->DeclarationsPane()), L"Private mvntCustomer  As Variant" + kCrLf);
    EXPECT_EQ(WindowText(name), L"Customer");
    EXPECT_EQ(ClipboardText(), L"Private mvntCustomer  As Variant\r\n"
                               L"Public Property Let vntCustomer(vntCustomer As Variant)\r\n"
                               L"    mvntCustomer = vntCustomer\r\n"
                               L"End Property\r\n"
                               L"Public Property Get vntCustomer() As Variant\r\n"
                               L"    vntCustomer = mvntCustomer\r\n"
                               L"End Property\r\n");
    // A second Enter would declare the same property twice: it is refused.
    PostMessageW(name, WM_CHAR, L'\r', 1);
    // The second Enter is posted: it opens a message box, and a sent message would not return
    // until the box closed. AnswerProgramBox reads the box and closes it from here.
    EXPECT_EQ(AnswerProgramBox(program->ProcessId(), IDOK),
              L"This name was left out:\r\n'Customer' is already in the output [OK]");
    // The refused name added nothing: the pane still holds a single declaration.
    EXPECT_EQ(WindowText(program->DeclarationsPane()), L"Private mvntCustomer  As Variant\r\n");
}

// Several names in one entry: one group each, in their order, one copy.
TEST_F(ProgramTest, ThreeNamesInOneEntryGenerateThreeGroupsAndCopyOnce) {
    // The pasted line break becomes a space and the semicolon stays; both separate names, giving
    // Customer, Name and Size.
    PutOnClipboard(L"Customer;Name\r\nSize");
    SendMessageW(program->NameField(), WM_PASTE, 0, 0);
    EXPECT_EQ(WindowText(program->NameField()), L"Customer;Name Size");
    // The clipboard is refilled, so both counted generations start from the same clipboard state.
    PutOnClipboard(L"text of another program");
    // The clipboard sequence number grows with each change of the clipboard; the difference counts
    // the changes made by one click.
    DWORD before = GetClipboardSequenceNumber();
    Click(L"&Add to Clipboard");
    DWORD threeNames = GetClipboardSequenceNumber() - before;
    EXPECT_EQ(WindowText(program->DeclarationsPane()),
              L"Private mbCustomer  As Boolean\r\nPrivate mbName  As Boolean\r\nPrivate mbSize  As Boolean\r\n");
    std::wstring clip = ClipboardText();
    // The clipboard starts with exactly the pane's declarations, up to the first Public procedure.
    EXPECT_EQ(clip.substr(0, clip.find(L"Public")), WindowText(program->DeclarationsPane()));
    // 34 is "    bSize = mbSize\r\n" (20 characters) plus "End Property\r\n" (14): Size's group
    // comes last.
    EXPECT_EQ(clip.substr(clip.size() - 34), L"    bSize = mbSize\r\nEnd Property\r\n");

    // As many clipboard changes as for one name.
    SetName(L"Width");
    before = GetClipboardSequenceNumber();
    Click(L"&Add to Clipboard");
    // Three names change the clipboard as often as one name does, so the three groups reach the
    // clipboard in one copy, not one per name.
    EXPECT_EQ(GetClipboardSequenceNumber() - before, threeNames);
    // Both counts being zero would make the equality hold with no copy at all.
    EXPECT_GT(threeNames, 0u);
}

TEST_F(ProgramTest, ClearIsEnabledWhileThePanesHoldTextAndClearsEverything) {
    SetName(L"Customer");
    EXPECT_TRUE(Enabled(L"&Add to Clipboard"));
    Click(L"&Add to Clipboard");
    EXPECT_TRUE(Enabled(L"&Clear Clipboard"));

    // The user empties both panes by hand: within a second Clear is disabled.
    for (HWND pane : {program->DeclarationsPane(), program->ProceduresPane()}) {
        // EM_SETSEL with 0 and -1 selects the whole text, and WM_CLEAR deletes it.
        SendMessageW(pane, EM_SETSEL, 0, -1);
        SendMessageW(pane, WM_CLEAR, 0, 0);
    }
    // The program may notice the emptied panes only after a while, so the check waits up to 1500
    // ms instead of testing at once.
    EXPECT_TRUE(WaitFor([&] { return !Enabled(L"&Clear Clipboard"); }, 1500));

    // A hand-made pane text goes to the clipboard with the next generation.
    std::wstring mine = L"' my own line\r\n";
    // EM_REPLACESEL inserts at the caret of the emptied pane; TRUE makes the edit undoable.
    SendMessageW(program->DeclarationsPane(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(mine.c_str()));
    Click(L"&Add to Clipboard");
    // Compares the hand-made line plus the first 10 generated characters, "Private mb": the copy
    // holds the pane as edited, followed by the new declaration.
    EXPECT_EQ(ClipboardText().substr(0, mine.size() + 10), mine + L"Private mb");

    // Clear empties the clipboard even when it holds another program's text, and also the panes
    // and the name field, which then disables both buttons.
    PutOnClipboard(L"another program's text");
    Click(L"&Clear Clipboard");
    EXPECT_FALSE(ClipboardHasText());
    EXPECT_EQ(WindowText(program->DeclarationsPane()), L"");
    EXPECT_EQ(WindowText(program->ProceduresPane()), L"");
    EXPECT_EQ(WindowText(program->NameField()), L"");
    EXPECT_FALSE(Enabled(L"&Clear Clipboard"));
    EXPECT_FALSE(Enabled(L"&Add to Clipboard"));
}

TEST_F(ProgramTest, OkRightAfterAddOnlyCopiesAndTheClipboardOutlivesTheProgram) {
    SetName(L"Customer");
    Click(L"&Add to Clipboard");
    std::wstring copied = ClipboardText();
    // The clipboard is overwritten, so the text found after the exit shows that OK copied again.
    PutOnClipboard(L"something else");
    SendMessageW(program->Button(L"&OK"), BM_CLICK, 0, 0);
    ASSERT_TRUE(program->WaitForExit());
    // The clipboard text outlives the process that put it there.
    EXPECT_EQ(ClipboardText(), copied);
    // One property, not two.
    EXPECT_EQ(copied.find(L"Private mbCustomer"), copied.rfind(L"Private mbCustomer"));
}

// Another program gets the whole block; it must hold the text and its zero
// and nothing after them.
TEST_F(ProgramTest, TheClipboardBlockHoldsExactlyTheText) {
    for (const wchar_t* name : {L"Customer", L"Name", L"A"}) {
        SetName(name);
        Click(L"&Add to Clipboard");
        std::wstring copied = ClipboardText();
        // The block must hold the characters plus one terminating zero, two bytes each. Three name
        // lengths, down to one letter, vary the size, and the length is printed on failure.
        EXPECT_EQ(ClipboardBlockBytes(), (copied.size() + 1) * sizeof(wchar_t)) << copied.size();
    }
}

// What the clipboard holds after Customer is generated as Boolean.
const std::wstring kCustomerCopied = L"Private mbCustomer  As Boolean\r\n"
                                     L"Public Property Let bCustomer(bCustomer As Boolean)\r\n"
                                     L"    mbCustomer = bCustomer\r\n"
                                     L"End Property\r\n"
                                     L"Public Property Get bCustomer() As Boolean\r\n"
                                     L"    bCustomer = mbCustomer\r\n"
                                     L"End Property\r\n";

// The clipboard holds the text as it stood at the copy, however the panes
// were edited since, and also after the program has ended.
TEST_F(ProgramTest, ACopyPastesAsItWasTakenAfterEditsAndAfterTheEnd) {
    const std::wstring copied = kCustomerCopied;
    // TRUE as wParam makes an EM_REPLACESEL undoable; WM_SETTEXT takes no use of it.
    auto send = [](HWND pane, UINT message, const wchar_t* text) {
        SendMessageW(pane, message, TRUE, reinterpret_cast<LPARAM>(text));
    };
    // An edit made to both panes after the copy. readBeforeTheEnd says whether the clipboard is
    // also checked while the program runs, or only after it has ended.
    struct Way {
        const char* name;
        std::function<void(Program&, HWND pane)> edit;
        bool readBeforeTheEnd;
    } ways[] = {
        {"another program replaces a selection",
         [&](Program&, HWND pane) {
             // EM_SETSEL with 0 and 0 puts the caret at the start, so the replacement inserts a
             // comment line before the generated text.
             SendMessageW(pane, EM_SETSEL, 0, 0);
             send(pane, EM_REPLACESEL, L"' edited\r\n");
         },
         true},
        {"the same, read only after the end",
         [&](Program&, HWND pane) {
             SendMessageW(pane, EM_SETSEL, 0, 0);
             send(pane, EM_REPLACESEL, L"' edited\r\n");
         },
         false},
        {"another program sets the text", [&](Program&, HWND pane) { send(pane, WM_SETTEXT, L"' edited"); }, true},
        {"a deletion",
         [](Program&, HWND pane) {
             // Selects and deletes the first eight characters of the pane.
             SendMessageW(pane, EM_SETSEL, 0, 8);
             SendMessageW(pane, WM_CLEAR, 0, 0);
         },
         true},
        {"a paste", [](Program&, HWND pane) { SendMessageW(pane, WM_PASTE, 0, 0); }, true},
        {"Backspace and a letter on the keyboard",
         [](Program& p, HWND pane) {
             // An ASSERT here returns from the lambda only; the loop over the ways goes on.
             for (int i = 0; i < 20 && FocusedControl(p.Window()) != pane; ++i) Keyboard(VK_TAB);
             ASSERT_EQ(FocusedControl(p.Window()), pane);
             // Tab into a pane selects nothing, so Backspace deletes the character before the
             // caret and X is inserted.
             Keyboard(VK_BACK);
             Keyboard('X');
         },
         true},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Each way starts a fresh program, so the edits of one way do not carry into the next.
        Start();
        SetName(L"Customer");
        Click(L"&Add to Clipboard");
        for (HWND pane : {program->DeclarationsPane(), program->ProceduresPane()}) {
            std::wstring before = WindowText(pane);
            way.edit(*program, pane);
            // Each edit must change the pane; otherwise an unchanged clipboard would prove
            // nothing.
            EXPECT_NE(WindowText(pane), before);
        }
        if (way.readBeforeTheEnd) {
            EXPECT_EQ(ClipboardText(), copied);
            EXPECT_EQ(ClipboardBlockBytes(), (copied.size() + 1) * sizeof(wchar_t));
        }
        // Escape ends the program, and the clipboard is read once more after the process is gone.
        PostMessageW(program->Window(), WM_CHAR, 27, 0);  // Escape
        ASSERT_TRUE(program->WaitForExit());
        EXPECT_EQ(ClipboardText(), copied);
    }
}

// The text is on the clipboard the moment a generation returns: the program
// killed right after it (a crash, Task Manager), or ending while another
// program holds the clipboard, loses nothing.
TEST_F(ProgramTest, TheClipboardHoldsTheTextWhateverBecomesOfTheProgram) {
    const std::wstring copied = kCustomerCopied;
    // byEnter generates by Enter instead of the Add button; killed ends the process with
    // TerminateProcess instead of Escape; clipboardHeld has this test open the clipboard before
    // the end.
    struct Way { const char* name; bool byEnter, killed, clipboardHeld; } ways[] = {
        {"killed right after Add", false, true, false},
        {"killed right after Enter", true, true, false},
        {"ended while another program holds the clipboard", false, false, true},
        {"killed while another program holds the clipboard", true, true, true},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        Start();
        SetName(L"Customer");
        // Sent, not posted: the call returns when the generation has.
        if (way.byEnter)
            SendMessageW(program->NameField(), WM_CHAR, VK_RETURN, 0);
        else
            Click(L"&Add to Clipboard");
        if (way.clipboardHeld) {
            // While this process holds the clipboard open, the program cannot open it, so the text
            // must already be on it when the generation returns.
            ASSERT_TRUE(OpenClipboard(nullptr));
        }
        if (way.killed) {
            // PROCESS_TERMINATE allows the kill and SYNCHRONIZE the wait on the handle, which
            // waits up to 5000 ms for the process to end.
            HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, program->ProcessId());
            ASSERT_NE(process, nullptr);
            TerminateProcess(process, 1);
            WaitForSingleObject(process, 5000);
            CloseHandle(process);
        } else {
            PostMessageW(program->Window(), WM_CHAR, 27, 0);  // Escape
        }
        ASSERT_TRUE(program->WaitForExit());
        // The clipboard is closed only after the program has ended, so the program cannot get it
        // during its exit.
        if (way.clipboardHeld) CloseClipboard();
        EXPECT_EQ(ClipboardText(), copied);
    }
}

TEST_F(ProgramTest, OkWithAnEmptyNameGeneratesNothingAndLeavesTheClipboard) {
    // OK with an empty name closes the program without generating.
    Click(L"&OK");
    ASSERT_TRUE(program->WaitForExit());
    EXPECT_EQ(ClipboardText(), L"text of another program");
}

TEST_F(ProgramTest, OkAfterAChangeGeneratesForTheNewInputs) {
    SetName(L"Customer");
    Click(L"&Add to Clipboard");
    // A new name after Add makes OK generate again: the declarations hold Customer from Add and
    // Name from OK.
    SetName(L"Name");
    Click(L"&OK");
    ASSERT_TRUE(program->WaitForExit());
    std::wstring clip = ClipboardText();
    EXPECT_EQ(clip.substr(0, clip.find(L"Public")),
              L"Private mbCustomer  As Boolean\r\nPrivate mbName  As Boolean\r\n");
}

TEST_F(ProgramTest, EveryWayOfClosingEndsTheProgramAndSavesWhatItShould) {
    // remembersType tells whether closing this way saves the selected type. OK and the close box
    // do, while Escape and File Exit do not; the prefix, the tab box and the window state are
    // saved by all four.
    struct Way {
        const char* name;
        std::function<void(Program&)> close;
        bool remembersType;
    } ways[] = {
        {"OK", [](Program& p) { PostMessageW(p.Button(L"&OK"), BM_CLICK, 0, 0); }, true},
        {"close box", [](Program& p) { PostMessageW(p.Window(), WM_SYSCOMMAND, SC_CLOSE, 0); }, true},
        {"Escape", [](Program& p) { PostMessageW(p.NameField(), WM_CHAR, 27, 0); }, false},
        {"File Exit", [](Program& p) { p.ChooseMenu(L'f', L'x'); }, false},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Settings are reset for each way, so a value saved by the way before cannot satisfy this
        // way's checks.
        ResetSettings();
        Start();
        program->SelectType(L"Long");
        // " my_ " is saved as "my_": the spaces are refused as in the prefix field test.
        SendMessageW(program->DeclaredPrefix(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L" my_ "));
        SendMessageW(ChildWithText(program->Window(), L"Button", L"Add &vbTab"), BM_CLICK, 0, 0);
        way.close(*program);
        ASSERT_TRUE(program->WaitForExit());
        // "<missing>" is what ReadRegText gives for a value that is not there.
        EXPECT_EQ(ReadRegText(kProductKey, L"Last As Type"), way.remembersType ? L"Long" : L"<missing>");
        EXPECT_EQ(ReadRegText(kProductKey, L"Declarations Field Prefix"), L"my_");
        EXPECT_EQ(ReadRegText(kProductKey, L"Declarations Field Tab"), L"1");
        EXPECT_EQ(ReadRegText(kFormKey, L"State"), L"Normal");
    }
}

TEST_F(ProgramTest, WhatTheUserSetComesBackAfterARestart) {
    // Single's prefix is r, which must come back after the restart together with the declared
    // prefix and the tab box.
    program->SelectType(L"Single");
    SendMessageW(program->DeclaredPrefix(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"p_"));
    SendMessageW(ChildWithText(program->Window(), L"Button", L"Add &vbTab"), BM_CLICK, 0, 0);
    PostMessageW(program->Window(), WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(program->WaitForExit());

    Start();
    EXPECT_EQ(ListLine(program->TypeList(), ListIndex(program->TypeList())), L"Single\t [r]");
    EXPECT_EQ(WindowText(program->TypePrefix()), L"r");
    EXPECT_EQ(WindowText(program->DeclaredPrefix()), L"p_");
    EXPECT_TRUE(IsChecked(ChildWithText(program->Window(), L"Button", L"Add &vbTab")));

    // Escape does not remember the type.
    program->SelectType(L"Long");
    // Escape ends without saving the type, so Long is lost and Single comes back.
    PostMessageW(program->NameField(), WM_CHAR, 27, 0);
    ASSERT_TRUE(program->WaitForExit());
    Start();
    EXPECT_EQ(ListLine(program->TypeList(), ListIndex(program->TypeList())), L"Single\t [r]");
}

TEST_F(ProgramTest, ASecondStartActivatesTheFirstWindowAndTouchesNothing) {
    HWND first = program->Window();
    // The first window is minimized: the second start must bring it to the foreground and leave it
    // minimized.
    ShowWindow(first, SW_MINIMIZE);
    // Settings are reset just before the second start, so the missing key afterwards proves that
    // the second instance wrote nothing.
    ResetSettings();
    Program second;
    EXPECT_FALSE(second.Started());
    EXPECT_TRUE(second.WaitForExit());
    EXPECT_FALSE(RegKeyExists(L"Software\\Varnholt"));
    EXPECT_TRUE(program->Running());
    EXPECT_TRUE(IsIconic(first));
    EXPECT_EQ(GetForegroundWindow(), first);
}

// Shown when the text cannot be copied; written as AnswerProgramBox returns it: the message, a
// space, then the buttons.
const std::wstring kCopyBox =
    L"The text could not be put on the clipboard, because another program is using it.\r\n"
    L"Retry to copy the panes' text now; Cancel to leave it in the panes only. [&Retry][Cancel]";
const std::wstring kClearBox =
    L"The clipboard could not be cleared, because another program is using it.\r\n"
    L"Retry to clear it now; Cancel to keep the clipboard and the panes as they are. [&Retry][Cancel]";

TEST_F(ProgramTest, ABusyClipboardOffersARetryThatGeneratesNothingTwice) {
    SetName(L"Customer");
    const std::wstring declaration = L"Private mbCustomer  As Boolean\r\n";
    // With the clipboard held open by this process the program's copy fails.
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Posted, because the click opens a modal box and a sent click would block the test until the
    // box closed.
    PostMessageW(program->Button(L"&Add to Clipboard"), BM_CLICK, 0, 0);
    EXPECT_EQ(AnswerProgramBox(program->ProcessId(), IDRETRY), kCopyBox);
    // A retry while the clipboard is still held asks again.
    EXPECT_TRUE(WaitForProgramBox(program->ProcessId()));  // still busy: asked again
    CloseClipboard();
    EXPECT_EQ(AnswerProgramBox(program->ProcessId(), IDRETRY), kCopyBox);
    // The copy happens after the box has closed, on the program's thread, so the test waits for
    // it; 32 is the length of the declaration line with its line end.
    EXPECT_TRUE(WaitFor([&] { return ClipboardText().substr(0, 32) == declaration; }));
    // The retries copied again but did not generate again: one declaration.
    EXPECT_EQ(WindowText(program->DeclarationsPane()), declaration);  // generated once

    // Cancel leaves the text in the panes only.
    PutOnClipboard(L"text of another program");
    SetName(L"Name");
    ASSERT_TRUE(OpenClipboard(nullptr));
    PostMessageW(program->Button(L"&Add to Clipboard"), BM_CLICK, 0, 0);
    // Cancel keeps the new declaration in the pane and leaves the other program's text on the
    // clipboard.
    EXPECT_EQ(AnswerProgramBox(program->ProcessId(), IDCANCEL), kCopyBox);
    CloseClipboard();
    EXPECT_EQ(WindowText(program->DeclarationsPane()), declaration + L"Private mbName  As Boolean\r\n");
    EXPECT_EQ(ClipboardText(), L"text of another program");
}

TEST_F(ProgramTest, OKOnABusyClipboardClosesOnlyOnceTheTextIsCopied) {
    SetName(L"Customer");
    ASSERT_TRUE(OpenClipboard(nullptr));
    PostMessageW(program->Button(L"&OK"), BM_CLICK, 0, 0);
    // Cancel after OK keeps the program running, with the generated text in the pane.
    EXPECT_EQ(AnswerProgramBox(program->ProcessId(), IDCANCEL), kCopyBox);
    EXPECT_TRUE(program->Running());
    EXPECT_EQ(WindowText(program->DeclarationsPane()), L"Private mbCustomer  As Boolean\r\n");

    // The inputs have not changed since the first OK, so this OK only copies again.
    PostMessageW(program->Button(L"&OK"), BM_CLICK, 0, 0);
    EXPECT_EQ(AnswerProgramBox(program->ProcessId(), IDRETRY), kCopyBox);
    EXPECT_TRUE(WaitForProgramBox(program->ProcessId()));
    CloseClipboard();
    EXPECT_EQ(AnswerProgramBox(program->ProcessId(), IDRETRY), kCopyBox);
    EXPECT_TRUE(program->WaitForExit());
    // The inputs had not changed since the first OK: nothing generated twice.
    EXPECT_EQ(ClipboardText().substr(0, 32), L"Private mbCustomer  As Boolean\r\n");
    // Searching from position 5 passes over the declaration at 0: no second declaration was
    // copied.
    EXPECT_EQ(ClipboardText().find(L"Private", 5), std::wstring::npos);
}

TEST_F(ProgramTest, ClearingABusyClipboardCanBeRetriedOrLeft) {
    SetName(L"Customer");
    Click(L"&Add to Clipboard");
    ASSERT_TRUE(OpenClipboard(nullptr));
    PostMessageW(program->Button(L"&Clear Clipboard"), BM_CLICK, 0, 0);
    // Cancel keeps the panes as they were.
    EXPECT_EQ(AnswerProgramBox(program->ProcessId(), IDCANCEL), kClearBox);
    EXPECT_EQ(WindowText(program->DeclarationsPane()), L"Private mbCustomer  As Boolean\r\n");
    PostMessageW(program->Button(L"&Clear Clipboard"), BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitForProgramBox(program->ProcessId()));
    CloseClipboard();
    EXPECT_EQ(AnswerProgramBox(program->ProcessId(), IDRETRY), kClearBox);
    // After the retry the panes are emptied, which happens on the program's thread, so the test
    // waits for it.
    EXPECT_TRUE(WaitFor([&] { return WindowText(program->DeclarationsPane()).empty(); }));
    EXPECT_FALSE(ClipboardHasText());
}

}  // namespace
