// The add-in's second command: the generator's code, taken from the
// clipboard, inserted where it belongs in the active code pane's module.
#include "Connect.h"
#include "InsertCode.h"
#include "modQuillora.h"
#include "modStatements.h"

#include "Forms.h"

#include <map>

using forms::ObjectRef;
using forms::RuntimeError;
using forms::Variant;

namespace {

std::map<UINT_PTR, Connect*> gPaneWatchers;

// Leaves out what the module already has.
std::vector<GeneratedCode::Item> Missing(const std::vector<GeneratedCode::Item>& items,
                                         const std::set<std::wstring>& declared) {
    std::vector<GeneratedCode::Item> missing;
    for (const GeneratedCode::Item& item : items)
        if (!IsDeclared(item, declared)) missing.push_back(item);
    return missing;
}

// A line as a message quotes it: shortened when long.
std::wstring QuotedLine(const std::wstring& line) {
    std::wstring text = forms::Trim(line);
    if (text.size() > 80) text = text.substr(0, 77) + L"...";
    return text;
}

}  // namespace

void Connect::InsertCode() {
    try {
        GeneratedCode code;
        std::wstring foreign;
        if (!ParseGeneratedCode(forms::Clipboard::GetText(), code, foreign)) {
            // Only the generator's own code goes in: anything else could
            // leave the module half a procedure or a second copy of itself.
            if (foreign.empty())
                forms::MsgBox(L"The clipboard holds no code from VH Quilloras.\r\n"
                              L"Generate the properties first, then choose this command.",
                              forms::vbInformation, kAppTitle);
            else
                forms::MsgBox(L"The clipboard holds more than code from VH Quilloras, for example:\r\n\r\n" +
                                  QuotedLine(foreign) +
                                  L"\r\n\r\nNothing was inserted. Copy the code from VH Quilloras again, then "
                                  L"choose this command.",
                              forms::vbInformation, kAppTitle);
            return;
        }
        Variant pane = ActiveCodePane();
        if (!pane.Object()) return;
        Variant module = forms::CallByName(pane.Object(), L"CodeModule", forms::vbGet);
        // A standard module takes no events and no Friend procedures.
        bool stylesLeftOut = false;
        long kind = ComponentKind(module.Object());
        if (!AllowsEventsAndFriend(kind)) stylesLeftOut = WithoutEventsAndFriend(code);
        std::vector<std::wstring> lines = ReadCodeModuleLines(module.Object());
        long count = long(lines.size());
        long declarationLines = forms::CallByName(module.Object(), L"CountOfDeclarationLines", forms::vbGet).Long();
        std::wstring name = ModuleName(module.Object());
        model::ModuleModel read(name, kind, lines);
        // Right after the last declaration: blank lines that end the section
        // stay between the declarations and the procedures.
        if (declarationLines > long(lines.size())) declarationLines = long(lines.size());
        while (declarationLines > 0 && IsBlankLine(lines[size_t(declarationLines - 1)])) --declarationLines;
        // Only the module's own declarations count, not its procedures' locals.
        const std::set<std::wstring>& declared = read.OwnNames();
        std::vector<GeneratedCode::Item> declarations = Missing(code.declarations, declared);
        std::vector<GeneratedCode::Item> procedures = Missing(code.procedures, declared);
        std::vector<GeneratedCode::Item> events = Missing(code.events, declared);

        // The Private Type: the module's own where it has one behind
        // "this", else the generated one named after the module.
        std::wstring typeBlock;
        std::vector<GeneratedCode::Item> members;
        long endTypeLine = 0;
        if (!code.typeName.empty()) {
            ModuleBackingType backing;
            if (FindBackingType(lines, backing)) {
                for (const GeneratedCode::Item& member : code.typeMembers)
                    if (!backing.members.count(member.name)) members.push_back(member);
                endTypeLine = backing.endTypeLine;
            } else {
                std::wstring moduleName =
                    forms::CallByName(module.Object(), L"Name", forms::vbGet).Text();
                std::wstring typeName = L"T" + moduleName;
                if (declared.count(kBackingName) || declared.count(forms::LCase(typeName))) {
                    forms::MsgBox(L"The module declares '" +
                                      std::wstring(declared.count(kBackingName) ? kBackingName : typeName.c_str()) +
                                      L"' already, but not as the Private Type of its properties.\r\n"
                                      L"Nothing was inserted.",
                                  forms::vbInformation, kAppTitle);
                    return;
                }
                members = code.typeMembers;
                typeBlock = TypeBlockText(typeName, members);
                members.clear();
            }
        }
        if (declarations.empty() && procedures.empty() && events.empty() && members.empty() && typeBlock.empty()) {
            forms::MsgBox(L"Everything on the clipboard is in the module already; nothing was inserted.",
                          forms::vbInformation, kAppTitle);
            return;
        }

        // The procedures go at the end, one blank line after what stands
        // there; the declarations after the module's declarations section,
        // so below its Option lines; members into the module's Type. The
        // lowest place first: inserting above a place would move it.
        std::wstring declarationText = JoinDeclarations(declarations);
        for (const std::wstring& piece : {typeBlock, JoinDeclarations(events)})
            if (!piece.empty()) declarationText += (declarationText.empty() ? L"" : L"\r\n") + piece;
        long declarationCount = declarationText.empty() ? 0 : long(SplitLines(declarationText).size());
        // The module as it is to be, worked out whole before anything is
        // written.
        std::vector<std::wstring> after = lines;
        auto insertAt = [&after](long line, const std::wstring& inserted) {
            std::vector<std::wstring> added = SplitLines(inserted);
            after.insert(after.begin() + (line - 1), added.begin(), added.end());
        };
        long firstProcedure = 0;
        if (!procedures.empty()) {
            // In an empty module the declarations come before them.
            bool blankBefore = !lines.empty() ? !IsBlankLine(lines.back()) : declarationCount > 0;
            std::wstring procedureText = JoinProcedures(procedures);
            if (blankBefore) procedureText = L"\r\n" + procedureText;
            insertAt(count + 1, procedureText);
            firstProcedure = count + 1 + (blankBefore ? 1 : 0);
        }
        long firstDeclaration = declarationLines + 1;
        if (declarationCount > 0) {
            insertAt(firstDeclaration, declarationText);
            if (firstProcedure) firstProcedure += declarationCount;
        }
        if (!members.empty()) {
            insertAt(endTypeLine, JoinDeclarations(members));
            if (firstProcedure) firstProcedure += long(members.size());
            firstDeclaration += long(members.size());
        }
        ModuleTransaction transaction;
        transaction.Change(module.Object(), name, lines, after);
        if (!Commit(transaction)) return;
        RememberChange(module.Object(), name, lines, after);
        long cursor = firstProcedure ? firstProcedure : firstDeclaration;
        forms::CallByName(pane.Object(), L"SetSelection", forms::vbMethod,
                          {Variant(cursor), Variant(1L), Variant(cursor), Variant(1L)});
        if (stylesLeftOut) forms::MsgBox(kStylesLeftOut, forms::vbInformation, kAppTitle);
    } catch (const RuntimeError& error) {
        forms::MsgBox(error.Description, forms::vbOKOnly, kAppTitle);
    }
}

forms::Variant Connect::ActiveCodePane() {
    Variant pane = forms::CallByName(VBInstance.get(), L"ActiveCodePane", forms::vbGet);
    if (!pane.Object())
        forms::MsgBox(L"No code window is active.\r\n"
                      L"Click into the code window of the module, then choose this command again.",
                      forms::vbInformation, kAppTitle);
    return pane;
}

void Connect::WatchPanes() {
    StopWatchingPanes();
    paneCommandsEnabled_ = -1;
    UpdatePaneCommands();
    paneTimer_ = SetTimer(nullptr, 0, 500, PaneTimer);
    if (paneTimer_) gPaneWatchers[paneTimer_] = this;
}

void Connect::StopWatchingPanes() {
    if (!paneTimer_) return;
    KillTimer(nullptr, paneTimer_);
    gPaneWatchers.erase(paneTimer_);
    paneTimer_ = 0;
}

// A timer callback runs straight from the host's message loop: nothing of
// any kind may be thrown out of it.
void CALLBACK Connect::PaneTimer(HWND, UINT, UINT_PTR id, DWORD) {
    try {
        auto watcher = gPaneWatchers.find(id);
        if (watcher != gPaneWatchers.end()) watcher->second->UpdatePaneCommands();
    } catch (...) {
    }
}

void Connect::UpdatePaneCommands() {
    if (!insert_.control) return;
    forms::ResumeNext([&] {
        Variant pane = forms::CallByName(VBInstance.get(), L"ActiveCodePane", forms::vbGet);
        int enabled = pane.Object() ? 1 : 0;
        if (enabled == paneCommandsEnabled_) return;
        for (MenuCommand* command : {&insert_, &encapsulate_, &implement_, &extract_})
            if (command->control)
                forms::CallByName(command->control.get(), L"Enabled", forms::vbLet, {Variant(enabled == 1)});
        paneCommandsEnabled_ = enabled;
    });
}
