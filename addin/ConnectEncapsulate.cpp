// The add-in's third command: the fields of the active code pane's module
// made properties, with the generator's own settings and statements.
#include "Connect.h"
#include "Encapsulate.h"
#include "InsertCode.h"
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
        long count = forms::CallByName(module.Object(), L"CountOfLines", forms::vbGet).Long();
        std::wstring text;
        if (count > 0)
            text = forms::CallByName(module.Object(), L"Lines", forms::vbGet, {Variant(1L), Variant(count)}).Text();

        EncapsulateRequest request;
        request.lines = SplitLines(text);
        if (long(request.lines.size()) > count) request.lines.resize(size_t(count));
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
        // The fewest calls the change needs.
        for (const ModuleEdit& edit : result.edits) {
            switch (edit.kind) {
            case ModuleEdit::Replace:
                forms::CallByName(module.Object(), L"ReplaceLine", forms::vbMethod,
                                  {Variant(edit.line), Variant(edit.text)});
                break;
            case ModuleEdit::Insert:
                forms::CallByName(module.Object(), L"InsertLines", forms::vbMethod,
                                  {Variant(edit.line), Variant(edit.text)});
                break;
            case ModuleEdit::Delete:
                forms::CallByName(module.Object(), L"DeleteLines", forms::vbMethod,
                                  {Variant(edit.line), Variant(edit.count)});
                break;
            }
        }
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
