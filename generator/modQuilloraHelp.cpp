// The user guide and the About box.
#include "Automation.h"
#include "frmReadme.h"
#include "modQuillora.h"

#include <memory>

namespace {

// Put between the About lines by GetAboutText, never before the first one, so the text neither
// starts nor ends with a line break.
const wchar_t kCrLf[] = L"\r\n";

// The word processor is not everywhere: without it the guide opens in a
// read-only window of our own.
bool IsWordProcessorMissing(const forms::RuntimeError& error) { return error.Number == 429; }

// The fallback viewer outlives each call to ShowReadme, so a second request reuses the window
// while it is still loaded. ShowReadme replaces it only once it has been unloaded.
std::unique_ptr<frmReadme> gReadmeViewer;

}  // namespace

// The folder is taken by value so a backslash can be appended. "C:\App" and "C:\App\" both give
// "C:\App\Readme.doc", and an empty folder gives "\Readme.doc".
std::wstring ReadmePath(std::wstring folder) {
    if (folder.empty() || folder.back() != L'\\') folder += L'\\';
    return folder + L"Readme.doc";
}

void ShowReadme(forms::Form& /*frm*/) {
    std::wstring path = ReadmePath(forms::Application::Path());
    // Two try levels. The inner handler falls back to the program's own viewer only when the word
    // processor is missing and rethrows every other error. The outer handler turns a rethrown
    // error, or one raised by the fallback viewer, into a message box showing the error number and
    // description.
    try {
        try {
            forms::ObjectRef word = forms::CreateObject(L"Word.Application");
            forms::Variant application = forms::CallByName(word.get(), L"Application", forms::vbGet);
            forms::CallByName(application.Object(), L"Visible", forms::vbLet, {forms::Variant(true)});
            application = forms::CallByName(word.get(), L"Application", forms::vbGet);
            forms::CallByName(application.Object(), L"Activate", forms::vbMethod);
            forms::Variant documents = forms::CallByName(word.get(), L"Documents", forms::vbGet);
            forms::CallByName(documents.Object(), L"Open", forms::vbMethod,
                              {forms::Variant(path), forms::Variant(true), forms::Variant(true)});
        } catch (const forms::RuntimeError& error) {
            if (!IsWordProcessorMissing(error)) throw;
            // A new viewer is built when none exists yet or the earlier one has been unloaded.
            if (!gReadmeViewer || !gReadmeViewer->IsLoaded()) gReadmeViewer = std::make_unique<frmReadme>();
            gReadmeViewer->ShowDocument(path);
        }
    } catch (const forms::RuntimeError& error) {
        forms::MsgBox(L"Unable to use MSWord to open " + path + L".", forms::vbExclamation,
                      L"Err: " + std::to_wstring(error.Number) + L", Description: " + error.Description);
    }
}

void ShowInformation(forms::Form& frm) { ShowReadme(frm); }

// The major number is used as it is; the minor and revision numbers go through Format00.
std::wstring GetVersionText() {
    return L"Version " + std::to_wstring(forms::Application::Major()) + L"." +
           forms::Format00(forms::Application::Minor()) + L"." + forms::Format00(forms::Application::Revision());
}

std::wstring GetAboutText(int year) {
    // The span ends at the given year: 1998 gives "1998", 2005 gives "1998-2005".
    std::wstring span = year == 1998 ? L"1998" : L"1998-" + std::to_wstring(year);
    const std::wstring lines[] = {
        L"VH Quilloras, Copyright \u00A9 " + span,
        L"",
        L"\tAlex Example",
        L"\tVarnholt, Inc.",
        L"\t100 Example Street",
        L"\tSpringfield, ST 00000",
        L"",
        L"Phone:\t(555) 555-0142",
        L"Fax:\t(555) 555-0143",
        L"e-Mail:\tquilloras@example.com",
    };
    std::wstring text = lines[0];
    // The line count comes from the array's size, so adding a line to the array needs no other
    // change.
    for (size_t i = 1; i < sizeof lines / sizeof lines[0]; ++i) text += kCrLf + lines[i];
    return text;
}

std::wstring GetAboutCaption() { return L" " + forms::Application::ProductName() + L", " + GetVersionText(); }

void ShowAbout(forms::Form& /*frm*/) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    forms::MsgBox(GetAboutText(now.wYear), forms::vbInformation, GetAboutCaption());
}
