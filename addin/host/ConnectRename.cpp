// Rename: the project read once and bound; the new name asked for and
// checked; the change previewed and carried out over every module it
// touches (and the module's own name) as one transaction, undone in one
// step.
#include "dialogs/frmRename.h"
#include "host/Connect.h"
#include "refactor/Rename.h"

#include "Forms.h"

using forms::RuntimeError;
using forms::Variant;

void Connect::RenameName() {
    try {
        Variant pane = ActiveCodePane();
        if (!pane.Object()) return;
        Variant module = forms::CallByName(pane.Object(), L"CodeModule", forms::vbGet);
        long startLine = 0, startColumn = 0, endLine = 0, endColumn = 0;
        forms::CallByName(pane.Object(), L"GetSelection", forms::vbMethod,
                          {Variant::ByRef(&startLine), Variant::ByRef(&startColumn), Variant::ByRef(&endLine),
                           Variant::ByRef(&endColumn)});
        size_t active = 0;
        std::vector<ProjectModule> project = ReadProject(module.Object(), active);
        bool inside = startLine >= 1 && size_t(startLine) <= project[active].lines.size() && startColumn >= 1;
        Renaming renaming(project, active, inside ? size_t(startLine - 1) : size_t(-1),
                          inside ? size_t(startColumn - 1) : 0);
        if (!renaming.Refusal().empty()) {
            forms::MsgBox(renaming.Refusal(), forms::vbInformation, kAppTitle);
            return;
        }
        frmRename dialog(renaming.Name(), [&](const std::wstring& name) { return renaming.Take(name); });
        if (!dialog.Run(GetActiveWindow())) return;

        PreviewSubject subject{L"Rename", L"Changes", renaming.Units(),
                               [&](const std::vector<bool>& ticked) { return renaming.Plan(ticked); },
                               renaming.Plan(renaming.FirstTicked()), renaming.FirstTicked()};
        CommandPlan plan;
        bool shown = false;
        if (!Preview(subject, plan, shown)) return;

        // Every module of the plan, as the command read it.
        Variant component = forms::CallByName(module.Object(), L"Parent", forms::vbGet);
        Variant components = forms::CallByName(component.Object(), L"Collection", forms::vbGet);
        ModuleTransaction transaction;
        Change change;
        for (const PlannedModule& planned : plan.modules) {
            Variant target = forms::CallByName(components.Object(), L"Item", forms::vbMethod, {Variant(planned.name)});
            Variant code = forms::CallByName(target.Object(), L"CodeModule", forms::vbGet);
            transaction.Change(code.Object(), planned.name, planned.before, planned.after);
            change.more.push_back({forms::ObjectRef(code.Object()), planned.name, planned.before, planned.after});
        }
        bool renameModule = renaming.RenamedModule() >= 0 && !plan.note.empty();
        if (!Commit(transaction)) return;
        if (renameModule) {
            const std::wstring& from = project[size_t(renaming.RenamedModule())].name;
            Variant renamed = forms::CallByName(components.Object(), L"Item", forms::vbMethod, {Variant(from)});
            try {
                forms::CallByName(renamed.Object(), L"Name", forms::vbLet, {Variant(renaming.NewName())});
            } catch (const RuntimeError& error) {
                // The text goes back as it was: all or nothing.
                ModuleTransaction back;
                for (const Change::Edited& edited : change.more)
                    back.Change(edited.module.get(), edited.name, edited.after, edited.before);
                std::wstring outcome = back.Commit() ? L"Nothing was changed." : back.Failure();
                forms::MsgBox(L"Renaming the module " + from + L" failed: " + error.Description + L"\r\n" + outcome,
                              forms::vbExclamation, kAppTitle);
                return;
            }
            change.renamed = forms::ObjectRef(renamed.Object());
            change.renamedFrom = from;
            change.renamedTo = renaming.NewName();
        }
        lastChange_ = std::move(change);
        UpdateUndo();
        if (shown) return;
        std::vector<std::wstring> left = renaming.LateBoundLeft(renaming.FirstTicked());
        if (!left.empty())
            forms::MsgBox(L"Renamed. These uses through Object or Variant may mean it too and were left as they "
                          L"were:" + forms::Listed(left),
                          forms::vbInformation, kAppTitle);
    } catch (const RuntimeError& error) {
        forms::MsgBox(error.Description, forms::vbOKOnly, kAppTitle);
    }
}
