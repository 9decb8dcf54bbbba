// The add-in VHQ.dll: its registration, and its connection driven by
// stand-ins of the hosts that load it, the way each host drives it.
#include "FakeObject.h"
#include "StandInHost.h"
#include "TestSupport.h"
#include "VHQ.h"
#include "modAddToINI.h"

#include <gtest/gtest.h>
#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <thread>

using namespace test;

namespace {

// The control with the focus in the thread of a window of another thread.
HWND FocusIn(HWND window) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    return info.hwndFocus;
}

const wchar_t kSettingsKey[] = L"Software\\VB and VBA Program Settings\\VHQ\\Settings";
const wchar_t kProgId[] = L"VHQ.Connect";
// The add-in as built for this process's bitness, and where the VBA editor
// of that bitness looks for add-ins.
const std::wstring kAddinFile = sizeof(void*) == 8 ? L"\\VHQ64.dll" : L"\\VHQ.dll";
// The commands, in the order they are added: the generator's, then the
// menu of ours with the module commands in it.
const std::wstring kShow = L"VH &Quilloras";
const std::wstring kOurMenu = L"VH Quilloras &Commands";
const std::wstring kOurContextMenu = L"VH Quilloras Co&mmands";
const std::wstring kInsert = L"&Insert Quilloras Code";
const std::wstring kRename = L"&Rename...";
const std::wstring kReferences = L"&Find References...";
const std::wstring kEncapsulate = L"&Encapsulate Fields";
const std::wstring kImplement = L"I&mplement Interface";
const std::wstring kExtract = L"E&xtract Interface";
const std::wstring kDefault = L"Set &Default Member";
const std::wstring kDescription = L"Set Descri&ption";
const std::wstring kCollection = L"New &Collection Class";
const std::wstring kFactory = L"Make Predeclared Factor&y";
const std::wstring kUndo = L"&Undo Quilloras Change";
const std::wstring kKeys = L"Shortcut &Keys...";
const std::vector<std::wstring> kCommands = {kShow,    kOurMenu,     kInsert,       kRename,
                                             kReferences, kEncapsulate, kImplement,  kExtract,
                                             kDefault, kDescription, kCollection,   kFactory,
                                             kUndo,    kKeys};
// Those at the cursor, in the code window's right-click menu.
const std::vector<std::wstring> kContextCommands = {kOurContextMenu, kInsert,  kRename,      kReferences,
                                                    kEncapsulate,    kImplement, kExtract,   kDefault,
                                                    kDescription,    kFactory, kUndo};
const std::vector<std::wstring> kNoCommands = {};
// Every control of ours but the two menus raises a Click.
const int kClickedControls = int(kCommands.size() + kContextCommands.size()) - 2;
const wchar_t* const kEditorKey = sizeof(void*) == 8 ? L"Software\\Microsoft\\VBA\\VBE\\6.0\\Addins64\\VHQ.Connect"
                                                     : L"Software\\Microsoft\\VBA\\VBE\\6.0\\Addins\\VHQ.Connect";
const wchar_t kIdeKey[] = L"Software\\Microsoft\\Visual Basic\\6.0\\Addins\\VHQ.Connect";

using Via = LoadedAddIn::Via;

// Each host, loading the add-in through the interface it uses; the IDE
// also through the editor's interface, which it may use as well.
struct HostCase {
    HostKind kind;
    Via via;
};
const HostCase kHosts[] = {
    {HostKind::VisualBasic6, Via::Extensibility},
    {HostKind::VisualBasic6, Via::Extensibility2},
    {HostKind::OfficeEditor32, Via::Extensibility2},
    {HostKind::OfficeEditor64, Via::Extensibility2},
};

std::string Describe(const HostCase& host) {
    return std::string(HostName(host.kind)) +
           (host.via == Via::Extensibility ? " through IDTExtensibility" : " through IDTExtensibility2");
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

DWORD RegNumber(HKEY root, const std::wstring& key, const wchar_t* name) {
    DWORD value = 0xFFFFFFFF, size = sizeof value;
    RegGetValueW(root, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size);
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

bool GeneratorAppears() {
    return WaitFor([] { return GeneratorWindow() != nullptr; }, 8000);
}

bool GeneratorStaysAway() {
    Pump(1500);
    return GeneratorWindow() == nullptr;
}

// The options as a new user has them, but with the commands carrying out
// at once, as a user who turned the preview off has them; the preview's own
// tests turn it on.
void ResetCommandSettings() {
    ResetSettings();
    WriteRegText(kProductKey, L"Preview before changing", L"0");
}

class Addin : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        CoInitialize(nullptr);
        ASSERT_EQ(Regsvr32(L"", DistDir() + kAddinFile), 0u);
    }
    void SetUp() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\VB and VBA Program Settings\\VHQ");
        CloseGenerator();
        ResetCommandSettings();
    }
    void TearDown() override {
        addIn.reset();
        CloseGenerator();
        ResetSettings();
    }
    // A new instance of the add-in, as a host makes one for each load.
    LoadedAddIn& Load(Via via) {
        addIn.reset();
        addIn.reset(new LoadedAddIn(kProgId, via));
        EXPECT_EQ(addIn->Created(), S_OK);
        return *addIn;
    }
    LoadedAddIn& Load(const HostCase& host) { return Load(host.via); }
    void ReleaseAddIn() {
        addIn.reset();
        CoFreeUnusedLibraries();
    }

    std::unique_ptr<LoadedAddIn> addIn;
};

TEST_F(Addin, RegistrationMakesTheClassAndItsTypeLibraryKnown) {
    EXPECT_EQ(ClassesText(HKEY_CLASSES_ROOT, L"VHQ.Connect"), L"VH Quilloras");
    std::wstring clsidKey = L"CLSID\\" + GuidText(CLSID_Connect);
    EXPECT_EQ(ClassesText(HKEY_CLASSES_ROOT, L"VHQ.Connect\\CLSID"), GuidText(CLSID_Connect));
    EXPECT_EQ(ClassesText(HKEY_CLASSES_ROOT, clsidKey), L"VH Quilloras");
    EXPECT_EQ(ClassesText(HKEY_CLASSES_ROOT, clsidKey + L"\\InprocServer32"), DistDir() + kAddinFile);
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
    LoadedAddIn& loaded = Load(Via::Extensibility);
    IDispatch* dispatch = nullptr;
    ASSERT_EQ(loaded.Object()->QueryInterface(IID__Connect, reinterpret_cast<void**>(&dispatch)), S_OK);
    LPOLESTR member = const_cast<LPOLESTR>(L"AddToAddInCommandBar");
    DISPID id = 0;
    EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, &member, 1, 0, &id), S_OK);
    dispatch->Release();
}

TEST_F(Addin, UnregisteringRemovesTheClassAndPerUserRegistrationWorks) {
    CoFreeUnusedLibraries();
    std::wstring dll = DistDir() + kAddinFile;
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

// Registering, per machine or per user, lists the add-in for the VBA editor
// of the DLL's own bitness and (the 32-bit DLL) for the Visual Basic 6 IDE,
// not loaded; the user's load behaviour is kept; unregistering removes it.
TEST_F(Addin, RegistrationListsTheAddInForEachHostOfItsBitness) {
    CoFreeUnusedLibraries();
    std::wstring dll = DistDir() + kAddinFile;
    const bool forIde = sizeof(void*) == 4;  // Visual Basic 6 is a 32-bit program
    struct Case { const wchar_t* options; HKEY ideRoot; } cases[] = {
        {L"", HKEY_LOCAL_MACHINE}, {L"/n /i:user", HKEY_CURRENT_USER}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.options)));
        RegDeleteTreeW(HKEY_CURRENT_USER, kEditorKey);
        RegDeleteTreeW(c.ideRoot, kIdeKey);
        EXPECT_EQ(Regsvr32(c.options, dll), 0u);
        EXPECT_EQ(ReadRegText(kEditorKey, L"FriendlyName"), L"VH Quilloras");
        EXPECT_EQ(ReadRegText(kEditorKey, L"Description"), L"VH Quilloras");
        EXPECT_EQ(RegNumber(HKEY_CURRENT_USER, kEditorKey, L"LoadBehavior"), 0u);
        if (forIde) {
            EXPECT_EQ(ClassesText(c.ideRoot, kIdeKey, L"FriendlyName"), L"VH Quilloras");
            EXPECT_EQ(ClassesText(c.ideRoot, kIdeKey, L"Description"), L"VH Quilloras");
            EXPECT_EQ(RegNumber(c.ideRoot, kIdeKey, L"LoadBehavior"), 0u);
            EXPECT_EQ(RegNumber(c.ideRoot, kIdeKey, L"CommandLineSafe"), 0u);
        } else {
            EXPECT_EQ(ClassesText(c.ideRoot, kIdeKey, L"FriendlyName"), L"<missing>");
        }

        DWORD chosen = 3;  // loaded at start-up, as the Add-In Managers write it
        RegSetKeyValueW(HKEY_CURRENT_USER, kEditorKey, L"LoadBehavior", REG_DWORD, &chosen, sizeof chosen);
        if (forIde) RegSetKeyValueW(c.ideRoot, kIdeKey, L"LoadBehavior", REG_DWORD, &chosen, sizeof chosen);
        EXPECT_EQ(Regsvr32(c.options, dll), 0u);
        EXPECT_EQ(RegNumber(HKEY_CURRENT_USER, kEditorKey, L"LoadBehavior"), 3u);
        if (forIde) {
            EXPECT_EQ(RegNumber(c.ideRoot, kIdeKey, L"LoadBehavior"), 3u);
        }

        EXPECT_EQ(Regsvr32(std::wstring(c.options) + (c.options[0] ? L" /u" : L"/u"), dll), 0u);
        EXPECT_FALSE(RegKeyExists(kEditorKey));
        HKEY left = nullptr;
        EXPECT_NE(RegOpenKeyExW(c.ideRoot, kIdeKey, 0, KEY_READ, &left), ERROR_SUCCESS);
        if (left) RegCloseKey(left);
    }
    EXPECT_EQ(Regsvr32(L"", dll), 0u);
}

// Visual Basic 5's add-in list is a file in the Windows folder, which only
// an administrator may write: a user's registration goes on without it, a
// registration for the machine fails.
TEST_F(Addin, AnAddInListThatCannotBeWrittenFailsOnlyTheMachineRegistration) {
    CoFreeUnusedLibraries();
    std::wstring dll = DistDir() + kAddinFile;
    wchar_t windows[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    std::wstring list = std::wstring(windows) + L"\\VBAddin.INI";
    // (A folder in its place: the tests run with rights that a read-only
    // file would not stop.)
    DeleteFileW(list.c_str());
    ASSERT_TRUE(CreateDirectoryW(list.c_str(), nullptr));

    EXPECT_EQ(Regsvr32(L"/n /i:user", dll), 0u);
    EXPECT_EQ(ClassesText(HKEY_CURRENT_USER, L"Software\\Classes\\VHQ.Connect"), L"VH Quilloras");
    EXPECT_EQ(ReadRegText(kEditorKey, L"FriendlyName"), L"VH Quilloras");
    EXPECT_NE(Regsvr32(L"", dll), 0u);

    RemoveDirectoryW(list.c_str());
    EXPECT_EQ(Regsvr32(L"/n /u /i:user", dll), 0u);
    EXPECT_EQ(Regsvr32(L"", dll), 0u);
    wchar_t entry[8] = {};
    GetPrivateProfileStringW(L"Add-Ins32", L"VHQ.Connect", L"", entry, 8, list.c_str());
    EXPECT_STREQ(entry, L"0");
    DeleteFileW(list.c_str());
}

// ---------------------------------------------------------------------------
// Connecting, in each host.

// Each connect mode, through the vtable and by DISPID: modes 0 and 1 put
// both commands in the host's menu for add-ins, temporary and each with a
// Tag of its own (mode 1 once start-up is complete); 2 and 3 add none;
// disconnecting leaves nothing behind.
TEST_F(Addin, EachConnectModeInEachHost) {
    for (const HostCase& host : kHosts)
        for (long mode : {0L, 1L, 2L, 3L})
            for (bool byDispatch : {false, true}) {
                if (host.kind == HostKind::VisualBasic6 && mode == 2) continue;  // shows the generator: below
                SCOPED_TRACE(Describe(host) + ", mode " + std::to_string(mode) +
                             (byDispatch ? ", by DISPID" : ", through the vtable"));
                StandInHost ide(host.kind);
                LoadedAddIn& loaded = Load(host);
                EXPECT_EQ(loaded.Connect(ide, mode, byDispatch), S_OK);
                if (mode == 1) {
                    EXPECT_EQ(ide.Commands(), kNoCommands);  // the host's menus are not complete yet
                    EXPECT_EQ(loaded.StartupComplete(byDispatch), S_OK);
                }
                bool menu = mode == 0 || mode == 1;
                EXPECT_EQ(ide.Commands(), menu ? kCommands : kNoCommands);
                EXPECT_EQ(ide.ContextCommands(), menu ? kContextCommands : kNoCommands);
                if (menu) {
                    for (const std::wstring& command : kCommands) {
                        EXPECT_EQ(ide.MenuOf(command), L"Add-Ins");
                        EXPECT_TRUE(ide.IsTemporary(command));
                    }
                    std::set<std::wstring> tags;
                    for (const std::wstring& command : kCommands) tags.insert(ide.TagOf(command));
                    EXPECT_EQ(tags.size(), kCommands.size());  // one each
                    EXPECT_EQ(tags.count(L""), 0u);
                    EXPECT_EQ(ide.Subscribers(), kClickedControls);
                }
                // Clicks come through VBE.Events in the IDE only.
                EXPECT_EQ(ide.EventsRequests(), host.kind == HostKind::VisualBasic6 && menu ? kClickedControls : 0);
                EXPECT_EQ(loaded.AddInsUpdate(byDispatch), S_OK);
                EXPECT_EQ(ide.Commands(), menu ? kCommands : kNoCommands);
                EXPECT_EQ(loaded.Disconnect(byDispatch ? 0 : 1, byDispatch), S_OK);
                EXPECT_EQ(ide.Commands(), kNoCommands);
                EXPECT_EQ(ide.ContextCommands(), kNoCommands);
                EXPECT_EQ(ide.Subscribers(), 0);
                EXPECT_EQ(ReadRegText(kSettingsKey, L"DisplayOnConnect"), L"0");
            }
    EXPECT_TRUE(GeneratorStaysAway());  // no mode started it on its own
}

TEST_F(Addin, ExternalStartInTheIdeShowsTheGeneratorAndAddsNoCommand) {
    StandInHost ide(HostKind::VisualBasic6);
    LoadedAddIn& loaded = Load(Via::Extensibility);
    loaded.Connect(ide, 2);
    EXPECT_EQ(ide.Commands(), kNoCommands);
    EXPECT_TRUE(GeneratorAppears());
    loaded.Disconnect();
    EXPECT_EQ(ReadRegText(kSettingsKey, L"DisplayOnConnect"), L"0");
}

TEST_F(Addin, ConnectedLaterItShowsTheGeneratorOnlyForExactlyOne) {
    struct Case { const wchar_t* stored; bool shows; } cases[] = {
        {nullptr, false}, {L"0", false}, {L" 1", false}, {L"true", false}, {L"1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? testing::PrintToString(std::wstring(c.stored)) : "absent");
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\VB and VBA Program Settings\\VHQ");
        if (c.stored) WriteRegText(kSettingsKey, L"DisplayOnConnect", c.stored);
        StandInHost ide(HostKind::VisualBasic6);
        LoadedAddIn& loaded = Load(Via::Extensibility);
        loaded.Connect(ide, 0);
        EXPECT_EQ(ide.Commands(), kCommands);
        EXPECT_TRUE(c.shows ? GeneratorAppears() : GeneratorStaysAway());
        loaded.Disconnect();
        CloseGenerator();
    }
}

// With "DisplayOnConnect" on, the generator starts after a connection made
// later, or when start-up is complete; never when the list of add-ins
// changes, and never on an external or command-line load of the editor.
TEST_F(Addin, DisplayOnConnectStartsTheGeneratorWhenStartUpIsComplete) {
    struct Case { HostKind kind; Via via; long mode; bool byDispatch; } cases[] = {
        {HostKind::VisualBasic6, Via::Extensibility, 1, false},
        {HostKind::VisualBasic6, Via::Extensibility, 1, true},
        {HostKind::OfficeEditor64, Via::Extensibility2, 1, false},
        {HostKind::OfficeEditor32, Via::Extensibility2, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(HostName(c.kind)) + (c.byDispatch ? " by DISPID" : " through the vtable"));
        WriteRegText(kSettingsKey, L"DisplayOnConnect", L"1");
        StandInHost ide(c.kind);
        LoadedAddIn& loaded = Load(c.via);
        loaded.Connect(ide, c.mode, c.byDispatch);
        EXPECT_EQ(loaded.AddInsUpdate(c.byDispatch), S_OK);
        EXPECT_TRUE(GeneratorStaysAway());
        EXPECT_EQ(ide.Commands(), kNoCommands);
        EXPECT_EQ(loaded.StartupComplete(c.byDispatch), S_OK);
        EXPECT_EQ(ide.Commands(), kCommands);
        EXPECT_TRUE(GeneratorAppears());
        loaded.Disconnect();
        CloseGenerator();
    }
    for (long mode : {2L, 3L}) {
        SCOPED_TRACE("the editor, mode " + std::to_string(mode));
        WriteRegText(kSettingsKey, L"DisplayOnConnect", L"1");
        StandInHost ide(HostKind::OfficeEditor32);
        LoadedAddIn& loaded = Load(Via::Extensibility2);
        loaded.Connect(ide, mode);
        EXPECT_EQ(loaded.BeginShutdown(true), S_OK);  // does nothing
        EXPECT_TRUE(GeneratorStaysAway());
        loaded.Disconnect();
    }
}

// A click on the first command starts the generator beside the DLL; a
// second click hands over to the running one.
BOOL CALLBACK CountGeneratorWindows(HWND hwnd, LPARAM count) {
    if (IsWindowVisible(hwnd) && WindowText(hwnd) == L" VH Quilloras") ++*reinterpret_cast<int*>(count);
    return TRUE;
}

TEST_F(Addin, TheFirstCommandStartsTheGeneratorInEachHost) {
    for (const HostCase& host : kHosts) {
        SCOPED_TRACE(Describe(host));
        StandInHost ide(host.kind);
        LoadedAddIn& loaded = Load(host);
        loaded.Connect(ide, 0);
        EXPECT_EQ(ide.Click(kShow), 1);
        ASSERT_TRUE(GeneratorAppears());
        HWND first = GeneratorWindow();
        EXPECT_EQ(ide.Click(kShow), 1);
        Pump(1500);
        EXPECT_EQ(GeneratorWindow(), first);
        int windows = 0;
        EnumWindows(CountGeneratorWindows, reinterpret_cast<LPARAM>(&windows));
        EXPECT_EQ(windows, 1);
        loaded.Disconnect();
        CloseGenerator();
    }
}

// The editor puts the commands in its Add-Ins menu, or in Tools where it
// has no Add-Ins menu.
TEST_F(Addin, WithoutAnAddInsMenuTheEditorsToolsMenuTakesTheCommands) {
    for (HostKind kind : {HostKind::OfficeEditor32, HostKind::OfficeEditor64}) {
        SCOPED_TRACE(HostName(kind));
        StandInHost ide(kind, HostMenus::NoAddInsMenu);
        LoadedAddIn& loaded = Load(Via::Extensibility2);
        loaded.Connect(ide, 0);
        EXPECT_EQ(ide.Commands(), kCommands);
        EXPECT_EQ(ide.MenuOf(kShow), L"Tools");
        EXPECT_EQ(ide.MenuOf(kInsert), L"Tools");
        EXPECT_EQ(ide.Click(kShow), 1);
        EXPECT_TRUE(GeneratorAppears());
        loaded.Disconnect();
        CloseGenerator();
    }
}

// A session that ended without disconnecting (a crash, a killed host) may
// leave controls behind: temporary ones go with it, but a host that saved
// its command bars keeps them, dead. The next connection deletes them, so
// each command is there once and answers.
TEST_F(Addin, AfterACrashedSessionEachCommandIsThereOnce) {
    for (const HostCase& host : kHosts)
        for (bool barsSaved : {false, true}) {
            SCOPED_TRACE(Describe(host) + (barsSaved ? ", its command bars saved" : ""));
            StandInHost ide(host.kind);
            Load(host).Connect(ide, 0);
            ide.Crash(barsSaved);
            addIn->Drop();
            EXPECT_EQ(ide.Commands(), barsSaved ? kCommands : kNoCommands);
            EXPECT_EQ(ide.Click(kInsert), 0);  // no one listens to a leftover

            LoadedAddIn& next = Load(host);
            next.Connect(ide, 1);
            next.StartupComplete();
            EXPECT_EQ(ide.Commands(), kCommands);
            ide.SetActiveModule({L"Option Explicit"});
            PutOnClipboard(L"Private mbA  As Boolean\r\n");
            EXPECT_EQ(ide.Click(kInsert), 1);
            EXPECT_EQ(ide.ModuleLines(), (std::vector<std::wstring>{L"Option Explicit", L"Private mbA  As Boolean"}));
            next.Disconnect();
            EXPECT_EQ(ide.Commands(), kNoCommands);
        }
}

TEST_F(Addin, ConnectingAgainLeavesExactlyOneOfEachCommand) {
    for (const HostCase& host : kHosts) {
        SCOPED_TRACE(Describe(host));
        StandInHost ide(host.kind);
        Load(host).Connect(ide, 0);
        addIn->Disconnect();
        LoadedAddIn& again = Load(host);  // the host makes a new instance
        again.Connect(ide, 0);
        EXPECT_EQ(ide.Commands(), kCommands);
        again.Disconnect();
        EXPECT_EQ(ide.Commands(), kNoCommands);
    }
}

TEST_F(Addin, WithoutAGeneratorBesideItTheCommandDoesNothingVisible) {
    std::wstring folder = MakeTempDir(L"lonely-addin");
    std::wstring lonely = folder + kAddinFile;
    ASSERT_TRUE(CopyFileW((DistDir() + kAddinFile).c_str(), lonely.c_str(), FALSE));
    ASSERT_EQ(Regsvr32(L"", lonely), 0u);
    {
        StandInHost ide(HostKind::VisualBasic6);
        LoadedAddIn& loaded = Load(Via::Extensibility);
        loaded.Connect(ide, 0);
        EXPECT_EQ(ide.Click(kShow), 1);
        EXPECT_TRUE(GeneratorStaysAway());
        EXPECT_EQ(FindWindowW(nullptr, L"VHQ"), nullptr);
        loaded.Disconnect();
    }
    ReleaseAddIn();
    ASSERT_EQ(Regsvr32(L"", DistDir() + kAddinFile), 0u);
}

// A host without a menu for the commands: the IDE's own answer to the
// event request for no control, or the editor's missing menus, in the
// error box; nothing is left behind.
TEST_F(Addin, AHostWithoutAMenuForTheCommandsEndsInTheErrorBox) {
    struct Case { HostKind kind; Via via; const wchar_t* text; } cases[] = {
        {HostKind::VisualBasic6, Via::Extensibility, L"Invalid procedure call or argument"},
        {HostKind::OfficeEditor64, Via::Extensibility2,
         L"The VBA editor has no Add-Ins or Tools menu to put the command \"VH &Quilloras\" in."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(HostName(c.kind));
        StandInHost ide(c.kind, HostMenus::None);
        LoadedAddIn& loaded = Load(c.via);
        MessageBoxSeen box = AnswerMessageBox([&] { loaded.Connect(ide, 0); });
        EXPECT_EQ(box.caption, L"VHQ");
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.buttons, 1);  // OK alone
        EXPECT_FALSE(box.icon);
        EXPECT_EQ(ide.Commands(), kNoCommands);
        loaded.Disconnect();  // nothing to delete: no error
        EXPECT_EQ(ReadRegText(kSettingsKey, L"DisplayOnConnect"), L"0");
    }
}

// Whether an action shows a message box in this process (answered, if so).
bool ShowsABox(const std::function<void()>& action) {
    std::atomic<bool> done{false}, seen{false};
    std::thread watcher([&] {
        while (!done) {
            HWND box = FindWindowW(L"#32770", nullptr);
            DWORD pid = 0;
            if (box) GetWindowThreadProcessId(box, &pid);
            if (box && pid == GetCurrentProcessId() && IsWindowVisible(box)) {
                seen = true;
                PostMessageW(box, WM_COMMAND, IDOK, 0);
            }
            Sleep(10);
        }
    });
    action();
    done = true;
    watcher.join();
    return seen;
}

// A call that is no host's connection is refused with an error and shows
// nothing; a second connection leaves one set of commands.
TEST_F(Addin, OnConnectionRefusesWhatIsNoHostAndConnectsOnce) {
    FakeObject* notAHost = new FakeObject();
    notAHost->Define(L"Name", 0, [](WORD, std::vector<VARIANT*>&, VARIANT* r) {
        r->vt = VT_BSTR;
        r->bstrVal = SysAllocString(L"Word");
        return S_OK;
    });
    for (Via via : {Via::Extensibility, Via::Extensibility2})
        for (bool byDispatch : {false, true}) {
            SCOPED_TRACE(std::string(via == Via::Extensibility ? "IDTExtensibility" : "IDTExtensibility2") +
                         (byDispatch ? " by DISPID" : ""));
            StandInHost ide(via == Via::Extensibility ? HostKind::VisualBasic6 : HostKind::OfficeEditor64);
            LoadedAddIn& loaded = Load(via);
            HRESULT nothing = S_OK, other = S_OK;
            EXPECT_FALSE(ShowsABox([&] {
                nothing = loaded.ConnectTo(nullptr, 0, byDispatch);
                other = loaded.ConnectTo(notAHost, 0, byDispatch);
            }));
            EXPECT_EQ(nothing, E_INVALIDARG);
            EXPECT_EQ(other, E_INVALIDARG);

            EXPECT_EQ(loaded.Connect(ide, 0, byDispatch), S_OK);
            EXPECT_EQ(loaded.Connect(ide, 0, byDispatch), S_OK);
            EXPECT_EQ(ide.Commands(), kCommands);
            EXPECT_EQ(ide.Subscribers(), kClickedControls);  // one set, each listened to once
            ide.SetActiveModule({L"Option Explicit"});
            PutOnClipboard(L"just words");
            int reached = 0;
            EXPECT_TRUE(ShowsABox([&] { reached = ide.Click(kInsert); }));  // no code to insert: a message
            EXPECT_EQ(reached, 1);
            loaded.Disconnect();
            EXPECT_EQ(ide.Commands(), kNoCommands);
        }
    notAHost->Release();
}

// The DLL may be unloaded only while nothing of it is alive: no add-in, no
// reference to its class factory, no lock; an unlock too many changes
// nothing.
TEST_F(Addin, TheDllCanBeUnloadedOnlyWhileNothingOfItIsHeld) {
    ReleaseAddIn();
    HMODULE dll = LoadLibraryW((DistDir() + kAddinFile).c_str());
    ASSERT_NE(dll, nullptr);
    auto canUnload = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(GetProcAddress(dll, "DllCanUnloadNow"));
    auto getClass = reinterpret_cast<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>(
        GetProcAddress(dll, "DllGetClassObject"));
    ASSERT_TRUE(canUnload && getClass);
    EXPECT_EQ(canUnload(), S_OK);

    IClassFactory* factory = nullptr;
    ASSERT_EQ(getClass(CLSID_Connect, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    EXPECT_EQ(canUnload(), S_FALSE);
    IUnknown* instance = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&instance)), S_OK);
    factory->Release();
    EXPECT_EQ(canUnload(), S_FALSE);
    instance->Release();
    EXPECT_EQ(canUnload(), S_OK);

    ASSERT_EQ(getClass(CLSID_Connect, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    factory->LockServer(TRUE);
    factory->Release();
    EXPECT_EQ(canUnload(), S_FALSE);
    ASSERT_EQ(getClass(CLSID_Connect, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    factory->LockServer(FALSE);
    factory->LockServer(FALSE);  // one too many
    factory->LockServer(TRUE);
    EXPECT_EQ(canUnload(), S_FALSE);
    factory->LockServer(FALSE);
    factory->Release();
    EXPECT_EQ(canUnload(), S_OK);

    // Releases without their references change nothing: the count stays at
    // zero and the DLL can still be unloaded.
    ASSERT_EQ(getClass(CLSID_Connect, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    EXPECT_EQ(factory->Release(), 1u);  // a static object: never below its own one
    EXPECT_EQ(factory->Release(), 1u);
    EXPECT_EQ(factory->Release(), 1u);
    EXPECT_EQ(canUnload(), S_OK);
    EXPECT_EQ(factory->AddRef(), 2u);
    EXPECT_EQ(canUnload(), S_FALSE);
    EXPECT_EQ(factory->Release(), 1u);
    EXPECT_EQ(canUnload(), S_OK);
    FreeLibrary(dll);
}

// Calls by DISPID with the wrong arguments are refused; both interfaces are
// faces of one object.
TEST_F(Addin, WrongCallsByDispidAreRefused) {
    for (Via via : {Via::Extensibility, Via::Extensibility2}) {
        IDispatch* face = Load(via).Object();
        auto byDispid = [&](DISPID id, std::vector<VARIANT> args) {
            DISPPARAMS params = {args.data(), nullptr, UINT(args.size()), 0};
            return face->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
        };
        VARIANT number;
        VariantInit(&number);
        number.vt = VT_I4;
        EXPECT_EQ(byDispid(1, {number}), DISP_E_BADPARAMCOUNT);
        EXPECT_EQ(byDispid(2, {}), DISP_E_BADPARAMCOUNT);
        EXPECT_EQ(byDispid(via == Via::Extensibility ? 5 : 6, {number}), DISP_E_MEMBERNOTFOUND);
        EXPECT_EQ(face->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr), E_POINTER);
        EXPECT_EQ(face->GetTypeInfoCount(nullptr), E_POINTER);
        LPOLESTR name = const_cast<LPOLESTR>(L"onstartupcomplete");
        DISPID id = 0;
        EXPECT_EQ(face->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
        EXPECT_EQ(id, 4);
        IUnknown *identity = nullptr, *other = nullptr;
        face->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
        face->QueryInterface(via == Via::Extensibility ? kIID_IDTExtensibility2 : kIID_IDTExtensibility,
                             reinterpret_cast<void**>(&other));
        ASSERT_NE(other, nullptr);
        IUnknown* otherIdentity = nullptr;
        other->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&otherIdentity));
        EXPECT_EQ(identity, otherIdentity);
        identity->Release();
        other->Release();
        otherIdentity->Release();
    }
}

// A host that passes null pointers or wrong argument counts gets an error
// back; this process (the host here) survives every one of them.
TEST_F(Addin, CarelessCallsAreRefusedInsteadOfCrashingTheHost) {
    _Connect* connect = nullptr;
    ASSERT_EQ(Load(Via::Extensibility).Object()->QueryInterface(IID__Connect, reinterpret_cast<void**>(&connect)),
              S_OK);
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
// Inserting the generator's code into the active module.

std::vector<std::wstring> Lines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    if (text.empty()) return lines;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(L"\r\n", start);
        lines.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos) return lines;
        start = end + 2;
    }
}

std::wstring Text(const std::vector<std::wstring>& lines) {
    std::wstring text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? L"\r\n" : L"") + lines[i];
    return text;
}

// What the generator puts on the clipboard for A and B as Boolean.
const std::wstring kDeclarations = L"Private mbA  As Boolean\r\nPrivate mbB  As Boolean\r\n";
const std::wstring kGetA = L"Public Property Get bA() As Boolean\r\n    bA = mbA\r\nEnd Property\r\n";
const std::wstring kLetA = L"Public Property Let bA(bA As Boolean)\r\n    mbA = bA\r\nEnd Property\r\n";
const std::wstring kGetB = L"Public Property Get bB() As Boolean\r\n    bB = mbB\r\nEnd Property\r\n";
const std::wstring kProcedures = kLetA + kGetA + L"\r\n" + kGetB;

const std::wstring kLetCountWithEvent =
    L"Public Property Let lCount(lCount As Long)\r\n    If this.lCount = lCount Then Exit Property\r\n"
    L"    this.lCount = lCount\r\n    RaiseEvent lCountChanged\r\nEnd Property";
const std::wstring kFriendLetCount =
    L"Friend Property Let lCount(lCount As Long)\r\n    If mlCount = lCount Then Exit Property\r\n"
    L"    mlCount = lCount\r\n    RaiseEvent lCountChanged\r\nEnd Property";

struct InsertCase {
    const char* what;
    std::wstring module;
    std::wstring clipboard;
    std::wstring after;  // the module's text afterwards
    long cursor;         // the line the cursor goes to; 0: a message instead
};

const InsertCase kInsertCases[] = {
    {"empty module", L"", kDeclarations + kProcedures,
     L"Private mbA  As Boolean\r\nPrivate mbB  As Boolean\r\n\r\n" + kLetA + kGetA + L"\r\n" + kGetB.substr(0, kGetB.size() - 2), 4},
    {"Option Explicit only", L"Option Explicit", kDeclarations + kProcedures,
     L"Option Explicit\r\nPrivate mbA  As Boolean\r\nPrivate mbB  As Boolean\r\n\r\n" + kLetA + kGetA + L"\r\n" +
         kGetB.substr(0, kGetB.size() - 2), 5},
    {"declarations and procedures", L"Option Explicit\r\nPrivate mX As Long\r\n\r\nPublic Sub Foo()\r\nEnd Sub",
     kDeclarations + kGetB,
     L"Option Explicit\r\nPrivate mX As Long\r\nPrivate mbA  As Boolean\r\nPrivate mbB  As Boolean\r\n\r\n"
     L"Public Sub Foo()\r\nEnd Sub\r\n\r\n" + kGetB.substr(0, kGetB.size() - 2), 9},
    {"a member declared in another case", L"Option Explicit\r\nPrivate MBA As Boolean", kDeclarations + kGetB,
     L"Option Explicit\r\nPrivate MBA As Boolean\r\nPrivate mbB  As Boolean\r\n\r\n" + kGetB.substr(0, kGetB.size() - 2), 5},
    {"a member on a continued line", L"Private mX As Long, _\r\n    mbB As Boolean\r\n", kDeclarations,
     L"Private mX As Long, _\r\n    mbB As Boolean\r\nPrivate mbA  As Boolean\r\n", 3},
    // Each procedure counts by itself: the missing Let goes in beside the Get.
    {"a Get there already", L"Public Property Get BA() As Boolean\r\nEnd Property", kProcedures,
     L"Public Property Get BA() As Boolean\r\nEnd Property\r\n\r\n" + kLetA + L"\r\n" +
         kGetB.substr(0, kGetB.size() - 2), 4},
    // Names inside a procedure are not the module's.
    {"a local variable of the member's name",
     L"Option Explicit\r\n\r\nPublic Sub Foo()\r\n    Dim bA As Long\r\n    Dim mbA As Boolean\r\nEnd Sub",
     kDeclarations,
     L"Option Explicit\r\nPrivate mbA  As Boolean\r\nPrivate mbB  As Boolean\r\n\r\n"
     L"Public Sub Foo()\r\n    Dim bA As Long\r\n    Dim mbA As Boolean\r\nEnd Sub", 2},
    {"a member declared after a colon", L"Private mX As Long: Private mbA As Boolean", kDeclarations,
     L"Private mX As Long: Private mbA As Boolean\r\nPrivate mbB  As Boolean", 2},
    // Only the generator's code goes in; anything else leaves the module as it is.
    {"a Sub", L"Option Explicit", L"Public Sub Foo()\r\n    Beep\r\nEnd Sub\r\n", L"Option Explicit", 0},
    {"a whole module", L"Option Explicit", L"Option Explicit\r\n" + kDeclarations + kProcedures,
     L"Option Explicit", 0},
    {"the generator's code with a comment", L"Option Explicit", kDeclarations + L"' a note\r\n" + kProcedures,
     L"Option Explicit", 0},
    {"a procedure without its end", L"Option Explicit", kDeclarations + L"Public Property Get bB() As Boolean\r\n",
     L"Option Explicit", 0},
    {"a procedure with a Sub inside", L"Option Explicit",
     L"Public Property Get bB() As Boolean\r\nPublic Sub Foo()\r\nEnd Sub\r\nEnd Property\r\n", L"Option Explicit", 0},
    {"procedures only", L"Option Explicit\r\n", kGetB,
     L"Option Explicit\r\n\r\n" + kGetB.substr(0, kGetB.size() - 2), 3},
    {"everything there already", L"Private mbA As Boolean\r\nPrivate mbB As Boolean", kDeclarations,
     L"Private mbA As Boolean\r\nPrivate mbB As Boolean", 0},
    {"foreign text", L"Option Explicit", L"Dear Sir,\r\nthank you for your letter.",
     L"Option Explicit", 0},
    // The styles: the generated Type takes the module's name ("Class1"),
    // or the module's own Type behind "this" takes the missing members.
    {"a Private Type into a module without one", L"Option Explicit",
     L"Private Type TClass\r\n    lCount As Long\r\nEnd Type\r\n\r\nPrivate this As TClass\r\n"
     L"Public Event lCountChanged()\r\n" + kLetCountWithEvent,
     L"Option Explicit\r\nPrivate Type TClass1\r\n    lCount As Long\r\nEnd Type\r\n\r\nPrivate this As TClass1\r\n"
     L"Public Event lCountChanged()\r\n\r\n" + kLetCountWithEvent, 9},
    {"members merged into the module's own Type",
     L"Option Explicit\r\nPrivate Type TPerson\r\n    sName As String\r\nEnd Type\r\nPrivate this As TPerson",
     L"Private Type TClass\r\n    sName As String\r\n    lCount As Long\r\nEnd Type\r\n\r\nPrivate this As TClass\r\n"
     L"Public Property Get lCount() As Long\r\n    lCount = this.lCount\r\nEnd Property",
     L"Option Explicit\r\nPrivate Type TPerson\r\n    sName As String\r\n    lCount As Long\r\nEnd Type\r\n"
     L"Private this As TPerson\r\n\r\nPublic Property Get lCount() As Long\r\n    lCount = this.lCount\r\nEnd Property",
     8},
    {"arrays, in a Type and as a member", L"Option Explicit\r\nPrivate Type TPerson\r\n    sTags() As String\r\nEnd Type\r\nPrivate this As TPerson",
     L"Private Type TClass\r\n    sTags() As String\r\n    lDays() As Long\r\nEnd Type\r\n\r\nPrivate this As TClass\r\n"
     L"Private mfRates()  As Double",
     L"Option Explicit\r\nPrivate Type TPerson\r\n    sTags() As String\r\n    lDays() As Long\r\nEnd Type\r\n"
     L"Private this As TPerson\r\nPrivate mfRates()  As Double", 7},
    {"'this' declared as something else", L"Private this As Collection",
     L"Private Type TClass\r\n    lCount As Long\r\nEnd Type\r\n\r\nPrivate this As TClass",
     L"Private this As Collection", 0},
    {"an event and a Friend setter", L"Option Explicit",
     L"Private mlCount  As Long\r\nPublic Event lCountChanged()\r\n" + kFriendLetCount,
     L"Option Explicit\r\nPrivate mlCount  As Long\r\nPublic Event lCountChanged()\r\n\r\n" + kFriendLetCount, 5},
    {"the event there already: nothing doubled",
     L"Option Explicit\r\nPrivate mlCount  As Long\r\nPublic Event lCountChanged()\r\n\r\n" + kFriendLetCount,
     L"Private mlCount  As Long\r\nPublic Event lCountChanged()\r\n" + kFriendLetCount,
     L"Option Explicit\r\nPrivate mlCount  As Long\r\nPublic Event lCountChanged()\r\n\r\n" + kFriendLetCount, 0},
};

class Inserting : public Addin {
protected:
    // Runs the second command; returns the text of the message it showed,
    // if any.
    std::wstring Insert(StandInHost& host) { return Choose(host, kInsert); }
    // Runs a command, answering the message it shows, if any, with OK;
    // returns the message's text. Meanwhile runs on the watcher's thread at
    // every turn, to act on a window the command shows.
    std::wstring Choose(StandInHost& host, const std::wstring& command, const std::function<void()>& meanwhile = {}) {
        return ChooseBy([&] { return host.Click(command); }, meanwhile);
    }
    // The same for a command chosen another way (the right-click menu, a
    // key): `choose` gives the number of handlers it reached, 1 expected.
    std::wstring ChooseBy(const std::function<int()>& choose, const std::function<void()>& meanwhile = {}) {
        std::atomic<bool> done{false};
        std::wstring text;
        std::thread watcher([&] {
            while (!done) {
                if (meanwhile) meanwhile();
                HWND box = FindWindowW(L"#32770", L"VHQ");
                if (box && IsWindowVisible(box)) {
                    for (HWND child : ChildrenOfClass(box, L"Static"))
                        if (!WindowText(child).empty()) text = WindowText(child);
                    PostMessageW(box, WM_COMMAND, IDOK, 0);
                    while (IsWindow(box)) Sleep(10);
                }
                Sleep(10);
            }
        });
        EXPECT_EQ(choose(), 1);
        done = true;
        watcher.join();
        return text;
    }
};

TEST_F(Inserting, TheGeneratorsCodeGoesWhereItBelongs) {
    for (const HostCase& host : kHosts)
        for (const InsertCase& c : kInsertCases) {
            SCOPED_TRACE(std::string(c.what) + " in the " + Describe(host));
            StandInHost ide(host.kind);
            LoadedAddIn& loaded = Load(host);
            loaded.Connect(ide, 0);
            ide.SetActiveModule(Lines(c.module));
            PutOnClipboard(c.clipboard);
            std::wstring message = Insert(ide);
            EXPECT_EQ(Text(ide.ModuleLines()), c.after);
            if (c.cursor) {
                EXPECT_EQ(message, L"");
                EXPECT_EQ(ide.Selection(), std::make_pair(c.cursor, 1L));
            } else {
                EXPECT_NE(message, L"");
            }
            loaded.Disconnect();
        }
}

TEST_F(Inserting, MessagesSayWhyNothingChanged) {
    StandInHost ide(HostKind::OfficeEditor64);
    LoadedAddIn& loaded = Load(Via::Extensibility2);
    loaded.Connect(ide, 0);
    PutOnClipboard(kDeclarations);
    // No code window: the command is disabled, and the host raises nothing.
    EXPECT_FALSE(ide.IsEnabled(kInsert));
    EXPECT_FALSE(ide.IsEnabledInContextMenu(kInsert));
    EXPECT_EQ(ide.Click(kInsert), 0);
    ide.SetActiveModule({L"Option Explicit"});
    PutOnClipboard(L"just words");
    EXPECT_EQ(Insert(ide), L"The clipboard holds no code from VH Quilloras.\r\n"
                           L"Generate the properties first, then choose this command.");
    PutOnClipboard(kDeclarations + L"Public Sub Foo()\r\nEnd Sub\r\n");
    EXPECT_EQ(Insert(ide), L"The clipboard holds more than code from VH Quilloras, for example:\r\n\r\n"
                           L"Public Sub Foo()\r\n\r\n"
                           L"Nothing was inserted. Copy the code from VH Quilloras again, then choose this command.");
    EXPECT_EQ(ide.ModuleLines(), std::vector<std::wstring>{L"Option Explicit"});
    PutOnClipboard(kDeclarations);
    EXPECT_EQ(Insert(ide), L"");
    EXPECT_EQ(Insert(ide), L"Everything on the clipboard is in the module already; nothing was inserted.");
    loaded.Disconnect();
}

// The third command, in each host: the module changed by the fewest calls,
// the cursor on the first new procedure, fields left alone named.
TEST_F(Inserting, EncapsulateFieldsChangesTheModuleInPlace) {
    struct Case {
        const char* what;
        std::wstring module;
        long select[4];
        bool privateType;
        std::wstring after;
        long cursor;
        int calls;
        std::wstring message;
    } cases[] = {
        {"a Public field used in the module", L"Option Explicit\r\nPublic Count As Long\r\n\r\nPublic Sub Bump()\r\n"
         L"    Count = Count + 1\r\nEnd Sub", {1, 1, 1, 1}, false,
         L"Option Explicit\r\nPrivate mCount As Long\r\n\r\nPublic Sub Bump()\r\n    mCount = mCount + 1\r\nEnd Sub\r\n\r\n"
         L"Public Property Let Count(Count As Long)\r\n    mCount = Count\r\nEnd Property\r\n"
         L"Public Property Get Count() As Long\r\n    Count = mCount\r\nEnd Property", 8, 3, L""},
        {"two fields of three selected, the last line up to its start",
         L"Private mlA As Long\r\nPrivate mlB As Long\r\nPrivate mlC As Long", {2, 1, 4, 1}, false,
         L"Private mlA As Long\r\nPrivate mlB As Long\r\nPrivate mlC As Long\r\n\r\n"
         L"Public Property Let lB(lB As Long)\r\n    mlB = lB\r\nEnd Property\r\n"
         L"Public Property Get lB() As Long\r\n    lB = mlB\r\nEnd Property\r\n\r\n"
         L"Public Property Let lC(lC As Long)\r\n    mlC = lC\r\nEnd Property\r\n"
         L"Public Property Get lC() As Long\r\n    lC = mlC\r\nEnd Property", 5, 1, L""},
        {"a Private Type named after the module",
         L"Private mlTotal As Long\r\n\r\nPublic Sub Reset()\r\n    mlTotal = 0\r\nEnd Sub", {1, 1, 1, 1}, true,
         L"Private Type TClass1\r\n    lTotal As Long\r\nEnd Type\r\n\r\nPrivate this As TClass1\r\n\r\n"
         L"Public Sub Reset()\r\n    this.lTotal = 0\r\nEnd Sub\r\n\r\n"
         L"Public Property Let lTotal(lTotal As Long)\r\n    this.lTotal = lTotal\r\nEnd Property\r\n"
         L"Public Property Get lTotal() As Long\r\n    lTotal = this.lTotal\r\nEnd Property", 11, 5, L""},
        {"fields left alone are named", L"Private WithEvents mApp As Application\r\nPrivate mlTotal As Long\r\n\r\n"
         L"Public Function lTotal() As Long\r\nEnd Function", {1, 1, 1, 1}, false,
         L"Private WithEvents mApp As Application\r\nPrivate mlTotal As Long\r\n\r\n"
         L"Public Function lTotal() As Long\r\nEnd Function", 0, 0,
         L"No field was encapsulated:\r\nmApp: a WithEvents field stays a field\r\n"
         L"mlTotal: the name 'lTotal' is taken"},
    };
    for (const HostCase& host : kHosts)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " in the " + Describe(host));
            ResetCommandSettings();
            if (c.privateType) WriteRegText(kProductKey, L"Private Type", L"1");
            StandInHost ide(host.kind);
            LoadedAddIn& loaded = Load(host);
            loaded.Connect(ide, 0);
            ide.SetActiveModule(Lines(c.module));
            ide.SelectInPane(c.select[0], c.select[1], c.select[2], c.select[3]);
            std::wstring message = Choose(ide, kEncapsulate);
            EXPECT_EQ(Text(ide.ModuleLines()), c.after);
            EXPECT_EQ(message, c.message);
            EXPECT_EQ(ide.ModuleEdits(), c.calls);
            if (c.cursor) {
                EXPECT_EQ(ide.Selection(), std::make_pair(c.cursor, 1L));
            }
            loaded.Disconnect();
        }
    ResetCommandSettings();
}

// What kind of module the pane shows decides what may go in: a standard
// module takes no events, no RaiseEvent and no Friend, from either command,
// and says so once; a class, a form or a document module takes them. A
// project's other modules are read: a Public array ReDim-med in one of them
// stays a field. Every module left behind parses.
TEST_F(Inserting, TheModulesKindAndItsProjectDecideWhatGoesIn) {
    const std::wstring clipboard = L"Private mlCount  As Long\r\nPublic Event lCountChanged()\r\n" + kFriendLetCount +
                                   L"\r\nPublic Property Get lCount() As Long\r\n    lCount = mlCount\r\nEnd Property\r\n";
    const std::wstring note = L"A standard module can have no events and no Friend procedures: the Changed events "
                              L"were left out and the setters are Public.";
    struct Case {
        const char* what;
        long kind;
        const std::wstring* command;
        std::wstring module, after, message;
        std::vector<StandInHost::ProjectModule> others;
    } cases[] = {
        {"Insert into a standard module", 1, &kInsert, L"Option Explicit",
         L"Option Explicit\r\nPrivate mlCount  As Long\r\n\r\n"
         L"Public Property Let lCount(lCount As Long)\r\n    If mlCount = lCount Then Exit Property\r\n"
         L"    mlCount = lCount\r\nEnd Property\r\nPublic Property Get lCount() As Long\r\n    lCount = mlCount\r\n"
         L"End Property",
         note, {}},
        {"Insert into a class module", 2, &kInsert, L"Option Explicit",
         L"Option Explicit\r\nPrivate mlCount  As Long\r\nPublic Event lCountChanged()\r\n\r\n" + kFriendLetCount +
             L"\r\nPublic Property Get lCount() As Long\r\n    lCount = mlCount\r\nEnd Property",
         L"", {}},
        {"Encapsulate in a standard module", 1, &kEncapsulate, L"Private mlCount As Long",
         L"Private mlCount As Long\r\n\r\nPublic Property Let lCount(lCount As Long)\r\n    mlCount = lCount\r\n"
         L"End Property\r\nPublic Property Get lCount() As Long\r\n    lCount = mlCount\r\nEnd Property",
         L"Encapsulated:\r\nmlCount\r\n\r\n" + note, {}},
        {"Encapsulate with a project: a Public array ReDim-med elsewhere stays", 1, &kEncapsulate,
         L"Public Items() As Long\r\nPrivate mlCount As Long",
         L"Public Items() As Long\r\nPrivate mlCount As Long\r\n\r\n"
         L"Public Property Let lCount(lCount As Long)\r\n    mlCount = lCount\r\n"
         L"End Property\r\nPublic Property Get lCount() As Long\r\n    lCount = mlCount\r\nEnd Property",
         L"Encapsulated:\r\nmlCount\r\n\r\nLeft as fields:\r\nItems: it is used in Main, line 2, where a property "
         L"cannot stand in for it\r\n\r\n" + note,
         {{L"Main", 1, {L"Public Sub Fill()", L"    ReDim Items(10)", L"End Sub"}}}},
    };
    WriteRegText(kProductKey, L"Raise Changed Event", L"1");
    WriteRegText(kProductKey, L"Friend Setters", L"1");
    std::vector<std::wstring> classes, standards;
    for (const HostCase& host : kHosts)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " in the " + Describe(host));
            StandInHost ide(host.kind);
            LoadedAddIn& loaded = Load(host);
            loaded.Connect(ide, 0);
            std::vector<StandInHost::ProjectModule> project = {{L"Module1", c.kind, Lines(c.module)}};
            project.insert(project.end(), c.others.begin(), c.others.end());
            ide.SetProject(project, 0);
            PutOnClipboard(clipboard);
            std::wstring message = Choose(ide, *c.command);
            EXPECT_EQ(Text(ide.ModuleLines()), c.after);
            EXPECT_EQ(message, c.message);
            (c.kind == 1 ? standards : classes).push_back(Text(ide.ModuleLines()));
            loaded.Disconnect();
        }
    // A document module of the editors is a class.
    for (HostKind kind : {HostKind::OfficeEditor32, HostKind::OfficeEditor64}) {
        StandInHost ide(kind);
        LoadedAddIn& loaded = Load(Via::Extensibility2);
        loaded.Connect(ide, 0);
        ide.SetProject({{L"ThisWorkbook", 100, {L"Option Explicit"}}}, 0);
        PutOnClipboard(clipboard);
        EXPECT_EQ(Choose(ide, kInsert), L"");
        EXPECT_NE(Text(ide.ModuleLines()).find(L"Public Event lCountChanged()"), std::wstring::npos);
        loaded.Disconnect();
    }
    ResetCommandSettings();
    GrammarVerdict asClasses = ParseModules(classes, true), asStandard = ParseModules(standards, false);
    for (const std::string& problem : asClasses.problems) ADD_FAILURE() << "class module " << problem;
    for (const std::string& problem : asStandard.problems) ADD_FAILURE() << "standard module " << problem;
}

// One step back: the fourth command puts the module the second or third
// changed back exactly as it was, while nobody has edited it since.
TEST_F(Inserting, UndoPutsTheModuleBackWhileNobodyEditedIt) {
    const std::wstring module = L"Option Explicit\r\nPublic Count As Long\r\n\r\nPublic Sub Bump()\r\n"
                                L"    Count = Count + 1\r\nEnd Sub";
    for (const HostCase& host : kHosts) {
        SCOPED_TRACE(Describe(host));
        StandInHost ide(host.kind);
        LoadedAddIn& loaded = Load(host);
        loaded.Connect(ide, 0);
        EXPECT_FALSE(ide.IsEnabled(kUndo));
        ide.SetActiveModule(Lines(module));
        ide.SelectInPane(1, 1, 1, 1);
        EXPECT_EQ(Choose(ide, kEncapsulate), L"");
        ASSERT_NE(Text(ide.ModuleLines()), module);
        EXPECT_TRUE(ide.IsEnabled(kUndo));
        EXPECT_EQ(Choose(ide, kUndo), L"");
        EXPECT_EQ(Text(ide.ModuleLines()), module);
        EXPECT_FALSE(ide.IsEnabled(kUndo));
        EXPECT_FALSE(ide.IsEnabledInContextMenu(kUndo));
        EXPECT_EQ(ide.Click(kUndo), 0);  // disabled: the host raises nothing

        // Inserted into an empty module, then edited by the user: nothing
        // is undone, and the user's edit stays.
        ide.SetActiveModule({});
        PutOnClipboard(kDeclarations);
        EXPECT_EQ(Insert(ide), L"");
        EXPECT_EQ(ide.ModuleLines().size(), 2u);
        ide.UserEditsLine(1, L"Private mbA As Boolean ' mine");
        std::vector<std::wstring> edited = ide.ModuleLines();
        EXPECT_EQ(Choose(ide, kUndo), L"The module has been edited since VH Quilloras changed it; nothing was undone.");
        EXPECT_EQ(ide.ModuleLines(), edited);
        EXPECT_FALSE(ide.IsEnabled(kUndo));

        // Inserted and undone: the empty module again.
        ide.SetActiveModule({});
        EXPECT_EQ(Insert(ide), L"");
        EXPECT_EQ(Choose(ide, kUndo), L"");
        EXPECT_EQ(ide.ModuleLines(), std::vector<std::wstring>{});
        loaded.Disconnect();
    }
}

// Implement Interface in each host: a project of an interface class and a
// class that implements it compiles after one command, delegating where
// the class has the member; one step undoes it; a standard module and a
// document module are refused with the reason.
TEST_F(Inserting, ImplementInterfaceWritesTheInterfacesMembersAndUndoes) {
    const std::vector<std::wstring> shape = {L"Public Function Area() As Double", L"End Function",
                                             L"Public Sub Move(ByVal dx As Long)", L"End Sub"};
    const std::vector<std::wstring> square = {L"Implements IShape", L"", L"Public Function Area() As Double",
                                              L"    Area = 4", L"End Function"};
    const std::wstring after = L"Implements IShape\r\n\r\nPublic Function Area() As Double\r\n    Area = 4\r\n"
                               L"End Function\r\n\r\nPrivate Function IShape_Area() As Double\r\n"
                               L"    IShape_Area = Area()\r\nEnd Function\r\n\r\n"
                               L"Private Sub IShape_Move(ByVal dx As Long)\r\n"
                               L"    Err.Raise 5, , \"IShape.Move is not implemented\"\r\nEnd Sub";
    for (const HostCase& host : kHosts) {
        SCOPED_TRACE(Describe(host));
        StandInHost ide(host.kind);
        LoadedAddIn& loaded = Load(host);
        loaded.Connect(ide, 0);
        ide.SetProject({{L"Square", 2, square}, {L"IShape", 2, shape}}, 0);
        EXPECT_EQ(Choose(ide, kImplement), L"Written:\r\nIShape_Area\r\nIShape_Move");
        EXPECT_EQ(Text(ide.ModuleLines()), after);
        EXPECT_EQ(ide.Selection(), std::make_pair(7L, 1L));
        GrammarVerdict verdict = ParseModules({Text(ide.ModuleLines())});
        for (const std::string& problem : verdict.problems) ADD_FAILURE() << problem;
        EXPECT_EQ(Choose(ide, kImplement), L"Every member of the interfaces is implemented already.");
        EXPECT_EQ(Choose(ide, kUndo), L"");
        EXPECT_EQ(ide.ModuleLines(), square);

        ide.SetProject({{L"Module1", 1, square}, {L"IShape", 2, shape}}, 0);
        EXPECT_EQ(Choose(ide, kImplement),
                  L"A standard module cannot implement an interface: Implements is for class modules.");
        EXPECT_EQ(ide.ModuleLines(), square);
        if (host.kind != HostKind::VisualBasic6) {
            ide.SetProject({{L"Sheet1", 100, square}, {L"IShape", 2, shape}}, 0);
            EXPECT_NE(Choose(ide, kImplement).find(L"known to crash its host"), std::wstring::npos);
            EXPECT_EQ(ide.ModuleLines(), square);
        }
        loaded.Disconnect();
    }
}

// Extract Interface in each host: a new class module I<class> holding the
// Public members' signatures, the class implementing it by handing over to
// its own members; one step undoes both, the new module included.
TEST_F(Inserting, ExtractInterfaceMakesTheInterfaceAndTheClassImplementsIt) {
    const std::vector<std::wstring> square = {L"Option Explicit", L"Public Name As String", L"",
                                              L"Public Function Area() As Double", L"    Area = 4", L"End Function",
                                              L"Public Sub Log(ParamArray items() As Variant)", L"End Sub"};
    const std::wstring interfaceText = L"Option Explicit\r\nPublic Name As String\r\n\r\n"
                                       L"Public Function Area() As Double\r\nEnd Function";
    const std::wstring after =
        L"Option Explicit\r\nImplements ISquare\r\nPublic Name As String\r\n\r\n"
        L"Public Function Area() As Double\r\n    Area = 4\r\nEnd Function\r\n"
        L"Public Sub Log(ParamArray items() As Variant)\r\nEnd Sub\r\n\r\n"
        L"Private Property Get ISquare_Name() As String\r\n    ISquare_Name = Name\r\nEnd Property\r\n\r\n"
        L"Private Property Let ISquare_Name(ByVal RHS As String)\r\n    Name = RHS\r\nEnd Property\r\n\r\n"
        L"Private Function ISquare_Area() As Double\r\n    ISquare_Area = Area()\r\nEnd Function";
    for (const HostCase& host : kHosts) {
        SCOPED_TRACE(Describe(host));
        StandInHost ide(host.kind);
        LoadedAddIn& loaded = Load(host);
        loaded.Connect(ide, 0);
        ide.SetProject({{L"Square", 2, square}, {L"Module1", 1, {}}}, 0);
        EXPECT_EQ(Choose(ide, kExtract), L"ISquare holds:\r\nName\r\nArea\r\n\r\nLeft out:\r\n"
                                         L"Log: a ParamArray parameter cannot be implemented");
        EXPECT_EQ(ide.ModuleNames(), (std::vector<std::wstring>{L"Square", L"Module1", L"ISquare"}));
        EXPECT_EQ(Text(ide.ModuleLinesOf(L"ISquare")), interfaceText);
        EXPECT_EQ(Text(ide.ModuleLines()), after);
        GrammarVerdict verdict = ParseModules({Text(ide.ModuleLines()), interfaceText});
        for (const std::string& problem : verdict.problems) ADD_FAILURE() << problem;
        EXPECT_EQ(Choose(ide, kUndo), L"");
        EXPECT_EQ(ide.ModuleLines(), square);
        EXPECT_EQ(ide.ModuleNames(), (std::vector<std::wstring>{L"Square", L"Module1"}));

        // A module of that name already: nothing is made.
        ide.SetProject({{L"Square", 2, square}, {L"ISquare", 2, {}}}, 0);
        EXPECT_EQ(Choose(ide, kExtract),
                  L"The project has a module named ISquare already: rename it, then choose this command again.");
        EXPECT_EQ(ide.ModuleNames().size(), 2u);
        EXPECT_EQ(ide.ModuleLines(), square);
        loaded.Disconnect();
    }
}

// The interface of a public class is public too (PublicNotCreatable), or
// VB would refuse the class ("Private object modules cannot be used in
// public object modules"); a private class's interface stays private. If
// the host refuses the Instancing, nothing is made.
TEST_F(Inserting, ExtractInterfaceGivesAPublicClassAPublicInterface) {
    const std::vector<std::wstring> square = {L"Option Explicit", L"Public Function Area() As Double",
                                              L"    Area = 4", L"End Function"};
    struct Case {
        HostKind kind;
        long classInstancing, interfaceInstancing;
    } cases[] = {{HostKind::VisualBasic6, 5, 2}, {HostKind::VisualBasic6, 1, 1},
                 {HostKind::OfficeEditor64, 2, 2}, {HostKind::OfficeEditor64, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(HostName(c.kind)) + ", class Instancing " + std::to_string(c.classInstancing));
        HostCase host = {c.kind, Via::Extensibility2};
        StandInHost ide(c.kind);
        Load(host).Connect(ide, 0);
        ide.SetProject({{L"Square", 2, square}}, 0);
        ide.SetInstancing(L"Square", c.classInstancing);
        std::wstring message = Choose(ide, kExtract);
        EXPECT_EQ(ide.InstancingOf(L"ISquare"), c.interfaceInstancing);
        EXPECT_EQ(message.find(L"ISquare is made PublicNotCreatable") != std::wstring::npos,
                  c.interfaceInstancing == 2)
            << testing::PrintToString(message);
        if (c.interfaceInstancing != 2) continue;
        ide.SetProject({{L"Square", 2, square}}, 0);
        ide.SetInstancing(L"Square", c.classInstancing);
        ide.FailCalls({L"Property.Value(let)"}, 1);
        EXPECT_EQ(Choose(ide, kExtract), L"Adding the module ISquare failed: Out of memory\r\nNothing was changed.");
        EXPECT_EQ(ide.ModuleNames(), std::vector<std::wstring>{L"Square"});
        EXPECT_EQ(ide.ModuleLines(), square);
    }
}

// ---------------------------------------------------------------------------
// All or nothing: the hosts fail on purpose.

const std::vector<std::wstring> kPerson = {
    L"Option Explicit", L"Private mName As String", L"Private mCount As Long", L"",
    L"Public Function Describe() As String", L"    Describe = mName & \" (\" & mCount & \")\"", L"End Function",
    L"", L"Public Sub Clear()", L"    mName = \"\"", L"    mCount = 0", L"End Sub"};
const std::vector<std::wstring> kUser = {L"Public Sub Touch(p As Person)", L"    p.Clear", L"End Sub"};
const std::vector<std::wstring> kShape = {L"Public Function Area() As Double", L"End Function",
                                          L"Public Sub Move(ByVal dx As Long)", L"End Sub"};
const std::vector<std::wstring> kSquare = {L"Option Explicit", L"Implements IShape", L"Private mSide As Double", L"",
                                           L"Public Function Area() As Double", L"    Area = mSide * mSide",
                                           L"End Function"};

// Every module of the project, by name, as the host holds it.
std::map<std::wstring, std::wstring> ProjectTexts(const StandInHost& ide) {
    std::map<std::wstring, std::wstring> texts;
    for (const std::wstring& name : ide.ModuleNames()) texts[name] = Text(ide.ModuleLinesOf(name));
    return texts;
}

class Transactions : public Inserting {
protected:
    // A command, and what comes before it (a project, a first command for
    // an undo).
    struct CommandCase {
        const char* what;
        std::wstring command;
        std::function<void(Transactions&, StandInHost&)> prepare;
        std::wstring changed;  // the module whose edits fail
    };
    static std::vector<CommandCase> Commands() {
        auto person = [](Transactions&, StandInHost& ide) {
            ide.SetProject({{L"Person", 2, kPerson}, {L"Module1", 1, kUser}}, 0);
        };
        auto square = [](Transactions&, StandInHost& ide) {
            ide.SetProject({{L"Square", 2, kSquare}, {L"IShape", 2, kShape}}, 0);
        };
        auto extractable = [](Transactions&, StandInHost& ide) {
            ide.SetProject({{L"Square", 2, {L"Option Explicit", L"Public Name As String", L"",
                                             L"Public Function Area() As Double", L"    Area = 4", L"End Function"}},
                            {L"Module1", 1, {}}},
                           0);
        };
        return {
            {"Encapsulate Fields", kEncapsulate, person, L"Person"},
            {"Insert Quilloras Code", kInsert,
             [person](Transactions& t, StandInHost& ide) {
                 person(t, ide);
                 PutOnClipboard(kDeclarations + kProcedures);
             },
             L"Person"},
            {"Implement Interface", kImplement, square, L"Square"},
            {"Extract Interface", kExtract, extractable, L"Square"},
            {"Undo of Encapsulate Fields", kUndo,
             [person](Transactions& t, StandInHost& ide) {
                 person(t, ide);
                 t.Choose(ide, kEncapsulate);
             },
             L"Person"},
            {"Undo of Extract Interface", kUndo,
             [extractable](Transactions& t, StandInHost& ide) {
                 extractable(t, ide);
                 t.Choose(ide, kExtract);
             },
             L"Square"},
        };
    }
    StandInHost& Fresh(const HostCase& host) {
        ide.reset();
        ide = std::make_unique<StandInHost>(host.kind);
        Load(host).Connect(*ide, 0);
        return *ide;
    }
    std::unique_ptr<StandInHost> ide;
};

const HostCase kFaultHosts[] = {{HostKind::VisualBasic6, Via::Extensibility},
                                {HostKind::OfficeEditor64, Via::Extensibility2}};

// Edit N of a command fails (the first, the second, one in the middle, the
// last): every module reads as before, the message names the step and
// says nothing changed, and the command then runs as if it never failed.
// Where putting the module back fails too, the message says so and the
// module's text is on the clipboard.
TEST_F(Transactions, AFailedEditChangesNothingAndSaysWhichStepFailed) {
    for (const HostCase& host : kFaultHosts)
        for (const CommandCase& c : Commands()) {
            SCOPED_TRACE(std::string(c.what) + " in the " + Describe(host));
            StandInHost& dry = Fresh(host);
            c.prepare(*this, dry);
            int before = dry.EditCalls();
            std::wstring succeeded = Choose(dry, c.command);
            int edits = dry.EditCalls() - before;
            std::map<std::wstring, std::wstring> done = ProjectTexts(dry);
            ASSERT_GT(edits, 0);
            std::set<int> failing = {1, 2, (edits + 1) / 2, edits};
            for (int n : failing) {
                if (n > edits) continue;
                SCOPED_TRACE("edit " + std::to_string(n) + " of " + std::to_string(edits) + " fails");
                StandInHost& host2 = Fresh(host);
                c.prepare(*this, host2);
                std::map<std::wstring, std::wstring> original = ProjectTexts(host2);
                host2.FailCalls(StandInHost::EditMembers(), n);
                std::wstring message = Choose(host2, c.command);
                EXPECT_EQ(ProjectTexts(host2), original);
                const std::wstring tail = L" failed: Out of memory\r\nNothing was changed.";
                bool named = message == L"Changing " + c.changed + tail || message == L"Adding the module ISquare" + tail;
                EXPECT_TRUE(named) << testing::PrintToString(message);
                // Nothing half done stands in the way: the command works.
                host2.ClearFaults();
                EXPECT_EQ(Choose(host2, c.command), succeeded);
                EXPECT_EQ(ProjectTexts(host2), done);
            }
            if (edits < 2 || c.command == kExtract) continue;
            // Putting it back fails as well: said, and nothing is lost.
            StandInHost& host3 = Fresh(host);
            c.prepare(*this, host3);
            std::wstring original = Text(host3.ModuleLinesOf(c.changed));
            host3.FailCalls(StandInHost::EditMembers(), 2, 1000);
            if (c.command != kInsert) PutOnClipboard(L"something else");  // Insert's code stays there
            std::wstring message = Choose(host3, c.command);
            EXPECT_EQ(message, L"Changing " + c.changed + L" failed: Out of memory\r\n" + c.changed +
                                   L" could not be put back (Out of memory): it may be half changed.\r\n"
                                   L"The module's text as it was is on the clipboard.");
            EXPECT_EQ(ClipboardText(), original);
        }
}

// The other ways a command can fail before or while it writes, each with
// the exact message and every module as it was.
TEST_F(Transactions, FailedReadsAndComponentsAndAChangedModuleChangeNothing) {
    const std::wstring unchanged = L"\r\nNothing was changed.";
    struct Case {
        const char* what;
        std::wstring command;
        std::function<void(Transactions&, StandInHost&)> prepare;
        std::function<void(StandInHost&)> fault;
        std::wstring message;
        std::vector<std::wstring> names;  // the project's modules afterwards
    };
    std::vector<CommandCase> commands = Commands();
    auto prepareOf = [&](const std::wstring& command, size_t index = 0) {
        size_t seen = 0;
        for (const CommandCase& c : commands)
            if (c.command == command && seen++ == index) return c.prepare;
        return commands[0].prepare;
    };
    const std::vector<std::wstring> person = {L"Person", L"Module1"};
    const std::vector<std::wstring> square = {L"Square", L"Module1"};
    Case cases[] = {
        {"another module cannot be read", kEncapsulate, prepareOf(kEncapsulate),
         [](StandInHost& ide) { ide.FailCalls({L"CodeModule.Lines"}, 2); },
         L"The module Module1 could not be read: Out of memory" + unchanged, person},
        {"the module changes between reading and writing", kEncapsulate, prepareOf(kEncapsulate),
         [](StandInHost& ide) {
             ide.BeforeCall(L"CodeModule.Lines", 3, [&ide] { ide.UserEditsLine(4, L"' typed meanwhile"); });
         },
         L"Person has been changed since VH Quilloras read it." + unchanged, person},
        {"the module cannot be read back", kEncapsulate, prepareOf(kEncapsulate),
         [](StandInHost& ide) { ide.FailCalls({L"CodeModule.Lines"}, 4); },
         L"Reading Person back failed: Out of memory" + unchanged, person},
        {"no new module", kExtract, prepareOf(kExtract),
         [](StandInHost& ide) { ide.FailCalls({L"VBComponents.Add"}, 1); },
         L"Adding the module ISquare failed: Out of memory" + unchanged, square},
        {"the new module cannot be named", kExtract, prepareOf(kExtract),
         [](StandInHost& ide) { ide.FailCalls({L"VBComponent.Name(let)"}, 1); },
         L"Adding the module ISquare failed: Out of memory" + unchanged, square},
        {"the undo cannot remove the new module", kUndo, prepareOf(kUndo, 1),
         [](StandInHost& ide) { ide.FailCalls({L"VBComponents.Remove"}, 1); },
         L"Removing the module ISquare failed: Out of memory" + unchanged,
         {L"Square", L"Module1", L"ISquare"}},
    };
    for (const HostCase& host : kFaultHosts)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " in the " + Describe(host));
            StandInHost& ide = Fresh(host);
            c.prepare(*this, ide);
            std::map<std::wstring, std::wstring> original = ProjectTexts(ide);
            int editsBefore = ide.EditCalls();
            c.fault(ide);
            std::wstring expectedText;
            EXPECT_EQ(Choose(ide, c.command), c.message);
            std::map<std::wstring, std::wstring> after = ProjectTexts(ide);
            if (std::string(c.what) == "the module changes between reading and writing") {
                // The user's edit stays; nothing of the command's is there.
                std::vector<std::wstring> typed = kPerson;
                typed[3] = L"' typed meanwhile";
                original[L"Person"] = Text(typed);
            }
            EXPECT_EQ(after, original);
            EXPECT_EQ(ide.ModuleNames(), c.names);
            if (c.command == kEncapsulate && std::string(c.what) != "the module cannot be read back") {
                EXPECT_EQ(ide.EditCalls(), editsBefore) << "written before the reads were complete";
            }
            // A failed undo can be tried again.
            if (c.command == kUndo) {
                ide.ClearFaults();
                EXPECT_EQ(Choose(ide, kUndo), L"");
                EXPECT_EQ(ide.ModuleNames(), square);
            }
        }
}

// A line the change would make longer than Visual Basic holds, with no
// place to continue it: nothing is written, and the message says which.
TEST_F(Transactions, ALineTooLongForVisualBasicIsNeverWritten) {
    std::wstring line = L"    Describe = Name + \"" + std::wstring(1023 - 24, L'x') + L"\"";
    ASSERT_EQ(line.size(), 1023u);
    const std::vector<std::wstring> module = {L"Public Name As String", L"",
                                              L"Public Function Describe() As String", line, L"End Function"};
    for (const HostCase& host : kFaultHosts) {
        SCOPED_TRACE(Describe(host));
        StandInHost& ide = Fresh(host);
        ide.SetProject({{L"Person", 2, module}}, 0);
        EXPECT_EQ(Choose(ide, kEncapsulate), L"Line 4 of Person would be 1024 characters long; Visual Basic holds at "
                                             L"most 1,023.\r\nNothing was changed.");
        EXPECT_EQ(ide.ModuleLines(), module);
        EXPECT_EQ(ide.EditCalls(), 0);
    }
}

// A second click while the first run's message is open does nothing.
StandInHost* gClicked = nullptr;
int gSecondClicks = 0, gReadsBySecond = 0;

// Encapsulate clicked again from the message loop, as the host's menu would.
void CALLBACK ClickAgain(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    int reads = gClicked->Calls(L"CodeModule.Lines");
    gSecondClicks = gClicked->Click(kEncapsulate);
    gReadsBySecond = gClicked->Calls(L"CodeModule.Lines") - reads;
}

TEST_F(Transactions, OneCommandAtATime) {
    for (const HostCase& host : kFaultHosts) {
        SCOPED_TRACE(Describe(host));
        StandInHost& ide = Fresh(host);
        // A field left alone makes the command say so after its change.
        std::vector<std::wstring> module = kPerson;
        module.insert(module.begin() + 1, L"Private WithEvents mApp As Application");
        ide.SetProject({{L"Person", 2, module}, {L"Module1", 1, kUser}}, 0);
        gClicked = &ide;
        gSecondClicks = gReadsBySecond = -1;
        // The second click arrives through the message box's own loop, as
        // the host's menu would deliver it.
        ASSERT_TRUE(WaitFor([&] { return ide.IsEnabled(kEncapsulate); }, 3000));
        UINT_PTR timer = SetTimer(nullptr, 0, 1, ClickAgain);
        std::wstring message = Choose(ide, kEncapsulate);
        KillTimer(nullptr, timer);
        EXPECT_NE(message.find(L"Left as fields:"), std::wstring::npos) << testing::PrintToString(message);
        EXPECT_EQ(gSecondClicks, 1);   // the click reached the add-in,
        EXPECT_EQ(gReadsBySecond, 0);  // which did nothing with it
        EXPECT_EQ(Choose(ide, kUndo), L"");
        EXPECT_EQ(ide.ModuleLines(), module);
    }
}

// The command is offered while a code pane is active, and goes with the
// connection.
TEST_F(Inserting, TheCommandFollowsTheActivePaneAndTheConnection) {
    for (const HostCase& host : kHosts) {
        SCOPED_TRACE(Describe(host));
        StandInHost ide(host.kind);
        LoadedAddIn& loaded = Load(host);
        loaded.Connect(ide, 1);
        loaded.StartupComplete();
        EXPECT_EQ(ide.Commands(), kCommands);
        EXPECT_FALSE(ide.IsEnabled(kInsert));
        ide.SetActiveModule({});
        EXPECT_TRUE(WaitFor([&] { return ide.IsEnabled(kInsert); }, 3000));
        EXPECT_TRUE(ide.IsEnabled(kEncapsulate));
        ide.ClearActivePane();
        EXPECT_TRUE(WaitFor([&] { return !ide.IsEnabled(kInsert); }, 3000));
        EXPECT_FALSE(ide.IsEnabled(kEncapsulate));
        EXPECT_TRUE(ide.IsEnabled(kShow));
        loaded.Disconnect();
        EXPECT_EQ(ide.Commands(), kNoCommands);
        Pump(700);  // no timer left to call into a host that is gone
    }
}

// ---------------------------------------------------------------------------
// The add-in list file, VBAddin.INI in the Windows folder.

// The preview: each module command shows what it will do, change by
// change, before it writes anything; the user leaves out what he wants and
// applies exactly what he sees, or cancels and nothing is touched.
class Previewing : public Transactions {
protected:
    void SetUp() override {
        Transactions::SetUp();
        WriteRegText(kProductKey, L"Preview before changing", L"1");
    }
    // Chooses a command and, from another thread, acts on its preview as a
    // user would; a message box after it is answered with OK. Whether a
    // preview appeared.
    bool WithPreview(StandInHost& host, const std::wstring& command, const std::wstring& caption,
                     const std::function<void(HWND dialog)>& act) {
        std::atomic<bool> seen{false};
        Choose(host, command, [&] {
            HWND dialog = FindWindowW(nullptr, caption.c_str());
            if (seen || !dialog || !IsWindowVisible(dialog)) return;
            seen = true;
            act(dialog);
            // A preview the case left open is cancelled, so that the command
            // ends.
            if (!WaitFor([&] { return !IsWindow(dialog); }, 3000)) PostMessageW(dialog, WM_CLOSE, 0, 0);
        });
        return seen;
    }
    static HWND Units(HWND dialog) { return ChildrenOfClass(dialog, L"ListBox")[0]; }
    // The listing as Ctrl+C copies it.
    static std::wstring Listing(HWND dialog) {
        SendMessageW(ChildrenOfClass(dialog, L"ListBox")[1], WM_COPY, 0, 0);
        return ClipboardText();
    }
    static std::vector<std::wstring> UnitLines(HWND dialog) {
        std::vector<std::wstring> lines;
        for (int i = 0; i < ListCount(Units(dialog)); ++i) lines.push_back(ListLine(Units(dialog), i));
        return lines;
    }
    // A unit's box cleared as the keyboard clears it: the line, then Space.
    static void Untick(HWND dialog, int index) {
        SendMessageW(Units(dialog), LB_SETCURSEL, WPARAM(index), 0);
        SendMessageW(Units(dialog), WM_CHAR, L' ', 0);
    }
};

const HostCase kPreviewHost = {HostKind::OfficeEditor64, Via::Extensibility2};

// For each command: its units and its listing, exactly; Escape then leaves
// every module of the project as it was, with no edit call made.
TEST_F(Previewing, EachCommandShowsItsChangeLineByLineAndEscapeChangesNothing) {
    struct Case {
        const char* what;
        std::wstring command, caption;
        std::function<void(Transactions&, StandInHost&)> prepare;
        std::vector<std::wstring> units;
        std::wstring listing;
    };
    std::vector<CommandCase> commands = Commands();
    const std::wstring personTail = L"\u2026 line 10\r\n      mName = \"\"\r\n      mCount = 0\r\n  End Sub\r\n+ \r\n";
    std::vector<Case> cases = {
        {"Encapsulate Fields", kEncapsulate, L"Encapsulate Fields - Preview", commands[0].prepare,
         {L"mName", L"mCount"},
         L"Person\r\n" + personTail +
             L"+ Public Property Let Name(Name As String)\r\n+     mName = Name\r\n+ End Property\r\n"
             L"+ Public Property Get Name() As String\r\n+     Name = mName\r\n+ End Property\r\n+ \r\n"
             L"+ Public Property Let Count(Count As Long)\r\n+     mCount = Count\r\n+ End Property\r\n"
             L"+ Public Property Get Count() As Long\r\n+     Count = mCount\r\n+ End Property\r\n"},
        {"Insert Quilloras Code", kInsert, L"Insert Quilloras Code - Preview", commands[1].prepare, {L"bA", L"bB"},
         L"Person\r\n  Option Explicit\r\n  Private mName As String\r\n  Private mCount As Long\r\n"
         L"+ Private mbA  As Boolean\r\n+ Private mbB  As Boolean\r\n  \r\n"
         L"  Public Function Describe() As String\r\n      Describe = mName & \" (\" & mCount & \")\"\r\n" +
             personTail +
             L"+ Public Property Let bA(bA As Boolean)\r\n+     mbA = bA\r\n+ End Property\r\n"
             L"+ Public Property Get bA() As Boolean\r\n+     bA = mbA\r\n+ End Property\r\n+ \r\n"
             L"+ Public Property Get bB() As Boolean\r\n+     bB = mbB\r\n+ End Property\r\n"},
        {"Implement Interface", kImplement, L"Implement Interface - Preview", commands[2].prepare,
         {L"IShape_Area", L"IShape_Move"},
         L"Square\r\n\u2026 line 5\r\n  Public Function Area() As Double\r\n      Area = mSide * mSide\r\n"
         L"  End Function\r\n+ \r\n+ Private Function IShape_Area() As Double\r\n+     IShape_Area = Area()\r\n"
         L"+ End Function\r\n+ \r\n+ Private Sub IShape_Move(ByVal dx As Long)\r\n"
         L"+     Err.Raise 5, , \"IShape.Move is not implemented\"\r\n+ End Sub\r\n"},
        {"Extract Interface", kExtract, L"Extract Interface - Preview", commands[3].prepare, {L"Name", L"Area"},
         L"ISquare (a new module)\r\n+ Option Explicit\r\n+ Public Name As String\r\n+ \r\n"
         L"+ Public Function Area() As Double\r\n+ End Function\r\n"
         L"Square\r\n  Option Explicit\r\n+ Implements ISquare\r\n  Public Name As String\r\n  \r\n"
         L"  Public Function Area() As Double\r\n      Area = 4\r\n  End Function\r\n+ \r\n"
         L"+ Private Property Get ISquare_Name() As String\r\n+     ISquare_Name = Name\r\n+ End Property\r\n+ \r\n"
         L"+ Private Property Let ISquare_Name(ByVal RHS As String)\r\n+     Name = RHS\r\n+ End Property\r\n+ \r\n"
         L"+ Private Function ISquare_Area() As Double\r\n+     ISquare_Area = Area()\r\n+ End Function\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StandInHost& host = Fresh(kPreviewHost);
        c.prepare(*this, host);
        std::map<std::wstring, std::wstring> original = ProjectTexts(host);
        std::wstring clipboard = ClipboardText();
        int before = host.EditCalls();
        std::wstring listing;
        std::vector<std::wstring> units;
        EXPECT_TRUE(WithPreview(host, c.command, c.caption, [&](HWND dialog) {
            units = UnitLines(dialog);
            listing = Listing(dialog);
            Keyboard(VK_ESCAPE);
        }));
        EXPECT_EQ(units, c.units);
        EXPECT_EQ(listing, c.listing);
        EXPECT_EQ(ProjectTexts(host), original);
        EXPECT_EQ(host.EditCalls(), before);
        PutOnClipboard(clipboard);
    }
}

// A field left out stays a field, its uses as they were; Enter applies the
// plan the listing shows at that moment, and Undo takes it back in one step.
TEST_F(Previewing, AFieldLeftOutStaysAFieldAndEnterAppliesWhatIsShown) {
    StandInHost& host = Fresh(kPreviewHost);
    // A Public field renamed where it is used, and a Private one.
    std::vector<std::wstring> module = {L"Option Explicit", L"Public Total As Long", L"Private mCount As Long", L"",
                                        L"Public Sub Add(ByVal n As Long)", L"    Total = Total + n",
                                        L"    mCount = mCount + 1", L"End Sub"};
    host.SetProject({{L"Tally", 2, module}}, 0);
    std::wstring shown;
    EXPECT_TRUE(WithPreview(host, kEncapsulate, L"Encapsulate Fields - Preview", [&](HWND dialog) {
        Untick(dialog, 0);
        shown = Listing(dialog);
        Keyboard(VK_RETURN);
    }));
    // Total is in the listing only as context: kept as it is.
    EXPECT_EQ(shown, L"Tally\r\n\u2026 line 6\r\n      Total = Total + n\r\n      mCount = mCount + 1\r\n"
                     L"  End Sub\r\n+ \r\n+ Public Property Let Count(Count As Long)\r\n+     mCount = Count\r\n"
                     L"+ End Property\r\n+ Public Property Get Count() As Long\r\n+     Count = mCount\r\n"
                     L"+ End Property\r\n");
    std::vector<std::wstring> after = {L"Option Explicit", L"Public Total As Long", L"Private mCount As Long", L"",
                                       L"Public Sub Add(ByVal n As Long)", L"    Total = Total + n",
                                       L"    mCount = mCount + 1", L"End Sub", L"",
                                       L"Public Property Let Count(Count As Long)", L"    mCount = Count",
                                       L"End Property", L"Public Property Get Count() As Long", L"    Count = mCount",
                                       L"End Property"};
    EXPECT_EQ(host.ModuleLines(), after);
    for (const std::string& problem : ParseModules({Text(host.ModuleLines())}).problems) ADD_FAILURE() << problem;
    // Every added line the preview showed is in the module, in its order.
    std::vector<std::wstring> written = host.ModuleLines();
    size_t at = 0;
    for (const std::wstring& line : Lines(shown))
        if (line.rfind(L"+ ", 0) == 0) {
            auto found = std::find(written.begin() + long(at), written.end(), line.substr(2));
            ASSERT_NE(found, written.end()) << testing::PrintToString(line);
            at = size_t(found - written.begin()) + 1;
        }
    Choose(host, kUndo);
    EXPECT_EQ(host.ModuleLines(), module);
}

// What serves only a property left out goes with it: Insert without bA
// writes neither bA's procedures nor its member mbA; Implement without
// IShape_Move writes only IShape_Area.
TEST_F(Previewing, AUnitLeftOutTakesWhatServesItAlong) {
    StandInHost& host = Fresh(kPreviewHost);
    Commands()[1].prepare(*this, host);
    EXPECT_TRUE(WithPreview(host, kInsert, L"Insert Quilloras Code - Preview", [&](HWND dialog) {
        Untick(dialog, 0);
        SendMessageW(ChildWithText(dialog, L"Button", L"&Apply"), BM_CLICK, 0, 0);
    }));
    std::vector<std::wstring> inserted = kPerson;
    inserted.insert(inserted.begin() + 3, L"Private mbB  As Boolean");
    for (const wchar_t* line : {L"", L"Public Property Get bB() As Boolean", L"    bB = mbB", L"End Property"})
        inserted.push_back(line);
    EXPECT_EQ(host.ModuleLines(), inserted);
    for (const std::string& problem : ParseModules({Text(host.ModuleLines())}).problems) ADD_FAILURE() << problem;

    Commands()[2].prepare(*this, host);
    EXPECT_TRUE(WithPreview(host, kImplement, L"Implement Interface - Preview", [&](HWND dialog) {
        Untick(dialog, 1);
        SendMessageW(ChildWithText(dialog, L"Button", L"&Apply"), BM_CLICK, 0, 0);
    }));
    std::vector<std::wstring> implemented = kSquare;
    for (const wchar_t* line : {L"", L"Private Function IShape_Area() As Double", L"    IShape_Area = Area()",
                                L"End Function"})
        implemented.push_back(line);
    EXPECT_EQ(host.ModuleLinesOf(L"Square"), implemented);
    for (const std::string& problem : ParseModules({Text(implemented), Text(kShape)}).problems) ADD_FAILURE() << problem;
}

// The user types into the module while its preview is open: Apply then
// changes nothing, says why, and keeps what he typed.
TEST_F(Previewing, AModuleEditedWhileThePreviewIsOpenIsLeftAlone) {
    StandInHost& host = Fresh(kPreviewHost);
    Commands()[0].prepare(*this, host);
    std::wstring message;
    EXPECT_TRUE(WithPreview(host, kEncapsulate, L"Encapsulate Fields - Preview", [&](HWND dialog) {
        host.UserEditsLine(4, L"' typed meanwhile");
        SendMessageW(ChildWithText(dialog, L"Button", L"&Apply"), BM_CLICK, 0, 0);
        HWND box = nullptr;
        WaitFor([&] { return (box = FindWindowW(L"#32770", L"VHQ")) != nullptr && IsWindowVisible(box); });
        for (HWND child : ChildrenOfClass(box, L"Static"))
            if (!WindowText(child).empty()) message = WindowText(child);
    }));
    EXPECT_EQ(message, L"Person has been changed since VH Quilloras read it.\r\nNothing was changed.");
    std::vector<std::wstring> typed = kPerson;
    typed[3] = L"' typed meanwhile";
    EXPECT_EQ(host.ModuleLines(), typed);
}

// With every unit cleared there is nothing to apply: Apply is disabled and
// the listing says why; Enter then changes nothing.
TEST_F(Previewing, NothingTickedLeavesNothingToApply) {
    StandInHost& host = Fresh(kPreviewHost);
    Commands()[3].prepare(*this, host);
    std::map<std::wstring, std::wstring> original = ProjectTexts(host);
    bool applyEnabled = true;
    std::wstring shown;
    EXPECT_TRUE(WithPreview(host, kExtract, L"Extract Interface - Preview", [&](HWND dialog) {
        for (int i = 0; i < ListCount(Units(dialog)); ++i) Untick(dialog, i);
        applyEnabled = IsWindowEnabled(ChildWithText(dialog, L"Button", L"&Apply")) != FALSE;
        shown = Listing(dialog);
        Keyboard(VK_RETURN);
        Pump(300);
        if (IsWindow(dialog)) Keyboard(VK_ESCAPE);
    }));
    EXPECT_FALSE(applyEnabled);
    EXPECT_EQ(shown, L"Nothing is ticked: Apply would change nothing.\r\n");
    EXPECT_EQ(ProjectTexts(host), original);
}

// The box "Preview before changing" is the stored option: cleared, the
// next command applies at once, as the commands did before the preview.
TEST_F(Previewing, TheOptionClearedInThePreviewAppliesTheNextCommandAtOnce) {
    StandInHost& host = Fresh(kPreviewHost);
    Commands()[2].prepare(*this, host);
    EXPECT_TRUE(WithPreview(host, kImplement, L"Implement Interface - Preview", [&](HWND dialog) {
        SendMessageW(ChildWithText(dialog, L"Button", L"&Preview before changing"), BM_CLICK, 0, 0);
        SendMessageW(ChildWithText(dialog, L"Button", L"&Apply"), BM_CLICK, 0, 0);
    }));
    EXPECT_EQ(ReadRegText(kProductKey, L"Preview before changing"), L"0");
    EXPECT_NE(Text(host.ModuleLines()).find(L"Private Sub IShape_Move"), std::wstring::npos);
    Commands()[0].prepare(*this, host);
    EXPECT_FALSE(WithPreview(host, kEncapsulate, L"Encapsulate Fields - Preview", [](HWND) {}));
    EXPECT_NE(Text(host.ModuleLines()).find(L"Public Property Get Name() As String"), std::wstring::npos);
}

// The preview opens where the user left it, as large as he made it.
TEST_F(Previewing, ThePreviewKeepsItsSizeAndPlace) {
    StandInHost& host = Fresh(kPreviewHost);
    Commands()[2].prepare(*this, host);
    RECT first = {}, second = {};
    EXPECT_TRUE(WithPreview(host, kImplement, L"Implement Interface - Preview", [&](HWND dialog) {
        SetWindowPos(dialog, nullptr, 40, 30, 900, 640, SWP_NOZORDER);
        GetWindowRect(dialog, &first);
        Keyboard(VK_ESCAPE);
    }));
    EXPECT_TRUE(WithPreview(host, kImplement, L"Implement Interface - Preview", [&](HWND dialog) {
        GetWindowRect(dialog, &second);
        Keyboard(VK_ESCAPE);
    }));
    EXPECT_EQ(std::vector<LONG>({second.left, second.top, second.right, second.bottom}),
              std::vector<LONG>({first.left, first.top, first.right, first.bottom}));
    EXPECT_EQ(first.right - first.left, 900);
}


// Moved mostly off the screen, the preview opens again whole inside the
// work area.
TEST_F(Previewing, ThePreviewOpensInsideTheWorkArea) {
    StandInHost& host = Fresh(kPreviewHost);
    Commands()[2].prepare(*this, host);
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT shown = {};
    EXPECT_TRUE(WithPreview(host, kImplement, L"Implement Interface - Preview", [&](HWND dialog) {
        SetWindowPos(dialog, nullptr, work.right - 100, work.bottom - 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        Keyboard(VK_ESCAPE);
    }));
    EXPECT_TRUE(WithPreview(host, kImplement, L"Implement Interface - Preview", [&](HWND dialog) {
        GetWindowRect(dialog, &shown);
        Keyboard(VK_ESCAPE);
    }));
    EXPECT_GE(shown.left, work.left);
    EXPECT_GE(shown.top, work.top);
    EXPECT_LE(shown.right, work.right);
    EXPECT_LE(shown.bottom, work.bottom);
}

// The preview opens with the focus on its boxes, the line with the caret
// marked; Apply is drawn as the button Enter presses; Ctrl+C copies the
// listing from anywhere in it.
TEST_F(Previewing, ThePreviewsKeysCopyFromAnywhereAndApplyLooksTheDefault) {
    StandInHost& host = Fresh(kPreviewHost);
    Commands()[0].prepare(*this, host);
    std::wstring expected, copied, copiedFromBox;
    bool focused = false, applyDefault = false;
    EXPECT_TRUE(WithPreview(host, kEncapsulate, L"Encapsulate Fields - Preview", [&](HWND dialog) {
        focused = WaitFor([&] { return FocusIn(dialog) == Units(dialog); });
        HWND apply = ChildWithText(dialog, L"Button", L"&Apply");
        applyDefault = (GetWindowLongW(apply, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
        expected = Listing(dialog);
        PutOnClipboard(L"something else");
        SendMessageW(Units(dialog), WM_CHAR, 3, 0);  // Ctrl+C
        copied = ClipboardText();
        PutOnClipboard(L"something else");
        SendMessageW(ChildWithText(dialog, L"Button", L"&Preview before changing"), WM_CHAR, 3, 0);
        copiedFromBox = ClipboardText();
        Keyboard(VK_ESCAPE);
    }));
    EXPECT_TRUE(focused);
    EXPECT_TRUE(applyDefault);
    EXPECT_NE(expected.find(L"+ Public Property Get"), std::wstring::npos) << expected;
    EXPECT_EQ(copied, expected);
    EXPECT_EQ(copiedFromBox, expected);
}

// ---------------------------------------------------------------------------
// What VB keeps beside the text: default members, descriptions, a
// collection class's enumerator. The VBA editor's route goes through an
// exported file and a re-import, Visual Basic 6's through Members.

const std::vector<std::wstring> kPersons = {
    L"Option Explicit",                                          // 1
    L"Private mItems As New Collection",                         // 2
    L"",                                                         // 3
    L"' The person at a place in the list.",                     // 4
    L"Public Property Get Item(ByVal Index As Long) As Person",  // 5
    L"    Set Item = mItems(Index)",                             // 6
    L"End Property",                                             // 7
    L"",                                                         // 8
    L"Public Property Get Count() As Long",                      // 9
    L"    Count = mItems.Count",                                 // 10
    L"End Property",                                             // 11
    L"",                                                         // 12
    L"Friend Sub Reset()",                                       // 13
    L"    Set mItems = New Collection",                          // 14
    L"End Sub"};                                                 // 15

const wchar_t kClassHeader[] =
    L"VERSION 1.0 CLASS\r\nBEGIN\r\n  MultiUse = -1  'True\r\nEND\r\nAttribute VB_Name = \"%ls\"\r\n"
    L"Attribute VB_GlobalNameSpace = False\r\nAttribute VB_Creatable = False\r\n"
    L"Attribute VB_PredeclaredId = False\r\nAttribute VB_Exposed = False\r\n";

// A class's exported file: the header, then the code with attribute lines
// after the given lines (numbered from 1).
std::wstring ClassFile(const std::wstring& name, const std::vector<std::wstring>& code,
                       const std::map<size_t, std::vector<std::wstring>>& after = {}) {
    wchar_t header[600];
    swprintf(header, 600, kClassHeader, name.c_str());  // %ls: a wide string
    std::wstring text = header;
    for (size_t i = 0; i < code.size(); ++i) {
        text += code[i] + L"\r\n";
        auto here = after.find(i + 1);
        if (here != after.end())
            for (const std::wstring& line : here->second) text += line + L"\r\n";
    }
    return text;
}

// Presses a button that is answered by a refusal (a message box of the
// add-in's), answers it and gives its text.
std::wstring PressAndReadRefusal(HWND dialog, const wchar_t* button) {
    PostMessageW(ChildWithText(dialog, L"Button", button), BM_CLICK, 0, 0);
    HWND box = nullptr;
    EXPECT_TRUE(WaitFor([&] {
        box = FindWindowW(L"#32770", L"VHQ");
        return box && IsWindowVisible(box);
    }));
    std::wstring text;
    for (HWND child : ChildrenOfClass(box, L"Static"))
        if (!WindowText(child).empty()) text = WindowText(child);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(box); }));
    return text;
}

const HostCase kAttributeHosts[] = {{HostKind::VisualBasic6, Via::Extensibility},
                                    {HostKind::OfficeEditor64, Via::Extensibility2}};

class Attributes : public Transactions {
protected:
    StandInHost& WithPersons(const HostCase& host) {
        StandInHost& h = Fresh(host);
        h.SetProject({{L"Persons", 2, kPersons}, {L"Person", 2, {L"Option Explicit", L"Public Name As String"}}}, 0);
        return h;
    }
    // A dialog of the command, acted on from another thread; message boxes
    // are answered with OK. What the last one said.
    std::wstring WithDialog(StandInHost& host, const std::wstring& command, const std::wstring& caption,
                            const std::function<void(HWND dialog)>& act, bool* seen = nullptr) {
        std::atomic<bool> shown{false};
        std::wstring said = Choose(host, command, [&] {
            HWND dialog = FindWindowW(nullptr, caption.c_str());
            if (shown || !dialog || !IsWindowVisible(dialog)) return;
            shown = true;
            act(dialog);
            if (!WaitFor([&] { return !IsWindow(dialog); }, 3000)) PostMessageW(dialog, WM_CLOSE, 0, 0);
        });
        if (seen) *seen = shown;
        return said;
    }
    static HWND Field(HWND dialog) { return ChildrenOfClass(dialog, L"Edit")[0]; }
    static void Press(HWND dialog, const wchar_t* button) {
        SendMessageW(ChildWithText(dialog, L"Button", button), BM_CLICK, 0, 0);
    }
};

// The member at the cursor becomes the default member, in place of the one
// there was where the host allows; the text is never touched, the pane is
// shown again where it was, and Undo takes it back, attributes and all.
TEST_F(Attributes, SetDefaultMemberForTheMemberAtTheCursor) {
    const std::wstring itemDefault = L"Attribute Item.VB_UserMemId = 0";
    const std::wstring countDefault = L"Attribute Count.VB_UserMemId = 0";
    struct Case {
        const char* what;
        long line;
        std::wstring previous;  // the default member before
        std::wstring message, vb6Message;  // vb6Message "": as message
        std::map<size_t, std::vector<std::wstring>> after;
    };
    const std::wstring notPublic = L"Reset is not Public: only a Public member can be the default member of Persons.";
    const Case cases[] = {
        {"a property's body", 6, L"", L"Item is the default member of Persons now.", L"", {{5, {itemDefault}}}},
        {"its first line", 5, L"", L"Item is the default member of Persons now.", L"", {{5, {itemDefault}}}},
        {"in place of another", 10, L"Item", L"Count is the default member of Persons now, in place of Item.",
         L"Item is the default member of Persons. Visual Basic 6 takes that away only in its own Procedure Attributes "
         L"dialog (Tools menu); do that first.\r\nNothing was changed.",
         {{9, {countDefault}}}},
        {"the default already", 6, L"Item", L"Item is the default member of Persons already.", L"",
         {{5, {itemDefault}}}},
        {"a Friend member", 14, L"", notPublic, L"", {}},
        {"no member", 3, L"",
         L"The cursor is in no member of Persons.\r\nPut the cursor into a procedure or onto the declaration of a "
         L"variable, then choose Set Default Member again.",
         L"", {}},
    };
    for (const HostCase& host : kAttributeHosts)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " in the " + Describe(host));
            StandInHost& ide = WithPersons(host);
            if (!c.previous.empty()) ide.SetMemberAttribute(L"Persons", c.previous, L"VB_UserMemId", L"0");
            std::wstring before = ide.ExportedFile(L"Persons");
            ide.SelectInPane(c.line, 5, c.line, 5);
            bool vb6Refuses = host.kind == HostKind::VisualBasic6 && !c.vb6Message.empty();
            EXPECT_EQ(Choose(ide, kDefault), vb6Refuses ? c.vb6Message : c.message);
            EXPECT_EQ(ide.ModuleLinesOf(L"Persons"), kPersons);
            bool changed = !vb6Refuses && c.message.find(L" now") != std::wstring::npos;
            EXPECT_EQ(ide.ExportedFile(L"Persons"), changed ? ClassFile(L"Persons", kPersons, c.after) : before);
            if (!changed) continue;
            if (host.kind != HostKind::VisualBasic6) {
                EXPECT_EQ(ide.ActiveModuleName(), L"Persons");
                EXPECT_EQ(ide.Selection(), std::make_pair(c.line, 5L));
                EXPECT_EQ(ide.InstancingOf(L"Persons"), 1);
            }
            GrammarVerdict verdict = ParseModules({ide.ExportedFile(L"Persons")});
            EXPECT_EQ(verdict.problems, std::vector<std::string>());
            EXPECT_EQ(Choose(ide, kUndo), L"");
            EXPECT_EQ(ide.ExportedFile(L"Persons"), before);
            EXPECT_FALSE(ide.IsEnabled(kUndo));  // nothing to undo
        }
}

// Each step of the editor's route failing: the module and all it keeps
// beside its text are as they were, and the message says which step failed
// and what became of the module; where even the way back fails, the
// module's file is kept and the message says where.
TEST_F(Attributes, EveryFailureOfTheEditorsRouteLeavesTheModuleAndItsAttributes) {
    struct Case {
        std::wstring member;
        int times;
        std::wstring message;
    };
    const std::wstring nothing = L"\r\nNothing was changed.";
    const Case cases[] = {
        {L"VBComponent.Export", 1, L"Exporting Persons failed: Out of memory" + nothing},
        {L"VBComponent.Name(let)", 1, L"Renaming Persons failed: Out of memory" + nothing},
        {L"VBComponents.Remove", 1, L"Removing Persons failed: Out of memory" + nothing},
        {L"VBComponents.Import", 1,
         L"Importing the changed Persons failed: Out of memory\r\nPersons was imported again as it was; nothing was "
         L"changed."},
        {L"VBComponents.Import", 2, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member.begin(), c.member.end()) + " failing " + std::to_string(c.times) + " times");
        StandInHost& ide = WithPersons({HostKind::OfficeEditor64, Via::Extensibility2});
        ide.SetMemberAttribute(L"Persons", L"Count", L"VB_UserMemId", L"0");
        ide.SetMemberAttribute(L"Persons", L"Item", L"VB_Description", L"\"The person at a place.\"");
        ide.SetInstancing(L"Persons", 2);
        std::wstring before = ide.ExportedFile(L"Persons");
        ide.SelectInPane(6, 1, 6, 1);
        // The route exports once to read what the module has, then again.
        ide.FailCalls({c.member}, c.member == L"VBComponent.Export" ? 2 : 1, c.times);
        std::wstring message = Choose(ide, kDefault);
        if (c.times == 1) {
            EXPECT_EQ(message, c.message);
            EXPECT_EQ(ide.ExportedFile(L"Persons"), before);
            EXPECT_EQ(ide.ModuleNames().size(), 2u);
            EXPECT_EQ(ide.InstancingOf(L"Persons"), 2);
            // Nothing failed was remembered: Undo has nothing to do.
            EXPECT_FALSE(ide.IsEnabled(kUndo));  // nothing to undo
            continue;
        }
        // Neither the changed module nor the original could be imported:
        // the original's file is kept, and said where.
        const std::wstring start = L"Importing the changed Persons failed: Out of memory\r\nPersons could not be put "
                                   L"back (Out of memory). Its file as it was is ";
        ASSERT_EQ(message.substr(0, start.size()), start);
        size_t end = message.find(L": import it with File > Import File.");
        ASSERT_NE(end, std::wstring::npos);
        std::wstring kept = message.substr(start.size(), end - start.size());
        std::wstring text;
        HANDLE file = CreateFileW(kept.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        char bytes[4096] = {};
        DWORD read = 0;
        ReadFile(file, bytes, sizeof bytes - 1, &read, nullptr);
        CloseHandle(file);
        EXPECT_EQ(std::wstring(bytes, bytes + read), before);
        DeleteFileW(kept.c_str());
        RemoveDirectoryW(kept.substr(0, kept.rfind(L'\\')).c_str());
    }
}

// The editor may remove a module only after the command: the module is
// renamed first, so that the changed one comes back under its own name and
// not with a "1" after it.
TEST_F(Attributes, AModuleRemovedLaterStillComesBackUnderItsName) {
    StandInHost& ide = WithPersons({HostKind::OfficeEditor64, Via::Extensibility2});
    ide.DeferRemovals();
    ide.SelectInPane(6, 1, 6, 1);
    EXPECT_EQ(Choose(ide, kDefault), L"Item is the default member of Persons now.");
    EXPECT_EQ(ide.ModuleNames(), std::vector<std::wstring>({L"Persons_Old1", L"Person", L"Persons"}));
    ide.FinishRemovals();
    EXPECT_EQ(ide.ModuleNames(), std::vector<std::wstring>({L"Person", L"Persons"}));
    EXPECT_EQ(ide.ExportedFile(L"Persons"), ClassFile(L"Persons", kPersons, {{5, {L"Attribute Item.VB_UserMemId = 0"}}}));
}

// With the preview on, New Collection Class shows the class whole with a
// box for each member; a member left out is not written, and its
// attributes go with it.
TEST_F(Attributes, TheCollectionsPreviewLeavesOutAMember) {
    WriteRegText(kProductKey, L"Preview before changing", L"1");
    StandInHost& ide = Fresh({HostKind::VisualBasic6, Via::Extensibility});
    ide.SetProject({{L"Person", 2, {L"Option Explicit", L"Public Name As String"}}, {L"Status", 2, {}}}, 0);
    std::vector<std::wstring> units, suggested;
    std::wstring listing;
    std::atomic<bool> named{false}, previewed{false};
    Choose(ide, kCollection, [&] {
        HWND dialog = FindWindowW(nullptr, L"New Collection Class");
        if (!named && dialog && IsWindowVisible(dialog)) {
            named = true;
            // The name follows the type chosen: no "Statuss".
            HWND types = ChildrenOfClass(dialog, L"ListBox")[0];
            for (int i : {1, 0}) {
                ClickListLine(types, i);
                suggested.push_back(WindowText(Field(dialog)));
            }
            Press(dialog, L"OK");
        }
        HWND preview = FindWindowW(nullptr, L"New Collection Class - Preview");
        if (previewed || !preview || !IsWindowVisible(preview)) return;
        previewed = true;
        HWND list = ChildrenOfClass(preview, L"ListBox")[0];
        for (int i = 0; i < ListCount(list); ++i) units.push_back(ListLine(list, i));
        for (int i : {1, 5}) {  // Item and NewEnum
            SendMessageW(list, LB_SETCURSEL, WPARAM(i), 0);
            SendMessageW(list, WM_CHAR, L' ', 0);
        }
        SendMessageW(ChildrenOfClass(preview, L"ListBox")[1], WM_COPY, 0, 0);
        listing = ClipboardText();
        Press(preview, L"&Apply");
    });
    EXPECT_TRUE(previewed);
    EXPECT_EQ(suggested, std::vector<std::wstring>({L"StatusCollection", L"Persons"}));
    EXPECT_EQ(units, std::vector<std::wstring>({L"Add", L"Item", L"Count", L"Remove", L"Clear", L"NewEnum"}));
    EXPECT_EQ(listing.find(L"kept beside the code"), std::wstring::npos) << listing;
    EXPECT_NE(listing.find(L"+ Public Property Get Count() As Long"), std::wstring::npos) << listing;
    std::vector<std::wstring> lines = ide.ModuleLinesOf(L"Persons");
    std::wstring text = Text(lines);
    EXPECT_NE(text.find(L"Public Sub Clear()"), std::wstring::npos);
    EXPECT_EQ(text.find(L"Property Get Item"), std::wstring::npos);
    EXPECT_EQ(text.find(L"NewEnum"), std::wstring::npos);
    EXPECT_EQ(ide.ExportedFile(L"Persons").find(L"Attribute Item"), std::wstring::npos);
}

// The first read of what a module keeps beside its text failing: the step
// is named and the message says nothing was changed, in both hosts and for
// both commands that read it first.
TEST_F(Attributes, AFailedFirstReadNamesItsStep) {
    for (const HostCase& host : kAttributeHosts)
        for (const std::wstring& command : {kDefault, kDescription}) {
            SCOPED_TRACE(Describe(host) + ", " + std::string(command.begin(), command.end()));
            StandInHost& ide = WithPersons(host);
            std::wstring before = ide.ExportedFile(L"Persons");
            ide.SelectInPane(6, 1, 6, 1);
            bool editor = host.kind != HostKind::VisualBasic6;
            ide.FailCalls({editor ? L"VBComponent.Export" : L"CodeModule.Members"}, 1, 1, L"Unspecified error");
            EXPECT_EQ(Choose(ide, command), (editor ? L"Exporting Persons" : L"Reading the members of Persons") +
                                                std::wstring(L" failed: Unspecified error\r\nNothing was changed."));
            EXPECT_EQ(ide.ExportedFile(L"Persons"), before);
        }
}

// The editor's route leaves no file behind in the temporary folder.
TEST_F(Attributes, TheEditorsRouteLeavesNoFileBehind) {
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    auto leftovers = [&] {
        int count = 0;
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((std::wstring(temp) + L"VHQ-*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return 0;
        do ++count;
        while (FindNextFileW(search, &found));
        FindClose(search);
        return count;
    };
    int before = leftovers();
    StandInHost& ide = WithPersons({HostKind::OfficeEditor64, Via::Extensibility2});
    ide.SelectInPane(6, 1, 6, 1);
    EXPECT_EQ(Choose(ide, kDefault), L"Item is the default member of Persons now.");
    EXPECT_EQ(Choose(ide, kUndo), L"");
    EXPECT_EQ(leftovers(), before);
}

// What the editor cannot remove and import again is refused before
// anything changes; so is a default member for a standard module.
TEST_F(Attributes, ModulesTheRouteCannotTakeAreRefused) {
    struct Case {
        const char* what;
        long kind;
        std::wstring message;
    };
    const std::vector<std::wstring> code = {L"Option Explicit", L"Public Function Total() As Long", L"End Function"};
    const Case cases[] = {
        {"a document module", 100,
         L"Sheet1 is a document module (a workbook's or a sheet's): the VBA editor can neither remove nor import it, "
         L"so what it keeps beside the code cannot be set.\r\nNothing was changed."},
        {"a UserForm", 3,
         L"Sheet1 is a UserForm: its controls live in a file of their own beside the code, which VH Quilloras does not "
         L"take apart and put back.\r\nNothing was changed."},
        {"a standard module", 1, L"Sheet1 is a standard module: only a class has a default member."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StandInHost& ide = Fresh({HostKind::OfficeEditor64, Via::Extensibility2});
        ide.SetProject({{L"Sheet1", c.kind, code}}, 0);
        ide.SelectInPane(2, 1, 2, 1);
        EXPECT_EQ(Choose(ide, kDefault), c.message);
        EXPECT_EQ(ide.Calls(L"VBComponents.Remove"), 0);
        EXPECT_EQ(ide.ModuleLinesOf(L"Sheet1"), code);
    }
}

// A module command changes the text around a member with attributes without
// touching the member's first line, so the host keeps them; Undo too.
TEST_F(Attributes, ModuleCommandsAndUndoKeepAttributes) {
    for (const HostCase& host : kAttributeHosts) {
        SCOPED_TRACE(Describe(host));
        StandInHost& ide = Fresh(host);
        ide.SetProject({{L"Person", 2, kPerson}, {L"Module1", 1, kUser}}, 0);
        ide.SetMemberAttribute(L"Person", L"Describe", L"VB_UserMemId", L"0");
        ide.SetMemberAttribute(L"Person", L"Clear", L"VB_Description", L"\"Forgets the person.\"");
        std::wstring before = ide.ExportedFile(L"Person");
        Choose(ide, kEncapsulate);
        std::wstring after = ide.ExportedFile(L"Person");
        EXPECT_NE(after, before);
        EXPECT_NE(after.find(L"Public Function Describe() As String\r\nAttribute Describe.VB_UserMemId = 0\r\n"),
                  std::wstring::npos);
        EXPECT_NE(after.find(L"Public Sub Clear()\r\nAttribute Clear.VB_Description = \"Forgets the person.\"\r\n"),
                  std::wstring::npos);
        Choose(ide, kUndo);
        EXPECT_EQ(ide.ExportedFile(L"Person"), before);
    }
}

// The description comes from the comment above the member the first time,
// from the one the member has afterwards; an empty one removes it. Text the
// code page cannot hold is refused before anything changes.
TEST_F(Attributes, SetDescriptionProposesTheCommentAndKeepsWhatIsTyped) {
    const std::wstring described = L"Attribute Item.VB_Description = \"The person at a place in the list.\"";
    for (const HostCase& host : kAttributeHosts) {
        SCOPED_TRACE(Describe(host));
        StandInHost& ide = WithPersons(host);
        std::wstring before = ide.ExportedFile(L"Persons");
        ide.SelectInPane(6, 1, 6, 1);
        std::wstring proposed;
        bool seen = false;
        EXPECT_EQ(WithDialog(ide, kDescription, L"Set Description", [&](HWND dialog) {
            proposed = WindowText(Field(dialog));
            PressKey(Field(dialog), L'\r');  // Enter is OK
        }, &seen), L"");
        EXPECT_TRUE(seen);
        EXPECT_EQ(proposed, L"The person at a place in the list.");
        EXPECT_EQ(ide.ExportedFile(L"Persons"), ClassFile(L"Persons", kPersons, {{5, {described}}}));
        // Quotes are doubled in the file and come back whole.
        WithDialog(ide, kDescription, L"Set Description", [&](HWND dialog) {
            proposed = WindowText(Field(dialog));
            SetWindowTextW(Field(dialog), L"Says \"who\".");
            Press(dialog, L"OK");
        });
        EXPECT_EQ(proposed, L"The person at a place in the list.");
        EXPECT_EQ(ide.ExportedFile(L"Persons"),
                  ClassFile(L"Persons", kPersons, {{5, {L"Attribute Item.VB_Description = \"Says \"\"who\"\".\""}}}));
        EXPECT_EQ(ParseModules({ide.ExportedFile(L"Persons")}).problems, std::vector<std::string>());
        WithDialog(ide, kDescription, L"Set Description", [&](HWND dialog) {
            proposed = WindowText(Field(dialog));
            Press(dialog, L"Cancel");
        });
        EXPECT_EQ(proposed, L"Says \"who\".");
        // Text the code page cannot hold is refused in the dialog, which
        // stays open for it to be corrected, in both hosts alike.
        std::wstring refusal;
        EXPECT_EQ(WithDialog(ide, kDescription, L"Set Description", [&](HWND dialog) {
            SetWindowTextW(Field(dialog), L"\u03a9 marks the end \u03a9\u20ac\u4e2d");
            refusal = PressAndReadRefusal(dialog, L"OK");
            EXPECT_TRUE(IsWindow(dialog));
            EXPECT_TRUE(WaitFor([&] { return FocusIn(dialog) == Field(dialog); }));
            Press(dialog, L"Cancel");
        }), L"");
        EXPECT_EQ(refusal, L"The description holds characters that the ANSI code page of this computer cannot hold "
                           L"(\u03a9\u4e2d), and Visual Basic keeps descriptions in that code page only. Change or "
                           L"remove them.");
        EXPECT_NE(ide.ExportedFile(L"Persons").find(L"Says"), std::wstring::npos);
        WithDialog(ide, kDescription, L"Set Description", [&](HWND dialog) {
            SetWindowTextW(Field(dialog), L"");
            Press(dialog, L"OK");
        });
        EXPECT_EQ(ide.ExportedFile(L"Persons"), before);
        EXPECT_EQ(ide.ModuleLinesOf(L"Persons"), kPersons);
    }
}

// A typed collection class in one step: Item its default member, NewEnum
// its hidden enumerator, so that col(1) and For Each work; the name is
// checked like every name; Undo removes the class.
TEST_F(Attributes, NewCollectionClassWritesItsDefaultMemberAndEnumerator) {
    for (const HostCase& host : kAttributeHosts)
        for (bool keyed : {false, true}) {
            SCOPED_TRACE(Describe(host) + (keyed ? ", keyed" : ""));
            StandInHost& ide = Fresh(host);
            ide.SetProject({{L"Person", 2, {L"Option Explicit", L"Public Name As String"}}, {L"Module1", 1, {}}}, 0);
            std::wstring suggested, refusal;
            std::wstring message = WithDialog(ide, kCollection, L"New Collection Class", [&](HWND dialog) {
                HWND list = ChildrenOfClass(dialog, L"ListBox")[0];
                EXPECT_EQ(ListLine(list, 0), L"Person");
                suggested = WindowText(Field(dialog));
                // A name the project has is refused, and the dialog stays.
                // The message is answered here: this thread answers them.
                SetWindowTextW(Field(dialog), L"Module1");
                refusal = PressAndReadRefusal(dialog, L"OK");
                EXPECT_TRUE(IsWindow(dialog));
                SetWindowTextW(Field(dialog), L"People");
                if (keyed) Press(dialog, L"Add takes a &key");
                Press(dialog, L"OK");
            });
            EXPECT_EQ(suggested, L"Persons");
            EXPECT_EQ(refusal, L"The project has a module named Module1 already.");
            EXPECT_EQ(message, L"");
            std::vector<std::wstring> add =
                keyed ? std::vector<std::wstring>{L"Public Sub Add(ByVal NewItem As Person, Optional ByVal Key As String)",
                                                  L"    If Len(Key) = 0 Then", L"        mItems.Add NewItem",
                                                  L"    Else", L"        mItems.Add NewItem, Key", L"    End If"}
                      : std::vector<std::wstring>{L"Public Sub Add(ByVal NewItem As Person)", L"    mItems.Add NewItem"};
            std::vector<std::wstring> code = {L"Option Explicit", L"", L"Private mItems As Collection", L"",
                                              L"Private Sub Class_Initialize()", L"    Set mItems = New Collection",
                                              L"End Sub", L""};
            code.insert(code.end(), add.begin(), add.end());
            size_t item = code.size() + 3;
            for (const wchar_t* line :
                 {L"End Sub", L"", L"Public Property Get Item(ByVal Index As Variant) As Person",
                  L"    Set Item = mItems(Index)", L"End Property", L"", L"Public Property Get Count() As Long",
                  L"    Count = mItems.Count", L"End Property", L"", L"Public Sub Remove(ByVal Index As Variant)",
                  L"    mItems.Remove Index", L"End Sub", L"", L"Public Sub Clear()", L"    Set mItems = New Collection",
                  L"End Sub", L"", L"Public Property Get NewEnum() As IUnknown", L"    Set NewEnum = mItems.[_NewEnum]",
                  L"End Property"})
                code.push_back(line);
            size_t newEnum = code.size() - 2;
            EXPECT_EQ(ide.ModuleLinesOf(L"People"), code);
            EXPECT_EQ(ide.ExportedFile(L"People"),
                      ClassFile(L"People", code,
                                {{item, {L"Attribute Item.VB_UserMemId = 0"}},
                                 {newEnum, {L"Attribute NewEnum.VB_UserMemId = -4",
                                            L"Attribute NewEnum.VB_MemberFlags = \"40\""}}}));
            EXPECT_EQ(ide.ActiveModuleName(), L"People");
            GrammarVerdict verdict = ParseModules({ide.ExportedFile(L"People")});
            EXPECT_EQ(verdict.problems, std::vector<std::string>());
            EXPECT_EQ(Choose(ide, kUndo), L"");
            EXPECT_EQ(ide.ModuleNames(), std::vector<std::wstring>({L"Person", L"Module1"}));
        }
}


// A class made a predeclared factory in one step: Create takes what can be
// set, a read-only property that only hands out its field gets a Friend
// setter, Self hands out the new object. Visual Basic 6 keeps the class's
// own attribute in its saved file: the class must be saved first, and a
// failed reload puts the file back.
TEST_F(Attributes, MakePredeclaredFactoryWritesCreateSelfAndTheSetters) {
    const std::vector<std::wstring> person = {
        L"Option Explicit", L"Private mName As String", L"Private mId As Long", L"Private mTags As Collection", L"",
        L"Public Property Get Name() As String", L"    Name = mName", L"End Property", L"",
        L"Public Property Let Name(ByVal Value As String)", L"    mName = Value", L"End Property", L"",
        L"Public Property Get Id() As Long", L"    Id = mId", L"End Property", L"",
        L"Public Property Get Tags() As Collection", L"    Set Tags = mTags", L"End Property", L"",
        L"Public Property Get Label() As String", L"    Label = mName & \" #\" & mId", L"End Property"};
    std::vector<std::wstring> after = person;
    after.insert(after.begin() + 20, {L"", L"Friend Property Set Tags(ByVal Value As Collection)",
                                      L"    Set mTags = Value", L"End Property"});
    after.insert(after.begin() + 16, {L"", L"Friend Property Let Id(ByVal Value As Long)", L"    mId = Value",
                                      L"End Property"});
    after.insert(after.end(), {L"", L"Public Function Create(ByVal Name As String, ByVal Id As Long, ByVal Tags As Collection) As Person",
                               L"    With New Person", L"        .Name = Name", L"        .Id = Id",
                               L"        Set .Tags = Tags", L"        Set Create = .Self", L"    End With",
                               L"End Function", L"", L"Public Property Get Self() As Person", L"    Set Self = Me",
                               L"End Property"});
    const std::wstring done =
        L"Person is predeclared now: Person.Create(...) makes a new one.\r\n\r\nCreate takes:\r\n"
        L"ByVal Name As String\r\nByVal Id As Long\r\nByVal Tags As Collection\r\n\r\n"
        L"Friend setters written for:\r\nId\r\nTags\r\n\r\nLeft out:\r\n"
        L"Label (read-only, and its Get does more than hand out one field)";
    std::wstring predeclared = ClassFile(L"Person", after);
    predeclared.replace(predeclared.find(L"VB_PredeclaredId = False"), 24, L"VB_PredeclaredId = True");
    std::wstring folder = MakeTempDir(L"factory");
    for (const HostCase& host : kAttributeHosts) {
        SCOPED_TRACE(Describe(host));
        StandInHost& ide = Fresh(host);
        ide.SetProject({{L"Person", 2, person}, {L"Module1", 1, {}}}, 0);
        std::wstring before = ide.ExportedFile(L"Person");
        if (host.kind == HostKind::VisualBasic6) {
            EXPECT_EQ(Choose(ide, kFactory),
                      L"Visual Basic 6 keeps Person's own attributes in its saved file, which VH Quilloras changes "
                      L"only while it holds all that the module holds. Save Person (File menu), then choose the "
                      L"command again.\r\nNothing was changed.");
            EXPECT_EQ(ide.ExportedFile(L"Person"), before);
            std::wstring saved = ide.SaveModule(L"Person", folder);
            ASSERT_FALSE(saved.empty());
            ide.FailCalls({L"VBComponent.Reload"}, 1);
            EXPECT_EQ(Choose(ide, kFactory), L"Reloading Person failed: Out of memory\r\nNothing was changed.");
            EXPECT_EQ(ide.ExportedFile(L"Person"), before);
            ide.ClearFaults();
        }
        EXPECT_EQ(Choose(ide, kFactory), done);
        EXPECT_EQ(ide.ModuleLinesOf(L"Person"), after);
        EXPECT_EQ(ide.ExportedFile(L"Person"), predeclared);
        EXPECT_EQ(ide.Selection(), std::make_pair(long(after.size()) - 11, 1L));  // Create's first line
        GrammarVerdict verdict = ParseModules({ide.ExportedFile(L"Person")});
        EXPECT_EQ(verdict.problems, std::vector<std::string>());
        EXPECT_EQ(Choose(ide, kFactory),
                  L"Person has a member named Create already; the factory's Create and Self would clash with it.");
        EXPECT_EQ(Choose(ide, kUndo), L"");
        EXPECT_EQ(ide.ExportedFile(L"Person"), before);
    }
}


// The project's Enums are values whatever the type list guesses: a
// read-only Enum property gets a Friend Let, not a Set; a Type's value
// cannot be passed ByVal, so such a property is left out.
TEST_F(Attributes, TheFactoryKnowsTheProjectsEnumsAndTypes) {
    const std::vector<std::wstring> lamp = {
        L"Option Explicit", L"Private mTint As Shade", L"Private mSpot As TSpot", L"",
        L"Public Property Get Tint() As Shade", L"    Tint = mTint", L"End Property", L"",
        L"Public Property Get Spot() As TSpot", L"    Spot = mSpot", L"End Property"};
    StandInHost& ide = Fresh({HostKind::OfficeEditor64, Via::Extensibility2});
    ide.SetProject({{L"Lamp", 2, lamp},
                    {L"Module1", 1, {L"Public Enum Shade", L"    Dark", L"End Enum"}},
                    {L"Kinds", 2, {L"Public Type TSpot", L"    X As Long", L"End Type"}}},
                   0);
    EXPECT_EQ(Choose(ide, kFactory),
              L"Lamp is predeclared now: Lamp.Create(...) makes a new one.\r\n\r\nCreate takes:\r\n"
              L"ByVal Tint As Shade\r\n\r\nFriend setters written for:\r\nTint\r\n\r\nLeft out:\r\n"
              L"Spot (read-only, and of a user-defined type)");
    std::vector<std::wstring> after = lamp;
    after.insert(after.begin() + 7, {L"", L"Friend Property Let Tint(ByVal Value As Shade)", L"    mTint = Value",
                                     L"End Property"});
    after.insert(after.end(), {L"", L"Public Function Create(ByVal Tint As Shade) As Lamp", L"    With New Lamp",
                               L"        .Tint = Tint", L"        Set Create = .Self", L"    End With", L"End Function",
                               L"", L"Public Property Get Self() As Lamp", L"    Set Self = Me", L"End Property"});
    EXPECT_EQ(ide.ModuleLinesOf(L"Lamp"), after);
    EXPECT_EQ(ParseModules({ide.ExportedFile(L"Lamp")}).problems, std::vector<std::string>());
}

// The factory's preview: a box for each property Create could take; a
// property left out is neither a parameter nor given a setter, and the
// note says the class is made predeclared.
TEST_F(Attributes, TheFactorysPreviewLeavesOutAPropertyCreateNeedNotTake) {
    WriteRegText(kProductKey, L"Preview before changing", L"1");
    const std::vector<std::wstring> point = {
        L"Option Explicit", L"Private mX As Long", L"Private mY As Long", L"",
        L"Public Property Get X() As Long", L"    X = mX", L"End Property", L"",
        L"Public Property Let X(ByVal Value As Long)", L"    mX = Value", L"End Property", L"",
        L"Public Property Get Y() As Long", L"    Y = mY", L"End Property"};
    StandInHost& ide = Fresh({HostKind::OfficeEditor64, Via::Extensibility2});
    ide.SetProject({{L"Point", 2, point}}, 0);
    std::vector<std::wstring> units;
    std::wstring listing;
    bool seen = false;
    EXPECT_EQ(WithDialog(ide, kFactory, L"Make Predeclared Factory - Preview", [&](HWND dialog) {
        HWND list = ChildrenOfClass(dialog, L"ListBox")[0];
        for (int i = 0; i < ListCount(list); ++i) units.push_back(ListLine(list, i));
        SendMessageW(list, LB_SETCURSEL, 1, 0);
        SendMessageW(list, WM_CHAR, L' ', 0);
        SendMessageW(ChildrenOfClass(dialog, L"ListBox")[1], WM_COPY, 0, 0);
        listing = ClipboardText();
        Press(dialog, L"&Apply");
    }, &seen), L"");
    EXPECT_TRUE(seen);
    EXPECT_EQ(units, std::vector<std::wstring>({L"X", L"Y"}));
    EXPECT_NE(listing.find(L"Point is made predeclared (Attribute VB_PredeclaredId = True), so that Point.Create needs "
                           L"no New."),
              std::wstring::npos);
    EXPECT_NE(listing.find(L"+ Public Function Create(ByVal X As Long) As Point"), std::wstring::npos) << listing;
    std::vector<std::wstring> after = point;
    after.insert(after.end(), {L"", L"Public Function Create(ByVal X As Long) As Point", L"    With New Point",
                               L"        .X = X", L"        Set Create = .Self", L"    End With", L"End Function", L"",
                               L"Public Property Get Self() As Point", L"    Set Self = Me", L"End Property"});
    EXPECT_EQ(ide.ModuleLinesOf(L"Point"), after);
    EXPECT_NE(ide.ExportedFile(L"Point").find(L"Attribute VB_PredeclaredId = True\r\n"), std::wstring::npos);
}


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
        // Written once the window has appeared.
        EXPECT_TRUE(WaitFor([&] { return Entry(L"Add-Ins32", L"VHQ.Connect") == L"0"; }));
    }
    EXPECT_EQ(Entry(L"Add-Ins32", L"VHQ.Connect"), L"0");
    WritePrivateProfileStringW(L"Add-Ins32", L"VHQ.Connect", L"1", file.c_str());
    Program again;
    ASSERT_TRUE(again.Started());
    EXPECT_EQ(Entry(L"Add-Ins32", L"VHQ.Connect"), L"1");
}

// ---------------------------------------------------------------------------
// Find References: every place that names what the name at the cursor
// names, in every module; the late-bound uses apart; a place chosen shown in
// its code pane with the name selected; the list copied with Ctrl+C.

const std::vector<StandInHost::ProjectModule> kReferencesProject = {
    {L"Person", 2,
     {L"Option Explicit", L"Private mName As String", L"Public Property Get Name() As String", L"    Name = mName",
      L"End Property", L"Public Property Let Name(ByVal Value As String)", L"    mName = Value", L"End Property"}},
    {L"Module1", 1,
     {L"Option Explicit", L"Sub Greet(p As Person, o As Object)", L"    Debug.Print p.Name ' the Name",
      L"    Debug.Print o.Name, \"Name\"", L"    Dim Name As String", L"End Sub"}}};

class FindingReferences : public Transactions {};

TEST_F(FindingReferences, ListsEveryPlaceShowsOneAndCopiesTheList) {
    for (const HostCase& host : kAttributeHosts) {
        SCOPED_TRACE(Describe(host));
        StandInHost& ide = Fresh(host);
        ide.SetProject(kReferencesProject, 1);
        ide.SelectInPane(3, 21, 3, 21);  // in p.Name
        int placeCount = 0, possibleCount = 0;
        std::wstring copied, label;
        bool seen = false;
        EXPECT_EQ(Choose(ide, kReferences, [&] {
            HWND dialog = FindWindowW(nullptr, L"Find References");
            if (seen || !dialog || !IsWindowVisible(dialog)) return;
            seen = true;
            std::vector<HWND> lists = ChildrenOfClass(dialog, L"ListBox");
            placeCount = ListCount(lists[0]);
            possibleCount = ListCount(lists[1]);
            label = WindowText(ChildrenOfClass(dialog, L"Static")[0]);
            // The third place: the Let, shown with its name selected.
            SendMessageW(lists[0], LB_SETCURSEL, 2, 0);
            SendMessageW(lists[0], WM_CHAR, L'\r', 0);
            SendMessageW(lists[0], WM_CHAR, 3, 0);  // Ctrl+C
            copied = ClipboardText();
            Keyboard(VK_ESCAPE);
            WaitFor([&] { return !IsWindow(dialog); }, 3000);
        }), L"");
        EXPECT_TRUE(seen);
        EXPECT_EQ(label, L"&References to the property Name of Person (4 places):");
        const std::vector<std::wstring> expected = {
            L"Person (3, 21)\tPublic Property Get Name() As String", L"Person (4, 5)\tName = mName",
            L"Person (6, 21)\tPublic Property Let Name(ByVal Value As String)",
            L"Module1 (3, 19)\tDebug.Print p.Name ' the Name"};
        EXPECT_EQ(placeCount, 4);
        EXPECT_EQ(possibleCount, 1);
        EXPECT_EQ(ide.ModuleLines(), kReferencesProject[0].lines);
        EXPECT_EQ(ide.Selection(), std::make_pair(6L, 21L));
        std::wstring listing = L"References to the property Name of Person:\r\n";
        for (const std::wstring& line : expected) listing += line + L"\r\n";
        listing += L"\r\nPossible uses, through Object or Variant:\r\nModule1 (4, 19)\tDebug.Print o.Name, \"Name\"\r\n";
        EXPECT_EQ(copied, listing);
        EXPECT_EQ(ide.EditCalls(), 0);
    }
}

// Where there is nothing to list, a message says why and no dialog opens.
TEST_F(FindingReferences, SaysWhyWhereThereIsNothingToList) {
    struct Case {
        const char* what;
        long line, column;
        std::wstring message;
    };
    const Case cases[] = {
        {"no name at the cursor", 5, 2,
         L"There is no name at the cursor. Put the cursor into a name (or right after it), then choose Find "
         L"References again."},
        {"a word of a comment", 3, 31,
         L"There is no name at the cursor. Put the cursor into a name (or right after it), then choose Find "
         L"References again."},
        {"a name of Visual Basic", 3, 7,
         L"Debug is not declared in this project (it is a name of Visual Basic, the host or a library), so its "
         L"references cannot be listed."},
        {"a member reached through Object", 4, 20,
         L"Name is reached here through Object or Variant: nothing says which class's member it is. Find the "
         L"references of the member where it is declared instead."},
    };
    StandInHost& ide = Fresh(kPreviewHost);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ide.SetProject(kReferencesProject, 1);
        ide.SelectInPane(c.line, c.column, c.line, c.column);
        EXPECT_EQ(Choose(ide, kReferences), c.message);
        EXPECT_EQ(FindWindowW(nullptr, L"Find References"), nullptr);
    }
}

// ---------------------------------------------------------------------------
// Rename: asked for in a dialog that refuses what cannot be taken, shown
// in the preview, carried out over every module as one transaction, undone
// in one step.

class Renaming : public Previewing {
protected:
    // Chooses Rename and answers its dialog with a new name and OK; what the
    // add-in said afterwards.
    std::wstring RenameWith(StandInHost& host, const wchar_t* newName) {
        std::atomic<bool> named{false};
        return Choose(host, kRename, [&] {
            HWND dialog = FindWindowW(nullptr, L"Rename");
            if (named || !dialog || !IsWindowVisible(dialog)) return;
            named = true;
            SetWindowTextW(ChildrenOfClass(dialog, L"Edit")[0], newName);
            SendMessageW(ChildWithText(dialog, L"Button", L"OK"), BM_CLICK, 0, 0);
        });
    }
    // Chooses Rename, types the names one after the other into its dialog
    // (each refused but the last), then acts on the preview. The refusals.
    std::vector<std::wstring> RenameTo(StandInHost& host, const std::vector<std::wstring>& names,
                                       const std::function<void(HWND preview)>& act, std::wstring* offered = nullptr) {
        std::vector<std::wstring> refusals;
        std::atomic<bool> named{false}, previewed{false};
        Choose(host, kRename, [&] {
            HWND dialog = FindWindowW(nullptr, L"Rename");
            if (!named && dialog && IsWindowVisible(dialog)) {
                named = true;
                HWND field = ChildrenOfClass(dialog, L"Edit")[0];
                if (offered) *offered = WindowText(field);
                for (size_t k = 0; k < names.size(); ++k) {
                    SetWindowTextW(field, names[k].c_str());
                    if (k + 1 < names.size()) {
                        refusals.push_back(PressAndReadRefusal(dialog, L"OK"));
                    } else {
                        SendMessageW(ChildWithText(dialog, L"Button", L"OK"), BM_CLICK, 0, 0);
                    }
                }
                return;
            }
            HWND preview = FindWindowW(nullptr, L"Rename - Preview");
            if (previewed || !preview || !IsWindowVisible(preview)) return;
            previewed = true;
            act(preview);
            if (!WaitFor([&] { return !IsWindow(preview); }, 3000)) PostMessageW(preview, WM_CLOSE, 0, 0);
        });
        return refusals;
    }
};

TEST_F(Renaming, ThePreviewShowsEveryModuleAndApplyRenamesWhatItShows) {
    for (const HostCase& host : kAttributeHosts) {
        SCOPED_TRACE(Describe(host));
        StandInHost& ide = Fresh(host);
        ide.SetProject(kReferencesProject, 1, true);
        ide.SelectInPane(3, 21, 3, 21);  // in p.Name
        std::vector<std::wstring> units;
        std::wstring offered;
        std::vector<std::wstring> refusals = RenameTo(ide, {L"mName", L"Print", L"FullName"}, [&](HWND preview) {
            units = UnitLines(preview);
            Untick(preview, 0);
            Untick(preview, 0);  // ticked again: the references only
            SendMessageW(ChildWithText(preview, L"Button", L"&Apply"), BM_CLICK, 0, 0);
        }, &offered);
        EXPECT_EQ(offered, L"Name");
        EXPECT_EQ(refusals,
                  std::vector<std::wstring>(
                      {L"Person, line 2 declares mName in the same scope already (\"Duplicate declaration in current "
                       L"scope\").",
                       L"The name Print is a Visual Basic keyword."}));
        EXPECT_EQ(units, std::vector<std::wstring>({L"References (4)", L"Late-bound: Module1 4", L"Comment: Module1 3",
                                                    L"String: Module1 4"}));
        EXPECT_EQ(ide.ModuleLinesOf(L"Person"),
                  std::vector<std::wstring>({L"Option Explicit", L"Private mName As String",
                                             L"Public Property Get FullName() As String", L"    FullName = mName",
                                             L"End Property",
                                             L"Public Property Let FullName(ByVal Value As String)",
                                             L"    mName = Value", L"End Property"}));
        EXPECT_EQ(ide.ModuleLinesOf(L"Module1"),
                  std::vector<std::wstring>({L"Option Explicit", L"Sub Greet(p As Person, o As Object)",
                                             L"    Debug.Print p.FullName ' the Name",
                                             L"    Debug.Print o.Name, \"Name\"", L"    Dim Name As String",
                                             L"End Sub"}));
        // One step back, every module.
        EXPECT_EQ(Choose(ide, kUndo), L"");
        EXPECT_EQ(ide.ModuleLinesOf(L"Person"), kReferencesProject[0].lines);
        EXPECT_EQ(ide.ModuleLinesOf(L"Module1"), kReferencesProject[1].lines);
    }
}

// Without the preview, the references alone are renamed, and the message
// names the late-bound uses left as they were.
TEST_F(Renaming, WithoutThePreviewTheMessageNamesTheLateBoundUsesLeft) {
    WriteRegText(kProductKey, L"Preview before changing", L"0");
    StandInHost& ide = Fresh(kPreviewHost);
    ide.SetProject(kReferencesProject, 1, true);
    ide.SelectInPane(3, 21, 3, 21);
    std::wstring said;
    std::atomic<bool> named{false};
    said = Choose(ide, kRename, [&] {
        HWND dialog = FindWindowW(nullptr, L"Rename");
        if (named || !dialog || !IsWindowVisible(dialog)) return;
        named = true;
        SetWindowTextW(ChildrenOfClass(dialog, L"Edit")[0], L"FullName");
        PressKey(ChildrenOfClass(dialog, L"Edit")[0], L'\r');
    });
    EXPECT_EQ(said, L"Renamed. These uses through Object or Variant may mean it too and were left as they were:\r\n"
                    L"Module1, line 4");
    EXPECT_EQ(ide.ModuleLinesOf(L"Module1")[3], L"    Debug.Print o.Name, \"Name\"");
    EXPECT_EQ(ide.ModuleLinesOf(L"Module1")[2], L"    Debug.Print p.FullName ' the Name");
}

// A host call failing at any step leaves every module and the module's
// name as they were, and the message says which step failed.
TEST_F(Renaming, AFailureAtAnyStepChangesNothing) {
    WriteRegText(kProductKey, L"Preview before changing", L"0");
    const std::vector<StandInHost::ProjectModule> project = {
        {L"Shape", 2, {L"Public Sub Draw()", L"End Sub"}},
        {L"Module1", 1, {L"Sub Main()", L"    Dim s As Shape", L"    Set s = New Shape", L"End Sub"}},
        {L"Circle", 2, {L"Implements Shape", L"Private Sub Shape_Draw()", L"End Sub"}}};
    struct Case {
        const char* what;
        std::function<void(StandInHost&)> fail;
    } cases[] = {
        {"the second module's edit", [](StandInHost& ide) { ide.FailCalls(StandInHost::EditMembers(), 2); }},
        {"the module's new name", [](StandInHost& ide) { ide.FailCalls({L"VBComponent.Name(let)"}, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StandInHost& ide = Fresh(kPreviewHost);
        ide.SetProject(project, 1, true);
        ide.SelectInPane(2, 14, 2, 14);  // on Shape
        c.fail(ide);
        std::wstring said = RenameWith(ide, L"Figure");
        EXPECT_NE(said.find(L"failed: Out of memory"), std::wstring::npos) << std::string(said.begin(), said.end());
        EXPECT_EQ(ide.ModuleNames(), std::vector<std::wstring>({L"Shape", L"Module1", L"Circle"}));
        for (const auto& m : project) EXPECT_EQ(ide.ModuleLinesOf(m.name), m.lines);
    }
    // And carried out: the class and every use of its name.
    StandInHost& ide = Fresh(kPreviewHost);
    ide.SetProject(project, 1, true);
    ide.SelectInPane(2, 14, 2, 14);
    RenameWith(ide, L"Figure");
    EXPECT_EQ(ide.ModuleNames(), std::vector<std::wstring>({L"Figure", L"Module1", L"Circle"}));
    EXPECT_EQ(ide.ModuleLinesOf(L"Circle"),
              std::vector<std::wstring>({L"Implements Figure", L"Private Sub Figure_Draw()", L"End Sub"}));
    EXPECT_EQ(Choose(ide, kUndo), L"");
    EXPECT_EQ(ide.ModuleNames(), std::vector<std::wstring>({L"Shape", L"Module1", L"Circle"}));
    for (const auto& m : project) EXPECT_EQ(ide.ModuleLinesOf(m.name), m.lines);
}

// A renamed member keeps what VB keeps beside it (its default member, its
// description) under its new name, in both hosts; Undo gives them back to
// the old name.
TEST_F(Renaming, AttributesGoWithTheMember) {
    WriteRegText(kProductKey, L"Preview before changing", L"0");
    for (const HostCase& host : kAttributeHosts) {
        SCOPED_TRACE(Describe(host));
        StandInHost& ide = Fresh(host);
        ide.SetProject({{L"Persons", 2, kPersons},
                        {L"Module1", 1, {L"Sub Show(people As Persons)", L"    Debug.Print people.Item(1) Is Nothing",
                                         L"End Sub"}}},
                       0, true);
        ide.SetMemberAttribute(L"Persons", L"Item", L"VB_UserMemId", L"0");
        ide.SetMemberAttribute(L"Persons", L"Item", L"VB_Description", L"\"The person at a place.\"");
        std::wstring before = ide.ExportedFile(L"Persons");
        ide.SelectInPane(5, 22, 5, 22);  // in Item
        EXPECT_EQ(RenameWith(ide, L"At"), L"");
        std::wstring after = ide.ExportedFile(L"Persons");
        EXPECT_NE(after.find(L"Public Property Get At(ByVal Index As Long) As Person\r\n"
                             L"Attribute At.VB_UserMemId = 0\r\n"),
                  std::wstring::npos)
            << std::string(after.begin(), after.end());
        EXPECT_NE(after.find(L"Attribute At.VB_Description = \"The person at a place.\""), std::wstring::npos);
        EXPECT_EQ(ide.ModuleLinesOf(L"Module1")[1], L"    Debug.Print people.At(1) Is Nothing");
        EXPECT_EQ(Choose(ide, kUndo), L"");
        EXPECT_EQ(ide.ExportedFile(L"Persons"), before);
        EXPECT_EQ(ide.ModuleLinesOf(L"Module1")[1], L"    Debug.Print people.Item(1) Is Nothing");
    }
}

// In the VBA editor the member's module goes through its exported file:
// a failed import there puts every module back as it was.
TEST_F(Renaming, AFailedAttributeRouteChangesNothing) {
    WriteRegText(kProductKey, L"Preview before changing", L"0");
    StandInHost& ide = Fresh(kPreviewHost);
    const std::vector<std::wstring> user = {L"Sub Show(people As Persons)", L"    Debug.Print people.Item(1) Is Nothing",
                                            L"End Sub"};
    ide.SetProject({{L"Persons", 2, kPersons}, {L"Module1", 1, user}}, 0, true);
    ide.SetMemberAttribute(L"Persons", L"Item", L"VB_UserMemId", L"0");
    std::wstring before = ide.ExportedFile(L"Persons");
    ide.SelectInPane(5, 22, 5, 22);
    ide.FailCalls({L"VBComponents.Import"}, 1);
    std::wstring said = RenameWith(ide, L"At");
    EXPECT_EQ(said.substr(0, 37), L"Importing the changed Persons failed:") << std::string(said.begin(), said.end());
    EXPECT_EQ(ide.ExportedFile(L"Persons"), before);
    EXPECT_EQ(ide.ModuleLinesOf(L"Module1"), user);
    EXPECT_FALSE(ide.IsEnabled(kUndo));  // nothing to undo
}

}  // namespace

// ---------------------------------------------------------------------------
// The commands where the user's hands are: a menu of ours, the code
// window's right-click menu, and keys.

namespace {

// The keys pressed on the keyboard together, as the user does it: held
// down, or let go (the last first).
void KeysDown(std::initializer_list<WORD> keys, bool up = false) {
    std::vector<INPUT> inputs;
    for (size_t i = 0; i < keys.size(); ++i) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = up ? keys.begin()[keys.size() - 1 - i] : keys.begin()[i];
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    }
    SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT));
}
void PressKeys(std::initializer_list<WORD> keys) {
    KeysDown(keys);
    KeysDown(keys, true);
}

// Whether another program could have the key now.
bool KeyIsFree(UINT modifiers, UINT key) {
    if (!RegisterHotKey(nullptr, 0x3FFF, modifiers, key)) return false;
    UnregisterHotKey(nullptr, 0x3FFF);
    return true;
}

// Another program's window, on a thread of its own, that can be made the
// active one.
class OtherProgram {
public:
    OtherProgram() {
        std::atomic<bool> ready{false};
        thread_ = std::thread([this, &ready] {
            window_ = CreateWindowExW(0, L"STATIC", L"Another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 700, 0, 200,
                                      100, nullptr, nullptr, nullptr, nullptr);
            threadId_ = GetCurrentThreadId();
            ready = true;
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
            DestroyWindow(window_);
        });
        while (!ready) Sleep(5);
    }
    ~OtherProgram() {
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }
    HWND Window() const { return window_; }

private:
    std::thread thread_;
    HWND window_ = nullptr;
    DWORD threadId_ = 0;
};

// Makes a window the active one and lets the activation's messages run.
bool ActivateWindow(HWND window) {
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    return WaitFor([&] { return GetForegroundWindow() == window; }, 3000);
}

}  // namespace

class Reaching : public Transactions {};

// Our menu holds each module command once, in groups, with the keys it
// has; the right-click menu holds those at the cursor, before the host's
// "List Properties/Methods"; both follow the active pane.
TEST_F(Reaching, EachCommandStandsOnceInOurMenuAndTheRightClickMenu) {
    for (const HostCase& host : kHosts) {
        SCOPED_TRACE(Describe(host));
        StandInHost& ide = Fresh(host);
        ide.SetActiveModule({L"Option Explicit"});
        ASSERT_TRUE(WaitFor([&] { return ide.IsEnabled(kInsert); }, 3000));
        std::vector<std::wstring> addIns = {L"&Add-In Manager...", kShow, kOurMenu};
        if (host.kind == HostKind::VisualBasic6) addIns.insert(addIns.begin(), L"&Visual Data Manager...");
        EXPECT_EQ(ide.Layout(L"Add-Ins"), addIns);
        EXPECT_EQ(ide.Layout(kOurMenu),
                  (std::vector<std::wstring>{L"&Insert Quilloras Code", L"-", L"&Rename...\tCtrl+Shift+R",
                                             L"&Find References...\tCtrl+Shift+F", L"&Encapsulate Fields",
                                             L"I&mplement Interface", L"E&xtract Interface", L"-",
                                             L"Set &Default Member", L"Set Descri&ption", L"New &Collection Class",
                                             L"Make Predeclared Factor&y", L"-", L"&Undo Quilloras Change (disabled)",
                                             L"-", L"Shortcut &Keys..."}));
        EXPECT_EQ(ide.Layout(L"Code Window"),
                  (std::vector<std::wstring>{L"Cu&t", L"&Copy", L"&Paste", L"-", kOurContextMenu, L"-",
                                             L"List Properties/Meth&ods", L"List Co&nstants", L"&Quick Info",
                                             L"P&arameter Info", L"Complete &Word", L"-", L"Object &Browser",
                                             L"Add &Watch...", L"&Definition", L"&Last Position", L"-", L"&Hide"}));
        EXPECT_EQ(ide.Layout(kOurContextMenu),
                  (std::vector<std::wstring>{L"&Insert Quilloras Code", L"-", L"&Rename...\tCtrl+Shift+R",
                                             L"&Find References...\tCtrl+Shift+F", L"&Encapsulate Fields",
                                             L"I&mplement Interface", L"E&xtract Interface", L"-",
                                             L"Set &Default Member", L"Set Descri&ption", L"Make Predeclared Factor&y",
                                             L"-", L"&Undo Quilloras Change (disabled)"}));
        std::set<std::wstring> tags;
        for (const std::wstring& command : kCommands) tags.insert(ide.TagOf(command));
        EXPECT_EQ(tags.size(), kCommands.size());
        ide.ClearActivePane();
        EXPECT_TRUE(WaitFor([&] { return !ide.IsEnabledInContextMenu(kRename); }, 3000));
        EXPECT_FALSE(ide.IsEnabled(kRename));
        EXPECT_TRUE(ide.IsEnabled(kKeys));
    }
}

// A click in the right-click menu runs the command once, as the menu's.
TEST_F(Reaching, AClickInTheRightClickMenuRunsTheCommandOnce) {
    for (const HostCase& host : kHosts) {
        SCOPED_TRACE(Describe(host));
        StandInHost& ide = Fresh(host);
        ide.SetActiveModule({L"Option Explicit"});
        PutOnClipboard(L"Private mbA  As Boolean\r\n");
        ASSERT_TRUE(WaitFor([&] { return ide.IsEnabledInContextMenu(kInsert); }, 3000));
        EXPECT_EQ(ChooseBy([&] { return ide.ClickInContextMenu(kInsert); }), L"");
        EXPECT_EQ(ide.ModuleLines(), (std::vector<std::wstring>{L"Option Explicit", L"Private mbA  As Boolean"}));
        EXPECT_EQ(ide.ModuleEdits(), 1);
        ASSERT_TRUE(WaitFor([&] { return ide.IsEnabledInContextMenu(kUndo); }, 3000));
        EXPECT_EQ(ChooseBy([&] { return ide.ClickInContextMenu(kUndo); }), L"");
        EXPECT_EQ(ide.ModuleLines(), (std::vector<std::wstring>{L"Option Explicit"}));
    }
}

// A host without a right-click menu in its code window, or one that
// refuses an entry in it, keeps the rest and nothing half made there.
TEST_F(Reaching, AHostWithoutOrRefusingTheRightClickMenuKeepsTheRest) {
    for (const HostCase& host : kHosts) {
        SCOPED_TRACE(Describe(host));
        {
            StandInHost plain(host.kind, HostMenus::NoCodeWindow);
            LoadedAddIn& loaded = Load(host);
            loaded.Connect(plain, 0);
            EXPECT_EQ(plain.Commands(), kCommands);
            EXPECT_EQ(plain.ContextCommands(), kNoCommands);
            loaded.Disconnect();
        }
        StandInHost refusing(host.kind);
        // The menu's Add calls: the generator's command, our menu, eleven
        // module commands and the keys' command; then the right-click
        // menu and its entries, of which the fourth fails.
        refusing.FailCalls({L"Controls.Add"}, 14 + 1 + 4);
        LoadedAddIn& loaded = Load(host);
        loaded.Connect(refusing, 0);
        EXPECT_EQ(refusing.Commands(), kCommands);
        EXPECT_EQ(refusing.ContextCommands(), kNoCommands);
        EXPECT_EQ(refusing.Subscribers(), int(kCommands.size()) - 1);
        refusing.ClearFaults();
        loaded.Disconnect();
        EXPECT_EQ(refusing.Subscribers(), 0);
    }
}

// After a crash with the command bars saved, the next session finds the
// dead entries of the right-click menu and deletes them.
TEST_F(Reaching, TheRightClickMenuAfterACrashHoldsNoLeftover) {
    for (const HostCase& host : kHosts) {
        SCOPED_TRACE(Describe(host));
        StandInHost ide(host.kind);
        Load(host).Connect(ide, 0);
        ide.Crash(true);
        addIn->Drop();
        EXPECT_EQ(ide.ContextCommands(), kContextCommands);
        LoadedAddIn& next = Load(host);
        next.Connect(ide, 0);
        EXPECT_EQ(ide.ContextCommands(), kContextCommands);
        EXPECT_EQ(ide.Layout(L"Code Window")[4], kOurContextMenu);
        EXPECT_EQ(ide.Layout(L"Code Window")[6], L"List Properties/Meth&ods");
        next.Disconnect();
        EXPECT_EQ(ide.ContextCommands(), kNoCommands);
    }
}

// A key runs its command as a click does, only while the host is the
// active application; another program has the keys meanwhile, and all of
// them after the disconnection.
TEST_F(Reaching, AKeyRunsItsCommandOnlyWhileTheHostIsActive) {
    for (const HostCase& host : kFaultHosts) {
        SCOPED_TRACE(Describe(host));
        // With Shift in it, as a key may have: that Shift asks for no preview.
        WriteRegText(kProductKey, L"Key Insert", L"Ctrl+Shift+Q");
        StandInHost ide(host.kind);
        ASSERT_TRUE(ActivateWindow(ide.MainWindow()));
        LoadedAddIn& loaded = Load(host);
        loaded.Connect(ide, 0);
        EXPECT_EQ(ide.Layout(kOurMenu)[0], L"&Insert Quilloras Code\tCtrl+Shift+Q (disabled)");
        EXPECT_EQ(ide.Layout(kOurContextMenu)[0], L"&Insert Quilloras Code\tCtrl+Shift+Q (disabled)");
        EXPECT_FALSE(KeyIsFree(MOD_CONTROL | MOD_SHIFT, 'Q'));
        EXPECT_FALSE(KeyIsFree(MOD_CONTROL | MOD_SHIFT, 'R'));
        EXPECT_FALSE(KeyIsFree(MOD_CONTROL | MOD_SHIFT, 'F'));

        // No code window: the command is disabled, and its key does nothing.
        PutOnClipboard(L"Private mbA  As Boolean\r\n");
        EXPECT_FALSE(ShowsABox([&] {
            PressKeys({VK_CONTROL, VK_SHIFT, 'Q'});
            Pump(300);
        }));
        ide.SetActiveModule({L"Option Explicit"});
        std::atomic<bool> previewed{false};
        EXPECT_EQ(ChooseBy(
                      [&] {
                          // Held while the command runs, as a user's hand is.
                          KeysDown({VK_CONTROL, VK_SHIFT});
                          Pump(100);
                          KeysDown({'Q'});
                          bool ran = WaitFor([&] { return ide.ModuleEdits() > 0; }, 3000);
                          KeysDown({VK_CONTROL, VK_SHIFT, 'Q'}, true);
                          return ran ? 1 : 0;
                      },
                      [&] {
                          HWND preview = FindWindowW(nullptr, L"Insert Quilloras Code - Preview");
                          if (!preview || !IsWindowVisible(preview)) return;
                          previewed = true;
                          SendMessageW(ChildWithText(preview, L"Button", L"&Apply"), BM_CLICK, 0, 0);
                      }),
                  L"");
        EXPECT_FALSE(previewed);
        Pump(200);
        EXPECT_EQ(ide.ModuleLines(), (std::vector<std::wstring>{L"Option Explicit", L"Private mbA  As Boolean"}));
        EXPECT_EQ(ide.ModuleEdits(), 1);

        {
            OtherProgram other;
            ASSERT_TRUE(ActivateWindow(other.Window()));
            EXPECT_TRUE(WaitFor([&] { return KeyIsFree(MOD_CONTROL | MOD_SHIFT, 'Q'); }, 3000));
            EXPECT_TRUE(KeyIsFree(MOD_CONTROL | MOD_SHIFT, 'R'));
            ide.SetActiveModule({L"Option Explicit"});
            PressKeys({VK_CONTROL, VK_SHIFT, 'Q'});
            Pump(300);
            EXPECT_EQ(ide.ModuleLines(), (std::vector<std::wstring>{L"Option Explicit"}));
            ASSERT_TRUE(ActivateWindow(ide.MainWindow()));
            EXPECT_TRUE(WaitFor([&] { return !KeyIsFree(MOD_CONTROL | MOD_SHIFT, 'Q'); }, 3000));
        }
        loaded.Disconnect();
        EXPECT_TRUE(KeyIsFree(MOD_CONTROL | MOD_SHIFT, 'Q'));
        EXPECT_TRUE(KeyIsFree(MOD_CONTROL | MOD_SHIFT, 'R'));
        EXPECT_TRUE(KeyIsFree(MOD_CONTROL | MOD_SHIFT, 'F'));
    }
}

// A key another program holds is said once; the others work.
TEST_F(Reaching, AKeyTakenByAnotherProgramIsReportedOnce) {
    for (const HostCase& host : kFaultHosts) {
        SCOPED_TRACE(Describe(host));
        StandInHost ide(host.kind);
        ASSERT_TRUE(ActivateWindow(ide.MainWindow()));
        ASSERT_TRUE(RegisterHotKey(nullptr, 0x3FFE, MOD_CONTROL | MOD_SHIFT, 'R'));
        LoadedAddIn& loaded = Load(host);
        MessageBoxSeen box = AnswerMessageBox([&] {
            loaded.Connect(ide, 0);
            Pump(500);
        });
        EXPECT_EQ(box.text, L"Another program uses these keys, so they do nothing here:\r\nCtrl+Shift+R (Rename)\r\n\r\n"
                            L"Choose other keys with Shortcut Keys in the VH Quilloras Commands menu.");
        EXPECT_FALSE(KeyIsFree(MOD_CONTROL | MOD_SHIFT, 'F'));
        {
            OtherProgram other;
            ASSERT_TRUE(ActivateWindow(other.Window()));
            EXPECT_FALSE(ShowsABox([&] {
                ASSERT_TRUE(ActivateWindow(ide.MainWindow()));
                Pump(500);
            }));
        }
        UnregisterHotKey(nullptr, 0x3FFE);
        loaded.Disconnect();
    }
}

// The keys' dialog refuses a key with the reason and keeps the key chosen
// for the next session; a stored key that names none is said and kept.
TEST_F(Reaching, ChangedKeysAreRefusedWithTheReasonOrKeptAfterARestart) {
    for (const HostCase& host : kFaultHosts) {
        SCOPED_TRACE(Describe(host));
        StandInHost& ide = Fresh(host);
        struct Try {
            UINT modifiers, key;
            const wchar_t* note;
        };
        const Try tries[] = {
            {0, 'R', L"R types in the code window. Choose a key with Ctrl or Alt, or a function key. Insert Quilloras "
                     L"Code keeps no key."},
            {MOD_ALT, 'T', L"Alt+T opens the host's menus. Choose a key with Ctrl as well. Insert Quilloras Code "
                           L"keeps no key."},
            {MOD_CONTROL, 'F', L"Ctrl+F is the host's key for Find. Insert Quilloras Code keeps no key."},
            {MOD_CONTROL | MOD_SHIFT, 'F', L"Ctrl+Shift+F is the key of Find References. Insert Quilloras Code keeps "
                                           L"no key."},
            {MOD_CONTROL | MOD_ALT, 'I', L"Insert Quilloras Code: Ctrl+Alt+I."},
        };
        std::vector<std::wstring> notes;
        std::atomic<bool> answered{false};
        EXPECT_EQ(ChooseBy([&] { return ide.Click(kKeys); },
                           [&] {
                               HWND dialog = FindWindowW(nullptr, L"Shortcut Keys");
                               if (answered || !dialog || !IsWindowVisible(dialog)) return;
                               answered = true;
                               HWND list = ChildrenOfClass(dialog, L"ListBox")[0];
                               HWND field = ChildrenOfClass(dialog, L"msctls_hotkey32")[0];
                               HWND note = ChildrenOfClass(dialog, L"Static").back();
                               HWND assign = ChildWithText(dialog, L"Button", L"&Assign");
                               for (const Try& t : tries) {
                                   WORD flags = WORD(((t.modifiers & MOD_CONTROL) ? HOTKEYF_CONTROL : 0) |
                                                     ((t.modifiers & MOD_SHIFT) ? HOTKEYF_SHIFT : 0) |
                                                     ((t.modifiers & MOD_ALT) ? HOTKEYF_ALT : 0));
                                   SendMessageW(field, HKM_SETHOTKEY, MAKEWORD(t.key, flags), 0);
                                   SendMessageW(assign, BM_CLICK, 0, 0);
                                   notes.push_back(WindowText(note));
                               }
                               // Rename left without a key.
                               SendMessageW(list, LB_SETCURSEL, 1, 0);
                               SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE),
                                            LPARAM(list));
                               SendMessageW(ChildWithText(dialog, L"Button", L"&Remove"), BM_CLICK, 0, 0);
                               notes.push_back(WindowText(note));
                               SendMessageW(ChildWithText(dialog, L"Button", L"OK"), BM_CLICK, 0, 0);
                           }),
                  L"");
        std::vector<std::wstring> expected;
        for (const Try& t : tries) expected.push_back(t.note);
        expected.push_back(L"Rename has no key now.");
        EXPECT_EQ(notes, expected);
        EXPECT_EQ(ReadRegText(kProductKey, L"Key Insert"), L"Ctrl+Alt+I");
        EXPECT_EQ(ReadRegText(kProductKey, L"Key Rename"), L"None");
        EXPECT_FALSE(RegValueExists(kProductKey, L"Key FindReferences"));  // as it was: its own default
        EXPECT_EQ(ide.Layout(kOurContextMenu)[0], L"&Insert Quilloras Code\tCtrl+Alt+I (disabled)");
        EXPECT_EQ(ide.Layout(kOurContextMenu)[2], L"&Rename... (disabled)");

        StandInHost& again = Fresh(host);  // the next session, the first host gone
        EXPECT_EQ(again.Layout(kOurMenu)[0], L"&Insert Quilloras Code\tCtrl+Alt+I (disabled)");
        EXPECT_EQ(again.Layout(kOurMenu)[2], L"&Rename... (disabled)");
        EXPECT_EQ(again.Layout(kOurMenu)[3], L"&Find References...\tCtrl+Shift+F (disabled)");

        WriteRegText(kProductKey, L"Key Rename", L"Ctrl+Banana");
        MessageBoxSeen box = AnswerMessageBox([&] { Fresh(host); });
        EXPECT_EQ(box.text, L"These shortcut keys stored under HKEY_CURRENT_USER\\" + std::wstring(kProductKey) +
                                L" name no key, so the commands have none until you choose one with Shortcut Keys:\r\n"
                                L"Rename (Key Rename)");
        EXPECT_EQ(ReadRegText(kProductKey, L"Key Rename"), L"Ctrl+Banana");
        EXPECT_EQ(Transactions::ide->Layout(kOurMenu)[2], L"&Rename... (disabled)");
        ResetCommandSettings();
    }
}
