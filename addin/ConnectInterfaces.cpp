// The add-in's interface commands: the members of the interfaces a class
// implements written into it, and an interface made from a class.
#include "Connect.h"
#include "Interfaces.h"
#include "modQuillora.h"

#include "Forms.h"

using forms::RuntimeError;
using forms::Variant;

void Connect::ImplementInterface() {
    try {
        Variant pane = ActiveCodePane();
        if (!pane.Object()) return;
        Variant module = forms::CallByName(pane.Object(), L"CodeModule", forms::vbGet);
        ImplementRequest request;
        request.lines = ReadModuleLines(module.Object());
        ModuleContext context = ReadModuleContext(module.Object());
        request.moduleKind = context.kind;
        request.otherModules = std::move(context.others);
        request.kindOf = StoredKindOf;
        ImplementResult result = ImplementInterfaces(request);
        if (!result.refusal.empty()) {
            forms::MsgBox(result.refusal, forms::vbInformation, kAppTitle);
            return;
        }
        if (result.written.empty()) {
            forms::MsgBox(result.leftOut.empty() ? std::wstring(L"Every member of the interfaces is implemented already.")
                                                 : L"Nothing was written:" + Listed(result.leftOut),
                          forms::vbInformation, kAppTitle);
            return;
        }
        CarryOut(module.Object(), result.edits);
        RememberChange(forms::ObjectRef(module.Object()), request.lines);
        forms::CallByName(pane.Object(), L"SetSelection", forms::vbMethod,
                          {Variant(result.firstNewProcedure), Variant(1L), Variant(result.firstNewProcedure),
                           Variant(1L)});
        forms::MsgBox(L"Written:" + Listed(result.written) +
                          (result.leftOut.empty() ? L"" : L"\r\n\r\nLeft out:" + Listed(result.leftOut)),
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
        request.lines = ReadModuleLines(module.Object());
        request.className = forms::CallByName(module.Object(), L"Name", forms::vbGet).Text();
        ModuleContext context = ReadModuleContext(module.Object());
        request.moduleKind = context.kind;
        request.otherModules = std::move(context.others);
        request.kindOf = StoredKindOf;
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
        // The new class module, named, holding the interface.
        Variant component = forms::CallByName(module.Object(), L"Parent", forms::vbGet);
        Variant components = forms::CallByName(component.Object(), L"Collection", forms::vbGet);
        Variant created = forms::CallByName(components.Object(), L"Add", forms::vbMethod, {Variant(long(kClassModule))});
        try {
            forms::CallByName(created.Object(), L"Name", forms::vbLet, {Variant(result.interfaceName)});
        } catch (const RuntimeError&) {
            forms::ResumeNext([&] { forms::CallByName(components.Object(), L"Remove", forms::vbMethod, {created}); });
            forms::MsgBox(L"The new module could not be named " + result.interfaceName + L"; nothing was changed.",
                          forms::vbInformation, kAppTitle);
            return;
        }
        Variant code = forms::CallByName(created.Object(), L"CodeModule", forms::vbGet);
        // What the host put into a new module (Option Explicit, perhaps) goes.
        long already = long(ReadModuleLines(code.Object()).size());
        if (already > 0)
            forms::CallByName(code.Object(), L"DeleteLines", forms::vbMethod, {Variant(1L), Variant(already)});
        std::wstring text;
        for (size_t i = 0; i < result.interfaceLines.size(); ++i) text += (i ? L"\r\n" : L"") + result.interfaceLines[i];
        forms::CallByName(code.Object(), L"InsertLines", forms::vbMethod, {Variant(1L), Variant(text)});

        CarryOut(module.Object(), result.implemented.edits);
        RememberChange(forms::ObjectRef(module.Object()), request.lines);
        lastChange_.created = forms::ObjectRef(created.Object());
        lastChange_.createdLines = ReadModuleLines(code.Object());
        if (result.implemented.firstNewProcedure > 0)
            forms::CallByName(pane.Object(), L"SetSelection", forms::vbMethod,
                              {Variant(result.implemented.firstNewProcedure), Variant(1L),
                               Variant(result.implemented.firstNewProcedure), Variant(1L)});
        std::vector<std::wstring> leftOut = result.leftOut;
        leftOut.insert(leftOut.end(), result.implemented.leftOut.begin(), result.implemented.leftOut.end());
        forms::MsgBox(result.interfaceName + L" holds:" + Listed(result.extracted) +
                          (leftOut.empty() ? L"" : L"\r\n\r\nLeft out:" + Listed(leftOut)),
                      forms::vbInformation, kAppTitle);
    } catch (const RuntimeError& error) {
        forms::MsgBox(error.Description, forms::vbOKOnly, kAppTitle);
    }
}
