// The settings store on the real (Wine) registry: the registry module, the
// declaration options, the stored type list and the last type.
#include "Forms.h"
#include "TestSupport.h"
#include "modQuillora.h"
#include "modRegistry.h"

#include <gtest/gtest.h>

using test::kProductKey;

namespace {

class Settings : public ::testing::Test {
protected:
    void SetUp() override { test::ResetSettings(); }
    void TearDown() override { test::ResetSettings(); }
};

const wchar_t kDeepKey[] = L"Software\\Varnholt\\VH Quillora\\a\\b";

TEST_F(Settings, FirstWriteCreatesTheKeyWithItsParents) {
    EXPECT_FALSE(test::RegKeyExists(L"Software\\Varnholt"));
    EXPECT_TRUE(SetRegValue(kDeepKey, L"Name", L"value"));
    EXPECT_EQ(GetRegValue(kDeepKey, L"Name"), L"value");
    EXPECT_EQ(CreateRegKey(kDeepKey), 2);  // opened, it exists now
    EXPECT_EQ(CreateRegKey(L"Software\\Varnholt\\new"), 1);
}

TEST_F(Settings, BlankTextDeletesAndNeverCreatesAKey) {
    EXPECT_FALSE(SetRegValue(kDeepKey, L"Name", L""));
    EXPECT_FALSE(test::RegKeyExists(kDeepKey));
    EXPECT_FALSE(test::RegKeyExists(L"Software\\Varnholt"));

    SetRegValue(kProductKey, L"Name", L"value");
    EXPECT_TRUE(SetRegValue(kProductKey, L"Name", L"   "));
    EXPECT_FALSE(test::RegValueExists(kProductKey, L"Name"));
    EXPECT_FALSE(SetRegValue(kProductKey, L"Name", L""));  // nothing left to delete
}

TEST_F(Settings, TextIsWrittenUnchangedAndReadBackUpTo1023Characters) {
    SetRegValue(kProductKey, L"Padded", L"  x  ");
    EXPECT_EQ(GetRegValue(kProductKey, L"Padded"), L"  x  ");
    std::wstring fits(1023, L'a'), tooLong(1024, L'b');
    SetRegValue(kProductKey, L"Fits", fits);
    SetRegValue(kProductKey, L"TooLong", tooLong);
    EXPECT_EQ(GetRegValue(kProductKey, L"Fits"), fits);
    EXPECT_EQ(GetRegValue(kProductKey, L"TooLong"), L"");
    EXPECT_EQ(test::ReadRegText(kProductKey, L"TooLong"), tooLong);  // stored whole all the same
    EXPECT_EQ(GetRegValue(kProductKey, L"Missing"), L"");
    EXPECT_EQ(GetRegValue(L"Software\\Varnholt\\Nowhere", L"Missing"), L"");
}

TEST_F(Settings, DeclarationOptionsFallBackToTheirDefaults) {
    std::wstring prefix = L"x";
    int16_t tab = 7;
    DeclarationFieldSettings(prefix, tab, false);
    EXPECT_EQ(prefix, L"m");
    EXPECT_EQ(tab, 0);

    struct Case { const wchar_t* stored; int16_t tab; } cases[] = {
        {L"1", 1}, {L" 1 ", 1}, {L"0", 0}, {L"2", 0}, {L"-1", 0}, {L"abc", 0}, {L"1.5", 0}, {L"0.5", 0},
        {L"1.4", 1},
    };
    for (const Case& c : cases) {
        test::WriteRegText(kProductKey, L"Declarations Field Tab", c.stored);
        DeclarationFieldSettings(prefix, tab, false);
        EXPECT_EQ(tab, c.tab) << testing::PrintToString(std::wstring(c.stored));
    }
}

TEST_F(Settings, AValueOfAnotherTypeIsReadAsTextAndRejected) {
    HKEY key;
    RegCreateKeyExW(HKEY_CURRENT_USER, kProductKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    DWORD one = 1;
    RegSetValueExW(key, L"Declarations Field Tab", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), sizeof one);
    RegCloseKey(key);
    EXPECT_EQ(GetRegValue(kProductKey, L"Declarations Field Tab"), std::wstring(L"\x01\0\0", 3));
    std::wstring prefix;
    int16_t tab = 5;
    DeclarationFieldSettings(prefix, tab, false);
    EXPECT_EQ(tab, 0);
}

TEST_F(Settings, DeclarationOptionsAreWrittenAndABlankPrefixIsDeleted) {
    std::wstring prefix = L"my_";
    int16_t tab = 1;
    DeclarationFieldSettings(prefix, tab, true);
    EXPECT_EQ(test::ReadRegText(kProductKey, L"Declarations Field Prefix"), L"my_");
    EXPECT_EQ(test::ReadRegText(kProductKey, L"Declarations Field Tab"), L"1");
    prefix = L"";
    tab = 0;
    DeclarationFieldSettings(prefix, tab, true);
    EXPECT_FALSE(test::RegValueExists(kProductKey, L"Declarations Field Prefix"));
    EXPECT_EQ(test::ReadRegText(kProductKey, L"Declarations Field Tab"), L"0");
    DeclarationFieldSettings(prefix, tab, false);
    EXPECT_EQ(prefix, L"m");
}

// ---------------------------------------------------------------------------
// The stored type list.

std::vector<std::pair<std::wstring, std::wstring>> StoredList() {
    std::vector<std::pair<std::wstring, std::wstring>> list;
    for (int n = 1; n < 200; ++n) {
        std::wstring name = L"As Type " + forms::Format00(n);
        bool hasType = test::RegValueExists(kProductKey, name);
        bool hasPrefix = test::RegValueExists(kProductKey, name + L" Prefix");
        if (!hasType && !hasPrefix) continue;
        list.push_back({name + L"=" + test::ReadRegText(kProductKey, name),
                        test::ReadRegText(kProductKey, name + L" Prefix")});
    }
    return list;
}

TEST_F(Settings, FirstLoadStoresExactlyTheDefaultList) {
    LoadAsTypes();
    std::vector<std::pair<std::wstring, std::wstring>> expected = {
        {L"As Type 01=Boolean", L"b"}, {L"As Type 02=Byte", L"c"},   {L"As Type 03=Date", L"d"},
        {L"As Type 04=Double", L"f"},  {L"As Type 05=Integer", L"i"}, {L"As Type 06=Long", L"l"},
        {L"As Type 07=Single", L"r"},  {L"As Type 08=String", L"s"},  {L"As Type 09=Variant", L"vnt"},
    };
    EXPECT_EQ(StoredList(), expected);
}

TEST_F(Settings, SavingRenumbersWithoutMarkedEntriesAndReloadingKeepsTheOrder) {
    LoadAsTypes();
    gcolAsTypes.Item(L"2")->bDeleted = true;  // Byte
    AddAsType(L"Currency", L"cur", 10);
    gcolAsTypes.Item(L"4")->sAsType = L"Dbl";  // updated in place
    SaveAsTypes();
    auto stored = StoredList();
    ASSERT_EQ(stored.size(), 9u);
    EXPECT_EQ(stored[1].first, L"As Type 02=Date");
    EXPECT_EQ(stored[2].first, L"As Type 03=Dbl");
    EXPECT_EQ(stored[7].first, L"As Type 08=Variant");
    EXPECT_EQ(stored[8].first, L"As Type 09=Currency");
    EXPECT_FALSE(test::RegValueExists(kProductKey, L"As Type 10"));

    LoadAsTypes();
    EXPECT_EQ(gcolAsTypes.Count(), 9);
    EXPECT_EQ(gcolAsTypes.Item(L"9")->sAsType, L"Currency");
    EXPECT_EQ(gcolAsTypes.Item(L"9")->sAsTypePrefix, L"cur");
}

TEST_F(Settings, ATenthEntryIsStoredUnderTen) {
    LoadAsTypes();
    AddAsType(L"Currency", L"cur", 10);
    SaveAsTypes();
    EXPECT_EQ(test::ReadRegText(kProductKey, L"As Type 10"), L"Currency");
    EXPECT_EQ(test::ReadRegText(kProductKey, L"As Type 10 Prefix"), L"cur");
}

TEST_F(Settings, AnEmptiedListBringsBackTheDefaults) {
    LoadAsTypes();
    for (const auto& entry : gcolAsTypes) entry->bDeleted = true;
    SaveAsTypes();
    EXPECT_TRUE(StoredList().empty());
    LoadAsTypes();
    EXPECT_EQ(gcolAsTypes.Count(), 9);
    EXPECT_EQ(StoredList().size(), 9u);
}

TEST_F(Settings, ReadingStopsAtTheFirstGapAndAMissingFirstEntryMeansDefaults) {
    test::WriteRegText(kProductKey, L"As Type 01", L"Alpha");
    test::WriteRegText(kProductKey, L"As Type 01 Prefix", L"a");
    test::WriteRegText(kProductKey, L"As Type 02", L"Beta");  // no prefix: the list ends here
    test::WriteRegText(kProductKey, L"As Type 03", L"Gamma");
    test::WriteRegText(kProductKey, L"As Type 03 Prefix", L"g");
    LoadAsTypes();
    ASSERT_EQ(gcolAsTypes.Count(), 1);
    EXPECT_EQ(gcolAsTypes.Item(L"1")->sAsType, L"Alpha");

    test::ResetSettings();
    test::WriteRegText(kProductKey, L"As Type 01", L"Alpha");
    test::WriteRegText(kProductKey, L"As Type 05", L"Left over");
    LoadAsTypes();
    EXPECT_EQ(gcolAsTypes.Count(), 9);
    EXPECT_EQ(test::ReadRegText(kProductKey, L"As Type 01"), L"Boolean");
    EXPECT_EQ(test::ReadRegText(kProductKey, L"As Type 05"), L"Integer");
}

TEST_F(Settings, AShrunkenLongListLeavesNoStaleValues) {
    LoadAsTypes();
    for (int n = 10; n <= 120; ++n) AddAsType(L"Type" + std::to_wstring(n), L"t", int16_t(n));
    SaveAsTypes();
    EXPECT_EQ(test::ReadRegText(kProductKey, L"As Type 120"), L"Type120");
    LoadAsTypes();
    EXPECT_EQ(gcolAsTypes.Count(), 120);

    for (const auto& entry : gcolAsTypes)
        if (std::stoi(entry->sKey) > 9) entry->bDeleted = true;
    SaveAsTypes();
    EXPECT_EQ(StoredList().size(), 9u);
    EXPECT_FALSE(test::RegValueExists(kProductKey, L"As Type 100"));
    EXPECT_FALSE(test::RegValueExists(kProductKey, L"As Type 120 Prefix"));
}

// ---------------------------------------------------------------------------
// The last type.

class ListForm : public forms::Form {
public:
    ListForm() : Form(L"frmListTest") {}
    forms::ListBox List1{*this};

protected:
    void CreateControls() override {
        Window.width = 4000;
        Window.height = 4000;
        List1.Design(100, 100, 2000, 3000);
        List1.Sorted = true;
    }
};

TEST_F(Settings, TheLastTypeIsFoundByTheFirstLineContainingIt) {
    LoadAsTypes();
    AddAsType(L"MyString", L"ms", 10);
    ListForm form;
    form.Load();
    struct Case { const wchar_t* stored; const wchar_t* selected; } cases[] = {
        {nullptr, L"Boolean\t [b]"},
        {L"Long", L"Long\t [l]"},
        {L"String", L"MyString\t [ms]"},  // sorted first, and it contains the text
        {L"long", nullptr},                 // the search minds the case
    };
    for (const Case& c : cases) {
        test::ResetSettings();
        if (c.stored) test::WriteRegText(kProductKey, L"Last As Type", c.stored);
        FillAsTypeList(form, form.List1, true);
        SelectLastAsType(form, form.List1);
        if (c.selected)
            EXPECT_EQ(form.List1.List(form.List1.ListIndex()), c.selected);
        else
            EXPECT_EQ(form.List1.ListIndex(), -1);
    }
    form.List1.SetListIndex(form.List1.ListCount() - 1);
    SaveLastAsType(form, form.List1);
    EXPECT_EQ(test::ReadRegText(kProductKey, L"Last As Type"), L"Variant");
}

}  // namespace
