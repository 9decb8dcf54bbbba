// The setup program, run silently in the test prefix as a scripted install
// runs it: install for the current user, install again over it, uninstall
// with and without the user's settings.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <memory>

using namespace test;

namespace {

// Per-user uninstall entry, read under HKEY_CURRENT_USER; Uninstall waits for this key to vanish
// as its sign that the uninstaller has finished.
const wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VH Quilloras";
// The add-in of this process's bitness, and the VBA editor's key for it.
const std::wstring kAddinFile = sizeof(void*) == 8 ? L"VHQ64.dll" : L"VHQ.dll";
// Picked by pointer size, like kAddinFile, so a 64-bit test run checks the Addins64 key and a
// 32-bit run checks Addins.
const wchar_t* const kEditorKey = sizeof(void*) == 8 ? L"Software\\Microsoft\\VBA\\VBE\\6.0\\Addins64\\VHQ.Connect"
                                                     : L"Software\\Microsoft\\VBA\\VBE\\6.0\\Addins\\VHQ.Connect";

// Gives an empty string when the shell call fails and leaves path null, so the folder paths built
// from it point nowhere instead of crashing.
std::wstring KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    SHGetKnownFolderPath(id, 0, nullptr, &path);
    std::wstring result = path ? path : L"";
    CoTaskMemFree(path);
    return result;
}

// Drops the last component of DistDir, so the setup executable must sit in the folder above it.
// For example, C:\build\dist becomes C:\build plus the setup file name.
std::wstring SetupProgram() {
    std::wstring dist = DistDir();
    return dist.substr(0, dist.find_last_of(L'\\')) + L"\\VHQuilloras-Setup-1998.05.10.exe";
}

// True for files and folders alike, since only the attribute lookup's success is checked.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Lists only the top-level plain files. The names are sorted so two listings compare equal
// whatever order the search returns them in. A missing folder yields an empty vector.
std::vector<std::wstring> FilesIn(const std::wstring& folder) {
    std::vector<std::wstring> files;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return files;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(files.begin(), files.end());
    return files;
}

std::wstring IniEntry() {
    wchar_t windows[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    wchar_t value[64] = L"<none>";
    GetPrivateProfileStringW(L"Add-Ins32", L"VHQ.Connect", L"<none>", value, 64,
                             (std::wstring(windows) + L"\\VBAddin.INI").c_str());
    return value;
}

class Setup : public ::testing::Test {
protected:
    // Clears any earlier install and its settings, then deletes VBAddin.INI, so each test starts
    // from a state with no INI entry.
    void SetUp() override {
        ASSERT_TRUE(Exists(SetupProgram())) << "no setup program beside the build";
        folder = KnownFolder(FOLDERID_LocalAppData) + L"\\Programs\\VH Quilloras";
        shortcut = KnownFolder(FOLDERID_Programs) + L"\\VH Quilloras.lnk";
        ResetSettings();
        Uninstall(L"/RemoveSettings");
        wchar_t windows[MAX_PATH];
        GetWindowsDirectoryW(windows, MAX_PATH);
        DeleteFileW((std::wstring(windows) + L"\\VBAddin.INI").c_str());
    }
    void TearDown() override {
        Uninstall(L"/RemoveSettings");
        ResetSettings();
    }
    // Yields the setup's exit code; the tests treat 0 as success.
    DWORD Install() { return RunAndWait(L"\"" + SetupProgram() + L"\" /S"); }
    // The uninstaller goes on in a copy of its own and returns at once:
    // wait until its entry has gone.
    void Uninstall(const std::wstring& options) {
        // With no uninstaller in the folder there is nothing to run or wait for.
        if (!Exists(folder + L"\\Uninstall.exe")) return;
        RunAndWait(L"\"" + folder + L"\\Uninstall.exe\" /S " + options);
        EXPECT_TRUE(WaitFor([] { return !RegKeyExists(kUninstallKey); }, 30000));
        // Unlike the registry wait, a timeout here does not fail the test; tests that care check
        // the folder themselves afterwards.
        WaitFor([&] { return !Exists(folder); }, 10000);
    }
    std::wstring folder, shortcut;
};

TEST_F(Setup, InstallsForTheUserAndRemovesEverythingButTheSettings) {
    ASSERT_EQ(Install(), 0u);
    std::vector<std::wstring> files = {L"Readme.doc", L"Uninstall.exe", kAddinFile, L"VHQuillora.exe"};
    std::sort(files.begin(), files.end());
    std::vector<std::wstring> installed = FilesIn(folder);
    // The 32-bit add-in comes along too where the setup carries it.
    installed.erase(std::remove(installed.begin(), installed.end(),
                                sizeof(void*) == 8 ? L"VHQ.dll" : L"VHQ64.dll"),
                    installed.end());
    EXPECT_EQ(installed, files);
    EXPECT_TRUE(Exists(shortcut));
    EXPECT_EQ(ReadRegText(L"Software\\Classes\\VHQ.Connect", L""), L"VH Quilloras");
    EXPECT_EQ(ReadRegText(kEditorKey, L"FriendlyName"), L"VH Quilloras");
    EXPECT_EQ(ReadRegText(kUninstallKey, L"DisplayName"), L"VH Quilloras");
    EXPECT_EQ(ReadRegText(kUninstallKey, L"DisplayVersion"), L"1998.05.10");
    EXPECT_EQ(ReadRegText(kUninstallKey, L"Publisher"), L"Varnholt, Inc.");
    EXPECT_EQ(ReadRegText(kUninstallKey, L"DisplayIcon"), folder + L"\\VHQuillora.exe,0");
    EXPECT_EQ(ReadRegText(kUninstallKey, L"UninstallString"), L"\"" + folder + L"\\Uninstall.exe\"");
    DWORD size = 0, bytes = sizeof size;
    // The value is read straight into size; on failure size stays 0, and the check below fails as
    // well.
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, kUninstallKey, L"EstimatedSize", RRF_RT_REG_DWORD, nullptr, &size, &bytes),
              ERROR_SUCCESS);
    EXPECT_GT(size, 100u);  // KB
    EXPECT_EQ(IniEntry(), L"0");

    // The generator starts from where it was installed, and keeps settings.
    {
        Program program(folder);
        EXPECT_TRUE(program.Started());
    }
    // Written after install, this setting must outlive an uninstall run without /RemoveSettings.
    WriteRegText(kProductKey, L"Last As Type", L"Long");

    Uninstall(L"");
    EXPECT_FALSE(Exists(folder));
    EXPECT_FALSE(Exists(shortcut));
    EXPECT_FALSE(RegKeyExists(L"Software\\Classes\\VHQ.Connect"));
    EXPECT_FALSE(RegKeyExists(kEditorKey));
    EXPECT_FALSE(RegKeyExists(kUninstallKey));
    EXPECT_EQ(IniEntry(), L"<none>");
    EXPECT_EQ(ReadRegText(kProductKey, L"Last As Type"), L"Long");
}

// A second run upgrades in place: a running generator is closed first, and
// nothing is there twice.
TEST_F(Setup, ASecondInstallReplacesTheFirstAndClosesTheGenerator) {
    ASSERT_EQ(Install(), 0u);
    std::vector<std::wstring> first = FilesIn(folder);
    // Held on the heap so the process object outlives the second Install call, which must close
    // it.
    auto program = std::make_unique<Program>(folder);
    ASSERT_TRUE(program->Started());
    ASSERT_EQ(Install(), 0u);
    EXPECT_TRUE(program->WaitForExit(1000));
    EXPECT_EQ(FilesIn(folder), first);
    // Counting names that begin with the product name catches a duplicate shortcut of any suffix.
    std::vector<std::wstring> shortcuts = FilesIn(KnownFolder(FOLDERID_Programs));
    EXPECT_EQ(std::count_if(shortcuts.begin(), shortcuts.end(),
                            [](const std::wstring& name) { return name.rfind(L"VH Quilloras", 0) == 0; }),
              1);
    DWORD made = 0, bytes = sizeof made;
    // The return code is not checked; if the read fails, made stays 0 and the expectation below
    // fails.
    RegGetValueW(HKEY_CURRENT_USER, kUninstallKey, L"MadeAddInListEntry", RRF_RT_REG_DWORD, nullptr, &made, &bytes);
    EXPECT_EQ(made, 1u);  // still ours, although it was there at the second run
}

TEST_F(Setup, UninstallingCanTakeTheSettingsAlong) {
    ASSERT_EQ(Install(), 0u);
    WriteRegText(kProductKey, L"Last As Type", L"Long");
    WriteRegText(L"Software\\VB and VBA Program Settings\\VHQ\\Settings", L"DisplayOnConnect", L"1");
    Uninstall(L"/RemoveSettings");
    EXPECT_FALSE(Exists(folder));
    EXPECT_FALSE(RegKeyExists(kProductKey));
    // The whole VHQ key must be gone, not just its Settings subkey.
    EXPECT_FALSE(RegKeyExists(L"Software\\VB and VBA Program Settings\\VHQ"));
}

}  // namespace
