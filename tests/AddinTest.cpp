// The add-in VHQ.dll: its registration, and its connection driven by a
// stand-in IDE the way the IDE drives it.
#include "StandInIde.h"
#include "TestSupport.h"
#include "Extensibility.h"
#include "VBIDE.h"
#include "VHQ.h"
#include "modAddToINI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>


using namespace test;

namespace {

const wchar_t kSettingsKey[] = L"Software\\VB and VBA Program Settings\\VHQ\\Settings";
// The add-in as built for this process's bitness, and where the VBA editor
// of that bitness looks for add-ins.
const std::wstring kAddinFile = sizeof(void*) == 8 ? L"\\VHQ64.dll" : L"\\VHQ.dll";
// The two commands, in the order they are added.
const std::vector<std::wstring> kCommands = {L"VH &Quilloras", L"Insert Quilloras Cod&e"};
const std::vector<std::wstring> kTwoButtons = {L"1 (VT_I2)", L"1 (VT_I2)"};
const wchar_t* const kEditorKey = sizeof(void*) == 8 ? L"Software\\Microsoft\\VBA\\VBE\\6.0\\Addins64\\VHQ.Connect"
                                                     : L"Software\\Microsoft\\VBA\\VBE\\6.0\\Addins\\VHQ.Connect";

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
        ASSERT_EQ(Regsvr32(L"", DistDir() + kAddinFile), 0u);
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
        EXPECT_EQ(ide.MenuCaptions(), kCommands);
        EXPECT_EQ(ide.AddCalls(), kTwoButtons);
        EXPECT_EQ(ide.Subscribers(), 2);
        EXPECT_TRUE(c.shows ? GeneratorAppears() : GeneratorStaysAway());
        Disconnect();
        CloseGenerator();
    }
}

TEST_F(Addin, ConnectedAtStartUpItDecidesWhenStartUpIsComplete) {
    WriteRegText(kSettingsKey, L"DisplayOnConnect", L"1");
    StandInIde ide;
    Connect(ide, 1);
    EXPECT_EQ(ide.MenuCaptions(), kCommands);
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
    EXPECT_EQ(ide.MenuCaptions(), kCommands);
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
    std::wstring lonely = folder + kAddinFile;
    ASSERT_TRUE(CopyFileW((DistDir() + kAddinFile).c_str(), lonely.c_str(), FALSE));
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
    ASSERT_EQ(Regsvr32(L"", DistDir() + kAddinFile), 0u);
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

// ---------------------------------------------------------------------------
// The VBA editor of Office, through IDTExtensibility2.

class VbaEditor : public Addin {
protected:
    void SetUp() override {
        Addin::SetUp();
        ASSERT_EQ(extensibility->QueryInterface(IID_IDTExtensibility2, reinterpret_cast<void**>(&editor)), S_OK);
    }
    void TearDown() override {
        if (editor) editor->Release();
        editor = nullptr;
        Addin::TearDown();
    }
    void Renew() {
        if (editor) editor->Release();
        editor = nullptr;
        ASSERT_EQ(CreateConnect(), S_OK);
        ASSERT_EQ(extensibility->QueryInterface(IID_IDTExtensibility2, reinterpret_cast<void**>(&editor)), S_OK);
    }
    // A call through IDispatch, as a host that binds late makes it.
    HRESULT ByDispid(DISPID id, std::vector<VARIANT> args) {
        std::reverse(args.begin(), args.end());  // the last argument comes first
        DISPPARAMS params = {args.data(), nullptr, UINT(args.size()), 0};
        VARIANT result;
        VariantInit(&result);
        return editor->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
    }
    static VARIANT Object(IDispatch* object) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_DISPATCH;
        v.pdispVal = object;
        return v;
    }
    static VARIANT Number(long value) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = value;
        return v;
    }
    static VARIANT Custom() {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_ARRAY | VT_VARIANT | VT_BYREF;
        static SAFEARRAY* none = nullptr;
        v.pparray = &none;
        return v;
    }
    HRESULT Connect2(StandInIde& host, long mode, bool byDispid) {
        if (byDispid) return ByDispid(1, {Object(host.Object()), Number(mode), Object(nullptr), Custom()});
        return editor->OnConnection(host.Object(), mode, nullptr, &custom);
    }
    HRESULT Disconnect2(bool byDispid) {
        if (byDispid) return ByDispid(2, {Number(0), Custom()});
        return editor->OnDisconnection(0, &custom);
    }
    IDTExtensibility2* editor = nullptr;
};

TEST_F(VbaEditor, EachConnectModeThroughTheVtableAndByDispid) {
    struct Case { long mode; bool menu; } cases[] = {{0, true}, {1, true}, {2, false}, {3, false}};
    for (bool byDispid : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.mode) + (byDispid ? " by DISPID" : " through the vtable"));
            Renew();
            StandInIde host(true, true);
            EXPECT_EQ(Connect2(host, c.mode, byDispid), S_OK);
            EXPECT_EQ(host.MenuCaptions(), c.menu ? kCommands : std::vector<std::wstring>{});
            if (c.menu) EXPECT_EQ(host.LastMenu(), L"Tools");
            EXPECT_EQ(host.Subscribers(), c.menu ? 2 : 0);
            EXPECT_TRUE(GeneratorStaysAway());  // no mode starts it on its own
            EXPECT_EQ(Disconnect2(byDispid), S_OK);
            EXPECT_TRUE(host.MenuCaptions().empty());
            EXPECT_EQ(ReadRegText(kSettingsKey, L"DisplayOnConnect"), L"0");
        }
}

TEST_F(VbaEditor, DisplayOnConnectStartsTheGeneratorAfterStartUpOnly) {
    struct Case { long mode; bool startupComplete; bool shows; } cases[] = {
        {0, false, true}, {1, false, false}, {1, true, true}, {2, false, false}, {3, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.startupComplete ? " and start-up complete" : ""));
        Renew();
        WriteRegText(kSettingsKey, L"DisplayOnConnect", L"1");
        StandInIde host(true, true);
        Connect2(host, c.mode, false);
        if (c.startupComplete) EXPECT_EQ(ByDispid(4, {Custom()}), S_OK);
        EXPECT_TRUE(c.shows ? GeneratorAppears() : GeneratorStaysAway());
        EXPECT_EQ(ByDispid(5, {Custom()}), S_OK);  // OnBeginShutdown does nothing
        EXPECT_EQ(ByDispid(3, {Custom()}), S_OK);  // nor does OnAddInsUpdate
        Disconnect2(true);
        CloseGenerator();
    }
}

TEST_F(VbaEditor, TheCommandAtTheEndOfToolsStartsTheGenerator) {
    StandInIde host(true, true);
    Connect2(host, 0, true);
    EXPECT_EQ(host.AddCalls(), kTwoButtons);
    EXPECT_EQ(host.ClickMenu(0), 1);
    EXPECT_TRUE(GeneratorAppears());
    Disconnect2(true);
}

TEST_F(VbaEditor, ConnectingAgainLeavesOneCommand) {
    StandInIde host(true, true);
    Connect2(host, 0, false);
    Disconnect2(false);
    Renew();
    Connect2(host, 0, false);
    EXPECT_EQ(host.MenuCaptions(), kCommands);
    Disconnect2(false);
    EXPECT_TRUE(host.MenuCaptions().empty());
}

TEST_F(VbaEditor, AFailingHostCallEndsInTheErrorBox) {
    StandInIde host(false, true);  // no menu bar: no control, and the event request fails
    MessageBoxSeen box = AnswerMessageBox([&] { Connect2(host, 0, true); });
    EXPECT_EQ(box.caption, L"VHQ");
    EXPECT_EQ(box.text, L"Invalid procedure call or argument");
    EXPECT_TRUE(host.MenuCaptions().empty());
    Disconnect2(true);
}

TEST_F(VbaEditor, WrongCallsByDispidAreRefused) {
    EXPECT_EQ(ByDispid(1, {Number(0)}), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(ByDispid(2, {}), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(ByDispid(6, {Custom()}), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(editor->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr), E_POINTER);
    EXPECT_EQ(editor->GetTypeInfoCount(nullptr), E_POINTER);
    LPOLESTR name = const_cast<LPOLESTR>(L"onstartupcomplete");
    DISPID id = 0;
    EXPECT_EQ(editor->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 4);
    // One object: the editor's interface leads back to the add-in's others.
    IDTExtensibility* ide = nullptr;
    ASSERT_EQ(editor->QueryInterface(IID_IDTExtensibility, reinterpret_cast<void**>(&ide)), S_OK);
    EXPECT_EQ(static_cast<void*>(ide), static_cast<void*>(extensibility));
    ide->Release();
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
    {"a property there already", L"Public Property Get BA() As Boolean\r\nEnd Property", kProcedures,
     L"Public Property Get BA() As Boolean\r\nEnd Property\r\n\r\n" + kGetB.substr(0, kGetB.size() - 2), 4},
    {"procedures only", L"Option Explicit\r\n", kGetB,
     L"Option Explicit\r\n\r\n" + kGetB.substr(0, kGetB.size() - 2), 3},
    {"everything there already", L"Private mbA As Boolean\r\nPrivate mbB As Boolean", kDeclarations,
     L"Private mbA As Boolean\r\nPrivate mbB As Boolean", 0},
    {"foreign text", L"Option Explicit", L"Dear Sir,\r\nthank you for your letter.",
     L"Option Explicit", 0},
};

class Inserting : public VbaEditor {
protected:
    // Runs the second command in a host of either kind; returns the text of
    // the message it showed, if any.
    std::wstring Insert(StandInIde& host) {
        std::atomic<bool> done{false};
        std::wstring text;
        std::thread watcher([&] {
            while (!done) {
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
        host.ClickMenu(1);
        done = true;
        watcher.join();
        return text;
    }
};

TEST_F(Inserting, TheGeneratorsCodeGoesWhereItBelongs) {
    for (bool vbaEditor : {false, true})
        for (const InsertCase& c : kInsertCases) {
            SCOPED_TRACE(std::string(c.what) + (vbaEditor ? " in the VBA editor" : " in the IDE"));
            Renew();
            StandInIde host(true, vbaEditor);
            Connect2(host, 0, false);
            host.SetActiveModule(Lines(c.module));
            PutOnClipboard(c.clipboard);
            std::wstring message = Insert(host);
            EXPECT_EQ(Text(host.ModuleLines()), c.after);
            if (c.cursor) {
                EXPECT_EQ(message, L"");
                EXPECT_EQ(host.Selection(), std::make_pair(c.cursor, 1L));
            } else {
                EXPECT_NE(message, L"");
            }
            Disconnect2(false);
        }
}

TEST_F(Inserting, MessagesSayWhyNothingChanged) {
    StandInIde host(true, true);
    Connect2(host, 0, false);
    PutOnClipboard(kDeclarations);
    EXPECT_EQ(Insert(host), L"No code window is active.\r\n"
                            L"Click into the code window of the module, then choose this command again.");
    host.SetActiveModule({L"Option Explicit"});
    PutOnClipboard(L"just words");
    EXPECT_EQ(Insert(host), L"The clipboard holds no code from VH Quilloras.\r\n"
                            L"Generate the properties first, then choose this command.");
    PutOnClipboard(kDeclarations);
    EXPECT_EQ(Insert(host), L"");
    EXPECT_EQ(Insert(host), L"Everything on the clipboard is in the module already; nothing was inserted.");
    Disconnect2(false);
}

// The command is offered while a code pane is active, and goes with the
// connection.
TEST_F(Inserting, TheCommandFollowsTheActivePaneAndTheConnection) {
    for (bool vbaEditor : {false, true}) {
        Renew();
        StandInIde host(true, vbaEditor);
        Connect2(host, 1, false);
        EXPECT_EQ(host.MenuCaptions(), kCommands);
        EXPECT_FALSE(host.MenuEnabled(1));
        host.SetActiveModule({});
        EXPECT_TRUE(WaitFor([&] { return host.MenuEnabled(1); }, 3000));
        host.ClearActivePane();
        EXPECT_TRUE(WaitFor([&] { return !host.MenuEnabled(1); }, 3000));
        EXPECT_TRUE(host.MenuEnabled(0));
        Disconnect2(false);
        EXPECT_TRUE(host.MenuCaptions().empty());
        Pump(700);  // no timer left to call into a host that is gone
    }
}

// Registering, per machine or per user, lists the add-in for the VBA editor
// of the DLL's own bitness; the user's load behaviour is kept.
TEST_F(Addin, RegistrationListsTheAddInForTheVbaEditor) {
    extensibility->Release();
    extensibility = nullptr;
    CoFreeUnusedLibraries();
    std::wstring dll = DistDir() + kAddinFile;
    for (const wchar_t* options : {L"", L"/n /i:user"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(options)));
        RegDeleteTreeW(HKEY_CURRENT_USER, kEditorKey);
        EXPECT_EQ(Regsvr32(options, dll), 0u);
        EXPECT_EQ(ReadRegText(kEditorKey, L"FriendlyName"), L"VH Quilloras");
        EXPECT_EQ(ReadRegText(kEditorKey, L"Description"), L"VH Quilloras");
        DWORD behaviour = 7, size = sizeof behaviour;
        EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, kEditorKey, L"LoadBehavior", RRF_RT_REG_DWORD, nullptr, &behaviour,
                               &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(behaviour, 0u);

        DWORD chosen = 3;  // loaded at start-up, as the Add-In Manager writes it
        RegSetKeyValueW(HKEY_CURRENT_USER, kEditorKey, L"LoadBehavior", REG_DWORD, &chosen, sizeof chosen);
        EXPECT_EQ(Regsvr32(options, dll), 0u);
        RegGetValueW(HKEY_CURRENT_USER, kEditorKey, L"LoadBehavior", RRF_RT_REG_DWORD, nullptr, &behaviour, &size);
        EXPECT_EQ(behaviour, 3u);

        EXPECT_EQ(Regsvr32(std::wstring(options) + (options[0] ? L" /u" : L"/u"), dll), 0u);
        EXPECT_FALSE(RegKeyExists(kEditorKey));
    }
    EXPECT_EQ(Regsvr32(L"", dll), 0u);
    ASSERT_EQ(CreateConnect(), S_OK);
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
