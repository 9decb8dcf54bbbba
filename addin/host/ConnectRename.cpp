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

// Renames in order: cursor, Renaming, new name, preview, then text edits and attribute
// transactions. A module whose renamed members carry attributes goes only through an
// AttributeTransaction, every other module through one ModuleTransaction, and every committed step
// is taken back when a later one fails.
void Connect::RenameName() {
    try {
        CursorInProject at;
        if (!ReadCursorInProject(at)) return;
        const std::vector<ProjectModule>& project = at.project;
        Renaming renaming(project, at.active, at.line, at.column);
        if (!renaming.Refusal().empty()) {
            forms::MsgBox(renaming.Refusal(), forms::vbInformation, kAppTitle);
            return;
        }
        // Take checks each name the dialog offers. A cancelled dialog returns false, and nothing
        // has changed at that point.
        frmRename dialog(renaming.Name(), [&](const std::wstring& name) { return renaming.Take(name); });
        if (!dialog.Run(GetActiveWindow())) return;

        // The preview starts from the plan for FirstTicked and builds a new plan whenever the
        // ticks change; Preview fills `plan` and `shown`.
        PreviewSubject subject{L"Rename", L"Changes", renaming.Units(),
                               [&](const std::vector<bool>& ticked) { return renaming.Plan(ticked); },
                               renaming.Plan(renaming.FirstTicked()), renaming.FirstTicked()};
        CommandPlan plan;
        bool shown = false;
        if (!Preview(subject, plan, shown)) return;

        // Every module of the plan, as the command read it; a module whose
        // renamed members have attributes goes with them, through the
        // attribute writer.
        const Variant& components = at.components;
        ModuleTransaction transaction;
        Change change;
        std::vector<AttributeTransaction> attributed;
        // One per attributed module, pushed in the same branch as `attributed`, so backs[k]
        // belongs to attributed[k]: the text swapped and the attributes under the old names.
        struct Back {
            std::wstring name;
            long kind;
            std::vector<std::wstring> before, after;
            AttributeEdit edit;
        };
        std::vector<Back> backs;
        for (const PlannedModule& planned : plan.modules) {
            Variant target = forms::CallByName(components.Object(), L"Item", forms::vbMethod, {Variant(planned.name)});
            Variant code = forms::CallByName(target.Object(), L"CodeModule", forms::vbGet);
            AttributeEdit carried, back;
            for (const Renaming::MemberRename& member : renaming.MemberRenames()) {
                // Attributes are matched without regard to case on the old member name and kept
                // twice: under the new name to set, and under the old to undo.
                if (project[member.module].name != planned.name) continue;
                long kind = project[member.module].kind;
                for (const ModuleFile::Attribute& a : CurrentAttributes(Editor(), target.Object(), planned.name, kind))
                    if (forms::LCase(a.member) == forms::LCase(member.from)) {
                        carried.members.push_back({member.to, a.name, a.value});
                        back.members.push_back({member.from, a.name, a.value});
                    }
            }
            // The attribute transaction writes this module's text too, so it is kept out of
            // `transaction` and `change.more`.
            if (!carried.members.empty()) {
                long kind = forms::CallByName(target.Object(), L"Type", forms::vbGet).Long();
                attributed.emplace_back(Editor(), target.Object(), planned.name, kind, planned.before, planned.after,
                                        carried);
                // Taking it back: the old names, with the same attributes.
                backs.push_back({planned.name, kind, planned.after, planned.before, back});
                continue;
            }
            transaction.Change(code.Object(), planned.name, planned.before, planned.after);
            change.more.push_back({forms::ObjectRef(code.Object()), planned.name, planned.before, planned.after});
        }
        // Every refusal is checked before anything commits, so a refused module leaves the whole
        // project as it was.
        for (const AttributeTransaction& t : attributed)
            if (!t.Refusal().empty()) {
                forms::MsgBox(t.Refusal(), forms::vbExclamation, kAppTitle);
                return;
            }
        bool renameModule = renaming.RenamedModule() >= 0 && !plan.note.empty();
        // Plain text goes first; if it fails, nothing has been changed.
        if (!Commit(transaction)) return;
        // All or nothing: what was done goes back when a later step fails.
        auto putBack = [&](size_t attributesDone) {
            std::wstring outcome = L"Nothing was changed.";
            // Runs k = attributesDone-1 down to 0, newest first.
            for (size_t k = attributesDone; k-- > 0;) {
                AttributeTransaction undo = attributed[k].Reverse();
                if (!undo.Commit()) outcome = undo.Failure();
            }
            ModuleTransaction text;
            for (const Change::Edited& edited : change.more)
                text.Change(edited.module.get(), edited.name, edited.after, edited.before);
            if (!text.Commit()) outcome = text.Failure();
            return outcome;
        };
        // At the first failure, the k commits before it are put back; for a failure at k = 2,
        // entries 1 then 0 go back.
        for (size_t k = 0; k < attributed.size(); ++k) {
            if (attributed[k].Commit()) continue;
            std::wstring failure = attributed[k].Failure();
            std::wstring outcome = putBack(k);
            forms::MsgBox(failure + (outcome == L"Nothing was changed." ? L"" : L"\r\n" + outcome),
                          forms::vbExclamation, kAppTitle);
            return;
        }
        // The editor's route makes a new component: the way back starts there.
        for (size_t k = 0; k < attributed.size(); ++k)
            change.undoAttributes.push_back(std::make_shared<AttributeTransaction>(
                Editor(), attributed[k].Component(), backs[k].name, backs[k].kind, backs[k].before, backs[k].after,
                backs[k].edit));
        if (renameModule) {
            // The module is looked up by its old name, since the renaming has not reached it yet.
            const std::wstring& from = project[size_t(renaming.RenamedModule())].name;
            Variant renamed = forms::CallByName(components.Object(), L"Item", forms::vbMethod, {Variant(from)});
            try {
                forms::CallByName(renamed.Object(), L"Name", forms::vbLet, {Variant(renaming.NewName())});
            } catch (const RuntimeError& error) {
                // The text goes back as it was: all or nothing.
                std::wstring outcome = putBack(attributed.size());
                forms::MsgBox(L"Renaming the module " + from + L" failed: " + error.Description + L"\r\n" + outcome,
                              forms::vbExclamation, kAppTitle);
                return;
            }
            change.renamed = forms::ObjectRef(renamed.Object());
            change.renamedFrom = from;
            change.renamedTo = renaming.NewName();
        }
        // Only a complete change becomes lastChange_, which UpdateUndo then offers.
        lastChange_ = std::move(change);
        UpdateUndo();
        // The note on late-bound uses is given only when no preview was shown.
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
