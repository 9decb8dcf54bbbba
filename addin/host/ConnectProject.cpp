// What the module commands share: the active module, its kind and the
// other modules' text, read through the members both IDEs' libraries have
// (CodeModule.Parent, VBComponent.Type and .Collection); the selection;
// line edits carried out; the messages' lists; and the one step back.
#include "host/Connect.h"

#include "Forms.h"
#include "refactor/InsertCode.h"
#include "dialogs/frmPreview.h"
#include "modQuillora.h"

using forms::RuntimeError;
using forms::Variant;

// Its four arguments are Longs the pane fills.
Connect::SelectedLines Connect::PaneSelection(IDispatch* pane) {
    // GetSelection writes its results into these four variables through the ByRef variants.
    long startLine = 0, startColumn = 0, endLine = 0, endColumn = 0;
    forms::CallByName(pane, L"GetSelection", forms::vbMethod,
                      {Variant::ByRef(&startLine), Variant::ByRef(&startColumn), Variant::ByRef(&endLine),
                       Variant::ByRef(&endColumn)});
    SelectedLines selected;
    // A bare caret, where start equals end, counts as no selection and leaves any false.
    if (startLine == endLine && startColumn == endColumn) return selected;
    selected = {true, startLine, startColumn, endLine, endColumn};
    if (endLine > startLine && endColumn <= 1) {
        selected.lastLine = endLine - 1;
        selected.lastColumn = 0;
    }
    return selected;
}

// Nothing read is taken on trust and no failure is passed over: a module
// that cannot be read stops the command before anything changes.
ModuleContext Connect::ReadModuleContext(IDispatch* codeModule) {
    // Passing readActive as false leaves the active module's lines unread, since callers read them
    // separately; only its kind is taken from it.
    ModuleContext context;
    size_t active = 0;
    std::vector<ProjectModule> project = ReadProject(codeModule, active, false);
    // ReadProject throws when the active module is not found, so active is in range here.
    context.kind = project[active].kind;
    for (size_t k = 0; k < project.size(); ++k)
        if (k != active) context.others.push_back(std::move(project[k]));
    return context;
}

// Walks the active component's collection from item 1 to Count and records each module's name,
// Type and lines, skipping the active module's lines unless readActive is set. The active module
// is found by comparing names without regard to case, with size_t(-1) marking it as not found yet;
// if several names matched, the last one would be taken.
std::vector<ProjectModule> Connect::ReadProject(IDispatch* codeModule, size_t& active, bool readActive) {
    Variant component = forms::CallByName(codeModule, L"Parent", forms::vbGet);
    if (!component.Object()) throw RuntimeError(91, L"The host did not say which module is active.");
    std::wstring own = forms::CallByName(component.Object(), L"Name", forms::vbGet).Text();
    Variant components = forms::CallByName(component.Object(), L"Collection", forms::vbGet);
    long count = forms::CallByName(components.Object(), L"Count", forms::vbGet).Long();
    std::vector<ProjectModule> project;
    active = size_t(-1);
    for (long i = 1; i <= count; ++i) {
        Variant other = forms::CallByName(components.Object(), L"Item", forms::vbMethod, {Variant(i)});
        // An item that yields no object is skipped and does not appear in the result.
        if (!other.Object()) continue;
        ProjectModule module;
        module.name = forms::CallByName(other.Object(), L"Name", forms::vbGet).Text();
        bool isActive = forms::LCase(module.name) == forms::LCase(own);
        try {
            module.kind = forms::CallByName(other.Object(), L"Type", forms::vbGet).Long();
            Variant otherCode = forms::CallByName(other.Object(), L"CodeModule", forms::vbGet);
            if (otherCode.Object() && (readActive || !isActive)) module.lines = ReadCodeModuleLines(otherCode.Object());
        } catch (const RuntimeError& error) {
            throw RuntimeError(error.Number, L"The module " + module.name + L" could not be read: " +
                                                 error.Description + L"\r\nNothing was changed.");
        }
        if (isActive) active = project.size();
        project.push_back(std::move(module));
    }
    if (active == size_t(-1)) throw RuntimeError(91, L"The active module " + own + L" is not among the project's modules.");
    return project;
}

std::wstring Connect::ModuleName(IDispatch* codeModule) {
    Variant component = forms::CallByName(codeModule, L"Parent", forms::vbGet);
    return forms::CallByName(component.Object(), L"Name", forms::vbGet).Text();
}

// Returns the same Type value that ReadProject stores as a module's kind.
long Connect::ComponentKind(IDispatch* codeModule) {
    Variant component = forms::CallByName(codeModule, L"Parent", forms::vbGet);
    return forms::CallByName(component.Object(), L"Type", forms::vbGet).Long();
}

void Connect::RunModuleCommand(const std::function<void()>& command) {
    // A command started while another runs is dropped without a message. The flag is cleared on
    // both the normal and the throwing path, so one failure cannot block later commands.
    if (commandRunning_) return;
    commandRunning_ = true;
    try {
        command();
    } catch (...) {
        commandRunning_ = false;
        throw;
    }
    commandRunning_ = false;
}

bool Connect::Commit(ModuleTransaction& transaction) {
    if (transaction.Commit()) return true;
    // The transaction supplies its own failure text, and the caller only has to return.
    forms::MsgBox(transaction.Failure(), forms::vbExclamation, kAppTitle);
    return false;
}

bool Connect::CommitChange(IDispatch* module, const std::wstring& name, const std::vector<std::wstring>& before,
                           const std::vector<std::wstring>& after) {
    ModuleTransaction transaction;
    transaction.Change(module, name, before, after);
    // The change is remembered for Undo only after the commit has succeeded.
    if (!Commit(transaction)) return false;
    RememberChange(module, name, before, after);
    return true;
}

bool Connect::Preview(const PreviewSubject& subject, CommandPlan& plan, bool& shown) {
    // Shift held down forces the preview, unless Shift belongs to the shortcut that started the
    // command, which KeyPressed marks in keyHoldsShift_.
    shown = PreviewBeforeChanging() || (GetKeyState(VK_SHIFT) < 0 && !keyHoldsShift_);
    if (!shown) {
        // Without a preview the plan is the full result of the first run.
        plan = subject.everything;
        return true;
    }
    frmPreview preview(subject);
    // Over the host's window, which is this thread's active one.
    if (!preview.Run(GetActiveWindow())) return false;
    plan = preview.Plan();
    return true;
}

void Connect::RememberChange(IDispatch* module, const std::wstring& name, std::vector<std::wstring> before,
                             std::vector<std::wstring> after) {
    // Resetting to an empty Change also drops any created module, renames and attributes from
    // before. A null module, or one with before equal to after, leaves nothing to undo.
    lastChange_ = Change();
    if (module && before != after) {
        lastChange_.module = forms::ObjectRef(module);
        lastChange_.name = name;
        lastChange_.before = std::move(before);
        lastChange_.after = std::move(after);
    }
    UpdateUndo();
}

void Connect::UpdateUndo() {
    // Undo stays enabled while any of the six kinds of recorded change is present.
    bool any = lastChange_.module || lastChange_.created || lastChange_.attributes || lastChange_.renamed ||
               !lastChange_.more.empty() || !lastChange_.undoAttributes.empty();
    SetCommandEnabled(undo_, any);
}

void Connect::ForgetChange() { RememberChange(nullptr, L"", {}, {}); }

// The same kind of change as the command's: all or nothing, onto the
// module only as the command left it.
void Connect::UndoChange() {
    try {
        // A copy is needed because editedSince calls ForgetChange, which resets lastChange_
        // partway through.
        Change change = lastChange_;
        if (!change.module && !change.created && !change.attributes && !change.renamed && change.more.empty() &&
            change.undoAttributes.empty()) {
            forms::MsgBox(L"There is no change of VH Quilloras to undo.", forms::vbInformation, kAppTitle);
            return;
        }
        // Only the module exactly as the command left it: anything else
        // would undo the user's own work too.
        auto editedSince = [&](IDispatch* codeModule, const std::vector<std::wstring>& left) {
            if (ReadCodeModuleLines(codeModule) == left) return false;
            ForgetChange();
            forms::MsgBox(L"The module has been edited since VH Quilloras changed it; nothing was undone.",
                          forms::vbInformation, kAppTitle);
            return true;
        };
        // An attribute change is undone on its own, and this branch returns without looking at the
        // other parts of the record.
        if (change.attributes) {
            AttributeTransaction back = change.attributes->Reverse();
            Variant code = forms::CallByName(back.Component(), L"CodeModule", forms::vbGet);
            if (editedSince(code.Object(), change.attributes->After())) return;
            // A failed undo leaves the change as it was, and undoable.
            if (!back.Commit()) {
                forms::MsgBox(back.Failure(), forms::vbExclamation, kAppTitle);
                return;
            }
            ForgetChange();
            return;
        }
        // Every edited module is checked before anything is committed, so a single edited module
        // stops the whole undo.
        ModuleTransaction transaction;
        if (change.module) {
            if (editedSince(change.module.get(), change.after)) return;
            transaction.Change(change.module.get(), change.name, change.after, change.before);
        }
        for (const Change::Edited& other : change.more) {
            if (editedSince(other.module.get(), other.after)) return;
            transaction.Change(other.module.get(), other.name, other.after, other.before);
        }
        // These modules are only checked here; their attributes are committed after the
        // transaction succeeds.
        for (const auto& back : change.undoAttributes) {
            Variant code = forms::CallByName(back->Component(), L"CodeModule", forms::vbGet);
            if (editedSince(code.Object(), back->Before())) return;
        }
        // A module renamed takes its name back first: the text is put back
        // only when it has.
        if (change.renamed) {
            try {
                forms::CallByName(change.renamed.get(), L"Name", forms::vbLet, {Variant(change.renamedFrom)});
            } catch (const RuntimeError& error) {
                forms::MsgBox(L"Renaming " + change.renamedTo + L" back to " + change.renamedFrom + L" failed: " +
                                  error.Description + L"\r\nNothing was undone.",
                              forms::vbExclamation, kAppTitle);
                return;
            }
        }
        // A module the command made goes too, if it is as the command left it.
        if (change.created) {
            Variant code = forms::CallByName(change.created.get(), L"CodeModule", forms::vbGet);
            if (ReadCodeModuleLines(code.Object()) != change.createdLines) {
                ForgetChange();
                forms::MsgBox(L"The module VH Quilloras made has been edited since; nothing was undone.",
                              forms::vbInformation, kAppTitle);
                return;
            }
            transaction.Remove(change.created.get(), change.createdName, change.createdLines);
        }
        // If the transaction fails, the rename done above is reversed with errors ignored, so the
        // name matches the text that stayed.
        if (!Commit(transaction)) {
            if (change.renamed)
                forms::ResumeNext([&] {
                    forms::CallByName(change.renamed.get(), L"Name", forms::vbLet, {Variant(change.renamedTo)});
                });
            return;
        }
        // Then the modules whose members' attributes went along.
        for (const auto& back : change.undoAttributes)
            if (!back->Commit()) {
                forms::MsgBox(back->Failure() + L"\r\nThe other modules were put back as they were.",
                              forms::vbExclamation, kAppTitle);
                break;
            }
        // Clearing the record after success prevents the same change from being undone twice.
        ForgetChange();
    } catch (const RuntimeError& error) {
        forms::MsgBox(error.Description, forms::vbOKOnly, kAppTitle);
    }
}
