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

void WriteRaw(const std::wstring& name, DWORD type, const void* data, DWORD bytes) {
    HKEY key;
    RegCreateKeyExW(HKEY_CURRENT_USER, kProductKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), bytes);
    RegCloseKey(key);
}

TEST_F(Settings, AValueOfAnotherTypeIsReadAsTextUpToItsFirstZero) {
    const wchar_t multi[] = L"Date\0Time\0";  // and the list's closing zero
    DWORD zero = 0, one = 1;
    struct Case { const wchar_t* name; DWORD type; const void* data; DWORD bytes; std::wstring text; } cases[] = {
        {L"Multi", REG_MULTI_SZ, multi, sizeof multi, L"Date"},
        {L"Zero", REG_DWORD, &zero, sizeof zero, L""},
        {L"One", REG_DWORD, &one, sizeof one, L"\x01"},
        {L"Odd", REG_BINARY, "A\0B", 3, L"A"},
    };
    for (const Case& c : cases) {
        WriteRaw(c.name, c.type, c.data, c.bytes);
        EXPECT_EQ(GetRegValue(kProductKey, c.name), c.text) << testing::PrintToString(std::wstring(c.name));
    }
}

// A list of texts is not a type name: the entry is not taken, and not
// half of it either.
TEST_F(Settings, TypesStoredAsOtherValuesAreNotTakenApart) {
    const wchar_t multi[] = L"Date\0Time\0";
    WriteRaw(L"As Type 01", REG_MULTI_SZ, multi, sizeof multi);
    test::WriteRegText(kProductKey, L"As Type 01 Prefix", L"d");
    LoadAsTypes();
    ASSERT_EQ(gcolAsTypes.Count(), 9);  // the built-in types, none stored
    EXPECT_EQ(gcolAsTypes.Item(L"3")->sAsType, L"Date");
    EXPECT_EQ(test::ReadRegText(kProductKey, L"As Type 01 Prefix"), L"d");
}

TEST_F(Settings, TextOutsideTheAnsiCodePageIsStoredAndReadBackExactly) {
    const std::wstring texts[] = {L"Строка", L"стр", L"文字列", L"\U0001F600x", L"м_"};
    for (const std::wstring& text : texts) {
        ASSERT_TRUE(SetRegValue(kProductKey, L"Text", text));
        EXPECT_EQ(GetRegValue(kProductKey, L"Text"), text);
        EXPECT_EQ(test::ReadRegText(kProductKey, L"Text"), text);  // as other programs read it: REG_SZ
    }
    // The limit counts characters: 1023 of them read back, beyond the ANSI range too.
    std::wstring fits(1023, L'ж');
    SetRegValue(kProductKey, L"Fits", fits);
    EXPECT_EQ(GetRegValue(kProductKey, L"Fits"), fits);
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

std::vector<std::wstring> CatalogueTypes() {
    std::vector<std::wstring> types;
    for (const auto& entry : gcolAsTypes) types.push_back(entry->sKey + L"=" + entry->sAsType);
    return types;
}

const wchar_t kUnreadableKey[] = L"Software\\Varnholt\\VH Quillora\\Unreadable";

// A value as another program may have stored it.
struct RawValue {
    const wchar_t* name;
    DWORD type;
    std::vector<BYTE> data;
};

RawValue Text(const wchar_t* name, const std::wstring& text) {
    const BYTE* bytes = reinterpret_cast<const BYTE*>(text.c_str());
    return {name, REG_SZ, std::vector<BYTE>(bytes, bytes + (text.size() + 1) * sizeof(wchar_t))};
}

RawValue Number(const wchar_t* name, DWORD number) {
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&number);
    return {name, REG_DWORD, std::vector<BYTE>(bytes, bytes + sizeof number)};
}

void Store(const std::wstring& key, const RawValue& value) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), value.name, value.type, value.data.data(),
                              DWORD(value.data.size())),
              ERROR_SUCCESS);
}

// The value as stored: its type and bytes; type 0 when there is none.
RawValue Stored(const std::wstring& key, const wchar_t* name) {
    RawValue value{name, 0, std::vector<BYTE>(64 * 1024)};
    DWORD bytes = DWORD(value.data.size());
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &value.type,
                     value.data.data(), &bytes) != ERROR_SUCCESS)
        return {name, 0, {}};
    value.data.resize(bytes);
    return value;
}

// Every flag is understood as "0"/"1" text or a DWORD 0/1. A value it cannot
// read stands as its default for the run and is kept as it is at the end,
// unless the user changed that option; then his choice is written.
TEST_F(Settings, OptionValuesItCannotReadAreKeptUnlessTheUserChangesThem) {
    DWORD one = 1, two = 2;
    struct Case {
        const wchar_t* name;
        DWORD type;
        const void* data;
        DWORD bytes;
        bool understood;  // read as on (flags) or as the name (the Type's name)
    } cases[] = {
        {L"Declarations Field Tab", REG_DWORD, &one, 4, true},
        {L"Private Type", REG_DWORD, &one, 4, true},
        {L"Raise Changed Event", REG_SZ, L"1", 4, true},
        {L"Friend Setters", REG_SZ, L"true", 10, true},
        {L"Private Type", REG_SZ, L"yes", 8, false},
        {L"Private Type", REG_DWORD, &two, 4, false},
        {L"Raise Changed Event", REG_BINARY, "\x01", 1, false},
        {L"Declarations Field Tab", REG_SZ, L"2", 4, false},
        {L"Private Type Name", REG_SZ, L"TOrder", 14, true},
        {L"Private Type Name", REG_SZ, L"1abc", 10, false},
        {L"Private Type Name", REG_SZ, L"Type", 10, false},
        {L"Private Type Name", REG_SZ, L"My Type", 16, false},
        {L"Private Type Name", REG_DWORD, &one, 4, false},
    };
    auto read = [] {
        std::wstring prefix;
        int16_t tab = 0;
        DeclarationFieldSettings(prefix, tab, false);
        StatementOptions options;
        StyleSettings(options, false);
        return std::make_pair(tab, options);
    };
    auto write = [](int16_t tab, StatementOptions options) {
        std::wstring prefix = L"m";
        DeclarationFieldSettings(prefix, tab, true);
        StyleSettings(options, true);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)) + (c.understood ? " understood" : " kept"));
        test::ResetSettings();
        WriteRaw(c.name, c.type, c.data, c.bytes);
        std::wstring name = c.name;
        auto [tab, options] = read();
        bool on = name == L"Declarations Field Tab" ? tab == 1
                  : name == L"Private Type"          ? options.bPrivateType
                  : name == L"Raise Changed Event"   ? options.bChangedEvent
                  : name == L"Friend Setters"        ? options.bFriendSetters
                                                     : options.sTypeName != L"TClass";
        EXPECT_EQ(on, c.understood);
        // The end of a run without a change.
        write(tab, options);
        RawValue stored = Stored(kProductKey, c.name);
        if (!c.understood) {
            EXPECT_EQ(stored.type, c.type);
            EXPECT_EQ(stored.data, std::vector<BYTE>(static_cast<const BYTE*>(c.data),
                                                     static_cast<const BYTE*>(c.data) + c.bytes));
            // The user sets the option: his choice replaces the value.
            if (name == L"Declarations Field Tab") tab = 1;
            if (name == L"Private Type") options.bPrivateType = true;
            if (name == L"Raise Changed Event") options.bChangedEvent = true;
            if (name == L"Private Type Name") options.sTypeName = L"TShape";
            write(tab, options);
            EXPECT_EQ(test::ReadRegText(kProductKey, c.name), name == L"Private Type Name" ? L"TShape" : L"1");
        }
    }
}

// Each kind of entry the program cannot read or does not understand: it is
// not in the list, and the next save sets its values aside, unchanged, in
// "Unreadable", where a person can read them; the readable entries around
// it are kept, and a start afterwards neither loses nor repeats anything.
TEST_F(Settings, EntriesItCannotReadAreSetAsideBeforeASave) {
    const std::wstring tooLong(1024, L'x'), longerThanAName(256, L'y');
    struct Case {
        const char* what;
        std::vector<RawValue> values;  // stored as entry 02, between Alpha and Gamma
        bool loaded;                   // the entry is in the list all the same (its flag alone kept aside)
    } cases[] = {
        {"a name longer than can be read", {Text(L"As Type 02", tooLong), Text(L"As Type 02 Prefix", L"x")}, false},
        {"a name longer than a name may be",
         {Text(L"As Type 02", longerThanAName), Text(L"As Type 02 Prefix", L"y")}, false},
        {"no prefix", {Text(L"As Type 02", L"Beta")}, false},
        {"a prefix without its type", {Text(L"As Type 02 Prefix", L"b")}, false},
        {"an empty type", {Text(L"As Type 02", L""), Text(L"As Type 02 Prefix", L"b")}, false},
        {"a blank prefix", {Text(L"As Type 02", L"Beta"), Text(L"As Type 02 Prefix", L"  ")}, false},
        {"a number for a type", {Number(L"As Type 02", 7), Text(L"As Type 02 Prefix", L"b")}, false},
        {"text after the end of the text",
         {{L"As Type 02", REG_SZ, {'B', 0, 0, 0, 'x', 0, 0, 0}}, Text(L"As Type 02 Prefix", L"b")}, false},
        // Names Visual Basic would refuse in a declaration.
        {"a keyword for a type", {Text(L"As Type 02", L"Type"), Text(L"As Type 02 Prefix", L"q")}, false},
        {"a type starting with a digit", {Text(L"As Type 02", L"1abc"), Text(L"As Type 02 Prefix", L"q")}, false},
        {"two words for a type", {Text(L"As Type 02", L"Long Dim"), Text(L"As Type 02 Prefix", L"q")}, false},
        {"a comment in a type", {Text(L"As Type 02", L"Long'x"), Text(L"As Type 02 Prefix", L"q")}, false},
        {"Decimal, which only a Variant holds",
         {Text(L"As Type 02", L"Decimal"), Text(L"As Type 02 Prefix", L"dec")}, false},
        {"an object flag it does not know",
         {Text(L"As Type 02", L"Beta"), Text(L"As Type 02 Prefix", L"b"), Text(L"As Type 02 Object", L"yes")}, true},
        {"an object flag of a number it does not know",
         {Text(L"As Type 02", L"Beta"), Text(L"As Type 02 Prefix", L"b"), Number(L"As Type 02 Object", 3)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ResetSettings();
        for (const RawValue& value : {Text(L"As Type 01", L"Alpha"), Text(L"As Type 01 Prefix", L"a"),
                                      Text(L"As Type 03", L"Gamma"), Text(L"As Type 03 Prefix", L"g")})
            Store(kProductKey, value);
        for (const RawValue& value : c.values) Store(kProductKey, value);
        std::vector<std::wstring> expected =
            c.loaded ? std::vector<std::wstring>{L"1=Alpha", L"2=Beta", L"3=Gamma"}
                     : std::vector<std::wstring>{L"1=Alpha", L"2=Gamma"};

        LoadAsTypes();  // a start writes nothing
        EXPECT_EQ(CatalogueTypes(), expected);
        if (c.loaded) {
            EXPECT_EQ(gcolAsTypes.Item(L"2")->kind, AsTypeKind::Value);
        }
        for (const RawValue& value : c.values) EXPECT_EQ(Stored(kProductKey, value.name).data, value.data);
        EXPECT_FALSE(test::RegKeyExists(kUnreadableKey));

        SaveAsTypes();
        for (const RawValue& value : c.values) {
            if (c.loaded && std::wstring(value.name) != L"As Type 02 Object") continue;
            RawValue kept = Stored(kUnreadableKey, value.name);
            EXPECT_EQ(kept.type, value.type) << testing::PrintToString(std::wstring(value.name));
            EXPECT_EQ(kept.data, value.data) << testing::PrintToString(std::wstring(value.name));
        }
        LoadAsTypes();
        EXPECT_EQ(CatalogueTypes(), expected);
        SaveAsTypes();  // kept once, not again
        DWORD kept = 0;
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kUnreadableKey, 0, KEY_READ, &key), ERROR_SUCCESS);
        RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &kept, nullptr, nullptr, nullptr,
                         nullptr);
        RegCloseKey(key);
        EXPECT_EQ(kept, c.loaded ? 1u : DWORD(c.values.size()));
    }
}

// Another unreadable value of a name kept aside already is kept beside it.
TEST_F(Settings, ASecondUnreadableValueOfTheSameNameIsKeptBesideTheFirst) {
    Store(kProductKey, Text(L"As Type 01", L"Alpha"));
    Store(kProductKey, Text(L"As Type 01 Prefix", L"a"));
    Store(kProductKey, Text(L"As Type 02", L"First"));
    LoadAsTypes();
    SaveAsTypes();
    Store(kProductKey, Text(L"As Type 02", L"Second"));
    LoadAsTypes();
    SaveAsTypes();
    EXPECT_EQ(test::ReadRegText(kUnreadableKey, L"As Type 02"), L"First");
    EXPECT_EQ(test::ReadRegText(kUnreadableKey, L"As Type 02 (2)"), L"Second");
}

TEST_F(Settings, EveryReadableEntryIsLoadedAndNumbersCloseUpAtASave) {
    const wchar_t* stored[][3] = {
        {L"As Type 01", L"Alpha", L"a"},
        {L"As Type 03", L"Gamma", L"g"},
        {L"As Type 05", L"Delta", L"d"},               // after a missing number
        {L"As Type 12", L"Epsilon", L"e"},
        {L"As Type 7", L"NotOurs", L"n"},              // not a name this program writes
    };
    for (auto& entry : stored) {
        test::WriteRegText(kProductKey, entry[0], entry[1]);
        test::WriteRegText(kProductKey, std::wstring(entry[0]) + L" Prefix", entry[2]);
    }
    LoadAsTypes();
    std::vector<std::wstring> expected = {L"1=Alpha", L"2=Gamma", L"3=Delta", L"4=Epsilon"};
    EXPECT_EQ(CatalogueTypes(), expected);

    SaveAsTypes();
    auto list = StoredList();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[3].first, L"As Type 04=Epsilon");
    EXPECT_FALSE(test::RegValueExists(kProductKey, L"As Type 12"));
    EXPECT_EQ(test::ReadRegText(kProductKey, L"As Type 7"), L"NotOurs");
    EXPECT_FALSE(test::RegKeyExists(kUnreadableKey));  // nothing was unreadable
    LoadAsTypes();
    EXPECT_EQ(CatalogueTypes(), expected);
}

// With no entry it can read, the program works with the built-in types but
// leaves the stored ones alone until a list is saved.
TEST_F(Settings, NoReadableEntryMeansTheDefaultsWithoutWritingThem) {
    test::WriteRegText(kProductKey, L"As Type 01", L"Alpha");
    test::WriteRegText(kProductKey, L"As Type 05 Prefix", L"left over");
    LoadAsTypes();
    EXPECT_EQ(gcolAsTypes.Count(), 9);
    EXPECT_EQ(test::ReadRegText(kProductKey, L"As Type 01"), L"Alpha");
    EXPECT_EQ(test::ReadRegText(kProductKey, L"As Type 05 Prefix"), L"left over");
    EXPECT_FALSE(test::RegValueExists(kProductKey, L"As Type 02"));
    SaveAsTypes();
    EXPECT_EQ(test::ReadRegText(kProductKey, L"As Type 01"), L"Boolean");
    EXPECT_EQ(test::ReadRegText(kUnreadableKey, L"As Type 01"), L"Alpha");
    EXPECT_EQ(test::ReadRegText(kUnreadableKey, L"As Type 05 Prefix"), L"left over");
}

// A save stopped after any number of writes (the program killed there)
// reads back as the old list or the new one, never as less.
TEST_F(Settings, AnInterruptedSaveLeavesTheOldListOrTheNewOne) {
    auto makeList = [](int count, const std::wstring& name) {
        gcolAsTypes = AsTypeCollection();
        for (int n = 1; n <= count; ++n) AddAsType(name + std::to_wstring(n), L"p" + std::to_wstring(n), n, AsTypeKind(n % 3));
        return CatalogueTypes();
    };
    struct Case { int before, after; } cases[] = {{12, 5}, {5, 12}, {7, 7}, {12, 0}};
    for (const Case& c : cases) {
        for (long writes = 0;; ++writes) {
            test::ResetSettings();
            std::vector<std::wstring> oldList = makeList(c.before, L"Old");
            SaveAsTypes();
            std::vector<std::wstring> newList = makeList(c.after, L"New");
            LimitRegWrites(writes);
            SaveAsTypes();
            LimitRegWrites(-1);
            LoadAsTypes();
            std::vector<std::wstring> read = CatalogueTypes();
            // An emptied list reads back as the built-in one.
            if (c.after == 0 && read.size() == 9 && read[0] == L"1=Boolean") read = newList;
            ASSERT_TRUE(read == oldList || read == newList)
                << c.before << " -> " << c.after << " stopped after " << writes << " writes";
            // Whatever was read is what stands in the store now.
            std::vector<std::wstring> first = CatalogueTypes();
            LoadAsTypes();
            ASSERT_EQ(CatalogueTypes(), first);
            if (read == newList && writes > 3 * (c.before + c.after) + 10) break;
        }
        if (c.after == 0) continue;  // the built-in list came back
        for (const auto& entry : gcolAsTypes)
            EXPECT_EQ(entry->kind, AsTypeKind(std::stoi(entry->sKey) % 3)) << entry->sKey;
    }
}

TEST_F(Settings, AFirstStartStoppedHalfWayCompletesTheDefaultsNextTime) {
    for (long writes = 0; writes < 40; ++writes) {
        test::ResetSettings();
        LimitRegWrites(writes);
        LoadAsTypes();
        LimitRegWrites(-1);
        LoadAsTypes();
        ASSERT_EQ(gcolAsTypes.Count(), 9) << "stopped after " << writes << " writes";
        EXPECT_EQ(gcolAsTypes.Item(L"9")->sAsType, L"Variant");
        EXPECT_EQ(StoredList().size(), 9u);
    }
}

TEST_F(Settings, KeysAreNotCutTo16Bits) {
    gcolAsTypes = AsTypeCollection();
    AddAsType(L"First", L"f", 1);
    AddAsType(L"Far", L"x", 65537);
    AddAsType(L"Farther", L"y", 70000);
    EXPECT_EQ(gcolAsTypes.Item(L"65537")->sAsType, L"Far");
    EXPECT_EQ(gcolAsTypes.Item(L"70000")->sAsType, L"Farther");
    EXPECT_EQ(gcolAsTypes.Item(L"1")->sAsType, L"First");
}

// ---------------------------------------------------------------------------
// The object flag: "As Type NN Object" = "1", absent for a value type.

TEST_F(Settings, TheObjectFlagIsStoredBesideTheEntry) {
    LoadAsTypes();
    AddAsType(L"Collection", L"col", 10, AsTypeKind::Object);
    AddAsType(L"Recordset", L"rs", 11, AsTypeKind::Object);
    SaveAsTypes();
    EXPECT_EQ(test::ReadRegText(kProductKey, L"As Type 10 Object"), L"1");
    EXPECT_EQ(test::ReadRegText(kProductKey, L"As Type 11 Object"), L"1");
    for (int n = 1; n <= 9; ++n)
        EXPECT_FALSE(test::RegValueExists(kProductKey, L"As Type " + forms::Format00(n) + L" Object")) << n;

    // Renumbered with the entry when one before it goes.
    gcolAsTypes.Item(L"3")->bDeleted = true;
    SaveAsTypes();
    EXPECT_EQ(test::ReadRegText(kProductKey, L"As Type 09"), L"Collection");
    EXPECT_EQ(test::ReadRegText(kProductKey, L"As Type 09 Object"), L"1");
    EXPECT_EQ(test::ReadRegText(kProductKey, L"As Type 10 Object"), L"1");  // Recordset's now
    EXPECT_FALSE(test::RegValueExists(kProductKey, L"As Type 11 Object"));
    LoadAsTypes();
    EXPECT_EQ(gcolAsTypes.Item(L"9")->kind, AsTypeKind::Object);
    EXPECT_EQ(gcolAsTypes.Item(L"8")->kind, AsTypeKind::Value);

    // Deleted with the list.
    for (const auto& entry : gcolAsTypes) entry->bDeleted = true;
    SaveAsTypes();
    EXPECT_FALSE(test::RegValueExists(kProductKey, L"As Type 09 Object"));
    EXPECT_FALSE(test::RegValueExists(kProductKey, L"As Type 10 Object"));
}

// The kind flag reads "1", "True" in any case and the number 1 as an
// object; "2" and the number 2 as either; "0", "False", empty and the number
// 0 as a value; anything else as a value, the flag kept aside.
TEST_F(Settings, TheKindFlagReadsObjectsEitherAndValues) {
    const AsTypeKind V = AsTypeKind::Value, O = AsTypeKind::Object, E = AsTypeKind::Either;
    struct Flag { RawValue value; AsTypeKind kind; bool keptAside; } flags[] = {
        {Text(L"As Type 01 Object", L"1"), O, false},     {Text(L"As Type 02 Object", L"True"), O, false},
        {Text(L"As Type 03 Object", L"tRUE"), O, false},  {Number(L"As Type 04 Object", 1), O, false},
        {Text(L"As Type 05 Object", L"0"), V, false},     {Text(L"As Type 06 Object", L"False"), V, false},
        {Number(L"As Type 07 Object", 0), V, false},      {Text(L"As Type 08 Object", L"yes"), V, true},
        {Text(L"As Type 09 Object", L" 1"), V, true},     {Number(L"As Type 10 Object", 3), V, true},
        {Text(L"As Type 11 Object", L"2"), E, false},     {Number(L"As Type 12 Object", 2), E, false},
    };
    for (int n = 1; n <= 12; ++n) {
        std::wstring name = L"As Type " + forms::Format00(n);
        test::WriteRegText(kProductKey, name, L"T" + std::to_wstring(n));
        test::WriteRegText(kProductKey, name + L" Prefix", L"t");
        Store(kProductKey, flags[n - 1].value);
    }
    LoadAsTypes();
    SaveAsTypes();
    for (const Flag& flag : flags) {
        int n = std::stoi(std::wstring(flag.value.name).substr(8, 2));
        SCOPED_TRACE(n);
        EXPECT_EQ(gcolAsTypes.Item(std::to_wstring(n))->kind, flag.kind);
        EXPECT_EQ(Stored(kUnreadableKey, flag.value.name).data, flag.keptAside ? flag.value.data : std::vector<BYTE>{});
        // Stored again as this program writes it.
        EXPECT_EQ(test::ReadRegText(kProductKey, flag.value.name),
                  flag.kind == O ? L"1" : flag.kind == E ? L"2" : L"<missing>");
    }
}

TEST_F(Settings, AShrunkenLongListLeavesNoStaleValues) {
    LoadAsTypes();
    for (int n = 10; n <= 120; ++n) AddAsType(L"Type" + std::to_wstring(n), L"t", n);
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

// The line of the remembered type's own name; the first line containing it
// only when no type has that name; the first line when none contains it.
TEST_F(Settings, TheLastTypeIsFoundByItsNameFirst) {
    LoadAsTypes();
    AddAsType(L"MyString", L"ms", 10);
    AddAsType(L"BirthDate", L"bd", 11);
    ListForm form;
    form.Load();
    struct Case { const wchar_t* stored; const wchar_t* selected; } cases[] = {
        {nullptr, L"BirthDate\t [bd]"},
        {L"Long", L"Long\t [l]"},
        {L"Date", L"Date\t [d]"},          // not BirthDate, sorted before it
        {L"String", L"String\t [s]"},      // not MyString
        {L"Str", L"MyString\t [ms]"},      // no such type: the first line containing it
        {L"long", nullptr},                 // the search minds the case: the first line
        {L"Worksheet", nullptr},            // deleted since: the first line, as at a first start
    };
    for (const Case& c : cases) {
        test::ResetSettings();
        if (c.stored) test::WriteRegText(kProductKey, L"Last As Type", c.stored);
        FillAsTypeList(form.List1, true);
        SelectLastAsType(form.List1);
        if (c.selected)
            EXPECT_EQ(form.List1.List(form.List1.ListIndex()), c.selected);
        else
            EXPECT_EQ(form.List1.ListIndex(), 0);
        // What is stored changes only when the user closes with OK.
        if (c.stored) {
            EXPECT_EQ(test::ReadRegText(kProductKey, L"Last As Type"), c.stored);
        }
    }
    form.List1.SetListIndex(form.List1.ListCount() - 1);
    SaveLastAsType(form.List1);
    EXPECT_EQ(test::ReadRegText(kProductKey, L"Last As Type"), L"Variant");
}

}  // namespace
