// The add-in's interface commands: the members of the interfaces a class
// implements written into it, and an interface made from a class.
#include "host/Connect.h"
#include "refactor/Interfaces.h"
#include "modQuillora.h"

#include "Forms.h"

using forms::RuntimeError;
using forms::Variant;

// Both commands read the active module and the project's other modules, compute rewritten lines,
// let Preview narrow the plan and then commit it. ImplementInterface writes the missing members of
// the interfaces the active module implements and commits with CommitChange. ExtractInterface
// builds a new class module from members of the class, limited to the selected lines when there is
// a selection, and rewrites the class to implement it. Both modules go into one ModuleTransaction,
// and the created module is then recorded in lastChange_ so that Undo can remove it again.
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
        // A refusal is the routine's own reason for stopping and is shown unchanged.
        if (!result.refusal.empty()) {
            forms::MsgBox(result.refusal, forms::vbInformation, kAppTitle);
            return;
        }
        // When nothing is written, an empty leftOut means every member already exists; otherwise
        // each member was left out and is listed.
        if (result.written.empty()) {
            forms::MsgBox(result.leftOut.empty() ? std::wstring(L"Every member of the interfaces is implemented already.")
                                                 : L"Nothing was written:" + forms::Listed(result.leftOut),
                          forms::vbInformation, kAppTitle);
            return;
        }
        std::wstring name = ModuleName(module.Object());
        // Each procedure to write a unit of its own.
        PreviewSubject subject = RerunSubject(L"Implement Interface", L"Procedures", Distinct(result.written), request,
                                              result, ImplementInterfaces, [&] {
            CommandPlan plan;
            plan.modules.push_back({name, request.lines, result.after});
            plan.leftOut = result.leftOut;
            return plan;
        });
        CommandPlan plan;
        bool shown = false;
        if (!Preview(subject, plan, shown) || !CommitChange(module.Object(), name, request.lines, plan.modules.front().after))
            return;
        // The cursor goes to column 1 of the first written procedure as an empty selection.
        forms::CallByName(pane.Object(), L"SetSelection", forms::vbMethod,
                          {Variant(result.firstNewProcedure), Variant(1L), Variant(result.firstNewProcedure),
                           Variant(1L)});
        // Once the preview has shown the change, no summary follows.
        if (shown) return;
        forms::MsgBox(L"Written:" + forms::Listed(result.written) +
                          (result.leftOut.empty() ? L"" : L"\r\n\r\nLeft out:" + forms::Listed(result.leftOut)),
                      forms::vbInformation, kAppTitle);
    } catch (const RuntimeError& error) {
        forms::MsgBox(error.Description, forms::vbOKOnly, kAppTitle);
    }
}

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
        // Only the selection's lines are passed here; its columns are not used by this command.
        SelectedLines selected = PaneSelection(pane.Object());
        if (selected.any) {
            request.firstLine = selected.firstLine;
            request.lastLine = selected.lastLine;
        }
        ExtractResult result = ::ExtractInterface(request);
        if (!result.refusal.empty()) {
            forms::MsgBox(result.refusal, forms::vbInformation, kAppTitle);
            return;
        }
        // An interface of a public class is public too: VB refuses a private
        // one in a public class ("Private object modules cannot be used in
        // public object modules"). It need not be creatable. Forms and
        // document modules have no Instancing: they are private.
        Variant component = forms::CallByName(module.Object(), L"Parent", forms::vbGet);
        // For example, a class module whose Instancing is anything but private gets
        // kPublicNotCreatable, while a private class, a form or any other kind gets 0, which also
        // suppresses the note below.
        long instancing = request.moduleKind == kClassModule &&
                                  ReadInstancing(component.Object()) != kPrivateInstancing
                              ? kPublicNotCreatable
                              : 0;
        // Each member a unit of its own.
        PreviewSubject subject = RerunSubject(L"Extract Interface", L"Members", Distinct(result.extracted), request, result,
                                              ::ExtractInterface, [&] {
            CommandPlan plan;
            if (!result.refusal.empty()) return plan;  // nothing ticked: nothing to do
            // The new module goes first, with no before-lines and the trailing true, and the class
            // goes second; the commit below reads index 0 as the added module and index 1 as the
            // class.
            plan.modules.push_back({result.interfaceName, {}, result.interfaceLines, true});
            plan.modules.push_back({request.className, request.lines, result.implemented.after});
            plan.leftOut = result.leftOut;
            // Members left out of the interface and members left unimplemented are reported as one
            // list, as in the final message.
            plan.leftOut.insert(plan.leftOut.end(), result.implemented.leftOut.begin(),
                                result.implemented.leftOut.end());
            if (instancing)
                plan.note = result.interfaceName + L" is made PublicNotCreatable, since " + request.className +
                            L" is public and implements it.";
            return plan;
        });
        CommandPlan plan;
        bool shown = false;
        // CommitChange cannot serve here because it only changes modules, whereas this command
        // also adds one.
        if (!Preview(subject, plan, shown)) return;
        // The new class module, named, holding the interface, and the class
        // implementing it: both or neither.
        const PlannedModule& added = plan.modules[0];
        const std::vector<std::wstring>& after = plan.modules[1].after;
        Variant components = forms::CallByName(component.Object(), L"Collection", forms::vbGet);
        ModuleTransaction transaction;
        // The instancing computed above goes in with the new module, and 0 is passed for private
        // classes and non-class modules.
        transaction.Add(components.Object(), kClassModule, added.name, added.after, instancing);
        transaction.Change(module.Object(), request.className, request.lines, after);
        // Commit has already shown the failure, and with it neither module was changed.
        if (!Commit(transaction)) return;
        // RememberChange starts from an empty Change, so the created-module fields must be set
        // after it or they would be wiped.
        RememberChange(module.Object(), request.className, request.lines, after);
        lastChange_.created = forms::ObjectRef(transaction.Added());
        lastChange_.createdName = added.name;
        lastChange_.createdLines = added.after;
        if (result.implemented.firstNewProcedure > 0)
            forms::CallByName(pane.Object(), L"SetSelection", forms::vbMethod,
                              {Variant(result.implemented.firstNewProcedure), Variant(1L),
                               Variant(result.implemented.firstNewProcedure), Variant(1L)});
        if (shown) return;
        // The same joined list as the plan's, rebuilt from the result for the summary.
        std::vector<std::wstring> leftOut = result.leftOut;
        leftOut.insert(leftOut.end(), result.implemented.leftOut.begin(), result.implemented.leftOut.end());
        forms::MsgBox(result.interfaceName + L" holds:" + forms::Listed(result.extracted) +
                          (leftOut.empty() ? L"" : L"\r\n\r\nLeft out:" + forms::Listed(leftOut)) +
                          (plan.note.empty() ? L"" : L"\r\n\r\n" + plan.note),
                      forms::vbInformation, kAppTitle);
    } catch (const RuntimeError& error) {
        forms::MsgBox(error.Description, forms::vbOKOnly, kAppTitle);
    }
}
