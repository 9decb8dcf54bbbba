// The add-in's third command: the fields of the active code pane's module
// made properties, with the generator's own settings and statements.
#include "host/Connect.h"
#include "refactor/Encapsulate.h"
#include "refactor/InsertCode.h"
#include "modQuillora.h"

#include "Forms.h"

using forms::RuntimeError;
using forms::Variant;

// Reads the active pane's module and selection, asks the encapsulation routine for rewritten
// lines, lets the preview narrow them and commits the result as one undoable change. The request
// gathers the module's lines, the optional selection bounds, the module kind, the other modules'
// text, the member prefix and the style settings. The same request and routine are handed to
// RerunSubject along with the full plan. After a commit the cursor moves to the first new
// procedure, and a message follows only when fields were skipped or styles were left out and the
// preview was not shown.
void Connect::EncapsulateFields() {
    try {
        Variant pane = ActiveCodePane();
        // ActiveCodePane has already told the user that no pane is active, so this only stops.
        if (!pane.Object()) return;
        Variant module = forms::CallByName(pane.Object(), L"CodeModule", forms::vbGet);
        EncapsulateRequest request;
        request.lines = ReadCodeModuleLines(module.Object());
        // Nothing selected: the whole section. Columns count where fields
        // share a line: only the fields the selection touches are
        // encapsulated.
        SelectedLines selected = PaneSelection(pane.Object());
        // Without a selection the bounds keep their defaults, and the message below treats a zero
        // firstLine as meaning no selection.
        if (selected.any) {
            request.firstLine = selected.firstLine;
            request.lastLine = selected.lastLine;
            request.firstColumn = selected.firstColumn;
            request.lastColumn = selected.lastColumn;
        }
        ModuleContext context = ReadModuleContext(module.Object());
        request.moduleKind = context.kind;
        request.otherModules = std::move(context.others);
        request.sModuleName = forms::CallByName(module.Object(), L"Name", forms::vbGet).Text();
        int16_t nAddTab = 0;
        // Only a stored value of exactly 1 turns bTab on.
        DeclarationFieldSettings(request.sMemberPrefix, nAddTab, false);
        StyleSettings(request.options, false);
        request.options.bTab = nAddTab == 1;
        request.kindOf = StoredKinds();

        EncapsulateResult result = ::EncapsulateFields(request);
        // With nothing done, an empty skipped list means no field was found, and otherwise every
        // field found was skipped and is listed.
        if (result.done.empty()) {
            forms::MsgBox(result.skipped.empty()
                              ? L"There is no field to encapsulate in the module's declarations" +
                                    std::wstring(request.firstLine ? L" you selected." : L".")
                              : L"No field was encapsulated:" + forms::Listed(result.skipped),
                          forms::vbInformation, kAppTitle);
            return;
        }
        // Each field a unit of its own: one left out stays a field, and its
        // uses stay as they are.
        PreviewSubject subject = RerunSubject(L"Encapsulate Fields", L"Fields", result.done, request, result,
                                              ::EncapsulateFields, [&] {
            CommandPlan plan;
            // The lines as read are the before state, the same lines CommitChange receives below.
            plan.modules.push_back({request.sModuleName, request.lines, result.after});
            plan.leftOut = result.skipped;
            if (result.bStylesLeftOut) plan.note = kStylesLeftOut;
            return plan;
        });
        CommandPlan plan;
        bool shown = false;
        // A cancelled preview or a failed commit leaves the cursor where it was and shows no
        // summary.
        if (!Preview(subject, plan, shown) ||
            !CommitChange(module.Object(), request.sModuleName, request.lines, plan.modules.front().after))
            return;
        // A firstNewProcedure of zero or less leaves the selection alone.
        if (result.firstNewProcedure > 0)
            forms::CallByName(pane.Object(), L"SetSelection", forms::vbMethod,
                              {Variant(result.firstNewProcedure), Variant(1L), Variant(result.firstNewProcedure),
                               Variant(1L)});
        // The preview showed all of it already.
        if (shown) return;
        // A full run with no style note stays silent.
        std::wstring note = result.bStylesLeftOut ? L"\r\n\r\n" + std::wstring(kStylesLeftOut) : L"";
        if (!result.skipped.empty())
            forms::MsgBox(L"Encapsulated:" + forms::Listed(result.done) + L"\r\n\r\nLeft as fields:" + forms::Listed(result.skipped) + note,
                          forms::vbInformation, kAppTitle);
        else if (!note.empty())
            forms::MsgBox(L"Encapsulated:" + forms::Listed(result.done) + note, forms::vbInformation, kAppTitle);
    } catch (const RuntimeError& error) {
        forms::MsgBox(error.Description, forms::vbOKOnly, kAppTitle);
    }
}
