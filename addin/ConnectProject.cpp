// What the module commands share: the active module, its kind and the
// other modules' text, read through the members both IDEs' libraries have
// (CodeModule.Parent, VBComponent.Type and .Collection); the selection;
// line edits carried out; the messages' lists; and the one step back.
#include "Connect.h"

#include "Forms.h"
#include "InsertCode.h"

using forms::RuntimeError;
using forms::Variant;

namespace {

// The most names Listed writes out; 25 items give 20 lines followed by "and 5 more".
const size_t kMaxNamed = 20;

}  // namespace

// Every name gets its own line, with the line break in front, so the text can follow a heading
// such as "Written:" directly; an empty list gives an empty string.
std::wstring Connect::Listed(const std::vector<std::wstring>& items) {
    std::wstring text;
    for (size_t i = 0; i < items.size() && i < kMaxNamed; ++i) text += L"\r\n" + items[i];
    if (items.size() > kMaxNamed) text += L"\r\nand " + std::to_wstring(items.size() - kMaxNamed) + L" more";
    return text;
}

// Its four arguments are Longs the pane fills.
Connect::SelectedLines Connect::PaneSelection(IDispatch* pane) {
    long startLine = 0, startColumn = 0, endLine = 0, endColumn = 0;
    forms::CallByName(pane, L"GetSelection", forms::vbMethod,
                      {Variant::ByRef(&startLine), Variant::ByRef(&startColumn), Variant::ByRef(&endLine),
                       Variant::ByRef(&endColumn)});
    SelectedLines selected;
    // A bare caret, where start equals end, counts as no selection.
    if (startLine == endLine && startColumn == endColumn) return selected;
    selected = {true, startLine, startColumn, endLine, endColumn};
    if (endLine > startLine && endColumn <= 1) {
        selected.lastLine = endLine - 1;
        selected.lastColumn = 0;
    }
    return selected;
}

ModuleContext Connect::ReadModuleContext(IDispatch* codeModule) {
    ModuleContext context;
    // A host that cannot tell leaves the module taken for a class, as
    // before these were asked, and the project for this module alone.
    forms::ResumeNext([&] {
        Variant component = forms::CallByName(codeModule, L"Parent", forms::vbGet);
        if (!component.Object()) return;
        context.kind = forms::CallByName(component.Object(), L"Type", forms::vbGet).Long();
        std::wstring own = forms::CallByName(component.Object(), L"Name", forms::vbGet).Text();
        Variant components = forms::CallByName(component.Object(), L"Collection", forms::vbGet);
        if (!components.Object()) return;
        long count = forms::CallByName(components.Object(), L"Count", forms::vbGet).Long();
        // Items are numbered from 1 to Count.
        for (long i = 1; i <= count; ++i) {
            Variant other = forms::CallByName(components.Object(), L"Item", forms::vbMethod, {Variant(i)});
            if (!other.Object()) continue;
            ProjectModule module;
            module.name = forms::CallByName(other.Object(), L"Name", forms::vbGet).Text();
            // Names are compared without case, and the module itself is left out by name.
            if (forms::LCase(module.name) == forms::LCase(own)) continue;
            module.kind = forms::CallByName(other.Object(), L"Type", forms::vbGet).Long();
            Variant otherCode = forms::CallByName(other.Object(), L"CodeModule", forms::vbGet);
            // A component without a code module is still listed, with no lines.
            if (otherCode.Object()) module.lines = ReadModuleLines(otherCode.Object());
            context.others.push_back(std::move(module));
        }
    });
    return context;
}

// The fewest calls a change needs.
void Connect::CarryOut(IDispatch* codeModule, const std::vector<ModuleEdit>& edits) {
    // Each edit's line number is taken against the module as the earlier edits have left it, so
    // the order of the edits matters.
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
    // An empty module returns no lines without asking for Lines, whose range starts at 1.
    if (count <= 0) return {};
    std::vector<std::wstring> lines =
        SplitLines(forms::CallByName(codeModule, L"Lines", forms::vbGet, {Variant(1L), Variant(count)}).Text());
    // Text ending in a line break splits into one extra empty line; a count of 3 with
    // "a\r\nb\r\nc\r\n" gives four lines, and three are kept.
    if (long(lines.size()) > count) lines.resize(size_t(count));
    return lines;
}

void Connect::RememberChange(const forms::ObjectRef& module, std::vector<std::wstring> before) {
    // The last change is always cleared first, so a null module or unchanged text leaves nothing
    // to undo.
    lastChange_ = Change();
    if (module)
        forms::ResumeNext([&] {
            std::vector<std::wstring> after = ReadModuleLines(module.get());
            if (after == before) return;
            lastChange_.module = module;
            lastChange_.before = std::move(before);
            lastChange_.after = std::move(after);
        });
    if (undo_.control)
        forms::ResumeNext([&] {
            // The undo command is enabled exactly when a change is remembered.
            forms::CallByName(undo_.control.get(), L"Enabled", forms::vbLet, {Variant(lastChange_.module.get() != nullptr)});
        });
}

void Connect::UndoChange() {
    try {
        if (!lastChange_.module) {
            forms::MsgBox(L"There is no change of VH Quilloras to undo.", forms::vbInformation, kAppTitle);
            return;
        }
        // A copy is taken because RememberChange, called below, resets lastChange_.
        Change change = lastChange_;
        // Only the module exactly as the command left it: anything else
        // would undo the user's own work too.
        if (ReadModuleLines(change.module.get()) != change.after) {
            // The stale change is dropped, which also disables the undo command.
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
        // ModuleEdits from after to before gives the edits that bring the module back to its
        // earlier text.
        CarryOut(change.module.get(), ModuleEdits(change.after, change.before));
        if (change.created) {
            Variant components = forms::CallByName(change.created.get(), L"Collection", forms::vbGet);
            // The created component is removed from its own Collection by passing the component
            // itself.
            forms::CallByName(components.Object(), L"Remove", forms::vbMethod, {Variant(change.created.get())});
        }
        // Only one step back is kept: after undoing, nothing remains to undo.
        RememberChange(forms::ObjectRef(), {});
    } catch (const RuntimeError& error) {
        forms::MsgBox(error.Description, forms::vbOKOnly, kAppTitle);
    }
}
