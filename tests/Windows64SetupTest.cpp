// The release as 64-bit Windows runs it: the 32-bit setup in a 64-bit prefix
// that also runs 32-bit programs. It installs the 32-bit program, registers
// VHQ.dll for 32-bit hosts and VHQ64.dll for 64-bit ones; this 64-bit process
// loads VHQ64.dll as 64-bit Office does, and its command starts the installed
// 32-bit program. Built for 64-bit only; the shipped setup's path comes from
// the test command (VHQ_SHIPPED_SETUP), which knows whether this machine
// runs 32-bit programs.
#include "StandInHost.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace test;

namespace {

const wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VH Quilloras";
const wchar_t kProgIdKey[] = L"Software\\Classes\\VHQ.Connect\\CLSID";
const wchar_t kEditorKey32[] = L"Software\\Microsoft\\VBA\\VBE\\6.0\\Addins\\VHQ.Connect";
const wchar_t kEditorKey64[] = L"Software\\Microsoft\\VBA\\VBE\\6.0\\Addins64\\VHQ.Connect";
const wchar_t kIdeKey[] = L"Software\\Microsoft\\Visual Basic\\6.0\\Addins\\VHQ.Connect";
const wchar_t kSettingsKey[] = L"Software\\VB and VBA Program Settings\\VHQ\\Settings";

std::wstring ShippedSetup() {
    wchar_t path[MAX_PATH] = {};
    GetEnvironmentVariableW(L"VHQ_SHIPPED_SETUP", path, MAX_PATH);
    return path;
}

// A text value in one view of the registry (KEY_WOW64_32KEY or _64KEY).
std::wstring ViewText(HKEY root, REGSAM view, const std::wstring& key, const wchar_t* name = nullptr) {
    HKEY opened;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS) return L"<missing>";
    wchar_t value[512] = {};
    DWORD size = sizeof value - sizeof(wchar_t), type = 0;
    LONG read = RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(opened);
    return read == ERROR_SUCCESS && type == REG_SZ ? value : L"<missing>";
}

bool ViewHasKey(HKEY root, REGSAM view, const std::wstring& key) {
    HKEY opened;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS) return false;
    RegCloseKey(opened);
    return true;
}

// The machine type in a PE file's header.
WORD MachineOf(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    IMAGE_DOS_HEADER dos = {};
    IMAGE_NT_HEADERS32 nt = {};
    DWORD got = 0;
    ReadFile(file, &dos, sizeof dos, &got, nullptr);
    SetFilePointer(file, dos.e_lfanew, nullptr, FILE_BEGIN);
    ReadFile(file, &nt, sizeof nt, &got, nullptr);
    CloseHandle(file);
    return nt.Signature == IMAGE_NT_SIGNATURE ? nt.FileHeader.Machine : 0;
}

HWND GeneratorWindow() { return FindWindowW(nullptr, L" VH Quilloras"); }

// The generator's process image and whether it runs 32-bit.
struct Started {
    std::wstring image;
    bool wow64 = false;
};
Started StartedGenerator() {
    Started started;
    DWORD pid = 0;
    GetWindowThreadProcessId(GeneratorWindow(), &pid);
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
    if (!process) return started;
    wchar_t image[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    QueryFullProcessImageNameW(process, 0, image, &size);
    started.image = image;
    BOOL wow64 = FALSE;
    IsWow64Process(process, &wow64);
    started.wow64 = wow64 != FALSE;
    PostMessageW(GeneratorWindow(), WM_CHAR, 27, 0);  // Escape closes it
    if (WaitForSingleObject(process, 5000) != WAIT_OBJECT_0) TerminateProcess(process, 1);
    CloseHandle(process);
    return started;
}

// Connects the add-in to a stand-in of 64-bit Office's editor, chooses its
// first command and reports what it started.
Started StartThroughTheCommand(LoadedAddIn& addIn) {
    StandInHost editor(HostKind::OfficeEditor64);
    EXPECT_EQ(addIn.Connect(editor, 0), S_OK);
    EXPECT_EQ(editor.Click(L"VH &Quilloras"), 1);
    EXPECT_TRUE(WaitFor([] { return GeneratorWindow() != nullptr; }, 8000));
    Started started = StartedGenerator();
    addIn.Disconnect();
    return started;
}

class Windows64Setup : public ::testing::Test {
protected:
    void SetUp() override {
        setup = ShippedSetup();
        if (setup.empty())
            GTEST_SKIP() << "this machine runs no 32-bit programs: the shipped setup was built, not run";
        ASSERT_NE(GetFileAttributesW(setup.c_str()), INVALID_FILE_ATTRIBUTES) << "no shipped setup at the given path";
        CoInitialize(nullptr);
        ResetSettings();
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\VB and VBA Program Settings\\VHQ");
        UninstallAll(L"/RemoveSettings");
    }
    void TearDown() override {
        if (setup.empty()) return;
        UninstallAll(L"/RemoveSettings");
        ResetSettings();
    }
    DWORD Install(const std::wstring& options) { return RunAndWait(L"\"" + setup + L"\" /S " + options); }
    // The uninstaller an install left, found as Windows finds it: in the
    // setup's own (32-bit) view of the uninstall key.
    std::wstring UninstallString(HKEY root) { return ViewText(root, KEY_WOW64_32KEY, kUninstallKey, L"UninstallString"); }
    void Uninstall(HKEY root, const std::wstring& options) {
        std::wstring command = UninstallString(root);
        if (command == L"<missing>") return;
        RunAndWait(command + L" /S " + options);
        EXPECT_TRUE(WaitFor([&] { return !ViewHasKey(root, KEY_WOW64_32KEY, kUninstallKey); }, 30000));
    }
    void UninstallAll(const std::wstring& options) {
        Uninstall(HKEY_CURRENT_USER, options);
        Uninstall(HKEY_LOCAL_MACHINE, options);
    }
    static std::wstring FolderOf(const std::wstring& uninstallString) {
        std::wstring path = uninstallString;
        if (!path.empty() && path.front() == L'"') path = path.substr(1, path.find(L'"', 1) - 1);
        return path.substr(0, path.find_last_of(L'\\'));
    }

    std::wstring setup;
};

// For all users: each DLL in the registry view of its bitness, the 64-bit
// one created through the ProgID as Office creates it.
TEST_F(Windows64Setup, ForAllUsersEachAddInIsRegisteredForItsBitnessAndStartsTheProgram) {
    ASSERT_EQ(Install(L"/AllUsers"), 0u);
    std::wstring folder = FolderOf(UninstallString(HKEY_LOCAL_MACHINE));
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(MachineOf(folder + L"\\VHQuillora.exe"), IMAGE_FILE_MACHINE_I386);
    EXPECT_EQ(MachineOf(folder + L"\\VHQ.dll"), IMAGE_FILE_MACHINE_I386);
    EXPECT_EQ(MachineOf(folder + L"\\VHQ64.dll"), IMAGE_FILE_MACHINE_AMD64);

    std::wstring clsid = ViewText(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, kProgIdKey);
    ASSERT_NE(clsid, L"<missing>");
    std::wstring server = L"Software\\Classes\\CLSID\\" + clsid + L"\\InprocServer32";
    EXPECT_EQ(ViewText(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, server), folder + L"\\VHQ.dll");
    EXPECT_EQ(ViewText(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, server), folder + L"\\VHQ64.dll");
    EXPECT_EQ(ViewText(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, kIdeKey, L"FriendlyName"), L"VH Quilloras");
    EXPECT_EQ(ViewText(HKEY_CURRENT_USER, 0, kEditorKey32, L"FriendlyName"), L"VH Quilloras");
    EXPECT_EQ(ViewText(HKEY_CURRENT_USER, 0, kEditorKey64, L"FriendlyName"), L"VH Quilloras");

    {
        LoadedAddIn addIn(L"VHQ.Connect", LoadedAddIn::Via::Extensibility2);
        ASSERT_EQ(addIn.Created(), S_OK);
        Started started = StartThroughTheCommand(addIn);
        EXPECT_EQ(started.image, folder + L"\\VHQuillora.exe");
        EXPECT_TRUE(started.wow64);
    }
    CoFreeUnusedLibraries();

    WriteRegText(kProductKey, L"Last As Type", L"Long");
    Uninstall(HKEY_LOCAL_MACHINE, L"");
    EXPECT_EQ(GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(ViewHasKey(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, L"Software\\Classes\\CLSID\\" + clsid));
    EXPECT_FALSE(ViewHasKey(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, L"Software\\Classes\\CLSID\\" + clsid));
    EXPECT_FALSE(ViewHasKey(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, kIdeKey));
    EXPECT_FALSE(ViewHasKey(HKEY_CURRENT_USER, 0, kEditorKey32));
    EXPECT_FALSE(ViewHasKey(HKEY_CURRENT_USER, 0, kEditorKey64));
    EXPECT_EQ(ReadRegText(kProductKey, L"Last As Type"), L"Long");  // the settings stay
}

// For the user alone: both editors list the add-in, and 64-bit Office finds
// VHQ64.dll in the 64-bit view. (Wine keeps one view of the user's classes,
// and its COM creates only machine-wide ones: the 64-bit process here does
// what COM does, from the registered path.)
TEST_F(Windows64Setup, ForTheUserThe64BitEditorLoadsVHQ64AndUninstallingCanTakeTheSettings) {
    ASSERT_EQ(Install(L""), 0u);
    std::wstring folder = FolderOf(UninstallString(HKEY_CURRENT_USER));
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(MachineOf(folder + L"\\VHQuillora.exe"), IMAGE_FILE_MACHINE_I386);
    EXPECT_EQ(ViewText(HKEY_CURRENT_USER, 0, kEditorKey32, L"FriendlyName"), L"VH Quilloras");
    EXPECT_EQ(ViewText(HKEY_CURRENT_USER, 0, kEditorKey64, L"FriendlyName"), L"VH Quilloras");

    std::wstring clsidText = ViewText(HKEY_CURRENT_USER, KEY_WOW64_64KEY, kProgIdKey);
    std::wstring server = L"Software\\Classes\\CLSID\\" + clsidText + L"\\InprocServer32";
    std::wstring dll = ViewText(HKEY_CURRENT_USER, KEY_WOW64_64KEY, server);
    ASSERT_EQ(dll, folder + L"\\VHQ64.dll");
    HMODULE module = LoadLibraryW(dll.c_str());
    ASSERT_NE(module, nullptr);
    {
        CLSID clsid;
        ASSERT_EQ(CLSIDFromString(clsidText.c_str(), &clsid), S_OK);
        using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
        auto getClassObject = reinterpret_cast<GetClassObject>(
            reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
        ASSERT_NE(getClassObject, nullptr);
        IClassFactory* factory = nullptr;
        ASSERT_EQ(getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
        IDispatch* object = nullptr;
        EXPECT_EQ(factory->CreateInstance(nullptr, kIID_IDTExtensibility2, reinterpret_cast<void**>(&object)), S_OK);
        factory->Release();
        LoadedAddIn addIn(object, LoadedAddIn::Via::Extensibility2);
        Started started = StartThroughTheCommand(addIn);
        EXPECT_EQ(started.image, folder + L"\\VHQuillora.exe");
        EXPECT_TRUE(started.wow64);
    }
    // Let go of the DLL as COM would, so that the uninstaller can remove it.
    auto canUnloadNow = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
    ASSERT_NE(canUnloadNow, nullptr);
    EXPECT_EQ(canUnloadNow(), S_OK);
    FreeLibrary(module);

    WriteRegText(kProductKey, L"Last As Type", L"Long");
    WriteRegText(kSettingsKey, L"DisplayOnConnect", L"1");
    Uninstall(HKEY_CURRENT_USER, L"/RemoveSettings");
    EXPECT_EQ(GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(ViewHasKey(HKEY_CURRENT_USER, KEY_WOW64_64KEY, L"Software\\Classes\\VHQ.Connect"));
    EXPECT_FALSE(ViewHasKey(HKEY_CURRENT_USER, KEY_WOW64_64KEY, L"Software\\Classes\\CLSID\\" + clsidText));
    EXPECT_FALSE(ViewHasKey(HKEY_CURRENT_USER, 0, kEditorKey32));
    EXPECT_FALSE(ViewHasKey(HKEY_CURRENT_USER, 0, kEditorKey64));
    EXPECT_FALSE(RegKeyExists(kProductKey));
    EXPECT_FALSE(RegKeyExists(L"Software\\VB and VBA Program Settings\\VHQ"));
}

}  // namespace
