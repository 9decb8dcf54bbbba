// The add-in's second command: the generator's code, taken from the
// clipboard, inserted where it belongs in the active code pane's module.
#include "host/Connect.h"
#include "refactor/InsertCode.h"
#include "modQuillora.h"
#include "modStatements.h"

#include "Forms.h"

#include <map>

using forms::ObjectRef;
using forms::RuntimeError;
using forms::Variant;

namespace {

std::map<UINT_PTR, Connect*> gPaneWatchers;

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
        InsertRequest request;
        request.code = code;
        // A standard module takes no events and no Friend procedures.
        bool stylesLeftOut = false;
        request.moduleKind = ComponentKind(module.Object());
        if (!AllowsEventsAndFriend(request.moduleKind)) stylesLeftOut = WithoutEventsAndFriend(request.code);
        request.lines = ReadCodeModuleLines(module.Object());
        request.declarationLines =
            forms::CallByName(module.Object(), L"CountOfDeclarationLines", forms::vbGet).Long();
        request.moduleName = ModuleName(module.Object());
        InsertResult result = PlanInsertion(request);
        if (!result.refusal.empty()) {
            forms::MsgBox(result.refusal, forms::vbInformation, kAppTitle);
            return;
        }
        if (result.after == request.lines) {
            forms::MsgBox(L"Everything on the clipboard is in the module already; nothing was inserted.",
                          forms::vbInformation, kAppTitle);
            return;
        }

        // Each property a unit of its own; the plan of those ticked.
        PreviewSubject subject = RerunSubject(L"Insert Quilloras Code", L"Properties", GeneratedProperties(request.code),
                                              request, result, PlanInsertion, [&] {
            CommandPlan plan;
            plan.modules.push_back({request.moduleName, request.lines, result.after});
            if (stylesLeftOut) plan.note = kStylesLeftOut;
            return plan;
        });
        CommandPlan plan;
        bool shown = false;
        if (!Preview(subject, plan, shown) ||
            !CommitChange(module.Object(), request.moduleName, request.lines, plan.modules.front().after))
            return;
        forms::CallByName(pane.Object(), L"SetSelection", forms::vbMethod,
                          {Variant(result.cursor), Variant(1L), Variant(result.cursor), Variant(1L)});
        if (stylesLeftOut && !shown) forms::MsgBox(kStylesLeftOut, forms::vbInformation, kAppTitle);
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
    paneTimer_ = SetTimer(nullptr, 0, 250, PaneTimer);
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
        // Undo follows the change it would undo instead.
        for (const ModuleCommand& entry : ModuleCommands())
            if (entry.command != &undo_) SetCommandEnabled(*entry.command, enabled == 1);
        paneCommandsEnabled_ = enabled;
    });
}
