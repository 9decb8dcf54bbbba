// A long stored type list read in one step at start, from the copy the
// program keeps of the product key's values, as long as nothing else wrote
// the key.
#include "TestSupport.h"
#include "modQuillora.h"
#include "modStoredList.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

const wchar_t kCacheKey[] = L"Software\\Varnholt\\VH Quillora\\Cache";

class StoredCache : public ::testing::Test {
protected:
    void SetUp() override {
        test::ResetSettings();
        gSnapshot = Snapshot();
        // 1,200 types: 3,600 values, a list long enough to be kept.
        HKEY key = nullptr;
        RegCreateKeyExW(HKEY_CURRENT_USER, test::kProductKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
        auto set = [&](const std::wstring& name, const std::wstring& text) {
            RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           DWORD((text.size() + 1) * sizeof(wchar_t)));
        };
        for (int n = 1; n <= 1200; ++n) {
            std::wstring name = L"As Type " + forms::Format00(n);
            set(name, L"Type" + std::to_wstring(n));
            set(name + L" Prefix", L"t");
            set(name + L" Object", L"1");
        }
        RegCloseKey(key);
    }
    void TearDown() override {
        gSnapshot = Snapshot();
        test::ResetSettings();
    }
    // A new start: nothing known in memory.
    void Start() {
        gSnapshot = Snapshot();
        LoadAsTypes();
    }
};

TEST_F(StoredCache, ALongListIsReadInOneStepUntilSomeoneElseWritesTheKey) {
    int reads = ProductKeyFullReads();
    Start();
    EXPECT_EQ(ProductKeyFullReads(), reads + 1);  // value by value, the first time
    EXPECT_TRUE(test::RegValueExists(kCacheKey, L"Product Key Values"));
    Start();
    EXPECT_EQ(ProductKeyFullReads(), reads + 1);  // from the copy
    ASSERT_EQ(gcolAsTypes.Count(), 1200);
    EXPECT_EQ(gcolAsTypes.Item(L"1200")->sAsType, L"Type1200");
    EXPECT_EQ(gcolAsTypes.Item(L"1200")->kind, AsTypeKind::Object);

    // Another program renames a type: the next start reads the key again.
    test::WriteRegText(test::kProductKey, L"As Type 1200", L"Renamed");
    Start();
    EXPECT_EQ(ProductKeyFullReads(), reads + 2);
    EXPECT_EQ(gcolAsTypes.Item(L"1200")->sAsType, L"Renamed");
    Start();
    EXPECT_EQ(ProductKeyFullReads(), reads + 2);
    EXPECT_EQ(gcolAsTypes.Item(L"1200")->sAsType, L"Renamed");
}

TEST_F(StoredCache, TheProgramsOwnWritesKeepItCurrent) {
    Start();
    int reads = ProductKeyFullReads();
    // What the program writes at its end.
    std::wstring prefix = L"x";
    int16_t tab = 1;
    DeclarationFieldSettings(prefix, tab, true);
    std::wstring last = L"Type7";
    ReadWriteLastAsType(last, true);
    KeepStoredValuesForNextStart();
    Start();
    EXPECT_EQ(ProductKeyFullReads(), reads);
    bool found = false;
    for (const RegRawValue& value : ProductKeyValues())
        if (value.sName == L"Last As Type") found = std::wstring(reinterpret_cast<const wchar_t*>(value.data.data())) == last;
    EXPECT_TRUE(found);
    // ... and a save through Edit As Type's OK.
    AddAsType(L"Extra", L"x", gcolAsTypes.Count() + 1);
    SaveAsTypes();
    Start();
    EXPECT_EQ(ProductKeyFullReads(), reads);
    EXPECT_EQ(gcolAsTypes.Item(L"1201")->sAsType, L"Extra");
}

TEST_F(StoredCache, ADamagedCopyIsPassedOverAndMadeAgain) {
    Start();
    int reads = ProductKeyFullReads();
    for (std::vector<BYTE> damaged : {std::vector<BYTE>{1, 2, 3}, std::vector<BYTE>{'V', 'H', 'Q', '1', 0, 0, 0}}) {
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kCacheKey, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
        RegSetValueExW(key, L"Product Key Values", 0, REG_BINARY, damaged.data(), DWORD(damaged.size()));
        RegCloseKey(key);
        Start();
        EXPECT_EQ(ProductKeyFullReads(), ++reads);
        ASSERT_EQ(gcolAsTypes.Count(), 1200);
        EXPECT_EQ(gcolAsTypes.Item(L"600")->sAsType, L"Type600");
        Start();
        EXPECT_EQ(ProductKeyFullReads(), reads);  // made again
    }
}

}  // namespace
