// The As-Type catalogue and the list boxes that show it, on a real list box.
#include "Forms.h"
#include "TestSupport.h"
#include "modQuillora.h"

#include <gtest/gtest.h>

namespace {

// A bare form with one sorted list box that counts its Click events, so a test can tell whether an
// edit raised one.
class ListForm : public forms::Form {
public:
    ListForm() : Form(L"frmListTest") {}
    forms::ListBox List1{*this};
    int clicks = 0;

protected:
    void CreateControls() override {
        Window.caption = L"List test";
        Window.width = 4000;
        Window.height = 4000;
        List1.Design(100, 100, 2000, 3000);
        // With Sorted set, the box orders lines by their text, so a line's index is not its key.
        // The key travels in ItemData instead.
        List1.Sorted = true;
        List1.Click = [this] { ++clicks; };
    }
};

class Catalogue : public ::testing::Test {
protected:
    // Settings are reset before the form loads and the catalogue is read, so every test starts
    // from the same nine default entries. TearDown resets them again for the next test.
    void SetUp() override {
        test::ResetSettings();
        form.Load();
        LoadAsTypes();
    }
    void TearDown() override { test::ResetSettings(); }

    std::vector<std::wstring> Lines() {
        std::vector<std::wstring> lines;
        for (int i = 0; i < form.List1.ListCount(); ++i) lines.push_back(form.List1.List(i));
        return lines;
    }
    // Returns -1 when no line has the text. Select then passes -1, which clears the selection just
    // as SetListIndex(-1) does elsewhere.
    int LineOf(const std::wstring& text) {
        for (int i = 0; i < form.List1.ListCount(); ++i)
            if (form.List1.List(i) == text) return i;
        return -1;
    }
    void Select(const std::wstring& text) { form.List1.SetListIndex(LineOf(text)); }

    ListForm form;
};

TEST_F(Catalogue, DefaultListIsSortedWithKeysAsItemData) {
    FillAsTypeList(form.List1, true);
    std::vector<std::wstring> expected = {L"Boolean\t [b]", L"Byte\t [c]",   L"Date\t [d]",
                                          L"Double\t [f]",  L"Integer\t [i]", L"Long\t [l]",
                                          L"Single\t [r]",  L"String\t [s]",  L"Variant\t [vnt]"};
    EXPECT_EQ(Lines(), expected);
    EXPECT_EQ(form.List1.ItemData(0), 1);
    EXPECT_EQ(form.List1.ItemData(8), 9);
    EXPECT_EQ(gcolAsTypes.Count(), 9);
    EXPECT_EQ(gcolAsTypes.Item(L"6")->sAsType, L"Long");
}

// GetSelectedAsType reads the selected line's ItemData and looks that key up in gcolAsTypes. With
// nothing selected it returns an empty string.
TEST_F(Catalogue, SelectedLineLeadsToItsEntryByItemData) {
    FillAsTypeList(form.List1, true);
    Select(L"Long\t [l]");
    EXPECT_EQ(GetSelectedAsType(form.List1), L"Long");
    // The line text plays no part: change the entry behind the line.
    gcolAsTypes.Item(L"6")->sAsType = L"LongPtr";
    EXPECT_EQ(GetSelectedAsType(form.List1), L"LongPtr");
    form.List1.SetListIndex(-1);
    EXPECT_EQ(GetSelectedAsType(form.List1), L"");
}

// A deleted entry stays in gcolAsTypes with bDeleted set and no longer blocks its name. Names
// compare without regard to case but with their blanks kept: the entry stored as " Foo" makes "
// foo" known and leaves "foo" new.
TEST_F(Catalogue, IsNewAsTypeIgnoresMarkedEntriesButNotStoredBlanks) {
    EXPECT_FALSE(IsNewAsType(L"long"));
    FillAsTypeList(form.List1, false);
    Select(L"Long\t [l]");
    DeleteAsType(form.List1);
    EXPECT_TRUE(IsNewAsType(L"long"));
    EXPECT_TRUE(gcolAsTypes.Item(L"6")->bDeleted);

    AddAsType(L" Foo", L"foo", 10);
    EXPECT_TRUE(IsNewAsType(L"foo"));
    EXPECT_FALSE(IsNewAsType(L" foo"));
}

// After Byte is marked deleted, nine entries are still stored, so the next keys are 10 and 11
// rather than 9 and 10. Marked entries still count.
TEST_F(Catalogue, NewKeysCountMarkedEntries) {
    FillAsTypeList(form.List1, false);
    Select(L"Byte\t [c]");
    DeleteAsType(form.List1);
    AddNewAsType(form.List1, L"cur", L"Currency", AsTypeKind::Value);
    AddNewAsType(form.List1, L"dec", L"Decimal", AsTypeKind::Value);
    EXPECT_EQ(gcolAsTypes.Item(L"10")->sAsType, L"Currency");
    EXPECT_EQ(gcolAsTypes.Item(L"11")->sAsType, L"Decimal");
    // The new line is selected, through a Click.
    EXPECT_EQ(form.List1.List(form.List1.ListIndex()), L"Decimal\t [dec]");
    EXPECT_EQ(form.List1.ItemData(form.List1.ListIndex()), 11);
}

TEST_F(Catalogue, DeleteSelectsTheNeighbourAndTheLastDeleteLeavesNone) {
    FillAsTypeList(form.List1, false);
    Select(L"String\t [s]");
    // Counting starts here so that only the Click raised by the delete is seen.
    form.clicks = 0;
    DeleteAsType(form.List1);
    EXPECT_EQ(form.List1.ListCount(), 8);
    EXPECT_EQ(form.List1.List(form.List1.ListIndex()), L"Variant\t [vnt]");  // the next line
    EXPECT_EQ(form.clicks, 1);
    EXPECT_EQ(LineOf(L"String\t [s]"), -1);
    // Variant is now the last line, so deleting it selects the line before.
    DeleteAsType(form.List1);
    EXPECT_EQ(form.List1.List(form.List1.ListIndex()), L"Single\t [r]");  // at the end: the one before

    while (form.List1.ListCount() > 0) DeleteAsType(form.List1);
    EXPECT_EQ(form.List1.ListIndex(), -1);
    // Listing all shows the marked entries again.
    FillAsTypeList(form.List1, true);
    // The count is nine because deleted entries remain in the collection with only their mark set.
    EXPECT_EQ(form.List1.ListCount(), 9);
}

// Date has key 3. The update rewrites its prefix and name in place, keeps ItemData 3 and the third
// position in gcolAsTypes, and selects the re-sorted line.
TEST_F(Catalogue, UpdateKeepsKeyAndPlaceAndSelectsTheLineAgain) {
    FillAsTypeList(form.List1, false);
    Select(L"Date\t [d]");
    UpdateAsType(form.List1, L"dt", L"DateTime", AsTypeKind::Value);
    EXPECT_EQ(form.List1.List(form.List1.ListIndex()), L"DateTime\t [dt]");
    EXPECT_EQ(form.List1.ItemData(form.List1.ListIndex()), 3);
    EXPECT_EQ(gcolAsTypes.Item(L"3")->sAsTypePrefix, L"dt");
    EXPECT_EQ((*(gcolAsTypes.begin() + 2))->sAsType, L"DateTime");
}

// With no line selected, DeleteAsType and UpdateAsType leave both the list and every stored entry
// untouched.
TEST_F(Catalogue, WithoutASelectionLookupsAndEditsChangeNothing) {
    FillAsTypeList(form.List1, false);
    form.List1.SetListIndex(-1);
    DeleteAsType(form.List1);
    UpdateAsType(form.List1, L"x", L"X", AsTypeKind::Value);
    EXPECT_EQ(form.List1.ListCount(), 9);
    for (const auto& entry : gcolAsTypes) {
        EXPECT_FALSE(entry->bDeleted);
        EXPECT_NE(entry->sAsType, L"X");
    }
}

}  // namespace
