// The add-in's interface commands: the members of the interfaces a class
// implements written into it, and an interface made from a class.
#include "Connect.h"
#include "Interfaces.h"
#include "modQuillora.h"

#include "Forms.h"

using forms::RuntimeError;
using forms::Variant;

// The module's lines and project context go to ImplementInterfaces, which returns the whole new
// text of the module. That text is written back through one transaction, and only a refusal or an
// empty result stops it.
void Connect::ImplementInterface() {
    try {
        Variant pane = ActiveCodePane();
        if (!pane.Object()) return;
        Variant module = forms::CallByName(pane.Object(), L"CodeModule", forms::vbGet);
        ImplementRequest request;
        request.lines = ReadCodeModuleLines(module.Object());
        ModuleContext context = ReadModuleContext(module.Object());
        request.moduleKind = context.kind;
        request.otherModules = std::move(context.others);
        request.kindOf = StoredKinds();
        ImplementResult result = ImplementInterfaces(request);
        // A refusal is checked first; when it is set, none of the other fields of the result is
        // used.
        if (!result.refusal.empty()) {
            forms::MsgBox(result.refusal, forms::vbInformation, kAppTitle);
            return;
        }
        // When nothing was written, the message depends on whether items were left out, and Listed
        // names at most twenty of them.
        if (result.written.empty()) {
            forms::MsgBox(result.leftOut.empty() ? std::wstring(L"Every member of the interfaces is implemented already.")
                                                 : L"Nothing was written:" + forms::Listed(result.leftOut),
                          forms::vbInformation, kAppTitle);
            return;
        }
        std::wstring name = ModuleName(module.Object());
        ModuleTransaction transaction;
        transaction.Change(module.Object(), name, request.lines, result.after);
        // A failed commit returns before anything is remembered for undo or selected.
        if (!Commit(transaction)) return;
        RememberChange(module.Object(), name, request.lines, result.after);
        // The selection is empty, at column 1 of the first new procedure, so only the caret moves.
        forms::CallByName(pane.Object(), L"SetSelection", forms::vbMethod,
                          {Variant(result.firstNewProcedure), Variant(1L), Variant(result.firstNewProcedure),
                           Variant(1L)});
        forms::MsgBox(L"Written:" + forms::Listed(result.written) +
                          (result.leftOut.empty() ? L"" : L"\r\n\r\nLeft out:" + forms::Listed(result.leftOut)),
                      forms::vbInformation, kAppTitle);
    } catch (const RuntimeError& error) {
        forms::MsgBox(error.Description, forms::vbOKOnly, kAppTitle);
    }
}

// Builds a request like ImplementInterface does, adding the class name and, when the pane has a
// selection, its line range. The result holds both the interface module's text and the class's new
// text.
void Connect::ExtractInterface() {
    try {
        Variant pane = ActiveCodePane();
        if (!pane.Object()) return;
        Variant module = forms::CallByName(pane.Object(), L"CodeModule", forms::vbGet);
        ExtractRequest request;
        request.lines = ReadCodeModuleLines(module.Object());
        request.className = forms::CallByName(module.Object(), L"Name", forms::vbGet).Text();
        ModuleContext context = ReadModuleContext(module.Object());
        request.moduleKind = context.kind;
        request.otherModules = std::move(context.others);
        request.kindOf = StoredKinds();
        SelectedLines selected = PaneSelection(pane.Object());
        // Without a selection the request's line range stays as ExtractRequest sets it.
        if (selected.any) {
            request.firstLine = selected.firstLine;
            request.lastLine = selected.lastLine;
        }
        // The leading :: calls the free function of this name rather than this member.
        ExtractResult result = ::ExtractInterface(request);
        if (!result.refusal.empty()) {
            forms::MsgBox(result.refusal, forms::vbInformation, kAppTitle);
            return;
        }
        // The new class module, named, holding the interface, and the class
        // implementing it: both or neither.
        Variant component = forms::CallByName(module.Object(), L"Parent", forms::vbGet);
        // The component's Collection is the project's list of components, where the new class
        // module is added.
        Variant components = forms::CallByName(component.Object(), L"Collection", forms::vbGet);
        ModuleTransaction transaction;
        transaction.Add(components.Object(), kClassModule, result.interfaceName, result.interfaceLines);
        transaction.Change(module.Object(), request.className, request.lines, result.implemented.after);
        if (!Commit(transaction)) return;
        RememberChange(module.Object(), request.className, request.lines, result.implemented.after);
        // UndoChange removes this created module as well, but only while its text still equals
        // createdLines.
        lastChange_.created = forms::ObjectRef(transaction.Added());
        lastChange_.createdName = result.interfaceName;
        lastChange_.createdLines = result.interfaceLines;
        // A value of zero or less means the class received no new procedure, so the caret is left
        // where it is.
        if (result.implemented.firstNewProcedure > 0)
            forms::CallByName(pane.Object(), L"SetSelection", forms::vbMethod,
                              {Variant(result.implemented.firstNewProcedure), Variant(1L),
                               Variant(result.implemented.firstNewProcedure), Variant(1L)});
        // What the extraction and the implementation each left out is shown as one list.
        std::vector<std::wstring> leftOut = result.leftOut;
        leftOut.insert(leftOut.end(), result.implemented.leftOut.begin(), result.implemented.leftOut.end());
        forms::MsgBox(result.interfaceName + L" holds:" + forms::Listed(result.extracted) +
                          (leftOut.empty() ? L"" : L"\r\n\r\nLeft out:" + forms::Listed(leftOut)),
                      forms::vbInformation, kAppTitle);
    } catch (const RuntimeError& error) {
        forms::MsgBox(error.Description, forms::vbOKOnly, kAppTitle);
    }
}
