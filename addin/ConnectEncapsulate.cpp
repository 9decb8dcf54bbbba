// The add-in's third command: the fields of the active code pane's module
// made properties, with the generator's own settings and statements.
#include "Connect.h"
#include "Encapsulate.h"
#include "InsertCode.h"
#include "Interfaces.h"
#include "modQuillora.h"

#include "Forms.h"

using forms::RuntimeError;
using forms::Variant;

namespace {

const wchar_t kAppTitle[] = L"VHQ";
const size_t kMaxNamed = 20;

std::wstring Listed(const std::vector<std::wstring>& items) {
    std::wstring text;
    for (size_t i = 0; i < items.size() && i < kMaxNamed; ++i) text += L"\r\n" + items[i];
    if (items.size() > kMaxNamed) text += L"\r\nand " + std::to_wstring(items.size() - kMaxNamed) + L" more";
    return text;
}

}  // namespace

void Connect::EncapsulateFields() {
    try {
        Variant pane = ActiveCodePane();
        if (!pane.Object()) return;
        Variant module = forms::CallByName(pane.Object(), L"CodeModule", forms::vbGet);
        EncapsulateRequest request;
        request.lines = ReadModuleLines(module.Object());
        // The selection's lines; a selection that ends at the start of a
        // line leaves that line out. Nothing selected: the whole section.
        long startLine = 0, startColumn = 0, endLine = 0, endColumn = 0;
        forms::CallByName(pane.Object(), L"GetSelection", forms::vbMethod,
                          {Variant::ByRef(&startLine), Variant::ByRef(&startColumn), Variant::ByRef(&endLine),
                           Variant::ByRef(&endColumn)});
        if (startLine != endLine || startColumn != endColumn) {
            // Columns count where fields share a line: only the fields the
            // selection touches are encapsulated.
            request.firstColumn = startColumn;
            request.lastColumn = endColumn;
            if (endLine > startLine && endColumn <= 1) {
                --endLine;
                request.lastColumn = 0;
            }
            request.firstLine = startLine;
            request.lastLine = endLine;
        }
        ModuleContext context = ReadModuleContext(module.Object());
        request.moduleKind = context.kind;
        request.otherModules = std::move(context.others);
        request.sModuleName = forms::CallByName(module.Object(), L"Name", forms::vbGet).Text();
        int16_t nAddTab = 0;
        DeclarationFieldSettings(request.sMemberPrefix, nAddTab, false);
        StyleSettings(request.options, false);
        request.options.bTab = nAddTab == 1;
        request.kindOf = StoredKindOf;

        EncapsulateResult result = ::EncapsulateFields(request);
        if (result.done.empty()) {
            forms::MsgBox(result.skipped.empty()
                              ? L"There is no field to encapsulate in the module's declarations" +
                                    std::wstring(request.firstLine ? L" you selected." : L".")
                              : L"No field was encapsulated:" + Listed(result.skipped),
                          forms::vbInformation, kAppTitle);
            return;
        }
        CarryOut(module.Object(), result.edits);
        RememberChange(forms::ObjectRef(module.Object()), request.lines);
        if (result.firstNewProcedure > 0)
            forms::CallByName(pane.Object(), L"SetSelection", forms::vbMethod,
                              {Variant(result.firstNewProcedure), Variant(1L), Variant(result.firstNewProcedure),
                               Variant(1L)});
        std::wstring note = result.bStylesLeftOut ? L"\r\n\r\n" + std::wstring(kStylesLeftOut) : L"";
        if (!result.skipped.empty())
            forms::MsgBox(L"Encapsulated:" + Listed(result.done) + L"\r\n\r\nLeft as fields:" + Listed(result.skipped) + note,
                          forms::vbInformation, kAppTitle);
        else if (!note.empty())
            forms::MsgBox(L"Encapsulated:" + Listed(result.done) + note, forms::vbInformation, kAppTitle);
    } catch (const RuntimeError& error) {
        forms::MsgBox(error.Description, forms::vbOKOnly, kAppTitle);
    }
}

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

// The fewest calls a change needs.
void Connect::CarryOut(IDispatch* codeModule, const std::vector<ModuleEdit>& edits) {
    for (const ModuleEdit& edit : edits) {
        switch (edit.kind) {
        case ModuleEdit::Replace:
            forms::CallByName(codeModule, L"ReplaceLine", forms::vbMethod, {Variant(edit.line), Variant(edit.text)});
            break;
        case ModuleEdit::Insert:
            forms::CallByName(codeModule, L"InsertLines", forms::vbMethod, {Variant(edit.line), Variant(edit.text)});
            break;
        case ModuleEdit::Delete:
            forms::CallByName(codeModule, L"DeleteLines", forms::vbMethod, {Variant(edit.line), Variant(edit.count)});
            break;
        }
    }
}

std::vector<std::wstring> Connect::ReadModuleLines(IDispatch* codeModule) {
    long count = forms::CallByName(codeModule, L"CountOfLines", forms::vbGet).Long();
    if (count <= 0) return {};
    std::vector<std::wstring> lines =
        SplitLines(forms::CallByName(codeModule, L"Lines", forms::vbGet, {Variant(1L), Variant(count)}).Text());
    if (long(lines.size()) > count) lines.resize(size_t(count));
    return lines;
}

void Connect::RememberChange(const forms::ObjectRef& module, std::vector<std::wstring> before) {
    lastChange_ = Change();
    if (module)
        forms::ResumeNext([&] {
            std::vector<std::wstring> after = ReadModuleLines(module.get());
            if (after == before) return;
            lastChange_ = {module, std::move(before), std::move(after)};
        });
    if (undo_.control)
        forms::ResumeNext([&] {
            forms::CallByName(undo_.control.get(), L"Enabled", forms::vbLet, {Variant(lastChange_.module.get() != nullptr)});
        });
}

void Connect::UndoChange() {
    try {
        if (!lastChange_.module) {
            forms::MsgBox(L"There is no change of VH Quilloras to undo.", forms::vbInformation, kAppTitle);
            return;
        }
        Change change = lastChange_;
        // Only the module exactly as the command left it: anything else
        // would undo the user's own work too.
        if (ReadModuleLines(change.module.get()) != change.after) {
            RememberChange(forms::ObjectRef(), {});
            forms::MsgBox(L"The module has been edited since VH Quilloras changed it; nothing was undone.",
                          forms::vbInformation, kAppTitle);
            return;
        }
        CarryOut(change.module.get(), ModuleEdits(change.after, change.before));
        RememberChange(forms::ObjectRef(), {});
    } catch (const RuntimeError& error) {
        forms::MsgBox(error.Description, forms::vbOKOnly, kAppTitle);
    }
}
