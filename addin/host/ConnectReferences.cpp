// Find References: the project read once, bound, and the places that name
// what the name at the cursor names listed; a place chosen is shown in its
// code pane with the name selected.
#include "dialogs/frmReferences.h"
#include "host/Connect.h"
#include "refactor/References.h"

#include "Forms.h"

using forms::RuntimeError;
using forms::Variant;

// Fills `at` from the active code pane and returns false only when no pane is active; host errors
// pass to the caller as RuntimeError.
bool Connect::ReadCursorInProject(CursorInProject& at) {
    at.pane = ActiveCodePane();
    if (!at.pane.Object()) return false;
    at.module = forms::CallByName(at.pane.Object(), L"CodeModule", forms::vbGet);
    long startLine = 0, startColumn = 0, endLine = 0, endColumn = 0;
    forms::CallByName(at.pane.Object(), L"GetSelection", forms::vbMethod,
                      {Variant::ByRef(&startLine), Variant::ByRef(&startColumn), Variant::ByRef(&endLine),
                       Variant::ByRef(&endColumn)});
    at.project = ReadProject(at.module.Object(), at.active);
    Variant component = forms::CallByName(at.module.Object(), L"Parent", forms::vbGet);
    at.components = forms::CallByName(component.Object(), L"Collection", forms::vbGet);
    bool inside = startLine >= 1 && size_t(startLine) <= at.project[at.active].lines.size() && startColumn >= 1;
    at.line = inside ? size_t(startLine - 1) : at.project[at.active].lines.size();
    at.column = inside ? size_t(startColumn - 1) : 0;
    return true;
}

void Connect::FindReferences() {
    try {
        CursorInProject at;
        if (!ReadCursorInProject(at)) return;
        FoundReferences found = ::FindReferences(at.project, at.active, at.line, at.column);
        // A refusal ends the command with a message before any dialog is made.
        if (!found.refusal.empty()) {
            forms::MsgBox(found.refusal, forms::vbInformation, kAppTitle);
            return;
        }
        const Variant& components = at.components;
        // The callback holds `components` by reference, which stays valid because the dialog runs
        // and ends inside this call.
        frmReferences dialog(found, [&](const ReferencePlace& place) {
            try {
                Variant target = forms::CallByName(components.Object(), L"Item", forms::vbMethod, {Variant(place.module)});
                Variant code = forms::CallByName(target.Object(), L"CodeModule", forms::vbGet);
                Variant targetPane = forms::CallByName(code.Object(), L"CodePane", forms::vbGet);
                // Places are 0-based; the selection covers place.length characters of one line,
                // from column+1.
                long line = long(place.line + 1), column = long(place.column + 1);
                forms::CallByName(targetPane.Object(), L"Show", forms::vbMethod);
                forms::CallByName(targetPane.Object(), L"SetSelection", forms::vbMethod,
                                  {Variant(line), Variant(column), Variant(line), Variant(column + long(place.length))});
            } catch (const RuntimeError& error) {
                // Caught inside the callback, so a place that cannot be shown gives a message and
                // does not reach the command's outer handler.
                forms::MsgBox(L"The place in " + place.module + L" could not be shown: " + error.Description,
                              forms::vbExclamation, kAppTitle);
            }
        });
        dialog.Run(GetActiveWindow());
    } catch (const RuntimeError& error) {
        forms::MsgBox(error.Description, forms::vbOKOnly, kAppTitle);
    }
}
