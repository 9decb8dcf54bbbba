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
// Lists longer than this are cut short in the message boxes.
const size_t kMaxNamed = 20;

// Each item starts on a new line, so the list follows its heading directly. 23 items give 20 lines
// and then "and 3 more"; an empty list gives an empty string.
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
        // With no active code pane, the command does nothing and shows no message.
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
        // The tab option is taken only when the stored setting is exactly 1.
        request.options.bTab = nAddTab == 1;
        request.kindOf = StoredKindOf;

        EncapsulateResult result = ::EncapsulateFields(request);
        // When nothing was encapsulated, the message tells an empty section apart from fields that
        // were all refused, and mentions the selection when there was one. The module is left as
        // it was.
        if (result.done.empty()) {
            forms::MsgBox(result.skipped.empty()
                              ? L"There is no field to encapsulate in the module's declarations" +
                                    std::wstring(request.firstLine ? L" you selected." : L".")
                              : L"No field was encapsulated:" + Listed(result.skipped),
                          forms::vbInformation, kAppTitle);
            return;
        }
        // Edits go in before RememberChange, which compares the module with the lines read before
        // them, so a change is recorded only when something actually changed.
        CarryOut(module.Object(), result.edits);
        RememberChange(forms::ObjectRef(module.Object()), request.lines);
        // The caret moves to the first new procedure only when the result names a line above 0.
        if (result.firstNewProcedure > 0)
            forms::CallByName(pane.Object(), L"SetSelection", forms::vbMethod,
                              {Variant(result.firstNewProcedure), Variant(1L), Variant(result.firstNewProcedure),
                               Variant(1L)});
        std::wstring note = result.bStylesLeftOut ? L"\r\n\r\n" + std::wstring(kStylesLeftOut) : L"";
        // A run with nothing skipped and no style note ends without a message.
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
        // A refusal is shown as it stands, and nothing is written.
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
        long startLine = 0, startColumn = 0, endLine = 0, endColumn = 0;
        forms::CallByName(pane.Object(), L"GetSelection", forms::vbMethod,
                          {Variant::ByRef(&startLine), Variant::ByRef(&startColumn), Variant::ByRef(&endLine),
                           Variant::ByRef(&endColumn)});
        if (startLine != endLine || startColumn != endColumn) {
            request.firstLine = startLine;
            // Same rule as for encapsulation, without columns: a selection ending at column 1 or 0
            // of a later line stops on the line before.
            request.lastLine = endLine > startLine && endColumn <= 1 ? endLine - 1 : endLine;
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
            // When the host refuses the name, the new component is removed again, and the command
            // stops.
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
        // The created module is recorded only after RememberChange, because that call starts a
        // fresh record and would wipe it. Its lines are read back as the host holds them, for
        // UndoChange to compare.
        lastChange_.created = forms::ObjectRef(created.Object());
        lastChange_.createdLines = ReadModuleLines(code.Object());
        if (result.implemented.firstNewProcedure > 0)
            forms::CallByName(pane.Object(), L"SetSelection", forms::vbMethod,
                              {Variant(result.implemented.firstNewProcedure), Variant(1L),
                               Variant(result.implemented.firstNewProcedure), Variant(1L)});
        // Members left out of the extraction and of implementing the new interface are reported
        // together.
        std::vector<std::wstring> leftOut = result.leftOut;
        leftOut.insert(leftOut.end(), result.implemented.leftOut.begin(), result.implemented.leftOut.end());
        forms::MsgBox(result.interfaceName + L" holds:" + Listed(result.extracted) +
                          (leftOut.empty() ? L"" : L"\r\n\r\nLeft out:" + Listed(leftOut)),
                      forms::vbInformation, kAppTitle);
    } catch (const RuntimeError& error) {
        forms::MsgBox(error.Description, forms::vbOKOnly, kAppTitle);
    }
}

// The fewest calls a change needs.
void Connect::CarryOut(IDispatch* codeModule, const std::vector<ModuleEdit>& edits) {
    // Edits run in vector order, each against the module as the earlier ones left it, so the line
    // numbers of later edits must already allow for the earlier ones.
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
    // An empty module gives no lines, without asking for Lines with a count of 0.
    if (count <= 0) return {};
    std::vector<std::wstring> lines =
        SplitLines(forms::CallByName(codeModule, L"Lines", forms::vbGet, {Variant(1L), Variant(count)}).Text());
    // Whatever SplitLines yields beyond CountOfLines is dropped, so the vector has at most count
    // entries.
    if (long(lines.size()) > count) lines.resize(size_t(count));
    return lines;
}

void Connect::RememberChange(const forms::ObjectRef& module, std::vector<std::wstring> before) {
    // The old record goes first, so a call with an empty module, as UndoChange makes, only forgets
    // the change.
    lastChange_ = Change();
    if (module)
        forms::ResumeNext([&] {
            std::vector<std::wstring> after = ReadModuleLines(module.get());
            // A command that left the module exactly as it was records nothing.
            if (after == before) return;
            lastChange_.module = module;
            lastChange_.before = std::move(before);
            lastChange_.after = std::move(after);
        });
    // The undo command, when there is one, is enabled exactly while a change is recorded.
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
        // A copy is taken because the RememberChange calls below reset lastChange_.
        Change change = lastChange_;
        // Only the module exactly as the command left it: anything else
        // would undo the user's own work too.
        if (ReadModuleLines(change.module.get()) != change.after) {
            // A refused undo also forgets the change, so the undo command is disabled and a second
            // try gets the no-change message.
            RememberChange(forms::ObjectRef(), {});
            forms::MsgBox(L"The module has been edited since VH Quilloras changed it; nothing was undone.",
                          forms::vbInformation, kAppTitle);
            return;
        }
        // A module the command made goes too, if it is as the command left it.
        if (change.created) {
            Variant code = forms::CallByName(change.created.get(), L"CodeModule", forms::vbGet);
            if (ReadModuleLines(code.Object()) != change.createdLines) {
                RememberChange(forms::ObjectRef(), {});
                forms::MsgBox(L"The module VH Quilloras made has been edited since; nothing was undone.",
                              forms::vbInformation, kAppTitle);
                return;
            }
        }
        // ModuleEdits(after, before) gives the edits that turn the module back into its earlier
        // lines. They run before the created module is removed.
        CarryOut(change.module.get(), ModuleEdits(change.after, change.before));
        if (change.created) {
            // The created component's Collection holds the project's components, from which the
            // component is removed.
            Variant components = forms::CallByName(change.created.get(), L"Collection", forms::vbGet);
            forms::CallByName(components.Object(), L"Remove", forms::vbMethod, {Variant(change.created.get())});
        }
        // A successful undo forgets the change, so the same change cannot be undone twice.
        RememberChange(forms::ObjectRef(), {});
    } catch (const RuntimeError& error) {
        forms::MsgBox(error.Description, forms::vbOKOnly, kAppTitle);
    }
}
