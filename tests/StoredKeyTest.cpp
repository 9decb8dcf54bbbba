// A long stored type list is what the product key holds, whatever else is
// kept beside it; a save deletes and renumbers only what it read from the
// key itself, and only after what it cannot read has been set aside.
#include "TestSupport.h"
#include "modQuillora.h"
#include "modStoredList.h"

#include <gtest/gtest.h>

#include <aclapi.h>
#include <windows.h>

namespace {

const wchar_t kCacheKey[] = L"Software\\Varnholt\\VH Quillora\\Cache";
const wchar_t kUnreadableKey[] = L"Software\\Varnholt\\VH Quillora\\Unreadable";
const int kTypes = 1500;

class StoredKey : public ::testing::Test {
protected:
    void SetUp() override {
        test::ResetSettings();
        gSnapshot = Snapshot();
        HKEY key = nullptr;
        RegCreateKeyExW(HKEY_CURRENT_USER, test::kProductKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
        for (int n = 1; n <= kTypes; ++n) {
            std::wstring name = L"As Type " + forms::Format00(n);
            Set(key, name, L"Type" + std::to_wstring(n));
            Set(key, name + L" Prefix", L"t");
        }
        RegCloseKey(key);
    }
    void TearDown() override {
        gSnapshot = Snapshot();
        // A key made read-only is opened up again, so that it can go.
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kUnreadableKey, 0, WRITE_DAC, &key) == ERROR_SUCCESS) {
            SetSecurityInfo(key, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, nullptr);
            RegCloseKey(key);
        }
        test::ResetSettings();
    }
    static void Set(HKEY key, const std::wstring& name, const std::wstring& text) {
        RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       DWORD((text.size() + 1) * sizeof(wchar_t)));
    }
    // A new start: nothing known in memory.
    void Start() {
        gSnapshot = Snapshot();
        LoadAsTypes();
    }
    // How many of the real type names the key holds.
    int RealTypesStored() {
        int found = 0;
        for (int n = 1; n <= kTypes; ++n)
            found += test::ReadRegText(test::kProductKey, L"As Type " + forms::Format00(n)) == L"Type" + std::to_wstring(n);
        return found;
    }
};

// A copy of the key's values that an earlier version kept in the subkey
// Cache, written under the key's present stamp: forged, cut short, or the
// nine built-in types. None of it is shown or decides what a save deletes.
TEST_F(StoredKey, AnOldCopyBesideTheKeyIsNeverTakenForTheList) {
    // The subkey first: making it may change the key's stamp.
    HKEY cache = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kCacheKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &cache, nullptr),
              ERROR_SUCCESS);
    HKEY product = nullptr;
    RegOpenKeyExW(HKEY_CURRENT_USER, test::kProductKey, 0, KEY_QUERY_VALUE, &product);
    FILETIME written = {};
    DWORD values = 0;
    RegQueryInfoKeyW(product, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                     &written);
    RegCloseKey(product);
    // The old copy's layout: magic, the key's stamp, then the values.
    std::vector<BYTE> copy;
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) copy.push_back(BYTE(v >> (8 * i))); };
    auto putText = [&](const std::wstring& name, const std::wstring& text) {
        put32(uint32_t(name.size()));
        const BYTE* n = reinterpret_cast<const BYTE*>(name.data());
        copy.insert(copy.end(), n, n + name.size() * 2);
        put32(REG_SZ);
        put32(uint32_t((text.size() + 1) * 2));
        const BYTE* t = reinterpret_cast<const BYTE*>(text.c_str());
        copy.insert(copy.end(), t, t + (text.size() + 1) * 2);
    };
    put32(0x31514856);
    put32(written.dwLowDateTime);
    put32(written.dwHighDateTime);
    put32(values);
    // As many values as the key holds, so that the old copy's own checks
    // pass; its first type is not the key's.
    for (int n = 1; n <= kTypes; ++n) {
        std::wstring name = L"As Type " + forms::Format00(n);
        putText(name, n == 1 ? L"Forged" : L"Type" + std::to_wstring(n));
        putText(name + L" Prefix", L"t");
    }
    ASSERT_EQ(values, DWORD(2 * kTypes));
    RegSetValueExW(cache, L"Product Key Values", 0, REG_BINARY, copy.data(), DWORD(copy.size()));
    RegCloseKey(cache);

    Start();
    ASSERT_EQ(gcolAsTypes.Count(), kTypes);
    EXPECT_EQ(gcolAsTypes.Item(L"1")->sAsType, L"Type1");
    EXPECT_EQ(gcolAsTypes.Item(L"1500")->sAsType, L"Type1500");
    // Edit As Type's OK without a change: every type is still there, and
    // the old copy is gone.
    ASSERT_TRUE(SaveAsTypes());
    EXPECT_EQ(RealTypesStored(), kTypes);
    EXPECT_FALSE(test::RegKeyExists(kCacheKey));
}

// Denies writing into the subkey Unreadable, as a read-only key would.
void MakeReadOnly(const wchar_t* subkey) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, subkey, 0, nullptr, 0, WRITE_DAC, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPLICIT_ACCESSW read = {};
    read.grfAccessPermissions = KEY_READ;
    read.grfAccessMode = SET_ACCESS;
    read.grfInheritance = NO_INHERITANCE;
    read.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
    read.Trustee.ptstrName = const_cast<wchar_t*>(L"CURRENT_USER");
    PACL acl = nullptr;
    ASSERT_EQ(SetEntriesInAclW(1, &read, nullptr, &acl), ERROR_SUCCESS);
    EXPECT_EQ(SetSecurityInfo(key, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, acl, nullptr),
              ERROR_SUCCESS);
    LocalFree(acl);
    RegCloseKey(key);
}

// An entry that cannot be set aside is not deleted: the save stops before
// it writes anything, and says so.
TEST_F(StoredKey, ASaveThatCannotSetAsideKeepsTheKeyAsItWas) {
    DWORD number = 7;
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, test::kProductKey, L"As Type 04", REG_DWORD, &number, 4),
              ERROR_SUCCESS);
    MakeReadOnly(kUnreadableKey);
    HKEY probe = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kUnreadableKey, 0, KEY_SET_VALUE, &probe) == ERROR_SUCCESS) {
        RegCloseKey(probe);
        GTEST_SKIP() << "this registry does not refuse writes to a key that denies them";
    }
    Start();
    ASSERT_EQ(gcolAsTypes.Count(), kTypes - 1);
    EXPECT_FALSE(SaveAsTypes());
    DWORD kept = 0, size = sizeof kept;
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, test::kProductKey, L"As Type 04", RRF_RT_REG_DWORD, nullptr, &kept, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(kept, 7u);
    EXPECT_EQ(test::ReadRegText(test::kProductKey, L"As Type 04 Prefix"), L"t");
    EXPECT_EQ(test::ReadRegText(test::kProductKey, L"As Type 1500"), L"Type1500");
    EXPECT_FALSE(test::RegValueExists(test::kProductKey, L"As Type List Being Saved"));
}

}  // namespace
