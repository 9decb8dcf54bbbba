// The add-in's second command: the generator's code, taken from the
// clipboard, inserted where it belongs in the active code pane's module.
#include "Connect.h"
#include "InsertCode.h"

#include "Forms.h"

#include <map>

using forms::ObjectRef;
using forms::RuntimeError;
using forms::Variant;

namespace {

const wchar_t kAppTitle[] = L"VHQ";
std::map<UINT_PTR, Connect*> gPaneWatchers;

std::vector<std::wstring> ModuleLines(IDispatch* module, long count) {
    std::vector<std::wstring> lines;
    if (count <= 0) return lines;
    std::wstring text = forms::CallByName(module, L"Lines", forms::vbGet, {Variant(1L), Variant(count)}).Text();
    size_t start = 0;
    for (;;) {
        size_t end = text.find(L'\n', start);
        std::wstring line = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        lines.push_back(line);
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    return lines;
}

bool IsBlank(const std::wstring& line) { return line.find_first_not_of(L" \t") == std::wstring::npos; }

// Leaves out what the module already has; a generated item is taken by
// its name, compared without regard to case.
std::vector<GeneratedCode::Item> Missing(const std::vector<GeneratedCode::Item>& items,
                                         const std::set<std::wstring>& declared) {
    std::vector<GeneratedCode::Item> missing;
    for (const GeneratedCode::Item& item : items) {
        std::wstring name = item.name;
        for (wchar_t& c : name) c = wchar_t(towlower(c));
        if (!name.empty() && declared.count(name)) continue;
        missing.push_back(item);
    }
    return missing;
}

}  // namespace

void Connect::InsertCode() {
    try {
        GeneratedCode code;
        if (!ParseGeneratedCode(forms::Clipboard::GetText(), code)) {
            forms::MsgBox(L"The clipboard holds no code from VH Quilloras.\r\n"
                          L"Generate the properties first, then choose this command.",
                          forms::vbInformation, kAppTitle);
            return;
        }
        Variant pane = forms::CallByName(VBInstance.get(), L"ActiveCodePane", forms::vbGet);
        if (!pane.Object()) {
            forms::MsgBox(L"No code window is active.\r\n"
                          L"Click into the code window of the module, then choose this command again.",
                          forms::vbInformation, kAppTitle);
            return;
        }
        Variant module = forms::CallByName(pane.Object(), L"CodeModule", forms::vbGet);
        long count = forms::CallByName(module.Object(), L"CountOfLines", forms::vbGet).Long();
        long declarationLines = forms::CallByName(module.Object(), L"CountOfDeclarationLines", forms::vbGet).Long();
        std::vector<std::wstring> lines = ModuleLines(module.Object(), count);
        // Right after the last declaration: blank lines that end the section
        // stay between the declarations and the procedures.
        if (declarationLines > long(lines.size())) declarationLines = long(lines.size());
        while (declarationLines > 0 && IsBlank(lines[size_t(declarationLines - 1)])) --declarationLines;
        std::set<std::wstring> declared = DeclaredNames(lines);
        std::vector<GeneratedCode::Item> declarations = Missing(code.declarations, declared);
        std::vector<GeneratedCode::Item> procedures = Missing(code.procedures, declared);
        if (declarations.empty() && procedures.empty()) {
            forms::MsgBox(L"Everything on the clipboard is in the module already; nothing was inserted.",
                          forms::vbInformation, kAppTitle);
            return;
        }

        // The procedures go at the end, one blank line after what stands
        // there; the declarations after the module's declarations section,
        // so below its Option lines. The end first: inserting above it
        // would move it.
        long firstProcedure = 0;
        if (!procedures.empty()) {
            // In an empty module the declarations come before them.
            bool blankBefore = count > 0 ? !IsBlank(lines.back()) : !declarations.empty();
            std::wstring text = JoinItems(procedures, true);
            if (blankBefore) text = L"\r\n" + text;
            forms::CallByName(module.Object(), L"InsertLines", forms::vbMethod, {Variant(count + 1), Variant(text)});
            firstProcedure = count + 1 + (blankBefore ? 1 : 0);
        }
        long firstDeclaration = declarationLines + 1;
        if (!declarations.empty()) {
            forms::CallByName(module.Object(), L"InsertLines", forms::vbMethod,
                              {Variant(firstDeclaration), Variant(JoinItems(declarations, false))});
            if (firstProcedure) firstProcedure += long(declarations.size());
        }
        long cursor = firstProcedure ? firstProcedure : firstDeclaration;
        forms::CallByName(pane.Object(), L"SetSelection", forms::vbMethod,
                          {Variant(cursor), Variant(1L), Variant(cursor), Variant(1L)});
    } catch (const RuntimeError& error) {
        forms::MsgBox(error.Description, forms::vbOKOnly, kAppTitle);
    }
}

void Connect::WatchPanes() {
    StopWatchingPanes();
    insertEnabled_ = -1;
    UpdateInsertCommand();
    paneTimer_ = SetTimer(nullptr, 0, 500, PaneTimer);
    if (paneTimer_) gPaneWatchers[paneTimer_] = this;
}

void Connect::StopWatchingPanes() {
    if (!paneTimer_) return;
    KillTimer(nullptr, paneTimer_);
    gPaneWatchers.erase(paneTimer_);
    paneTimer_ = 0;
}

void CALLBACK Connect::PaneTimer(HWND, UINT, UINT_PTR id, DWORD) {
    auto watcher = gPaneWatchers.find(id);
    if (watcher != gPaneWatchers.end()) watcher->second->UpdateInsertCommand();
}

void Connect::UpdateInsertCommand() {
    if (!m_InsertCommand) return;
    forms::ResumeNext([&] {
        Variant pane = forms::CallByName(VBInstance.get(), L"ActiveCodePane", forms::vbGet);
        int enabled = pane.Object() ? 1 : 0;
        if (enabled == insertEnabled_) return;
        forms::CallByName(m_InsertCommand.get(), L"Enabled", forms::vbLet, {Variant(enabled == 1)});
        insertEnabled_ = enabled;
    });
}
