// The add-in's attribute commands: what VB keeps beside a module's text
// (a default member, descriptions, an enumerator), set for the member at
// the cursor or written with a new collection class.
#include "host/Connect.h"
#include "refactor/Interfaces.h"
#include "dialogs/frmAttributes.h"
#include "modQuillora.h"
#include "modStoredList.h"

#include "Forms.h"

using forms::RuntimeError;
using forms::Variant;

namespace {
// These two attribute names are compared through LCase wherever they are used, so a module that
// spells them in other case still matches.
const wchar_t kUserMemId[] = L"VB_UserMemId", kDescription[] = L"VB_Description";
}  // namespace

// ActiveCodePane has already shown its message when no pane is active, so a caller that gets false
// just returns without a message of its own.
bool Connect::ReadActiveModule(ActiveModule& active) {
    active.pane = ActiveCodePane();
    if (!active.pane.Object()) return false;
    active.module = forms::CallByName(active.pane.Object(), L"CodeModule", forms::vbGet);
    active.component = forms::CallByName(active.module.Object(), L"Parent", forms::vbGet);
    // Without a component the module has no name or kind to report, so this throws instead of
    // returning false; each command's catch shows the error's description.
    if (!active.component.Object()) throw RuntimeError(91, L"The host did not say which module is active.");
    active.moduleName = forms::CallByName(active.component.Object(), L"Name", forms::vbGet).Text();
    active.kind = forms::CallByName(active.component.Object(), L"Type", forms::vbGet).Long();
    return true;
}

bool Connect::ReadCursorMember(CursorMember& at, const wchar_t* command) {
    if (!ReadActiveModule(at)) return false;
    at.lines = ReadCodeModuleLines(at.module.Object());
    long startLine = 0, startColumn = 0, endLine = 0, endColumn = 0;
    forms::CallByName(at.pane.Object(), L"GetSelection", forms::vbMethod,
                      {Variant::ByRef(&startLine), Variant::ByRef(&startColumn), Variant::ByRef(&endLine),
                       Variant::ByRef(&endColumn)});
    // A start line of 0 or past the module's last line leaves member not found, which leads to the
    // "no member" message below.
    if (startLine >= 1 && size_t(startLine) <= at.lines.size()) at.member = MemberAt(at.lines, size_t(startLine - 1));
    // An event is found as a member but refused, because neither a default member nor a
    // description is set for one here.
    if (at.member.found && at.member.kind != L"event") return true;
    // The first sentence says why the command stopped (an event, or no member at the cursor); the
    // second is the same for both cases and names the command to choose again.
    forms::MsgBox(std::wstring(at.member.found ? L"An event has no default member or description of its own here.\r\n"
                                               : L"The cursor is in no member of " + at.moduleName + L".\r\n") +
                      L"Put the cursor into a procedure or onto the declaration of a variable, then choose " + command +
                      L" again.",
                  forms::vbInformation, kAppTitle);
    return false;
}

// On failure the previous change stays remembered, so Undo still reverts that earlier command.
bool Connect::CommitAttributes(AttributeTransaction& transaction) {
    if (!transaction.Commit()) {
        forms::MsgBox(transaction.Failure(), forms::vbExclamation, kAppTitle);
        return false;
    }
    // lastChange_ is reset to a blank Change first, so no created module, renamed module or extra
    // edited modules from an earlier command are left in it; Undo then sees only this attribute
    // change.
    lastChange_ = Change();
    // The change kept for Undo is a new shared AttributeTransaction built from the committed one.
    lastChange_.attributes = std::make_shared<AttributeTransaction>(transaction);
    UpdateUndo();
    return true;
}

// Makes the Public member at the cursor of a class the class's default member, and moves the mark
// off the member that had it, in one transaction.
void Connect::SetDefaultMember() {
    try {
        CursorMember at;
        if (!ReadCursorMember(at, L"Set Default Member")) return;
        const std::wstring& member = at.member.name;
        if (at.kind == kStandardModule) {
            forms::MsgBox(at.moduleName + L" is a standard module: only a class has a default member.",
                          forms::vbInformation, kAppTitle);
            return;
        }
        // Friend and Private members are not in the class's interface.
        if (!at.member.isPublic) {
            forms::MsgBox(member + L" is not Public: only a Public member can be the default member of " +
                              at.moduleName + L".",
                          forms::vbInformation, kAppTitle);
            return;
        }
        // A class has one default member: the one it has gives way.
        std::wstring previous;
        // Finds the current default member: the member whose VB_UserMemId is "0". If several have
        // it, the last one listed is kept.
        for (const ModuleFile::Attribute& a : CurrentAttributes(Editor(), at.component.Object(), at.moduleName, at.kind))
            if (forms::LCase(a.name) == forms::LCase(kUserMemId) && a.value == L"0") previous = a.member;
        // Names are compared without regard to case. When no member is the default, previous is
        // empty and cannot match a found member's name.
        if (forms::LCase(previous) == forms::LCase(member)) {
            forms::MsgBox(member + L" is the default member of " + at.moduleName + L" already.", forms::vbInformation,
                          kAppTitle);
            return;
        }
        AttributeEdit edit;
        // The member that gives way comes first in the same edit. For example, with Item the
        // default and Count at the cursor, the edit holds {Item, VB_UserMemId, ""} and then
        // {Count, VB_UserMemId, "0"}.
        if (!previous.empty()) edit.members.push_back({previous, kUserMemId, L""});
        edit.members.push_back({member, kUserMemId, L"0"});
        // The same lines go in as both before and after: only the attributes change, not the
        // module's text.
        AttributeTransaction transaction(Editor(), at.component.Object(), at.moduleName, at.kind, at.lines, at.lines,
                                         edit);
        if (!CommitAttributes(transaction)) return;
        forms::MsgBox(member + L" is the default member of " + at.moduleName + L" now" +
                          (previous.empty() ? L"." : L", in place of " + previous + L"."),
                      forms::vbInformation, kAppTitle);
    } catch (const RuntimeError& error) {
        // Any RuntimeError from the host calls above ends the command with its description in a
        // plain message.
        forms::MsgBox(error.Description, forms::vbOKOnly, kAppTitle);
    }
}

// Gives the member at the cursor a description. The dialog opens with the current description, or
// with the comment above the member when it has none.
void Connect::SetDescription() {
    try {
        CursorMember at;
        if (!ReadCursorMember(at, L"Set Description")) return;
        const std::wstring& member = at.member.name;
        std::wstring current;
        // The last VB_Description entry for this member wins, and its value is unquoted before it
        // is shown or compared.
        for (const ModuleFile::Attribute& a : CurrentAttributes(Editor(), at.component.Object(), at.moduleName, at.kind))
            if (forms::LCase(a.member) == forms::LCase(member) && forms::LCase(a.name) == forms::LCase(kDescription))
                current = UnquotedAttributeText(a.value);
        // The comment above the member is what its author meant to say.
        frmDescription dialog(member, current.empty() ? CommentAbove(at.lines, at.member.line) : current);
        // A cancelled dialog, or text equal to the unquoted current description, changes nothing
        // and adds no Undo entry.
        if (!dialog.Run(GetActiveWindow()) || dialog.Text() == current) return;
        AttributeEdit edit;
        // Text left empty is stored as an empty value; any other text is quoted as an attribute
        // value.
        edit.members.push_back({member, kDescription, dialog.Text().empty() ? L"" : QuotedAttributeText(dialog.Text())});
        AttributeTransaction transaction(Editor(), at.component.Object(), at.moduleName, at.kind, at.lines, at.lines,
                                         edit);
        // The result is not checked because nothing follows; CommitAttributes has already shown
        // any failure.
        CommitAttributes(transaction);
    } catch (const RuntimeError& error) {
        forms::MsgBox(error.Description, forms::vbOKOnly, kAppTitle);
    }
}

// Adds a new collection class to the active module's project. The dialog offers item types, with
// duplicates removed, and is given every module name in the project.
void Connect::NewCollectionClass() {
    try {
        ActiveModule active;
        if (!ReadActiveModule(active)) return;
        Variant components = forms::CallByName(active.component.Object(), L"Collection", forms::vbGet);
        // The project's own classes first, then the generator's type list.
        std::vector<std::wstring> types, taken, classes;
        // offer drops a type already offered (case ignored) and keeps the first spelling, so a
        // project class outranks a stored type of the same name.
        auto offer = [&](const std::wstring& type) {
            for (const std::wstring& known : types)
                if (forms::LCase(known) == forms::LCase(type)) return;
            types.push_back(type);
        };
        // Components are read from 1 to Count. An Item that gives no object is skipped and is left
        // out of both taken and classes.
        long count = forms::CallByName(components.Object(), L"Count", forms::vbGet).Long();
        for (long i = 1; i <= count; ++i) {
            Variant other = forms::CallByName(components.Object(), L"Item", forms::vbMethod, {Variant(i)});
            if (!other.Object()) continue;
            std::wstring name = forms::CallByName(other.Object(), L"Name", forms::vbGet).Text();
            taken.push_back(name);
            if (forms::CallByName(other.Object(), L"Type", forms::vbGet).Long() == kClassModule) classes.push_back(name);
        }
        for (const std::wstring& name : classes) offer(name);
        StoredList stored;
        ReadStoredList(stored);
        for (const StoredEntry& entry : stored.entries)
            if (!forms::Trim(entry.sAsType).empty()) offer(forms::Trim(entry.sAsType));
        // A user who never saved a list has the generator's first one.
        if (stored.entries.empty() && !stored.bAnyEntry)
            for (const DefaultAsType& type : DefaultAsTypes()) offer(type.sAsType);
        frmCollection dialog(types, taken);
        if (!dialog.Run(GetActiveWindow())) return;
        bool isClass = false;
        // An item type that names one of the project's classes (case ignored) counts as an object,
        // whatever the stored kinds say.
        for (const std::wstring& name : classes) isClass |= forms::LCase(name) == forms::LCase(dialog.ItemType());
        bool isObject = isClass || StoredKinds()(dialog.ItemType()) == AsTypeKind::Object;
        CollectionRequest request{dialog.ItemType(), isObject, dialog.Keyed(), {}};
        CollectionClass made = MakeCollectionClass(request);
        const std::wstring name = dialog.ClassName();
        // Each member a unit of its own.
        PreviewSubject subject = RerunSubject(L"New Collection Class", L"Members", made.members, request, made,
                                              MakeCollectionClass, [&] {
            CommandPlan plan;
            // Every member left out means nothing is ticked, and the empty plan asks for no new
            // module.
            if (request.leaveOut.size() == made.members.size()) return plan;  // nothing ticked: nothing to do
            plan.modules.push_back({name, {}, made.lines, true});
            plan.note = made.note;
            return plan;
        });
        CommandPlan plan;
        bool shown = false;
        if (!Preview(subject, plan, shown)) return;
        forms::ObjectRef added;
        std::wstring failure;
        // On failure the message comes from AddAttributedClass, and lastChange_ is left as it was.
        if (!AddAttributedClass(Editor(), components.Object(), name, made.lines, made.attributes, added, failure)) {
            forms::MsgBox(failure, forms::vbExclamation, kAppTitle);
            return;
        }
        // The new module and its text are remembered so that Undo can remove the class it added.
        lastChange_ = Change();
        lastChange_.created = added;
        lastChange_.createdName = name;
        lastChange_.createdLines = made.lines;
        UpdateUndo();
        // The new class's pane is shown only after the class is added and remembered for Undo,
        // inside ResumeNext.
        forms::ResumeNext([&] {
            Variant code = forms::CallByName(added.get(), L"CodeModule", forms::vbGet);
            Variant newPane = forms::CallByName(code.Object(), L"CodePane", forms::vbGet);
            forms::CallByName(newPane.Object(), L"Show", forms::vbMethod);
        });
    } catch (const RuntimeError& error) {
        forms::MsgBox(error.Description, forms::vbOKOnly, kAppTitle);
    }
}

// Makes the active class predeclared and writes a Create function and its setters into it. Only a
// class module is accepted.
void Connect::MakeFactory() {
    try {
        ActiveModule active;
        if (!ReadActiveModule(active)) return;
        const std::wstring& name = active.moduleName;
        long kind = active.kind;
        if (kind != kClassModule) {
            // The message names the module as standard, or else as no class module, for any other
            // kind.
            forms::MsgBox(name + (kind == kStandardModule ? L" is a standard module" : L" is no class module") +
                              L": only a class module can be made a predeclared factory.",
                          forms::vbInformation, kAppTitle);
            return;
        }
        // Enums are values and classes objects, whatever the type list says.
        std::vector<std::wstring> lines = ReadCodeModuleLines(active.module.Object());
        // The active module is appended to the others with its freshly read lines, so its own
        // types are among those ProjectKinds and TypeNames see.
        std::vector<ProjectModule> project = ReadModuleContext(active.module.Object()).others;
        project.push_back({name, kind, lines});
        FactoryRequest request{name, lines, ProjectKinds(project, StoredKinds()), model::TypeNames(project, L"type"), {}};
        PredeclaredFactory factory = MakePredeclaredFactory(request);
        // A refusal ends the command before any preview, with the generator's reason as the
        // message.
        if (!factory.refusal.empty()) {
            forms::MsgBox(factory.refusal, forms::vbInformation, kAppTitle);
            return;
        }
        // Each property Create could take a unit of its own.
        const std::wstring predeclared = name + L" is made predeclared (Attribute VB_PredeclaredId = True), so that " +
                                         name + L".Create needs no New.";
        PreviewSubject subject = RerunSubject(L"Make Predeclared Factory", L"Properties", factory.properties, request,
                                              factory, MakePredeclaredFactory, [&] {
            CommandPlan plan;
            // A refusal after the rerun (every property unticked) gives an empty plan.
            if (!factory.refusal.empty()) return plan;  // nothing ticked: nothing to do
            plan.modules.push_back({name, request.lines, factory.after});
            plan.leftOut = factory.leftOut;
            plan.note = predeclared;
            return plan;
        });
        CommandPlan plan;
        bool shown = false;
        if (!Preview(subject, plan, shown)) return;
        AttributeEdit edit;
        edit.module.push_back({L"VB_PredeclaredId", L"True"});
        // The module's text becomes the plan's first module's after-lines, and the same
        // transaction sets VB_PredeclaredId to True.
        AttributeTransaction transaction(Editor(), active.component.Object(), name, kind, request.lines,
                                         plan.modules.front().after, edit);
        if (!CommitAttributes(transaction)) return;
        // The cursor is put at column 1 of the line where Create begins, in the pane of the
        // changed component.
        forms::ResumeNext([&] {
            Variant code = forms::CallByName(transaction.Component(), L"CodeModule", forms::vbGet);
            Variant pane = forms::CallByName(code.Object(), L"CodePane", forms::vbGet);
            forms::CallByName(pane.Object(), L"SetSelection", forms::vbMethod,
                              {Variant(factory.createLine), Variant(1L), Variant(factory.createLine), Variant(1L)});
        });
        // When the preview was shown, the summary message below is left out.
        if (shown) return;
        forms::MsgBox(name + L" is predeclared now: " + name + L".Create(...) makes a new one.\r\n\r\nCreate takes:" +
                          forms::Listed(factory.parameters) +
                          (factory.setters.empty() ? L"" : L"\r\n\r\nFriend setters written for:" + forms::Listed(factory.setters)) +
                          (factory.leftOut.empty() ? L"" : L"\r\n\r\nLeft out:" + forms::Listed(factory.leftOut)),
                      forms::vbInformation, kAppTitle);
    } catch (const RuntimeError& error) {
        forms::MsgBox(error.Description, forms::vbOKOnly, kAppTitle);
    }
}
