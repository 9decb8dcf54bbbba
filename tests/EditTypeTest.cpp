// The Edit As Type dialog: its enabling rules in this process, and its three
// ways of closing in the running program.
#include "TestSupport.h"
#include "frmEditType.h"
#include "modQuillora.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace test;

namespace {

// Builds the dialog in the test's own process, so its controls can be set and read with direct
// calls and every check sees the new state at once. Text3[1] holds the type name and Text3[0] the
// prefix. cmd[0] is OK, and cmd[1] to cmd[3] are Add, Delete and Update. optKind[0] to optKind[2]
// are the Value, Object and Either options, as the captions checked in
// TheKindFollowsTheLineAndGuessesForNewNames show.
class EditTypeDialog : public ::testing::Test {
protected:
    // Settings are reset before LoadAsTypes, so the list read is the default one, nine entries
    // long as OpensOnTheFirstLine expects. The dialog is made only after that list is loaded.
    void SetUp() override {
        ResetSettings();
        LoadAsTypes();
        dialog = std::make_unique<frmEditType>();
        dialog->Show();
    }
    // The dialog is destroyed before the settings are reset.
    // DeleteSelectsTheNeighbourAndLeavesTheFocusOnTheList calls TearDown and SetUp itself so that
    // each of its cases starts afresh.
    void TearDown() override {
        dialog.reset();
        ResetSettings();
    }
    // WM_SETTEXT sets a field's text whole, without the character limit that the edit control
    // applies to typing and pasting. The 256-character cases depend on that to reach the dialog's
    // own length checks. The type is set before the prefix, so the buttons and hint read
    // afterwards reflect both texts.
    void Type(const std::wstring& type, const std::wstring& prefix) {
        SendMessageW(dialog->Text3[1].hwnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(type.c_str()));
        SendMessageW(dialog->Text3[0].hwnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(prefix.c_str()));
    }
    // Reads whether Add, Delete and Update are enabled, in that order, into a string such as
    // "010", where only Delete is enabled.
    std::string Buttons() {
        std::string state;
        for (int i : {1, 2, 3}) state += dialog->cmd[i].Enabled() ? "1" : "0";
        return state;  // Add, Delete, Update
    }
    std::unique_ptr<frmEditType> dialog;
};

// The first line, Boolean with prefix b, is selected on opening. Add is off because Boolean is
// listed already, and Update is off because nothing has changed. No hint is shown.
TEST_F(EditTypeDialog, OpensOnTheFirstLine) {
    EXPECT_EQ(WindowText(dialog->hwnd()), L" Edit As Type");
    EXPECT_EQ(dialog->List1.ListCount(), 9);
    EXPECT_EQ(dialog->List1.ListIndex(), 0);
    EXPECT_EQ(dialog->Text3[1].Text(), L"Boolean");
    EXPECT_EQ(dialog->Text3[0].Text(), L"b");
    EXPECT_EQ(Buttons(), "010");
    EXPECT_EQ(WindowText(dialog->lblHint.hwnd()), L"");
}

TEST_F(EditTypeDialog, AddAndUpdateAreOfferedOnlyForWhatCanBeStored) {
    // Each text is one character over the 255 that a name or prefix may hold.
    const std::wstring longName(256, L'T'), longPrefix(256, L'c');
    // Each row gives the type text, the prefix text, the expected Add, Delete and Update states
    // and the expected hint. Names are compared after trimming and without regard to case, so
    // "Long " matches the listed Long, while " Currency " is a new name. A row that matches the
    // selected Boolean but has another prefix offers Update only ("011"). The same name with the
    // same prefix offers nothing. Delete is on in every row, since typing never changes the
    // selected line.
    struct Case { std::wstring type, prefix; const char* buttons; std::wstring hint; } cases[] = {
        {L"long", L"l", "010", L"This type is in the list already."},
        {L"Long ", L"x", "010", L"This type is in the list already."},
        {L"Currency", L"cur", "111", L""},
        {L" Currency ", L"cur", "111", L""},
        {L"Currency", L"", "010", L"Type a prefix for the type."},
        {L"Currency", L"  ", "010", L"Type a prefix for the type."},
        {L"  ", L"x", "010", L"Type a name for the type."},
        {L"Boolean", L"bo", "011", L""},   // a new prefix for the selected type
        {L"boolean ", L"bo", "011", L""},
        {L"Boolean", L"b", "010", L""},    // nothing changed
        {L"Scripting.Dictionary", L"dic", "111", L""},
        {L"Long()", L"al", "111", L""},
        {L"Scripting..Dictionary", L"d", "010", L"The type name needs a name on each side of a dot."},
        {L"My Type", L"m", "010", L"The type name may hold only letters, digits, \"_\" and dots between names."},
        {L"Excel.2D", L"d", "010", L"The type name \"2D\" must start with a letter."},
        {L"()", L"a", "010", L"The type name needs a name before \"()\"."},
        // Names no declaration may use.
        {L"Type", L"t", "010", L"The type name \"Type\" is a Visual Basic keyword."},
        {L"Dim()", L"t", "010", L"The type name \"Dim\" is a Visual Basic keyword."},
        {L"Excel.Print", L"t", "010", L"The type name \"Print\" is a Visual Basic keyword."},
        {L"Decimal", L"dec", "010",
         L"The type name Decimal exists only inside a Variant (declare it As Variant, use CDec)."},
        {L"LongLong", L"ll", "111", L""},
        {L"String()", L"as", "111", L""},
        // The fields' limits hold however the text came in.
        {longName, L"t", "010", L"The type name has a name longer than 255 characters."},
        {L"Currency", longPrefix, "010", L"A type name or prefix has at most 255 characters."},
    };
    // The rows run one after another on the same dialog without any click, so Boolean stays
    // selected throughout. A row with an empty hint also checks that the hint left by the row
    // before it has been cleared.
    for (const Case& c : cases) {
        Type(c.type, c.prefix);
        // The trace names the failing row by its type and prefix joined with "|".
        EXPECT_EQ(Buttons(), c.buttons) << testing::PrintToString(c.type + L"|" + c.prefix);
        EXPECT_EQ(WindowText(dialog->lblHint.hwnd()), c.hint);
    }
}

TEST_F(EditTypeDialog, DeletingEveryLineEmptiesTheFieldsAndLeavesOnlyAdd) {
    while (dialog->List1.ListCount() > 0) SendMessageW(dialog->cmd[2].hwnd(), BM_CLICK, 0, 0);
    EXPECT_EQ(dialog->Text3[1].Text(), L"");
    EXPECT_EQ(dialog->Text3[0].Text(), L"");
    EXPECT_EQ(Buttons(), "000");
    Type(L"Long", L"l");  // free again: its entry is marked
    // Long counts as new again once its entry is gone, so only Add is offered.
    EXPECT_EQ(Buttons(), "100");
    SendMessageW(dialog->cmd[1].hwnd(), BM_CLICK, 0, 0);
    EXPECT_EQ(dialog->List1.ListCount(), 1);
    // Keys are not reused. Long had the key "6" in the default list, as
    // UpdateRenamesTheSelectedEntryInPlace shows. Added again after the deletions, it is found
    // under "10", the key after the nine default ones.
    EXPECT_EQ(gcolAsTypes.Item(L"10")->sAsType, L"Long");
    // The added line is selected, so Delete is on, and Add is off because the name is now listed.
    EXPECT_EQ(Buttons(), "010");
}

// After Delete the neighbour is selected and the list has the focus: a
// second Enter or Space deletes nothing more.
TEST_F(EditTypeDialog, DeleteSelectsTheNeighbourAndLeavesTheFocusOnTheList) {
    // Lines are matched by their shown text: the name, a tab and the prefix in brackets. In the
    // first and middle cases the line that followed the deleted one is selected. The last line has
    // none after it, so the one before is taken.
    struct Case { const wchar_t* deleted; const wchar_t* selected; } cases[] = {
        {L"Boolean\t [b]", L"Byte\t [c]"},      // the first: the next
        {L"Long\t [l]", L"Single\t [r]"},       // in the middle: the next
        {L"Variant\t [vnt]", L"String\t [s]"},  // the last: the one before
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.deleted)));
        // A fresh dialog for each case makes every deletion start from the full nine lines, which
        // the count of eight checked afterwards relies on.
        TearDown();
        SetUp();
        ClickListLine(dialog->List1.hwnd(), FindListLine(dialog->List1.hwnd(), c.deleted));
        // The focus is put on Delete first, as a keyboard press would find it. The check
        // afterwards then shows that the dialog moved the focus away from the button, not merely
        // that the focus was never there.
        SetFocus(dialog->cmd[2].hwnd());
        SendMessageW(dialog->cmd[2].hwnd(), BM_CLICK, 0, 0);
        EXPECT_EQ(FindListLine(dialog->List1.hwnd(), c.deleted), -1);
        EXPECT_EQ(ListLine(dialog->List1.hwnd(), dialog->List1.ListIndex()), c.selected);
        EXPECT_EQ(GetFocus(), dialog->List1.hwnd());
        EXPECT_EQ(dialog->List1.ListCount(), 8);
    }
}

// Tab onto Delete, then into the type field by its label's key or the
// mouse: no button keeps the default border, which would say Enter presses
// it while the user types.
TEST_F(EditTypeDialog, AFieldTakingTheFocusLeavesNoButtonLookingDefault) {
    // A push button with the BS_DEFPUSHBUTTON style is drawn with the heavy border that marks the
    // button Enter presses.
    auto isDefault = [](HWND button) { return (GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON; };
    // Posts a key's down message, and its up message when up is nonzero, to whichever window has
    // the focus. DoEvents then runs so that both pass through the message loop as real keys would.
    // The lParam values give a repeat count of one and a scan code of one; the up message also
    // sets the previous-state and transition bits.
    auto key = [](UINT down, WPARAM vk, UINT up) {
        PostMessageW(GetFocus(), down, vk, 0x00010001);
        if (up) PostMessageW(GetFocus(), up, vk, 0xC0010001);
        forms::Application::DoEvents();
    };
    // Alt+Y arrives as the WM_SYSCHAR that a mnemonic key produces. The Tab way gives up after
    // twenty presses, so a broken tab order fails the assertion that follows instead of looping
    // forever. The mouse way clicks four pixels into the field's client area.
    struct Way { const char* what; std::function<void()> into; } ways[] = {
        {"Alt+Y", [&] { key(WM_SYSCHAR, L'y', 0); }},
        {"Tab", [&] { for (int i = 0; i < 20 && GetFocus() != dialog->Text3[1].hwnd(); ++i) key(WM_KEYDOWN, VK_TAB, WM_KEYUP); }},
        {"the mouse", [&] {
             PostMessageW(dialog->Text3[1].hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
             PostMessageW(dialog->Text3[1].hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
             forms::Application::DoEvents();
         }},
    };
    // Each way starts from the list and tabs on to Delete. Every way therefore begins with a
    // button holding the default border, which moving into the field must take away.
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        SetFocus(dialog->List1.hwnd());
        for (int i = 0; i < 20 && GetFocus() != dialog->cmd[2].hwnd(); ++i) key(WM_KEYDOWN, VK_TAB, WM_KEYUP);
        ASSERT_EQ(GetFocus(), dialog->cmd[2].hwnd());
        EXPECT_TRUE(isDefault(dialog->cmd[2].hwnd()));  // a focused button is the one Enter presses
        way.into();
        ASSERT_EQ(GetFocus(), dialog->Text3[1].hwnd());
        // A character is typed so that the buttons are checked while the user is typing, the
        // moment a default border would mislead.
        TypeChars(dialog->Text3[1].hwnd(), L"W");
        for (int i = 0; i < dialog->cmd.Count(); ++i)
            EXPECT_FALSE(isDefault(dialog->cmd[i].hwnd())) << WindowText(dialog->cmd[i].hwnd()).c_str();
    }
}

// After Update the entry still has the key "6", so the rename changes the stored entry in place
// and adds no new one. The selected line shows the new name and prefix.
TEST_F(EditTypeDialog, UpdateRenamesTheSelectedEntryInPlace) {
    ClickListLine(dialog->List1.hwnd(), FindListLine(dialog->List1.hwnd(), L"Long\t [l]"));
    EXPECT_EQ(dialog->Text3[1].Text(), L"Long");
    Type(L"LongLong", L"ll");
    SendMessageW(dialog->cmd[3].hwnd(), BM_CLICK, 0, 0);
    EXPECT_EQ(gcolAsTypes.Item(L"6")->sAsType, L"LongLong");
    EXPECT_EQ(dialog->List1.List(dialog->List1.ListIndex()), L"LongLong\t [ll]");
}

// box is the Object option. The selected Boolean shows Value, and each typed name then sets the
// options by a guess. Collection and the unknown MyEnum are taken as objects, while currency,
// LongPtr, variant and Boolean are values, whatever their case or surrounding spaces. Value is
// checked exactly when Object is not, so the guess never chooses Either.
TEST_F(EditTypeDialog, TheKindFollowsTheLineAndGuessesForNewNames) {
    HWND box = dialog->optKind[1].hwnd();
    EXPECT_EQ(WindowText(dialog->optKind[0].hwnd()), L"&Value (Let)");
    EXPECT_EQ(WindowText(box), L"&Object (Set)");
    EXPECT_EQ(WindowText(dialog->optKind[2].hwnd()), L"Ei&ther (Let and Set)");
    EXPECT_FALSE(IsChecked(box));  // Boolean
    EXPECT_TRUE(IsChecked(dialog->optKind[0].hwnd()));
    struct Case { const wchar_t* typed; bool checked; } cases[] = {
        {L"Collection", true}, {L"currency", false}, {L" LongPtr ", false}, {L"MyEnum", true},
        {L"variant", false}, {L"Boolean", false},
    };
    for (const Case& c : cases) {
        Type(c.typed, L"x");
        EXPECT_EQ(IsChecked(box), c.checked) << testing::PrintToString(std::wstring(c.typed));
        EXPECT_EQ(IsChecked(dialog->optKind[0].hwnd()), !c.checked);
    }

    // Added with the box as it stands, and shown again when its line is selected.
    Type(L"Collection", L"col");
    // Add stores the kind as the options stand. Collection was guessed Object, and the new entry
    // under key "10" holds that kind.
    SendMessageW(dialog->cmd[1].hwnd(), BM_CLICK, 0, 0);  // Add
    EXPECT_EQ(gcolAsTypes.Item(L"10")->kind, AsTypeKind::Object);
    // Selecting a line shows the kind stored with it: Value for Long, Object for the added
    // Collection.
    ClickListLine(dialog->List1.hwnd(), FindListLine(dialog->List1.hwnd(), L"Long\t [l]"));
    EXPECT_FALSE(IsChecked(box));
    ClickListLine(dialog->List1.hwnd(), FindListLine(dialog->List1.hwnd(), L"Collection\t [col]"));
    EXPECT_TRUE(IsChecked(box));

    // The user's own choice stays while he types on.
    Type(L"Shape", L"shp");
    // Shape, typed after Collection was selected, keeps Object. Once Value is clicked, ShapeEnum
    // keeps Value, although an unknown name is guessed Object as MyEnum was. Add then stores Value
    // under the next key, "11".
    EXPECT_TRUE(IsChecked(box));
    SendMessageW(dialog->optKind[0].hwnd(), BM_CLICK, 0, 0);
    Type(L"ShapeEnum", L"shp");
    EXPECT_FALSE(IsChecked(box));
    SendMessageW(dialog->cmd[1].hwnd(), BM_CLICK, 0, 0);
    EXPECT_EQ(gcolAsTypes.Item(L"11")->kind, AsTypeKind::Value);
}

// An array is assigned with Let whatever its elements are: Value is chosen
// for it, and the other kinds are no choice while the type is an array.
TEST_F(EditTypeDialog, AnArrayIsAlwaysAValue) {
    // Collection is typed first so that Object is checked when the arrays come. Each array then
    // shows that it turns the choice back to Value.
    Type(L"Collection", L"col");
    EXPECT_TRUE(IsChecked(dialog->optKind[1].hwnd()));
    for (const wchar_t* array : {L"Collection()", L"Long()", L"Variant()", L"String()"}) {
        Type(array, L"a");
        EXPECT_TRUE(IsChecked(dialog->optKind[0].hwnd())) << testing::PrintToString(std::wstring(array));
        EXPECT_FALSE(IsWindowEnabled(dialog->optKind[1].hwnd()));
        EXPECT_FALSE(IsWindowEnabled(dialog->optKind[2].hwnd()));
    }
    // The last array typed, String(), is the one added, with Value as its kind.
    SendMessageW(dialog->cmd[1].hwnd(), BM_CLICK, 0, 0);  // Add
    EXPECT_EQ(gcolAsTypes.Item(L"10")->kind, AsTypeKind::Value);
    // A name that is no array enables Object again and lets the guess check it.
    Type(L"Collection", L"col");
    EXPECT_TRUE(IsWindowEnabled(dialog->optKind[1].hwnd()));
    EXPECT_TRUE(IsChecked(dialog->optKind[1].hwnd()));
}

// Variant has the key "9". Choosing Either is a change on its own, so Update is offered ("011")
// and is off again once pressed. After the update neither Value nor Object is checked, since the
// three options act as one group. Object is then clicked but not updated, and OK, cmd[0], still
// stores it.
TEST_F(EditTypeDialog, UpdateIsOfferedForAChangeOfTheFlagAloneAndStoresIt) {
    ClickListLine(dialog->List1.hwnd(), FindListLine(dialog->List1.hwnd(), L"Variant\t [vnt]"));
    EXPECT_EQ(Buttons(), "010");
    SendMessageW(dialog->optKind[2].hwnd(), BM_CLICK, 0, 0);
    EXPECT_EQ(Buttons(), "011");
    SendMessageW(dialog->cmd[3].hwnd(), BM_CLICK, 0, 0);  // Update
    EXPECT_EQ(gcolAsTypes.Item(L"9")->kind, AsTypeKind::Either);
    EXPECT_EQ(Buttons(), "010");
    EXPECT_FALSE(IsChecked(dialog->optKind[0].hwnd()));
    EXPECT_FALSE(IsChecked(dialog->optKind[1].hwnd()));
    SendMessageW(dialog->optKind[1].hwnd(), BM_CLICK, 0, 0);
    SendMessageW(dialog->cmd[0].hwnd(), BM_CLICK, 0, 0);  // OK applies the pending change
    EXPECT_EQ(gcolAsTypes.Item(L"9")->kind, AsTypeKind::Object);
}

// ---------------------------------------------------------------------------
// In the running program.

class EditTypeInProgram : public ::testing::Test {
protected:
    // Starts the program as a separate process on default settings. If it does not start, the test
    // stops here.
    void SetUp() override {
        ResetSettings();
        program = std::make_unique<Program>();
        ASSERT_TRUE(program->Started());
    }
    // The program is closed before the settings are reset, so nothing it stored carries into the
    // next test.
    void TearDown() override {
        program.reset();
        ResetSettings();
    }
    // The click is posted, not sent. The dialog is modal and runs inside the click handler of
    // another process, so a sent message would not return until the dialog closed. The dialog is
    // then found by its title among the program's windows, and the main window must be disabled
    // while it shows.
    HWND Open() {
        PostMessageW(program->Button(L"&Edit"), BM_CLICK, 0, 0);
        HWND found = nullptr;
        WaitFor([&] { return (found = FindProcessWindow(program->ProcessId(), L" Edit As Type")) != nullptr; });
        EXPECT_TRUE(found);
        EXPECT_FALSE(IsWindowEnabled(program->Window()));
        return found;
    }
    // A dialog counts as closed once its window is destroyed and the main window is enabled again,
    // which ends the modal display.
    void Close(HWND dialog, const std::function<void()>& how) {
        how();
        EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog); }));
        EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(program->Window()) != FALSE; }));
    }
    // The first Edit child is the type field and the second the prefix field, in the order
    // ChildrenOfClass returns them.
    void Fill(HWND dialog, const std::wstring& type, const std::wstring& prefix) {
        std::vector<HWND> edits = ChildrenOfClass(dialog, L"Edit");
        SendMessageW(edits[0], WM_SETTEXT, 0, reinterpret_cast<LPARAM>(type.c_str()));
        SendMessageW(edits[1], WM_SETTEXT, 0, reinterpret_cast<LPARAM>(prefix.c_str()));
    }
    // The click is sent, so the button's work is done before the next step reads the dialog.
    void Press(HWND dialog, const std::wstring& caption) {
        SendMessageW(ChildWithText(dialog, L"Button", caption), BM_CLICK, 0, 0);
    }
    // Escape pressed and released in the window.
    void PressEscape(HWND window) {
        PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        PostMessageW(window, WM_KEYUP, VK_ESCAPE, 0xC0010001);
    }
    // The dialog's first list box is its list of types.
    void SelectLine(HWND dialog, const std::wstring& line) {
        HWND list = ChildrenOfClass(dialog, L"ListBox")[0];
        ClickListLine(list, FindListLine(list, line));
    }
    std::unique_ptr<Program> program;
};

TEST_F(EditTypeInProgram, OkStoresTheListWithATypedNameAndRefreshesTheMainWindow) {
    // Long is selected in the main window before the dialog opens. Currency is typed but never
    // added, and OK still stores it.
    program->SelectType(L"Long");
    HWND dialog = Open();
    Fill(dialog, L"Currency", L"cur");
    Close(dialog, [&] { PostMessageW(ChildWithText(dialog, L"Button", L"O&K"), BM_CLICK, 0, 0); });
    // The list is stored once the modal display has returned.
    EXPECT_TRUE(WaitFor([] { return ReadRegText(kProductKey, L"As Type 10") == L"Currency"; }));
    EXPECT_EQ(ReadRegText(kProductKey, L"As Type 10 Prefix"), L"cur");
    HWND list = program->TypeList();
    EXPECT_TRUE(WaitFor([&] { return ListCount(list) == 10; }));
    // Although Currency is stored tenth, it is shown at index 2, so the main list's order is not
    // the order in which the types are stored.
    EXPECT_EQ(ListLine(list, 2), L"Currency\t [cur]");
    // The type the user had stays selected.
    EXPECT_EQ(ListLine(list, ListIndex(list)), L"Long\t [l]");
    EXPECT_EQ(WindowText(program->TypePrefix()), L"l");

    // Renamed in the dialog, it stays selected under its new name.
    dialog = Open();
    SelectLine(dialog, L"Long\t [l]");
    Fill(dialog, L"LongLong", L"ll");
    Press(dialog, L"&Update");
    Close(dialog, [&] { PostMessageW(ChildWithText(dialog, L"Button", L"O&K"), BM_CLICK, 0, 0); });
    // Long was the sixth entry, so the rename is stored under "As Type 06", and the main window
    // then selects the line by its new name.
    EXPECT_TRUE(WaitFor([] { return ReadRegText(kProductKey, L"As Type 06") == L"LongLong"; }));
    EXPECT_TRUE(WaitFor([&] { return ListIndex(list) >= 0 && ListLine(list, ListIndex(list)) == L"LongLong\t [ll]"; }));

    // Deleted in the dialog, it gives way to the first type.
    dialog = Open();
    SelectLine(dialog, L"LongLong\t [ll]");
    Press(dialog, L"&Delete");
    Close(dialog, [&] { PostMessageW(ChildWithText(dialog, L"Button", L"O&K"), BM_CLICK, 0, 0); });
    EXPECT_TRUE(WaitFor([&] { return ListCount(list) == 9; }));
    // With the selected type gone, the first line, Boolean with prefix b, is selected.
    EXPECT_EQ(ListIndex(list), 0);
    EXPECT_EQ(WindowText(program->TypePrefix()), L"b");
}

// The main window mostly off the screen: the dialog still opens whole
// inside the work area, its OK button on the screen, at each resolution.
TEST(EditTypePlace, OpensInsideTheWorkAreaWhereverTheMainWindowIs) {
    // RerunAtEachDpi decides whether this run makes the checks; when it returns true, the test
    // ends here without them.
    if (RerunAtEachDpi({96, 144})) return;
    ResetSettings();
    {
        Program program;
        ASSERT_TRUE(program.Started());
        RECT work;
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        // Two places are tried. Near the bottom right corner, most of the main window is off the
        // screen; in the second place it lies far above and to the left of the work area.
        for (POINT at : {POINT{work.right - 150, work.bottom - 100}, POINT{work.left - 500, work.top - 300}}) {
            // SWP_NOSIZE and SWP_NOZORDER move the window without resizing it or changing its
            // place in the stacking order.
            SetWindowPos(program.Window(), nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            PostMessageW(program.Button(L"&Edit"), BM_CLICK, 0, 0);
            HWND dialog = nullptr;
            ASSERT_TRUE(WaitFor([&] { return (dialog = FindProcessWindow(program.ProcessId(), L" Edit As Type")); }));
            RECT r;
            GetWindowRect(dialog, &r);
            EXPECT_GE(r.left, work.left);
            EXPECT_GE(r.top, work.top);
            EXPECT_LE(r.right, work.right);
            EXPECT_LE(r.bottom, work.bottom);
            // WM_CLOSE ends the dialog before the next place is tried.
            PostMessageW(dialog, WM_CLOSE, 0, 0);
            EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog); }));
        }
    }
    // Settings are reset again once the program has gone out of scope.
    ResetSettings();
}

// Collection is guessed to be an object. OK stores that as "As Type 10 Object" set to "1", while
// Variant, a value, has no such entry at all.
TEST_F(EditTypeInProgram, OkStoresTheObjectFlag) {
    HWND dialog = Open();
    Fill(dialog, L"Collection", L"col");
    Close(dialog, [&] { PostMessageW(ChildWithText(dialog, L"Button", L"O&K"), BM_CLICK, 0, 0); });
    EXPECT_TRUE(WaitFor([] { return ReadRegText(kProductKey, L"As Type 10 Object") == L"1"; }));
    EXPECT_EQ(ReadRegText(kProductKey, L"As Type 10"), L"Collection");
    EXPECT_FALSE(RegValueExists(kProductKey, L"As Type 09 Object"));
}

// The prefix of Long is changed but Update is never pressed. OK applies the pending change to the
// sixth entry, and the main window shows the new line.
TEST_F(EditTypeInProgram, OkAppliesAPendingPrefixChange) {
    HWND dialog = Open();
    SelectLine(dialog, L"Long\t [l]");
    Fill(dialog, L"Long", L"lng");
    Close(dialog, [&] { PostMessageW(ChildWithText(dialog, L"Button", L"O&K"), BM_CLICK, 0, 0); });
    EXPECT_TRUE(WaitFor([] { return ReadRegText(kProductKey, L"As Type 06 Prefix") == L"lng"; }));
    EXPECT_EQ(ReadRegText(kProductKey, L"As Type 06"), L"Long");
    EXPECT_NE(FindListLine(program->TypeList(), L"Long\t [lng]"), -1);
}

// Escape closes the dialog without storing anything, so Byte, the second entry, stays in the
// registry and in the main window. The edits are kept in memory, and the reopened dialog shows
// eight lines without Byte.
TEST_F(EditTypeInProgram, EscapeKeepsTheEditsInMemoryOnlyUntilALaterOk) {
    HWND dialog = Open();
    SelectLine(dialog, L"Byte\t [c]");
    Press(dialog, L"&Delete");
    Close(dialog, [&] { PressEscape(ChildrenOfClass(dialog, L"ListBox")[0]); });
    EXPECT_EQ(ReadRegText(kProductKey, L"As Type 02"), L"Byte");
    EXPECT_NE(FindListLine(program->TypeList(), L"Byte\t [c]"), -1);

    // Reopened, the dialog shows the list as the user left it; OK stores it.
    dialog = Open();
    HWND list = ChildrenOfClass(dialog, L"ListBox")[0];
    EXPECT_EQ(FindListLine(list, L"Byte\t [c]"), -1);
    EXPECT_EQ(ListCount(list), 8);
    Close(dialog, [&] { PostMessageW(ChildWithText(dialog, L"Button", L"O&K"), BM_CLICK, 0, 0); });
    // OK numbers the entries afresh from one. With Byte gone, Date moves up into the second place.
    EXPECT_TRUE(WaitFor([] { return ReadRegText(kProductKey, L"As Type 02") == L"Date"; }));
    EXPECT_EQ(FindListLine(program->TypeList(), L"Byte\t [c]"), -1);
}

// A type added and deleted again before an Escape stays deleted: reopened
// and confirmed, the dialog stores the list without it.
TEST_F(EditTypeInProgram, ATypeDeletedBeforeEscapeNeverComesBack) {
    HWND dialog = Open();
    Fill(dialog, L"Widget", L"wdg");
    Press(dialog, L"&Add");
    SelectLine(dialog, L"Widget\t [wdg]");
    Press(dialog, L"&Delete");
    Close(dialog, [&] { PressEscape(ChildrenOfClass(dialog, L"ListBox")[0]); });
    dialog = Open();
    EXPECT_EQ(FindListLine(ChildrenOfClass(dialog, L"ListBox")[0], L"Widget\t [wdg]"), -1);
    Close(dialog, [&] { PostMessageW(ChildWithText(dialog, L"Button", L"O&K"), BM_CLICK, 0, 0); });
    // Variant is still the ninth and last entry and nothing is stored tenth, so the Widget added
    // and deleted before Escape left no trace.
    EXPECT_TRUE(WaitFor([] { return ReadRegText(kProductKey, L"As Type 09") == L"Variant"; }));
    EXPECT_FALSE(RegValueExists(kProductKey, L"As Type 10"));
    EXPECT_EQ(FindListLine(program->TypeList(), L"Widget\t [wdg]"), -1);
}

// A type the program cannot read, which cannot be set aside either (the
// subkey Unreadable denies writing): OK stores nothing, says so and names the
// key; the stored list is as it was, and the window keeps the user's edits.
TEST_F(EditTypeInProgram, AListThatCannotBeSavedSafelyIsNotSavedAndTheUserIsTold) {
    // This is the subkey where unreadable entries would be set aside, as the message checked below
    // names it.
    const wchar_t kUnreadable[] = L"Software\\Varnholt\\VH Quillora\\Unreadable";
    DWORD seven = 7;
    // A four-byte DWORD stands where the tenth type name would be stored as text, so the program
    // cannot read it as a type.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kProductKey, L"As Type 10", REG_DWORD, &seven, 4), ERROR_SUCCESS);
    HKEY key = nullptr;
    // The key is opened with WRITE_DAC only, all that is needed to replace its DACL below.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kUnreadable, 0, nullptr, 0, WRITE_DAC, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Readable by the user, writable by nobody.
    SECURITY_DESCRIPTOR readOnly;
    // The DACL built here has a single entry, granting KEY_READ to the well-known Everyone SID,
    // and grants nothing else, so no one may write to the key. The 256-byte buffer holds the ACL
    // header and that one entry with its SID.
    InitializeSecurityDescriptor(&readOnly, SECURITY_DESCRIPTOR_REVISION);
    BYTE aclBytes[256];
    PACL acl = reinterpret_cast<PACL>(aclBytes);
    InitializeAcl(acl, sizeof aclBytes, ACL_REVISION);
    BYTE sidBytes[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof sidBytes;
    CreateWellKnownSid(WinWorldSid, nullptr, sidBytes, &sidSize);
    AddAccessAllowedAce(acl, ACL_REVISION, KEY_READ, sidBytes);
    SetSecurityDescriptorDacl(&readOnly, TRUE, acl, FALSE);
    ASSERT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &readOnly), ERROR_SUCCESS);
    RegCloseKey(key);

    HWND dialog = Open();
    Fill(dialog, L"Widget", L"wdg");
    // OK is posted because the failure opens a modal message box of its own. That box is then
    // found among the program's windows by its caption.
    PostMessageW(ChildWithText(dialog, L"Button", L"O&K"), BM_CLICK, 0, 0);
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = FindProcessWindow(program->ProcessId(), L"VHQuillora")) != nullptr; }));
    EXPECT_NE(ChildWithText(box, L"Static",
                            L"The type list was not saved: types it cannot read could not be set aside in "
                            L"HKEY_CURRENT_USER\\Software\\Varnholt\\VH Quillora\\Unreadable. The stored list is as "
                            L"it was."),
              nullptr);
    // IDOK sent as a command closes the message box, after which the main window is enabled again.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(program->Window()) != FALSE; }));
    // The DWORD is still 7 and the ninth entry still Variant, so nothing was written. The main
    // window nevertheless lists Widget, keeping the user's edits.
    DWORD kept = 0, size = sizeof kept;
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, kProductKey, L"As Type 10", RRF_RT_REG_DWORD, nullptr, &kept, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(kept, 7u);
    EXPECT_EQ(ReadRegText(kProductKey, L"As Type 09"), L"Variant");
    EXPECT_NE(FindListLine(program->TypeList(), L"Widget\t [wdg]"), -1);

    // Open again so that the key can go with the test's settings.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kUnreadable, 0, WRITE_DAC, &key), ERROR_SUCCESS);
    // With no DACL present, the key grants everyone full access, so ResetSettings can remove it.
    SetSecurityDescriptorDacl(&readOnly, FALSE, nullptr, FALSE);
    RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &readOnly);
    RegCloseKey(key);
}

// Delete removes the selected Boolean and Add puts in Currency, and the close box throws both
// edits away. Boolean is still the first entry and nothing is stored tenth. Unlike after Escape,
// the reopened dialog shows the nine stored lines.
TEST_F(EditTypeInProgram, TheCloseBoxThrowsTheEditsAway) {
    HWND dialog = Open();
    Press(dialog, L"&Delete");
    Fill(dialog, L"Currency", L"cur");
    Press(dialog, L"&Add");
    Close(dialog, [&] { PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); });
    EXPECT_EQ(ReadRegText(kProductKey, L"As Type 01"), L"Boolean");
    EXPECT_FALSE(RegValueExists(kProductKey, L"As Type 10"));

    dialog = Open();
    HWND list = ChildrenOfClass(dialog, L"ListBox")[0];
    EXPECT_EQ(ListCount(list), 9);
    EXPECT_EQ(FindListLine(list, L"Currency\t [cur]"), -1);
    Close(dialog, [&] { PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); });
}

// Every line is deleted, and OK on the empty list stores the default nine again, ending with
// Variant.
TEST_F(EditTypeInProgram, DeletingEverythingAndOkBringsBackTheDefaults) {
    HWND dialog = Open();
    HWND list = ChildrenOfClass(dialog, L"ListBox")[0];
    while (ListCount(list) > 0) Press(dialog, L"&Delete");
    Close(dialog, [&] { PostMessageW(ChildWithText(dialog, L"Button", L"O&K"), BM_CLICK, 0, 0); });
    EXPECT_TRUE(WaitFor([] { return ReadRegText(kProductKey, L"As Type 09") == L"Variant"; }));
    EXPECT_TRUE(WaitFor([&] { return ListCount(program->TypeList()) == 9; }));
}

// A button that disables itself when pressed from the keyboard hands the
// focus on; the dialog never ends up without one, and Escape still closes it.
TEST_F(EditTypeInProgram, AddAndUpdateFromTheKeyboardLeaveTheFocusOnAnEnabledControl) {
    // Add is pressed with the new name Currency, and Update with Money renames the selected
    // Boolean. Tab moves the focus at most twelve times to reach the button, and Space presses it.
    struct Case { const wchar_t* button; const wchar_t* type; } cases[] = {{L"&Add", L"Currency"}, {L"&Update", L"Money"}};
    for (const Case& c : cases) {
        HWND dialog = Open();
        Fill(dialog, c.type, L"cur");
        HWND button = ChildWithText(dialog, L"Button", c.button);
        for (int i = 0; i < 12 && FocusedControl(dialog) != button; ++i) Keyboard(VK_TAB);
        ASSERT_EQ(FocusedControl(dialog), button) << testing::PrintToString(std::wstring(c.button));
        Keyboard(VK_SPACE);
        HWND list = ChildrenOfClass(dialog, L"ListBox")[0];
        std::wstring line = std::wstring(c.type) + L"\t [cur]";
        EXPECT_NE(FindListLine(list, line), -1);
        // Add is off because its name is now listed, and Update is off because the selected line
        // matches the fields again.
        EXPECT_FALSE(IsWindowEnabled(button));
        // Ready for the next type: the type field, never Delete.
        EXPECT_EQ(FocusedControl(dialog), ChildrenOfClass(dialog, L"Edit")[0]);
        int count = ListCount(list);
        // Enter with the focus in the type field may close the dialog through OK. If the dialog is
        // still open, Enter must have added or renamed nothing more.
        Keyboard(VK_RETURN);
        Pump(300);
        if (IsWindow(dialog)) {
            EXPECT_EQ(ListCount(list), count);
            EXPECT_NE(FindListLine(list, line), -1);
        }
        // Whether or not Enter closed the dialog, an open dialog must have one of its own visible,
        // enabled controls holding the focus.
        HWND focus = FocusedControl(dialog);
        EXPECT_TRUE(!IsWindow(dialog) ||
                    (focus && IsWindowEnabled(focus) && IsWindowVisible(focus) && GetParent(focus) == dialog));
        if (IsWindow(dialog)) Keyboard(VK_ESCAPE);
        EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog); }));
        EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(program->Window()) != FALSE; }));
    }
}

// Pasted text is cut where the field's limit lies: 255 characters, which
// are stored and read back whole.
TEST_F(EditTypeInProgram, FieldsTakeNoMoreThanCanBeStored) {
    // The 1100 characters are far more than the 255 a field holds.
    std::wstring longText(1100, L'T');
    PutOnClipboard(longText);
    HWND dialog = Open();
    std::vector<HWND> fields = ChildrenOfClass(dialog, L"Edit");
    // The main window's two prefix fields are held to the same limit.
    fields.push_back(program->TypePrefix());
    fields.push_back(program->DeclaredPrefix());
    for (HWND field : fields) {
        // All the text is selected so that the paste replaces it. Two more characters are then
        // typed into the full field and refused.
        SendMessageW(field, EM_SETSEL, 0, -1);
        SendMessageW(field, WM_PASTE, 0, 0);
        EXPECT_EQ(WindowText(field), longText.substr(0, 255));
        TypeChars(field, L"xy");
        EXPECT_EQ(WindowText(field).size(), 255u);
    }
    // Both dialog fields now hold 255 characters, and Add followed by OK stores the type name
    // whole as the tenth entry.
    Press(dialog, L"&Add");
    Close(dialog, [&] { PostMessageW(ChildWithText(dialog, L"Button", L"O&K"), BM_CLICK, 0, 0); });
    EXPECT_TRUE(WaitFor([&] { return ReadRegText(kProductKey, L"As Type 10") == longText.substr(0, 255); }));
    EXPECT_TRUE(WaitFor([&] { return ListCount(program->TypeList()) == 10; }));
}

// Whatever the user types is stored and comes back exactly after a restart.
TEST_F(EditTypeInProgram, TextOfAnyScriptSurvivesTheStoreAndARestart) {
    // Cyrillic, Chinese, and a character outside the Basic Multilingual Plane that takes two
    // UTF-16 units.
    struct Case { std::wstring type, prefix; } cases[] = {
        {L"Строка", L"стр"}, {L"文字列", L"文"}, {L"Smile", L"\U0001F600"}};
    HWND dialog = Open();
    for (const Case& c : cases) {
        Fill(dialog, c.type, c.prefix);
        Press(dialog, L"&Add");
    }
    Close(dialog, [&] { PostMessageW(ChildWithText(dialog, L"Button", L"O&K"), BM_CLICK, 0, 0); });
    // The nine defaults and the three added make twelve lines.
    EXPECT_TRUE(WaitFor([&] { return ListCount(program->TypeList()) == 12; }));
    SendMessageW(program->DeclaredPrefix(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"м_"));
    PostMessageW(program->Window(), WM_CHAR, 27, 0);  // Escape: saves the options only
    ASSERT_TRUE(program->WaitForExit());

    // A new process reads the stored list and options back from the registry.
    program = std::make_unique<Program>();
    ASSERT_TRUE(program->Started());
    for (const Case& c : cases)
        EXPECT_NE(FindListLine(program->TypeList(), c.type + L"\t [" + c.prefix + L"]"), -1)
            << testing::PrintToString(c.type);
    EXPECT_EQ(WindowText(program->DeclaredPrefix()), L"м_");
    EXPECT_EQ(ReadRegText(kProductKey, L"Declarations Field Prefix"), L"м_");

    // An OK without changes writes the same texts again, unchanged.
    dialog = Open();
    Close(dialog, [&] { PostMessageW(ChildWithText(dialog, L"Button", L"O&K"), BM_CLICK, 0, 0); });
    // The types keep the numbers they were added under: the first is tenth, and the third, with
    // its two-unit prefix, is twelfth.
    EXPECT_TRUE(WaitFor([&] { return ReadRegText(kProductKey, L"As Type 10") == L"Строка"; }));
    EXPECT_EQ(ReadRegText(kProductKey, L"As Type 12 Prefix"), L"\U0001F600");
}

// The member prefix and Add vbTab the user is working with stay as they
// are, whichever way the dialog closes.
TEST_F(EditTypeInProgram, TheOptionsTheUserSetSurviveTheDialog) {
    // The member prefix and Add vbTab are changed in the main window first, so surviving means
    // keeping these new values, not the stored ones.
    SendMessageW(program->DeclaredPrefix(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"changed"));
    HWND tab = program->Button(L"Add &vbTab");
    bool tabbed = IsChecked(tab);
    SendMessageW(tab, BM_CLICK, 0, 0);
    ASSERT_NE(IsChecked(tab), tabbed);
    struct Way { const char* what; std::function<void(HWND)> close; } ways[] = {
        {"the close box", [](HWND dialog) { PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"Escape", [this](HWND dialog) { PressEscape(dialog); }},
        {"OK", [](HWND dialog) { PostMessageW(ChildWithText(dialog, L"Button", L"O&K"), BM_CLICK, 0, 0); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        HWND dialog = Open();
        Close(dialog, [&] { way.close(dialog); });
        // Pump lets the main window handle whatever the closing left before its fields are read.
        Pump(200);
        EXPECT_EQ(WindowText(program->DeclaredPrefix()), L"changed");
        // The box must still differ from its state before the click, so the click has not been
        // undone.
        EXPECT_NE(IsChecked(tab), tabbed);
    }
}

}  // namespace
