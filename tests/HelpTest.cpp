// The user guide (through a stand-in word processor, or our own viewer) and
// the About box.
#include "Automation.h"
#include "Forms.h"
#include "FakeObject.h"
#include "TestSupport.h"
#include "modQuillora.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace test;

namespace {

// A stand-in for the word processor's automation server, written from what
// the generator relies on: Application, Visible, Activate, Documents.Open.
const CLSID kStandInWord = {0x7c0ffee1, 0x1998, 0x4d05, {0x80, 0x10, 0x51, 0x4e, 0x7a, 0x11, 0x42, 0x91}};

// Records every member call on the fake automation object in the order it arrives. alive goes up
// in each WordObject constructor and down in its destructor, so 0 at the end of a test means every
// object made was released.
struct WordLog {
    std::vector<std::wstring> calls;
    int alive = 0;
};

class WordObject : public FakeObject {
public:
    explicit WordObject(WordLog& log) : log_(log) {
        ++log_.alive;
        // Hands back the object itself as Application and adds a reference for the caller, so a
        // caller that asks for Application twice holds two references to release.
        Define(L"Application", 1, [this](WORD, std::vector<VARIANT*>&, VARIANT* r) {
            log_.calls.push_back(L"Application");
            r->vt = VT_DISPATCH;
            r->pdispVal = this;
            AddRef();
            return S_OK;
        });
        // Logs "Visible=True" only for a property put with exactly one VT_BOOL argument equal to
        // VARIANT_TRUE. A get, a False or any other argument logs "Visible?", so the expected call
        // list checks both the put form and the value.
        Define(L"Visible", 2, [this](WORD flags, std::vector<VARIANT*>& a, VARIANT*) {
            bool on = a.size() == 1 && a[0]->vt == VT_BOOL && a[0]->boolVal == VARIANT_TRUE;
            log_.calls.push_back((flags & DISPATCH_PROPERTYPUT) && on ? L"Visible=True" : L"Visible?");
            return S_OK;
        });
        Define(L"Activate", 3, [this](WORD, std::vector<VARIANT*>&, VARIANT*) {
            log_.calls.push_back(L"Activate");
            return S_OK;
        });
        // Each Documents call builds a fresh collection object holding only Open, so a second
        // opening in a test gets its own collection.
        Define(L"Documents", 4, [this](WORD, std::vector<VARIANT*>&, VARIANT* r) {
            log_.calls.push_back(L"Documents");
            auto* documents = new FakeObject();
            // Logs the arguments in order: a BSTR as its text, a bool as True or False, anything
            // else as "?". Each is followed by a comma, or by ")" after the last one, giving for
            // example "Open(C:\dir\Readme.doc,True,True)".
            documents->Define(L"Open", 1, [this](WORD, std::vector<VARIANT*>& a, VARIANT*) -> HRESULT {
                std::wstring call = L"Open(";
                for (VARIANT* arg : a) {
                    if (arg->vt == VT_BSTR) call += arg->bstrVal;
                    else if (arg->vt == VT_BOOL) call += arg->boolVal ? L"True" : L"False";
                    else call += L"?";
                    call += arg == a.back() ? L")" : L",";
                }
                log_.calls.push_back(call);
                // Fails with DISP_E_EXCEPTION when the first argument is not a string or names no
                // existing file. This is how the missing-guide tests see Open fail while the
                // earlier calls succeeded.
                if (a.empty() || a[0]->vt != VT_BSTR || GetFileAttributesW(a[0]->bstrVal) == INVALID_FILE_ATTRIBUTES)
                    return DISP_E_EXCEPTION;
                return S_OK;
            });
            r->vt = VT_DISPATCH;
            r->pdispVal = documents;
            return S_OK;
        });
    }

protected:
    // Reached only through reference counting. Lowering alive here is what lets a test see that no
    // reference was kept.
    ~WordObject() override { --log_.alive; }

private:
    WordLog& log_;
};

// Serves new WordObjects to COM activation. The factory lives inside the test fixture, so AddRef
// and Release return constants and never free it.
class WordFactory : public IClassFactory {
public:
    explicit WordFactory(WordLog& log) : log_(log) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // The outer IUnknown is ignored. The query gives the caller its reference, and the Release
    // right after gives up the one held here, so only the caller keeps the object alive; if the
    // query fails, nothing keeps it.
    STDMETHODIMP CreateInstance(IUnknown*, REFIID riid, void** object) override {
        auto* word = new WordObject(log_);
        HRESULT hr = word->QueryInterface(riid, object);
        word->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

private:
    WordLog& log_;
};

class Help : public ::testing::Test {
protected:
    // COM is started for this thread, and any guide left over is deleted, so a test has the guide
    // only if it calls PlaceReadme.
    void SetUp() override {
        CoInitialize(nullptr);
        readme = ReadmePath(ExeDir());
        DeleteFileW(readme.c_str());
    }
    // Undoes InstallWord and PlaceReadme, then closes every guide viewer still open by its
    // caption. SendMessageW waits for each close before the next search.
    void TearDown() override {
        if (cookie) CoRevokeClassObject(cookie);
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Classes\\Word.Application");
        DeleteFileW(readme.c_str());
        for (HWND viewer; (viewer = FindWindowW(nullptr, L"Readme - VH Quilloras (read-only)")) != nullptr;)
            SendMessageW(viewer, WM_CLOSE, 0, 0);
    }
    // Maps the ProgID to the fake CLSID under HKLM and registers the factory as a multiple-use
    // local server. As a result, each creation by ProgID reaches WordFactory::CreateInstance in
    // this process. Without this call, the ProgID is absent and the code under test takes its
    // no-word-processor path.
    void InstallWord() {
        wchar_t clsid[40];
        StringFromGUID2(kStandInWord, clsid, 40);
        HKEY key;
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Classes\\Word.Application\\CLSID", 0, nullptr, 0, KEY_WRITE,
                        nullptr, &key, nullptr);
        // The size is in bytes and includes the terminating null, two bytes per wide character.
        RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(clsid), DWORD((wcslen(clsid) + 1) * 2));
        RegCloseKey(key);
        // The cookie is kept so that TearDown revokes only what was registered.
        ASSERT_EQ(CoRegisterClassObject(kStandInWord, &factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie),
                  S_OK);
    }
    void PlaceReadme() { ASSERT_TRUE(CopyFileW((DistDir() + L"\\Readme.doc").c_str(), readme.c_str(), FALSE)); }

    // The caller form passed to ShowReadme and ShowInformation.
    forms::Form anyForm{L"frmCaller"};
    std::wstring readme;
    // Declared before factory, so the reference WordFactory keeps is bound to an already built
    // log.
    WordLog log;
    WordFactory factory{log};
    // 0 means InstallWord did not register anything.
    DWORD cookie = 0;
};

// The folder and file name are joined with exactly one backslash: "C:\" gains none and "C:\Tools"
// gains one.
TEST_F(Help, TheGuideLiesInTheProgramsFolderWithOneBackslash) {
    EXPECT_EQ(ReadmePath(L"C:\\"), L"C:\\Readme.doc");
    EXPECT_EQ(ReadmePath(L"C:\\Tools"), L"C:\\Tools\\Readme.doc");
}

// The expected order is: make the window visible, bring it to the front, then open the guide with
// the path and two True flags.
TEST_F(Help, TheWordProcessorOpensTheGuideReadOnlyInFront) {
    InstallWord();
    PlaceReadme();
    ShowReadme(anyForm);
    std::vector<std::wstring> expected = {L"Application", L"Visible=True", L"Application", L"Activate",
                                          L"Documents",   L"Open(" + readme + L",True,True)"};
    EXPECT_EQ(log.calls, expected);
    EXPECT_EQ(log.alive, 0);  // no hold is kept on it

    // A second choice asks for a new object and opens the guide again.
    ShowInformation(anyForm);
    // Six more calls, the same sequence again, make 12.
    EXPECT_EQ(log.calls.size(), 12u);
}

// No guide is placed, so Open fails. The box names the path, and the caption carries
// E_INVALIDARG's number with its description.
TEST_F(Help, AMissingGuideLeavesTheWordProcessorVisibleAndSaysWhichFile) {
    InstallWord();
    MessageBoxSeen box = AnswerMessageBox([&] { ShowReadme(anyForm); });
    EXPECT_EQ(box.text, L"Unable to use MSWord to open " + readme + L".");
    EXPECT_EQ(box.caption, L"Err: " + std::to_wstring(long(E_INVALIDARG)) +
                               L", Description: Invalid procedure call or argument");
    EXPECT_TRUE(box.icon);
    // Visible was set before the failed Open, so the word processor stays on screen.
    EXPECT_EQ(log.calls[1], L"Visible=True");
}

// No InstallWord here, so the ProgID is missing from the registry and the guide falls back to the
// read-only viewer.
TEST_F(Help, WithoutAWordProcessorOurViewerShowsTheGuideReadOnly) {
    PlaceReadme();
    ShowReadme(anyForm);
    HWND viewer = FindWindowW(nullptr, L"Readme - VH Quilloras (read-only)");
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(IsWindowVisible(viewer));
    EXPECT_EQ(GetForegroundWindow(), viewer);
    HWND text = GetWindow(viewer, GW_CHILD);
    ASSERT_TRUE(text);
    EXPECT_TRUE(GetWindowLongW(text, GWL_STYLE) & ES_READONLY);
    std::wstring shown = WindowText(text);
    // rfind with position 0 tests that the text starts with the product name.
    EXPECT_EQ(shown.rfind(L"VH Quilloras", 0), 0u);
    EXPECT_NE(shown.find(L"regsvr32 /n /i:user VHQ.dll"), std::wstring::npos);
    // No "\rtf" in the text shows the viewer displays the guide's text, not its raw RTF markup.
    EXPECT_EQ(shown.find(L"\\rtf"), std::wstring::npos);
}

// With neither the word processor nor the guide, the caption carries error 53 with the path, and
// the box has buttons equal to 1.
TEST_F(Help, WithoutAWordProcessorAMissingGuideGivesTheErrorBox) {
    MessageBoxSeen box = AnswerMessageBox([&] { ShowReadme(anyForm); });
    EXPECT_EQ(box.text, L"Unable to use MSWord to open " + readme + L".");
    EXPECT_EQ(box.caption, L"Err: 53, Description: File not found: " + readme);
    EXPECT_EQ(box.buttons, 1);
}

// The thread never calls CoInitialize, so CreateObject has to work there on its own. A
// RuntimeError's description is stored in count so that a failure shows its message.
TEST(Automation, ObjectsAreCreatedOnAThreadThatHadNotStartedCom) {
    std::wstring count;
    std::thread fresh([&] {
        try {
            forms::ObjectRef dictionary = forms::CreateObject(L"Scripting.Dictionary");
            forms::CallByName(dictionary.get(), L"Add", forms::vbMethod, {forms::Variant(L"k"), forms::Variant(L"v")});
            count = forms::CallByName(dictionary.get(), L"Count", forms::vbGet).Text();
        } catch (const forms::RuntimeError& error) {
            count = error.Description;
        }
    });
    fresh.join();
    EXPECT_EQ(count, L"1");
}

// A later year gives the span "1998-year"; the year 1998 itself gives the single year.
TEST(About, TheTextCarriesTheYearSpan) {
    const std::wstring rest =
        L"\r\n\r\n\tAlex Example\r\n\tVarnholt, Inc.\r\n\t100 Example Street\r\n\tSpringfield, ST 00000\r\n\r\n"
        L"Phone:\t(555) 555-0142\r\nFax:\t(555) 555-0143\r\ne-Mail:\tquilloras@example.com";
    EXPECT_EQ(GetAboutText(1998), L"VH Quilloras, Copyright \u00A9 1998" + rest);
    EXPECT_EQ(GetAboutText(2026), L"VH Quilloras, Copyright \u00A9 1998-2026" + rest);
}

// Menu keys h then a open the About box of the running program. Its caption carries the version,
// and its last non-empty Static child must equal GetAboutText for the current local year. Posting
// IDOK closes the box.
TEST(About, TheProgramShowsItsVersionInTheCaption) {
    ResetSettings();
    Program program;
    ASSERT_TRUE(program.Started());
    program.ChooseMenu(L'h', L'a');
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = FindProcessWindow(program.ProcessId(), L" Quillora, Version 1998.05.10")) != nullptr; }));
    SYSTEMTIME now;
    GetLocalTime(&now);
    std::wstring text;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (ClassOf(child) == L"Static" && !WindowText(child).empty()) text = WindowText(child);
    EXPECT_EQ(text, GetAboutText(now.wYear));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ResetSettings();
}

// The program as shipped, with no word processor here: the guide opens in
// its own viewer from the main window's Help and from Edit As Type's, and a
// missing guide is named in the error box; the program goes on either way,
// and the Escape that closes the guide or the box closes nothing else.
TEST(Readme, TheProgramOpensItsGuideOrSaysItIsMissing) {
    // way labels the trace, fromEditAsType picks which window's Help menu is used, and guideThere
    // picks the folder the program runs from.
    struct Case {
        const char* way;
        bool fromEditAsType;
        bool guideThere;
    } cases[] = {
        {"Help > Readme", false, true},
        {"Help > Readme, no guide", false, false},
        {"Edit As Type > Help > Information", true, true},
        {"Edit As Type > Help > Information, no guide", true, false},
    };
    // A release folder without the guide: the program alone.
    std::wstring bare = MakeTempDir(L"no-guide");
    // Only the program is copied to the temporary folder, so Readme.doc is absent beside it.
    ASSERT_TRUE(CopyFileW((DistDir() + L"\\VHQuillora.exe").c_str(), (bare + L"\\VHQuillora.exe").c_str(), FALSE));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        ResetSettings();
        std::wstring folder = c.guideThere ? DistDir() : bare;
        auto program = std::make_unique<Program>(folder);
        ASSERT_TRUE(program->Started());
        HWND menuOwner = program->Window();
        if (c.fromEditAsType) {
            // The click is posted, so the test can wait for the Edit As Type window instead of
            // blocking on it.
            PostMessageW(program->Button(L"&Edit"), BM_CLICK, 0, 0);
            ASSERT_TRUE(WaitFor([&] { return (menuOwner = FindProcessWindow(program->ProcessId(), L" Edit As Type")) != nullptr; }));
        }
        // SC_KEYMENU with 'h' opens the Help menu as Alt+H would. The pause lets the menu open
        // before the item letter is sent.
        PostMessageW(menuOwner, WM_SYSCOMMAND, SC_KEYMENU, L'h');
        Pump(200);
        PostMessageW(menuOwner, WM_CHAR, c.fromEditAsType ? L'i' : L'r', 0);
        // The window to wait for is either the viewer's caption or the error box's caption, which
        // names the missing file in the bare folder.
        std::wstring caption = c.guideThere ? L"Readme - VH Quilloras (read-only)"
                                            : L"Err: 53, Description: File not found: " + bare + L"\\Readme.doc";
        HWND shown = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (shown = FindProcessWindow(program->ProcessId(), caption)) != nullptr; }))
            << "nothing captioned " << caption;
        if (!c.guideThere) {
            EXPECT_NE(ChildWithText(shown, L"Static", L"Unable to use MSWord to open " + bare + L"\\Readme.doc."), nullptr);
        }
        // Escape, pressed and released as a user does, closes the guide or
        // the box and nothing else: the key's release is no Escape of the
        // window beneath.
        ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == shown; }));
        Keyboard(VK_ESCAPE);
        EXPECT_TRUE(WaitFor([&] { return !IsWindow(shown); }));
        Pump(300);
        // After the short pause, the program still runs and the menu's owner is still shown.
        EXPECT_TRUE(program->Running());
        EXPECT_TRUE(IsWindow(menuOwner) && IsWindowVisible(menuOwner)) << "Escape closed the window beneath too";
    }
    // The folder can be removed only once the copied program is deleted from it.
    DeleteFileW((bare + L"\\VHQuillora.exe").c_str());
    RemoveDirectoryW(bare.c_str());
    ResetSettings();
}

}  // namespace
