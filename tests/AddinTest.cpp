// The add-in VHQ.dll: its registration, and its connection driven by a
// stand-in IDE the way the IDE drives it.
#include "StandInIde.h"
#include "TestSupport.h"
#include "VBIDE.h"
#include "VHQ.h"
#include "modAddToINI.h"

#include <gtest/gtest.h>


using namespace test;

namespace {

const wchar_t kSettingsKey[] = L"Software\\VB and VBA Program Settings\\VHQ\\Settings";

DWORD RunAndWait(const std::wstring& commandLine) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    std::wstring line = commandLine;
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return DWORD(-1);
    WaitForSingleObject(info.hProcess, 30000);
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return code;
}

DWORD Regsvr32(const std::wstring& options, const std::wstring& dll) {
    return RunAndWait(L"regsvr32.exe /s " + options + L" \"" + dll + L"\"");
}

std::wstring ClassesText(HKEY root, const std::wstring& key, const wchar_t* name = nullptr) {
    wchar_t value[512] = {};
    DWORD size = sizeof value;
    if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return L"<missing>";
    return value;
}

std::wstring GuidText(const GUID& guid) {
    wchar_t text[40];
    StringFromGUID2(guid, text, 40);
    return text;
}

HWND GeneratorWindow() { return FindWindowW(nullptr, L" VH Quilloras"); }

void CloseGenerator() {
    for (int i = 0; i < 10; ++i) {
        HWND window = GeneratorWindow();
        if (!window) return;
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
        PostMessageW(window, WM_CHAR, 27, 0);  // Escape: closes without remembering anything
        if (process) {
            if (WaitForSingleObject(process, 5000) != WAIT_OBJECT_0) TerminateProcess(process, 1);
            CloseHandle(process);
        }
    }
}

class Addin : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        CoInitialize(nullptr);
        ASSERT_EQ(Regsvr32(L"", DistDir() + L"\\VHQ.dll"), 0u);
    }
    void SetUp() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\VB and VBA Program Settings\\VHQ");
        CloseGenerator();
        ASSERT_EQ(CreateConnect(), S_OK);
    }
    void TearDown() override {
        if (extensibility) extensibility->Release();
        extensibility = nullptr;
        CloseGenerator();
        ResetSettings();
    }
    HRESULT CreateConnect() {
        if (extensibility) extensibility->Release();
        extensibility = nullptr;
        CLSID clsid;
        HRESULT hr = CLSIDFromProgID(L"VHQ.Connect", &clsid);
        if (FAILED(hr)) return hr;
        return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDTExtensibility,
                                reinterpret_cast<void**>(&extensibility));
    }
    void Connect(StandInIde& ide, long mode) { extensibility->OnConnection(ide.Object(), mode, nullptr, &custom); }
    void Disconnect() { extensibility->OnDisconnection(1, &custom); }
    static bool GeneratorAppears() {
        return WaitFor([] { return GeneratorWindow() != nullptr; }, 8000);
    }
    static bool GeneratorStaysAway() {
        Pump(1500);
        return GeneratorWindow() == nullptr;
    }

    IDTExtensibility* extensibility = nullptr;
    SAFEARRAY* custom = nullptr;
};

TEST_F(Addin, RegistrationMakesTheClassAndItsTypeLibraryKnown) {
    EXPECT_EQ(ClassesText(HKEY_CLASSES_ROOT, L"VHQ.Connect"), L"VH Quilloras");
    std::wstring clsidKey = L"CLSID\\" + GuidText(CLSID_Connect);
    EXPECT_EQ(ClassesText(HKEY_CLASSES_ROOT, L"VHQ.Connect\\CLSID"), GuidText(CLSID_Connect));
    EXPECT_EQ(ClassesText(HKEY_CLASSES_ROOT, clsidKey), L"VH Quilloras");
    EXPECT_EQ(ClassesText(HKEY_CLASSES_ROOT, clsidKey + L"\\InprocServer32"), DistDir() + L"\\VHQ.dll");
    EXPECT_EQ(ClassesText(HKEY_CLASSES_ROOT, clsidKey + L"\\ProgID"), L"VHQ.Connect");

    ITypeLib* library = nullptr;
    ASSERT_EQ(LoadRegTypeLib(LIBID_VHQ, 1, 0, 0, &library), S_OK);
    BSTR name = nullptr, doc = nullptr;
    library->GetDocumentation(-1, &name, &doc, nullptr, nullptr);
    EXPECT_STREQ(name, L"VHQ");
    EXPECT_STREQ(doc, L"Sample AddIn Project");
    SysFreeString(name);
    SysFreeString(doc);
    ITypeInfo* coclass = nullptr;
    ASSERT_EQ(library->GetTypeInfoOfGuid(CLSID_Connect, &coclass), S_OK);
    coclass->GetDocumentation(MEMBERID_NIL, &name, &doc, nullptr, nullptr);
    EXPECT_STREQ(name, L"Connect");
    EXPECT_STREQ(doc, L"VH Quilloras");
    SysFreeString(name);
    SysFreeString(doc);
    coclass->Release();
    library->Release();

    // Late-bound, as any automation client reaches it.
    IDispatch* dispatch = nullptr;
    ASSERT_EQ(extensibility->QueryInterface(IID__Connect, reinterpret_cast<void**>(&dispatch)), S_OK);
    LPOLESTR member = const_cast<LPOLESTR>(L"AddToAddInCommandBar");
    DISPID id = 0;
    EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, &member, 1, 0, &id), S_OK);
    dispatch->Release();
}

TEST_F(Addin, UnregisteringRemovesTheClassAndPerUserRegistrationWorks) {
    extensibility->Release();
    extensibility = nullptr;
    CoFreeUnusedLibraries();
    std::wstring dll = DistDir() + L"\\VHQ.dll";
    EXPECT_EQ(Regsvr32(L"/u", dll), 0u);
    EXPECT_EQ(ClassesText(HKEY_CLASSES_ROOT, L"VHQ.Connect"), L"<missing>");

    EXPECT_EQ(Regsvr32(L"/n /i:user", dll), 0u);
    EXPECT_EQ(ClassesText(HKEY_CURRENT_USER, L"Software\\Classes\\VHQ.Connect"), L"VH Quilloras");
    EXPECT_EQ(ClassesText(HKEY_CURRENT_USER,
                          L"Software\\Classes\\CLSID\\" + GuidText(CLSID_Connect) + L"\\InprocServer32"),
              dll);
    // (Wine's COM reads machine-wide classes only, so the per-user class is
    // not created here; Windows merges the user's classes in.)
    EXPECT_EQ(Regsvr32(L"/n /u /i:user", dll), 0u);
    EXPECT_EQ(ClassesText(HKEY_CURRENT_USER, L"Software\\Classes\\VHQ.Connect"), L"<missing>");

    EXPECT_EQ(Regsvr32(L"", dll), 0u);
}

TEST_F(Addin, ExternalStartShowsTheGeneratorAndAddsNoMenuCommand) {
    StandInIde ide;
    Connect(ide, 2);
    EXPECT_TRUE(ide.MenuCaptions().empty());
    EXPECT_TRUE(GeneratorAppears());
    Disconnect();
    EXPECT_EQ(ReadRegText(kSettingsKey, L"DisplayOnConnect"), L"0");
}

TEST_F(Addin, ConnectedLaterItAddsTheCommandAndShowsOnlyForExactlyOne) {
    struct Case { const wchar_t* stored; bool shows; } cases[] = {
        {nullptr, false}, {L"0", false}, {L" 1", false}, {L"true", false}, {L"1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? testing::PrintToString(std::wstring(c.stored)) : "absent");
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\VB and VBA Program Settings\\VHQ");
        if (c.stored) WriteRegText(kSettingsKey, L"DisplayOnConnect", c.stored);
        ASSERT_EQ(CreateConnect(), S_OK);
        StandInIde ide;
        Connect(ide, 0);
        EXPECT_EQ(ide.MenuCaptions(), std::vector<std::wstring>{L"VH &Quilloras"});
        EXPECT_EQ(ide.AddCalls(), std::vector<std::wstring>{L"1 (VT_I2)"});
        EXPECT_EQ(ide.Subscribers(), 1);
        EXPECT_TRUE(c.shows ? GeneratorAppears() : GeneratorStaysAway());
        Disconnect();
        CloseGenerator();
    }
}

TEST_F(Addin, ConnectedAtStartUpItDecidesWhenStartUpIsComplete) {
    WriteRegText(kSettingsKey, L"DisplayOnConnect", L"1");
    StandInIde ide;
    Connect(ide, 1);
    EXPECT_EQ(ide.MenuCaptions().size(), 1u);
    EXPECT_TRUE(GeneratorStaysAway());
    extensibility->OnStartupComplete(&custom);
    EXPECT_TRUE(GeneratorAppears());
    Disconnect();
    EXPECT_EQ(ReadRegText(kSettingsKey, L"DisplayOnConnect"), L"0");
    EXPECT_TRUE(ide.MenuCaptions().empty());
}

TEST_F(Addin, ConnectingAgainLeavesExactlyOneMenuCommand) {
    StandInIde ide;
    Connect(ide, 0);
    Disconnect();
    ASSERT_EQ(CreateConnect(), S_OK);  // the IDE makes a new instance
    Connect(ide, 0);
    EXPECT_EQ(ide.MenuCaptions(), std::vector<std::wstring>{L"VH &Quilloras"});
    extensibility->OnAddInsUpdate(&custom);
    Disconnect();
    EXPECT_TRUE(ide.MenuCaptions().empty());
}

TEST_F(Addin, TheMenuCommandStartsTheGeneratorBesideTheDll) {
    StandInIde ide;
    Connect(ide, 0);
    EXPECT_EQ(ide.ClickMenu(0), 1);
    ASSERT_TRUE(GeneratorAppears());
    HWND first = GeneratorWindow();
    // A second choice hands over to the running generator.
    EXPECT_EQ(ide.ClickMenu(0), 1);
    Pump(1500);
    EXPECT_EQ(GeneratorWindow(), first);
    int windows = 0;
    EnumWindows(
        [](HWND hwnd, LPARAM count) -> BOOL {
            if (IsWindowVisible(hwnd) && WindowText(hwnd) == L" VH Quilloras") ++*reinterpret_cast<int*>(count);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    EXPECT_EQ(windows, 1);
    Disconnect();
}

TEST_F(Addin, WithoutAGeneratorBesideItTheCommandDoesNothingVisible) {
    std::wstring folder = MakeTempDir(L"lonely-addin");
    std::wstring lonely = folder + L"\\VHQ.dll";
    ASSERT_TRUE(CopyFileW((DistDir() + L"\\VHQ.dll").c_str(), lonely.c_str(), FALSE));
    extensibility->Release();
    extensibility = nullptr;
    ASSERT_EQ(Regsvr32(L"", lonely), 0u);
    ASSERT_EQ(CreateConnect(), S_OK);
    StandInIde ide;
    Connect(ide, 0);
    ide.ClickMenu(0);
    EXPECT_TRUE(GeneratorStaysAway());
    EXPECT_EQ(FindWindowW(nullptr, L"VHQ"), nullptr);
    Disconnect();
    extensibility->Release();
    extensibility = nullptr;
    ASSERT_EQ(Regsvr32(L"", DistDir() + L"\\VHQ.dll"), 0u);
    ASSERT_EQ(CreateConnect(), S_OK);
}

TEST_F(Addin, AFailingIdeCallEndsInTheErrorBox) {
    StandInIde ide(false);  // no Add-Ins menu: no control, and the event request fails
    MessageBoxSeen box = AnswerMessageBox([&] { Connect(ide, 0); });
    EXPECT_EQ(box.caption, L"VHQ");
    EXPECT_EQ(box.text, L"Invalid procedure call or argument");
    EXPECT_EQ(box.buttons, 1);  // OK alone
    EXPECT_FALSE(box.icon);
    EXPECT_TRUE(ide.MenuCaptions().empty());
    Disconnect();  // nothing to delete: no error
    EXPECT_EQ(ReadRegText(kSettingsKey, L"DisplayOnConnect"), L"0");
}

// A host that passes null pointers or wrong argument counts gets an error
// back; this process (the host here) survives every one of them.
TEST_F(Addin, CarelessCallsAreRefusedInsteadOfCrashingTheHost) {
    _Connect* connect = nullptr;
    ASSERT_EQ(extensibility->QueryInterface(IID__Connect, reinterpret_cast<void**>(&connect)), S_OK);
    EXPECT_EQ(connect->get_VBInstance(nullptr), E_POINTER);
    EXPECT_EQ(connect->get_MenuHandler(nullptr), E_POINTER);
    BSTR caption = SysAllocString(L"X");
    EXPECT_EQ(connect->AddToAddInCommandBar(&caption, nullptr), E_POINTER);
    SysFreeString(caption);
    EXPECT_EQ(connect->GetTypeInfoCount(nullptr), E_POINTER);
    EXPECT_EQ(connect->GetTypeInfo(0, 0, nullptr), E_POINTER);
    EXPECT_EQ(connect->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    EXPECT_EQ(connect->Invoke(0x60030000, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
              E_POINTER);

    VARIANT argument;
    VariantInit(&argument);
    V_VT(&argument) = VT_I4;
    V_I4(&argument) = 1;
    VARIANT result;
    VariantInit(&result);
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    DISPPARAMS one = {&argument, nullptr, 1, 0};
    DISPPARAMS two = {&argument, nullptr, 2, 0};
    struct Case { const char* what; DISPID id; WORD flags; DISPPARAMS* params; HRESULT expected; } cases[] = {
        {"VBInstance read with an argument", 0x68030001, DISPATCH_PROPERTYGET, &one, DISP_E_BADPARAMCOUNT},
        {"VBInstance read as method and property", 0x68030001, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none, S_OK},
        {"MenuHandler read with two arguments", 0x68030000, DISPATCH_PROPERTYGET, &two, DISP_E_BADPARAMCOUNT},
        {"Show with an argument", 0x60030000, DISPATCH_METHOD, &one, DISP_E_BADPARAMCOUNT},
        {"AddToAddInCommandBar without its caption", 0x60030001, DISPATCH_METHOD, &none, DISP_E_BADPARAMCOUNT},
        {"a member it does not have", 4711, DISPATCH_METHOD, &none, DISP_E_MEMBERNOTFOUND},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(connect->Invoke(c.id, IID_NULL, 0, c.flags, c.params, &result, nullptr, nullptr), c.expected)
            << c.what;
        VariantClear(&result);
    }
    connect->Release();
}

// ---------------------------------------------------------------------------
// The add-in list file, VBAddin.INI in the Windows folder.

class AddInList : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t windows[MAX_PATH];
        GetWindowsDirectoryW(windows, MAX_PATH);
        file = std::wstring(windows) + L"\\VBAddin.INI";
        DeleteFileW(file.c_str());
    }
    void TearDown() override { DeleteFileW(file.c_str()); }
    std::wstring Entry(const wchar_t* section, const wchar_t* key) {
        wchar_t value[64] = L"<none>";
        GetPrivateProfileStringW(section, key, L"<none>", value, 64, file.c_str());
        return value;
    }
    void Write(const char* text) {
        HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(handle, text, DWORD(strlen(text)), &written, nullptr);
        CloseHandle(handle);
    }
    std::wstring file;
};

TEST_F(AddInList, AMissingFileIsCreatedWithTheEntry) {
    EXPECT_TRUE(RegisterAddIn());
    EXPECT_EQ(Entry(L"Add-Ins32", L"VHQ.Connect"), L"0");
    EXPECT_FALSE(RegisterAddIn());  // present now: nothing written
}

TEST_F(AddInList, OnlyAMissingOrEmptyEntryIsWrittenAndNothingElseIsTouched) {
    struct Case { const char* file; bool written; const wchar_t* value; } cases[] = {
        {"[Add-Ins32]\r\nVHQ.Connect=1\r\n", false, L"1"},
        {"[Add-Ins32]\r\nVHQ.Connect=\r\n", true, L"0"},
        {"[Add-Ins32]\r\nOther.Connect=1\r\n[Add-Ins16]\r\nVHQ.Connect=5\r\n", true, L"0"},
    };
    for (const Case& c : cases) {
        Write(c.file);
        EXPECT_EQ(RegisterAddIn(), c.written) << c.file;
        EXPECT_EQ(Entry(L"Add-Ins32", L"VHQ.Connect"), c.value);
    }
    EXPECT_EQ(Entry(L"Add-Ins32", L"Other.Connect"), L"1");
    EXPECT_EQ(Entry(L"Add-Ins16", L"VHQ.Connect"), L"5");
}

TEST_F(AddInList, TheGeneratorEntersTheAddInAtStartAndASecondStartWritesNothing) {
    {
        Program program;
        ASSERT_TRUE(program.Started());
    }
    EXPECT_EQ(Entry(L"Add-Ins32", L"VHQ.Connect"), L"0");
    WritePrivateProfileStringW(L"Add-Ins32", L"VHQ.Connect", L"1", file.c_str());
    Program again;
    ASSERT_TRUE(again.Started());
    EXPECT_EQ(Entry(L"Add-Ins32", L"VHQ.Connect"), L"1");
}

}  // namespace
