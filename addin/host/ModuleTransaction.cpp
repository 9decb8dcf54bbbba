/*
 * Carries out a ModuleTransaction's plan through HostModule, which sends each code-module call by
 * a DISPID looked up once per member name. Change, Add and Remove only record the plan. Commit
 * runs Check first, so a refusal comes before any host write. It then adds modules, edits the
 * changed ones, reads each back and removes modules last. Any RuntimeError on the way goes to
 * RollBack, which undoes the touched changes and the added module and writes the message into
 * failure_.
 */
#include "host/ModuleTransaction.h"

#include "model/ModuleEdits.h"
#include "Forms.h"
#include "refactor/InsertCode.h"

#include <functional>

using forms::RuntimeError;
using forms::Variant;

namespace {

// Lines are joined with CRLF between them and no break after the last; an empty vector gives an
// empty string.
std::wstring Joined(const std::vector<std::wstring>& lines) {
    std::wstring text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? L"\r\n" : L"") + lines[i];
    return text;
}

// The host's count bounds the result: if the split text yields more pieces than the count, only
// the first `count` are kept. For example, a count of 2 with 3 pieces gives the first 2. A count
// of zero or less gives no lines whatever the text.
std::vector<std::wstring> FromCountAndText(long count, const std::wstring& text) {
    if (count <= 0) return {};
    std::vector<std::wstring> lines = SplitLines(text);
    if (long(lines.size()) > count) lines.resize(size_t(count));
    return lines;
}

}  // namespace

// ---------------------------------------------------------------------------
// HostModule

Variant HostModule::Call(const wchar_t* member, forms::CallType type, std::vector<Variant> args) {
    // The first call of a member looks its DISPID up and caches it in ids_. Later calls through
    // the same HostModule go straight to CallByDispId.
    auto id = ids_.find(member);
    if (id == ids_.end()) id = ids_.emplace(member, forms::DispIdOf(object_.get(), member)).first;
    return forms::CallByDispId(object_.get(), id->second, member, type, std::move(args));
}

std::vector<std::wstring> HostModule::ReadLines() {
    // Lines(1, count) then asks for every line in one call. It is skipped when the module is
    // empty.
    long count = Call(L"CountOfLines", forms::vbGet, {}).Long();
    if (count <= 0) return {};
    return FromCountAndText(count, Call(L"Lines", forms::vbGet, {Variant(1L), Variant(count)}).Text());
}

void HostModule::InsertLines(long line, const std::wstring& text) {
    Call(L"InsertLines", forms::vbMethod, {Variant(line), Variant(text)});
}

void HostModule::ReplaceLine(long line, const std::wstring& text) {
    Call(L"ReplaceLine", forms::vbMethod, {Variant(line), Variant(text)});
}

void HostModule::DeleteLines(long line, long count) {
    Call(L"DeleteLines", forms::vbMethod, {Variant(line), Variant(count)});
}

// The temporary HostModule's DISPID cache is dropped once the lines are read.
std::vector<std::wstring> ReadCodeModuleLines(IDispatch* codeModule) {
    return HostModule(codeModule, L"").ReadLines();
}

// ---------------------------------------------------------------------------
// ModuleTransaction

void ModuleTransaction::Change(IDispatch* codeModule, const std::wstring& name, std::vector<std::wstring> before,
                               std::vector<std::wstring> after) {
    // No host call is made here; every check waits for Check and Commit.
    changes_.push_back({HostModule(codeModule, name), std::move(before), std::move(after)});
}

void ModuleTransaction::Add(IDispatch* components, long kind, const std::wstring& name,
                            std::vector<std::wstring> lines, long instancing) {
    additions_.push_back({forms::ObjectRef(components), kind, name, std::move(lines), instancing});
}

namespace {

// Returns the property object itself, so ReadInstancing can get its Value and AddModule can let
// it.
forms::Variant InstancingProperty(IDispatch* component) {
    Variant properties = forms::CallByName(component, L"Properties", forms::vbGet);
    return forms::CallByName(properties.Object(), L"Item", forms::vbMethod, {Variant(std::wstring(L"Instancing"))});
}

}  // namespace

long ReadInstancing(IDispatch* component) {
    Variant property = InstancingProperty(component);
    return forms::CallByName(property.Object(), L"Value", forms::vbGet).Long();
}

void ModuleTransaction::Remove(IDispatch* component, const std::wstring& name, std::vector<std::wstring> lines) {
    removals_.push_back({forms::ObjectRef(component), name, std::move(lines)});
}

std::wstring LineTooLong(const std::wstring& name, const std::vector<std::wstring>& lines) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].size() > kMaxLineLength)
            return L"Line " + std::to_wstring(i + 1) + L" of " + name + L" would be " + std::to_wstring(lines[i].size()) +
                   L" characters long; Visual Basic holds at most 1,023.\r\nNothing was changed.";
    return L"";
}

bool ModuleTransaction::Check() {
    // Lengths are checked before any module is read, so an over-long line refuses without a host
    // call. Removals' lines are not length-checked.
    auto tooLong = [&](const std::wstring& name, const std::vector<std::wstring>& lines) {
        failure_ = LineTooLong(name, lines);
        return !failure_.empty();
    };
    for (Planned& change : changes_)
        if (tooLong(change.module.Name(), change.after)) return false;
    for (Addition& addition : additions_)
        if (tooLong(addition.name, addition.lines)) return false;
    // Line numbers hold only for the text they were worked out on.
    auto unchanged = [&](const std::wstring& name, const std::function<std::vector<std::wstring>()>& read,
                         const std::vector<std::wstring>& expected) {
        // A RuntimeError from the read becomes a refusal with its description. Other exception
        // types pass through.
        try {
            if (read() == expected) return true;
            failure_ = name + L" has been changed since VH Quilloras read it.\r\nNothing was changed.";
        } catch (const RuntimeError& error) {
            failure_ = name + L" could not be read: " + error.Description + L"\r\nNothing was changed.";
        }
        return false;
    };
    // Additions need no read; the modules they make do not exist yet.
    for (Planned& change : changes_)
        if (!unchanged(change.module.Name(), [&] { return change.module.ReadLines(); }, change.before)) return false;
    for (Removal& removal : removals_) {
        auto read = [&] {
            Variant code = forms::CallByName(removal.component.get(), L"CodeModule", forms::vbGet);
            return ReadCodeModuleLines(code.Object());
        };
        if (!unchanged(removal.name, read, removal.lines)) return false;
    }
    return true;
}

void ModuleTransaction::Apply(HostModule& module, const std::vector<std::wstring>& from,
                              const std::vector<std::wstring>& to) {
    // The edits are sent in the order ModuleEdits returns them, so `from` must be what the module
    // holds at this moment.
    for (const ModuleEdit& edit : ModuleEdits(from, to)) {
        switch (edit.kind) {
        case ModuleEdit::Replace:
            module.ReplaceLine(edit.line, edit.text);
            break;
        case ModuleEdit::Insert:
            module.InsertLines(edit.line, edit.text);
            break;
        case ModuleEdit::Delete:
            module.DeleteLines(edit.line, edit.count);
            break;
        }
    }
}

void ModuleTransaction::AddModule(Addition& addition) {
    Variant created =
        forms::CallByName(addition.components.get(), L"Add", forms::vbMethod, {Variant(addition.kind)});
    // A null object is reported as error 91 rather than passed on to the Name call.
    if (!created.Object()) throw RuntimeError(91, L"The host made no module.");
    added_ = forms::ObjectRef(created.Object());
    forms::CallByName(created.Object(), L"Name", forms::vbLet, {Variant(addition.name)});
    if (addition.instancing) {
        Variant property = InstancingProperty(created.Object());
        forms::CallByName(property.Object(), L"Value", forms::vbLet, {Variant(addition.instancing)});
    }
    Variant code = forms::CallByName(created.Object(), L"CodeModule", forms::vbGet);
    HostModule module(code.Object(), addition.name);
    // What the host put into a new module (Option Explicit, perhaps) gives
    // way to the planned text.
    Apply(module, module.ReadLines(), addition.lines);
    // The module's own text is compared with the plan, so a difference fails the addition and
    // starts the rollback.
    if (module.ReadLines() != addition.lines) throw RuntimeError(0, addition.name + L" does not read as written.");
}

bool ModuleTransaction::Commit() {
    // Both are cleared so that a second Commit does not report an earlier failure or an earlier
    // module.
    failure_.clear();
    added_.Release();
    if (!Check()) return false;
    // Holds a description of the step in progress, which RollBack puts at the head of the message.
    std::wstring step;
    try {
        for (Addition& addition : additions_) {
            step = L"Adding the module " + addition.name;
            AddModule(addition);
        }
        for (Planned& change : changes_) {
            step = L"Changing " + change.module.Name();
            // The flag is set before Apply so that a module left half edited by a failing call is
            // still put back.
            change.touched = true;
            Apply(change.module, change.before, change.after);
        }
        // Proof that each module reads as planned.
        for (Planned& change : changes_) {
            step = L"Reading " + change.module.Name() + L" back";
            if (change.module.ReadLines() != change.after)
                throw RuntimeError(0, change.module.Name() + L" does not read as written.");
        }
        // Last, so that nothing after it can fail: a module removed stays so.
        for (size_t i = 0; i < removals_.size(); ++i) {
            step = L"Removing the module " + removals_[i].name;
            // Each component is removed from its own Collection, passing the component itself to
            // Remove.
            Variant components = forms::CallByName(removals_[i].component.get(), L"Collection", forms::vbGet);
            forms::CallByName(components.Object(), L"Remove", forms::vbMethod,
                              {Variant(removals_[i].component.get())});
        }
        return true;
    } catch (const RuntimeError& error) {
        RollBack(step, error.Description);
        return false;
    }
}

void ModuleTransaction::RollBack(const std::wstring& step, const std::wstring& why) {
    std::wstring lost, clipboard;
    // Undoes the changes in reverse order. Each is restored from what it reads now rather than
    // from `after`, because a failed Apply may have stopped partway.
    for (auto change = changes_.rbegin(); change != changes_.rend(); ++change) {
        if (!change->touched) continue;
        try {
            std::vector<std::wstring> now = change->module.ReadLines();
            if (now != change->before) Apply(change->module, now, change->before);
            if (change->module.ReadLines() != change->before)
                throw RuntimeError(0, change->module.Name() + L" does not read as it did.");
        } catch (const RuntimeError& error) {
            lost += L"\r\n" + change->module.Name() + L" could not be put back (" + error.Description +
                    L"): it may be half changed.";
            // Each module that could not be put back adds its original text to the clipboard text.
            // Modules are separated by a blank line.
            clipboard += (clipboard.empty() ? L"" : L"\r\n\r\n") + Joined(change->before);
        }
    }
    if (added_) {
        // The message names the first planned addition, or no module when there are no additions.
        std::wstring name = additions_.empty() ? std::wstring() : additions_.front().name + L" ";
        try {
            Variant components = forms::CallByName(added_.get(), L"Collection", forms::vbGet);
            forms::CallByName(components.Object(), L"Remove", forms::vbMethod, {Variant(added_.get())});
        } catch (const RuntimeError& error) {
            lost += L"\r\nThe new module " + name + L"could not be removed again (" + error.Description +
                    L"); remove it yourself.";
        }
        // added_ is released whether or not Remove succeeded, so Added() never returns a module
        // left behind.
        added_.Release();
    }
    failure_ = step + L" failed: " + why;
    // "Nothing was changed" is claimed only when every touched module read back as before and the
    // added module was removed.
    if (lost.empty()) {
        failure_ += L"\r\nNothing was changed.";
        return;
    }
    failure_ += lost;
    if (!clipboard.empty()) {
        // The clipboard is tried only when some module's text could not be put back.
        if (forms::Clipboard::SetText(clipboard))
            failure_ += L"\r\nThe module's text as it was is on the clipboard.";
        else
            failure_ += L"\r\nThe module's text as it was could not be put on the clipboard either.";
    }
}
