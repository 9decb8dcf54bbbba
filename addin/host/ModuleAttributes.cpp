/*
 * Sets a module's member and module attributes together with its text, by one of two routes chosen
 * by `editor`. In the VBA editor the component is exported to a private temporary folder, the file
 * is edited, and the component is renamed, removed and replaced by importing the changed file. In
 * Visual Basic 6, member attributes are set through Member properties, and module attributes
 * through its saved file and Reload. AttributeTransaction::Commit checks Refusal, line length and
 * that the module still reads as before_, then takes one route; that route records the old values
 * in old_ and oldStandardMethod_ so that Reverse can build the transaction that takes the change
 * back. Each route puts back what it did when a later step fails and leaves the message in
 * failure_. CurrentAttributes reads a module's present attributes by either route, and
 * AddAttributedClass makes a new class that carries attributes.
 */
#include "host/ModuleAttributes.h"

#include "refactor/AttributeCode.h"

#include "Forms.h"
#include "model/ModuleModel.h"

#include <windows.h>

#include <algorithm>
#include <memory>

using forms::RuntimeError;
using forms::Variant;

namespace {

// The three attribute names the Visual Basic 6 route can set, always compared with Same;
// MemberProperty maps each one to a single Member property.
const wchar_t kUserMemId[] = L"VB_UserMemId", kMemberFlags[] = L"VB_MemberFlags", kDescription[] = L"VB_Description";
// The flags value, quotes included, that MemberValue turns into Hidden = True and that
// CurrentAttributes and CommitInIde write for a hidden member; any other flags value means not
// hidden.
const wchar_t kHiddenFlags[] = L"\"40\"";

// Compares the lowercased forms, so "VB_UserMemId" and "vb_usermemid" match; used for attribute,
// member and module names alike.
bool Same(const std::wstring& a, const std::wstring& b) { return forms::LCase(a) == forms::LCase(b); }

// A folder of this user's own under the temporary folder, for the files of
// one change; it goes with them unless a file in it must be kept.
class PrivateFolder {
public:
    // Tries up to 100 folder names under the temporary path; the counter n makes each try differ.
    // Any error other than "already exists" stops the tries at once, and both that case and
    // running out of names throw error 75.
    PrivateFolder() {
        wchar_t temp[MAX_PATH + 1];
        // GetTempPathW returns the size it needs when the buffer is too small, so a length above
        // MAX_PATH means the path did not fit.
        DWORD length = GetTempPathW(MAX_PATH + 1, temp);
        if (length == 0 || length > MAX_PATH) throw RuntimeError(75, L"There is no temporary folder to export to.");
        for (unsigned n = 0; n < 100; ++n) {
            wchar_t name[40];
            wsprintfW(name, L"VHQ-%08lx-%u", GetTickCount() ^ GetCurrentProcessId(), n);
            path_ = std::wstring(temp) + name;
            if (CreateDirectoryW(path_.c_str(), nullptr)) return;
            if (GetLastError() != ERROR_ALREADY_EXISTS) break;
        }
        throw RuntimeError(75, L"No folder could be made in " + std::wstring(temp) + L".");
    }
    // Copies are deleted because two owners would each delete the same files on destruction.
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    // Deletes only the paths handed out by File, then the folder; once Keep has been called,
    // everything stays on disk.
    ~PrivateFolder() {
        if (keep_) return;
        for (const std::wstring& file : files_) DeleteFileW(file.c_str());
        RemoveDirectoryW(path_.c_str());
    }
    // Only records the path for cleanup; the file itself is made by whoever writes or exports to
    // it.
    std::wstring File(const std::wstring& name) {
        files_.push_back(path_ + L"\\" + name);
        return files_.back();
    }
    void Keep() { keep_ = true; }

private:
    std::wstring path_;
    std::vector<std::wstring> files_;
    bool keep_ = false;
};

// Files in the ANSI code page, as the editor writes and reads them.
std::wstring ReadAnsi(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw RuntimeError(53, L"The exported file " + path + L" cannot be read.");
    // The whole file is read in one call; a short read throws error 57, and a failed open throws
    // error 53.
    std::string bytes(size_t(GetFileSize(file, nullptr)), '\0');
    DWORD read = 0;
    BOOL ok = ReadFile(file, bytes.data(), DWORD(bytes.size()), &read, nullptr);
    CloseHandle(file);
    if (!ok || read != bytes.size()) throw RuntimeError(57, L"The exported file " + path + L" cannot be read.");
    // Two passes: the first only sizes the wide text, the second fills it. An empty file gives an
    // empty text.
    int size = MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    std::wstring text(size_t(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), text.data(), size);
    return text;
}

// The text in the ANSI code page; false when it holds a character the code
// page cannot (it would come back as another).
bool ToAnsi(const std::wstring& text, std::string& bytes) {
    // WC_NO_BEST_FIT_CHARS keeps a missing character from being swapped for a look-alike, so
    // `lost` reports it; the flag is checked after both the sizing pass and the writing pass.
    BOOL lost = FALSE;
    int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), int(text.size()), nullptr, 0, nullptr,
                                   &lost);
    if (lost) return false;
    bytes.assign(size_t(size), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), int(text.size()), bytes.data(), size, nullptr,
                        &lost);
    return !lost;
}

// A new file, or (replace) the whole of one that is there.
void WriteFileBytes(const std::wstring& path, const std::string& bytes, bool replace = false) {
    // CREATE_NEW fails when the file exists, so a fresh write never overwrites. With `replace`,
    // TRUNCATE_EXISTING needs the file to exist and empties it first. A failed open throws 75; a
    // short write throws 61.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, replace ? TRUNCATE_EXISTING : CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw RuntimeError(75, L"The file " + path + L" cannot be written.");
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
    if (!ok || written != bytes.size()) throw RuntimeError(61, L"The file " + path + L" cannot be written.");
}

// A module's code as a file holds it and as the code pane shows it: the
// same but for blank lines at the end, which a file need not keep.
bool SameCode(std::vector<std::wstring> a, std::vector<std::wstring> b) {
    while (!a.empty() && a.back().empty()) a.pop_back();
    while (!b.empty() && b.back().empty()) b.pop_back();
    // Trailing empty lines are dropped from both copies before the compare: {"a", "", ""} equals
    // {"a"}, but {"", "a"} does not.
    return a == b;
}

// Any kind other than a standard module gets ".cls"; the extension is used only in the names of
// the temporary files.
std::wstring Extension(long kind) { return kind == kStandardModule ? L".bas" : L".cls"; }

// Throws error 91 rather than return an empty reference, so callers can call .get() on the result
// directly.
forms::ObjectRef CodeModuleOf(IDispatch* component) {
    Variant code = forms::CallByName(component, L"CodeModule", forms::vbGet);
    if (!code.Object()) throw RuntimeError(91, L"The host gave no code module.");
    return forms::ObjectRef(code.Object());
}

// A name no module of the project has, for the module while it is replaced.
std::wstring FreeName(IDispatch* components, const std::wstring& name) {
    // All names are collected once and lowercased, so the search below is case-insensitive; items
    // that give no object are skipped.
    std::vector<std::wstring> names;
    long count = forms::CallByName(components, L"Count", forms::vbGet).Long();
    for (long i = 1; i <= count; ++i) {
        Variant other = forms::CallByName(components, L"Item", forms::vbMethod, {Variant(i)});
        if (other.Object()) names.push_back(forms::LCase(forms::CallByName(other.Object(), L"Name", forms::vbGet).Text()));
    }
    // The stem is at most 24 characters of the name plus "_Old", and the first free number from 1
    // is appended. For "Sheet1" when "sheet1_old1" is taken, the result is "Sheet1_Old2".
    std::wstring stem = name.substr(0, 24) + L"_Old";
    for (int n = 1;; ++n) {
        std::wstring candidate = stem + std::to_wstring(n);
        if (std::find(names.begin(), names.end(), forms::LCase(candidate)) == names.end()) return candidate;
    }
}

// Visual Basic 6's Member for a member's attributes.
forms::Variant MemberOf(IDispatch* codeModule, const std::wstring& member) {
    // Looks the member up by name; any host error passes to the caller as a RuntimeError.
    Variant members = forms::CallByName(codeModule, L"Members", forms::vbGet);
    return forms::CallByName(members.Object(), L"Item", forms::vbMethod, {Variant(member)});
}

// Visual Basic 6's Member property that holds an attribute, and the value
// it takes for the attribute's value; `none` is the StandardMethod number
// for a member that is to have no standard one.
const wchar_t* MemberProperty(const std::wstring& attribute) {
    // Any attribute name other than UserMemId or MemberFlags maps to Description.
    return Same(attribute, kUserMemId) ? L"StandardMethod" : Same(attribute, kMemberFlags) ? L"Hidden" : L"Description";
}

Variant MemberValue(const ModuleFile::Attribute& a, long none) {
    // An empty UserMemId value means "no standard member", so `none` is used. A MemberFlags value
    // sets Hidden only when it equals kHiddenFlags exactly. A Description is passed through
    // UnquotedAttributeText.
    if (Same(a.name, kUserMemId)) return a.value.empty() ? Variant(none) : Variant(std::stol(a.value));
    if (Same(a.name, kMemberFlags)) return Variant(a.value == kHiddenFlags);
    return Variant(UnquotedAttributeText(a.value));
}

}  // namespace

// `editor` picks the route for every later call. `before` is the text the module must still hold
// at Commit, `after` is the text to leave, and `edit` holds the attributes to set.
AttributeTransaction::AttributeTransaction(bool editor, IDispatch* component, std::wstring name, long kind,
                                           std::vector<std::wstring> before, std::vector<std::wstring> after,
                                           AttributeEdit edit)
    : editor_(editor),
      component_(component),
      name_(std::move(name)),
      kind_(kind),
      before_(std::move(before)),
      after_(std::move(after)),
      edit_(std::move(edit)) {}

// An empty result means the transaction may go ahead. In the editor, kind 100 and any kind that is
// neither standard nor class are refused. In Visual Basic 6, each member attribute must be one of
// the three names. Clearing UserMemId (an empty value) is refused unless oldStandardMethod_
// already holds that member, as after CommitInIde or in a Reverse copy.
std::wstring AttributeTransaction::Refusal() const {
    if (editor_ && kind_ == 100)
        return name_ + L" is a document module (a workbook's or a sheet's): the VBA editor can neither remove nor "
                       L"import it, so what it keeps beside the code cannot be set.\r\nNothing was changed.";
    if (editor_ && kind_ != kStandardModule && kind_ != kClassModule)
        return name_ + L" is a UserForm: its controls live in a file of their own beside the code, which VH "
                       L"Quilloras does not take apart and put back.\r\nNothing was changed.";
    if (!editor_)
        for (const ModuleFile::Attribute& a : edit_.members) {
            if (!Same(a.name, kUserMemId) && !Same(a.name, kMemberFlags) && !Same(a.name, kDescription))
                return L"Visual Basic 6 sets no " + a.name + L" of a member from outside.\r\nNothing was changed.";
            bool known = false;
            for (const auto& raw : oldStandardMethod_) known |= Same(raw.first, a.member);
            if (Same(a.name, kUserMemId) && a.value.empty() && !known)
                return a.member + L" is the default member of " + name_ +
                       L". Visual Basic 6 takes that away only in its own Procedure Attributes dialog (Tools menu); "
                       L"do that first.\r\nNothing was changed.";
        }
    return L"";
}

std::wstring AttributeTransaction::Step(const std::wstring& step, const std::wstring& why,
                                        const std::wstring& outcome) {
    // Message form shared by every failure: the step that failed, the host's reason, then what was
    // or was not put back.
    return step + L" failed: " + why + L"\r\n" + outcome;
}

// The checks run in order and each stops before anything changes. The text check is exact, unlike
// SameCode, so even one trailing blank line added since the read fails with "Nothing was changed".
bool AttributeTransaction::Commit() {
    failure_ = Refusal();
    if (!failure_.empty()) return false;
    failure_ = LineTooLong(name_, after_);
    if (!failure_.empty()) return false;
    try {
        forms::ObjectRef code = CodeModuleOf(component_.get());
        if (ReadCodeModuleLines(code.get()) != before_) {
            failure_ = name_ + L" has been changed since VH Quilloras read it.\r\nNothing was changed.";
            return false;
        }
    } catch (const RuntimeError& error) {
        failure_ = name_ + L" could not be read: " + error.Description + L"\r\nNothing was changed.";
        return false;
    }
    return editor_ ? CommitInEditor() : CommitInIde();
}

// The file as it is to be (the planned text and attributes), in the ANSI
// code page; what the attributes were is kept for Reverse. False, with the
// failure said, when the code page cannot hold the text.
bool AttributeTransaction::ChangeFile(ModuleFile& file, std::string& bytes, const wchar_t* reader) {
    // old_ is rebuilt from the file as read, so Reverse sets back exactly the values this edit
    // replaces.
    old_ = AttributeEdit();
    for (const ModuleFile::Attribute& a : edit_.members) {
        old_.members.push_back({a.member, a.name, file.MemberAttribute(a.member, a.name)});
        file.SetMemberAttribute(a.member, a.name, a.value);
    }
    for (const auto& a : edit_.module) {
        std::wstring was = file.ModuleAttribute(a.first);
        // A module attribute the file lacks is recorded as "False", so the reverse writes False
        // rather than leaving the new value in place.
        old_.module.push_back({a.first, was.empty() ? std::wstring(L"False") : was});
        file.SetModuleAttribute(a.first, a.second);
    }
    // The code is replaced only after the attributes, and the whole file is encoded once; on
    // failure, nothing has been written.
    file.code = after_;
    if (ToAnsi(WriteModuleFile(file), bytes)) return true;
    failure_ = name_ + L" would hold characters that the ANSI code page of this computer cannot hold, and " + reader +
               L" reads modules in that code page only.\r\nNothing was changed.";
    return false;
}

bool AttributeTransaction::CommitInEditor() {
    // `step` always names the step in progress so the failure message can say where it stopped.
    std::wstring step = L"Exporting " + name_;
    std::unique_ptr<PrivateFolder> folder;
    std::wstring original;
    ModuleFile file;
    try {
        folder = std::make_unique<PrivateFolder>();
        original = folder->File(L"original" + Extension(kind_));
        forms::CallByName(component_.get(), L"Export", forms::vbMethod, {Variant(original)});
        step = L"Reading the exported " + name_;
        file = ReadModuleFile(ReadAnsi(original));
        // The export must hold what the pane shows (SameCode), because the import will replace the
        // module with this file plus the planned edit.
        if (!SameCode(file.code, before_))
            throw RuntimeError(0, L"the exported file does not hold what the code pane shows.");
    } catch (const RuntimeError& error) {
        failure_ = Step(step, error.Description, L"Nothing was changed.");
        return false;
    }
    std::string bytes;
    if (!ChangeFile(file, bytes, L"the VBA editor")) return false;
    std::wstring changed = folder->File(L"changed" + Extension(kind_));
    long selection[4] = {1, 1, 1, 1};
    forms::ObjectRef components, renamed, imported;
    bool removed = false;
    std::wstring stand;
    try {
        step = L"Writing the changed file";
        WriteFileBytes(changed, bytes);
        // Where the user was, to put him back there.
        forms::ResumeNext([&] {
            forms::ObjectRef code = CodeModuleOf(component_.get());
            Variant pane = forms::CallByName(code.get(), L"CodePane", forms::vbGet);
            forms::CallByName(pane.Object(), L"GetSelection", forms::vbMethod,
                              {Variant::ByRef(&selection[0]), Variant::ByRef(&selection[1]),
                               Variant::ByRef(&selection[2]), Variant::ByRef(&selection[3])});
        });
        step = L"Renaming " + name_;
        Variant collection = forms::CallByName(component_.get(), L"Collection", forms::vbGet);
        components = forms::ObjectRef(collection.Object());
        // The name is freed first: the editor may remove a module only
        // later, and an import under a taken name gets a "1" after it.
        stand = FreeName(components.get(), name_);
        forms::CallByName(component_.get(), L"Name", forms::vbLet, {Variant(stand)});
        // Set only after the rename has succeeded, so the rollback renames back only a module that
        // was really renamed.
        renamed = component_;
        step = L"Removing " + name_;
        forms::CallByName(components.get(), L"Remove", forms::vbMethod, {Variant(component_.get())});
        // From here on, the original exists only as the exported file, and the rollback must
        // import that file.
        removed = true;
        step = L"Importing the changed " + name_;
        Variant made = forms::CallByName(components.get(), L"Import", forms::vbMethod, {Variant(changed)});
        if (!made.Object()) throw RuntimeError(91, L"the editor made no module.");
        imported = forms::ObjectRef(made.Object());
        step = L"Naming the imported module " + name_;
        // The import may have taken a numbered name; it is renamed to name_ only when the names
        // differ.
        if (!Same(forms::CallByName(imported.get(), L"Name", forms::vbGet).Text(), name_))
            forms::CallByName(imported.get(), L"Name", forms::vbLet, {Variant(name_)});
        step = L"Reading the imported " + name_ + L" back";
        std::vector<std::wstring> now = ReadCodeModuleLines(CodeModuleOf(imported.get()).get());
        if (!SameCode(now, after_)) throw RuntimeError(0, L"it does not read as written.");
        // Reverse's Commit compares its before_ exactly, so it must match the editor's reading,
        // not the planned text with its trailing blank lines.
        after_ = now;  // as Undo will find it
    } catch (const RuntimeError& error) {
        // The original back under its own name: the component itself while
        // it was not removed, else its exported file.
        std::wstring outcome;
        try {
            // The imported copy goes first so that name_ is free when the original is renamed back
            // or imported again.
            if (imported)
                forms::CallByName(components.get(), L"Remove", forms::vbMethod, {Variant(imported.get())});
            if (!removed) {
                if (renamed) forms::CallByName(component_.get(), L"Name", forms::vbLet, {Variant(name_)});
            } else {
                Variant back = forms::CallByName(components.get(), L"Import", forms::vbMethod, {Variant(original)});
                if (!back.Object()) throw RuntimeError(91, L"the editor made no module.");
                // From here component_ refers to the re-imported module, so later calls reach the
                // live component.
                component_ = forms::ObjectRef(back.Object());
                if (!Same(forms::CallByName(back.Object(), L"Name", forms::vbGet).Text(), name_))
                    forms::CallByName(back.Object(), L"Name", forms::vbLet, {Variant(name_)});
                forms::ResumeNext([&] {
                    Variant pane = forms::CallByName(CodeModuleOf(back.Object()).get(), L"CodePane", forms::vbGet);
                    forms::CallByName(pane.Object(), L"Show", forms::vbMethod);
                });
            }
            outcome = removed ? name_ + L" was imported again as it was; nothing was changed."
                              : L"Nothing was changed.";
        } catch (const RuntimeError& again) {
            // The folder is kept so that the original file named in the message is still on disk.
            folder->Keep();
            outcome = name_ + L" could not be put back (" + again.Description + L"). Its file as it was is " +
                      original + L": import it with File > Import File." +
                      (removed ? L"" : L" The module may still be in the project as " + stand + L".");
        }
        failure_ = Step(step, error.Description, outcome);
        return false;
    }
    // The caller gets the new component through Component(); the undo must act on it, since the
    // old one was removed.
    component_ = imported;
    // The code pane closed with the old module: shown again, the selection
    // where it was.
    forms::ResumeNext([&] {
        Variant pane = forms::CallByName(CodeModuleOf(imported.get()).get(), L"CodePane", forms::vbGet);
        forms::CallByName(pane.Object(), L"Show", forms::vbMethod);
        forms::CallByName(pane.Object(), L"SetSelection", forms::vbMethod,
                          {Variant(selection[0]), Variant(selection[1]), Variant(selection[2]), Variant(selection[3])});
    });
    return true;
}

bool AttributeTransaction::CommitInIde() {
    // Any module attribute sends the whole change through the saved file; this route sets only
    // member attributes.
    if (!edit_.module.empty()) return CommitThroughSavedFile();
    forms::ObjectRef code;
    std::wstring step = L"Changing " + name_;
    bool textChanged = false;
    // The text first: moving a procedure drops its attributes in Visual
    // Basic 6, so they are set once the text is final.
    if (before_ != after_) {
        ModuleTransaction text;
        code = CodeModuleOf(component_.get());
        // The text goes in its own ModuleTransaction, and only when before_ and after_ differ.
        text.Change(code.get(), name_, before_, after_);
        if (!text.Commit()) {
            failure_ = text.Failure();
            return false;
        }
        textChanged = true;
    }
    struct Done {
        std::wstring member, name;
        Variant was;
    };
    std::vector<Done> done;
    old_ = AttributeEdit();
    std::vector<std::pair<std::wstring, long>> rawBefore;
    try {
        if (!code) code = CodeModuleOf(component_.get());
        // Removals first: a module has one default member and one enumerator.
        std::vector<ModuleFile::Attribute> ordered;
        // Clearing first: moving the default member from A to B clears A and then sets B, so the
        // module never holds two.
        for (const ModuleFile::Attribute& a : edit_.members)
            if (a.value.empty()) ordered.push_back(a);
        for (const ModuleFile::Attribute& a : edit_.members)
            if (!a.value.empty()) ordered.push_back(a);
        for (const ModuleFile::Attribute& a : ordered) {
            step = L"Setting " + a.name + L" of " + a.member;
            Variant member = MemberOf(code.get(), a.member);
            const wchar_t* property = MemberProperty(a.name);
            Variant was = forms::CallByName(member.Object(), property, forms::vbGet);
            // The StandardMethod number the member had before, from a previous commit; it is used
            // when clearing, and is 0 when the member is unknown.
            long raw = 0;
            for (const auto& known : oldStandardMethod_)
                if (Same(known.first, a.member)) raw = known.second;
            Variant value = MemberValue(a, raw);
            if (Same(a.name, kUserMemId)) {
                long number = was.Long();
                // rawBefore keeps the exact number. old_ keeps it only when it is 0 or -4 and any
                // other number as empty; MemberValue turns an empty value back into the number
                // kept in oldStandardMethod_.
                rawBefore.push_back({a.member, number});
                old_.members.push_back({a.member, a.name, number == 0 || number == -4 ? std::to_wstring(number) : L""});
            } else if (Same(a.name, kMemberFlags)) {
                // Hidden True is recorded as kHiddenFlags, False as empty, matching what
                // MemberValue reads back.
                old_.members.push_back({a.member, a.name, was.Long() ? kHiddenFlags : L""});
            } else {
                std::wstring text = was.Text();
                // A Description is recorded quoted, in the form the file holds, and an empty one
                // as an empty value.
                old_.members.push_back({a.member, a.name, text.empty() ? L"" : QuotedAttributeText(text)});
            }
            forms::CallByName(member.Object(), property, forms::vbLet, {value});
            // An entry is pushed only after the set has succeeded, so the rollback restores only
            // what was changed.
            done.push_back({a.member, property, was});
        }
    } catch (const RuntimeError& error) {
        std::wstring outcome;
        // The rollback undoes properties newest first. Each failure is added to the outcome and
        // the rest are still tried; the text goes back last.
        for (auto it = done.rbegin(); it != done.rend(); ++it)
            try {
                Variant member = MemberOf(code.get(), it->member);
                forms::CallByName(member.Object(), it->name, forms::vbLet, {it->was});
            } catch (const RuntimeError& again) {
                outcome += it->name + L" of " + it->member + L" could not be put back (" + again.Description + L").\r\n";
            }
        if (textChanged) {
            ModuleTransaction back;
            back.Change(code.get(), name_, after_, before_);
            if (!back.Commit()) outcome += L"The text could not be put back: " + back.Failure() + L"\r\n";
        }
        failure_ = Step(step, error.Description, outcome.empty() ? L"Nothing was changed." : outcome);
        return false;
    }
    // Replaced only on success; Reverse copies it so the undo can give back the old StandardMethod
    // numbers.
    oldStandardMethod_ = rawBefore;
    return true;
}

// Visual Basic 6 keeps a class's own attributes only in its saved file:
// the file is changed and read again (Reload), and only while it holds
// exactly what the module holds, since Reload drops anything not saved.
bool AttributeTransaction::CommitThroughSavedFile() {
    std::wstring step = L"Reading the saved file of " + name_;
    std::wstring path;
    std::string original;
    ModuleFile file;
    try {
        // No path, or a module that is dirty, is refused; so is a saved file whose code differs
        // from before_, since Reload would lose what was not saved.
        path = forms::CallByName(component_.get(), L"FileNames", forms::vbGet, {Variant(1L)}).Text();
        bool dirty = path.empty() || forms::CallByName(component_.get(), L"IsDirty", forms::vbGet).Long() != 0;
        if (!dirty) {
            std::wstring text = ReadAnsi(path);
            // `original` keeps the file as read, in the ANSI code page, to be written back if a
            // later step fails.
            ToAnsi(text, original);
            file = ReadModuleFile(text);
        }
        if (dirty || !SameCode(file.code, before_)) {
            failure_ = L"Visual Basic 6 keeps " + name_ +
                       L"'s own attributes in its saved file, which VH Quilloras changes only while it holds all "
                       L"that the module holds. Save " + name_ + L" (File menu), then choose the command again."
                       L"\r\nNothing was changed.";
            return false;
        }
    } catch (const RuntimeError& error) {
        failure_ = Step(step, error.Description, L"Nothing was changed.");
        return false;
    }
    std::string bytes;
    if (!ChangeFile(file, bytes, L"Visual Basic 6")) return false;
    try {
        step = L"Writing " + path;
        // The saved file is overwritten in place (replace = true) and Reload reads it in.
        WriteFileBytes(path, bytes, true);
        step = L"Reloading " + name_;
        forms::CallByName(component_.get(), L"Reload", forms::vbMethod);
        step = L"Reading " + name_ + L" back";
        std::vector<std::wstring> now = ReadCodeModuleLines(CodeModuleOf(component_.get()).get());
        if (!SameCode(now, after_)) throw RuntimeError(0, L"it does not read as written.");
        after_ = now;  // as Undo will find it
    } catch (const RuntimeError& error) {
        std::wstring outcome = L"Nothing was changed.";
        try {
            // The rollback writes the old bytes back and reloads. If that fails, the old text
            // joined with CR LF is put on the clipboard as the last resort.
            WriteFileBytes(path, original, true);
            forms::CallByName(component_.get(), L"Reload", forms::vbMethod);
        } catch (const RuntimeError& again) {
            outcome = name_ + L" could not be put back (" + again.Description + L"): its saved file " + path +
                      L" may be changed; the module's text as it was is on the clipboard.";
            std::wstring text;
            for (size_t i = 0; i < before_.size(); ++i) text += (i ? L"\r\n" : L"") + before_[i];
            if (!forms::Clipboard::SetText(text)) outcome += L" (It could not be put there either.)";
        }
        failure_ = Step(step, error.Description, outcome);
        return false;
    }
    return true;
}

// Swaps before_ and after_ and uses old_ as the edit, so Commit must have succeeded first;
// otherwise old_ is empty. Component() is the imported module after an editor commit.
AttributeTransaction AttributeTransaction::Reverse() const {
    AttributeTransaction back(editor_, component_.get(), name_, kind_, after_, before_, old_);
    back.oldStandardMethod_ = oldStandardMethod_;
    return back;
}

std::vector<ModuleFile::Attribute> CurrentAttributes(bool editor, IDispatch* component, const std::wstring& name,
                                                     long kind) {
    // `step` names the step for the message; any host error is thrown again with it and "Nothing
    // was changed".
    std::wstring step = editor ? L"Exporting " + name : L"Reading the members of " + name;
    try {
        if (editor) {
            // The folder and the exported file are deleted when this block ends, even after a
            // throw.
            PrivateFolder folder;
            std::wstring path = folder.File(L"current" + Extension(kind));
            forms::CallByName(component, L"Export", forms::vbMethod, {Variant(path)});
            step = L"Reading the exported " + name;
            return ReadModuleFile(ReadAnsi(path)).attributes;
        }
        std::vector<ModuleFile::Attribute> attributes;
        forms::ObjectRef code = CodeModuleOf(component);
        Variant members = forms::CallByName(code.get(), L"Members", forms::vbGet);
        long count = forms::CallByName(members.Object(), L"Count", forms::vbGet).Long();
        for (long i = 1; i <= count; ++i) {
            Variant member = forms::CallByName(members.Object(), L"Item", forms::vbMethod, {Variant(i)});
            std::wstring member_name = forms::CallByName(member.Object(), L"Name", forms::vbGet).Text();
            long standard = forms::CallByName(member.Object(), L"StandardMethod", forms::vbGet).Long();
            // StandardMethod is reported only when it is 0 or -4, Hidden only when true, and
            // Description only when it is not empty.
            if (standard == 0 || standard == -4)
                attributes.push_back({member_name, kUserMemId, std::to_wstring(standard)});
            if (forms::CallByName(member.Object(), L"Hidden", forms::vbGet).Long())
                attributes.push_back({member_name, kMemberFlags, kHiddenFlags});
            std::wstring description = forms::CallByName(member.Object(), L"Description", forms::vbGet).Text();
            if (!description.empty())
                attributes.push_back({member_name, kDescription, QuotedAttributeText(description)});
        }
        return attributes;
    } catch (const RuntimeError& error) {
        // Nothing has been changed yet: the step and the host's reason.
        throw RuntimeError(error.Number, step + L" failed: " + error.Description + L"\r\nNothing was changed.");
    }
}

bool AddAttributedClass(bool editor, IDispatch* components, const std::wstring& name,
                        const std::vector<std::wstring>& lines, const std::vector<ModuleFile::Attribute>& attributes,
                        forms::ObjectRef& added, std::wstring& failure) {
    // `added` is released first, so on any false return it holds nothing.
    added.Release();
    std::wstring step = L"Adding the module " + name;
    failure = LineTooLong(name, lines);
    if (!failure.empty()) return false;
    try {
        if (editor) {
            std::string bytes;
            // The encoding is checked before any file or module exists, so a failure there changes
            // nothing.
            if (!ToAnsi(NewClassFile(name, lines, attributes), bytes)) {
                failure = name + L" would hold characters that the ANSI code page of this computer cannot hold, and "
                                 L"the VBA editor reads modules in that code page only.\r\nNothing was changed.";
                return false;
            }
            PrivateFolder folder;
            std::wstring path = folder.File(L"new.cls");
            step = L"Writing the file of " + name;
            WriteFileBytes(path, bytes);
            step = L"Importing " + name;
            Variant made = forms::CallByName(components, L"Import", forms::vbMethod, {Variant(path)});
            if (!made.Object()) throw RuntimeError(91, L"the editor made no module.");
            added = forms::ObjectRef(made.Object());
            // Another module of the name came in meanwhile: the editor gave
            // this one a number after it.
            step = L"Naming " + name;
            // The editor numbers an import whose name is taken, so the name is set again when it
            // differs.
            if (!Same(forms::CallByName(added.get(), L"Name", forms::vbGet).Text(), name))
                forms::CallByName(added.get(), L"Name", forms::vbLet, {Variant(name)});
            step = L"Reading " + name + L" back";
            if (!SameCode(ReadCodeModuleLines(CodeModuleOf(added.get()).get()), lines))
                throw RuntimeError(0, L"it does not read as written.");
        } else {
            ModuleTransaction transaction;
            transaction.Add(components, kClassModule, name, lines);
            if (!transaction.Commit()) {
                failure = transaction.Failure();
                return false;
            }
            added = forms::ObjectRef(transaction.Added());
            forms::ObjectRef code = CodeModuleOf(added.get());
            for (const ModuleFile::Attribute& a : attributes) {
                step = L"Setting " + a.name + L" of " + a.member;
                Variant member = MemberOf(code.get(), a.member);
                // With `none` = 0, an empty UserMemId value sets StandardMethod to 0 here.
                forms::CallByName(member.Object(), MemberProperty(a.name), forms::vbLet, {MemberValue(a, 0)});
            }
        }
        return true;
    } catch (const RuntimeError& error) {
        std::wstring outcome = L"Nothing was changed.";
        // `added` is set only after the import or Add has succeeded, so only a module this call
        // made is removed.
        if (added) {
            try {
                forms::CallByName(components, L"Remove", forms::vbMethod, {Variant(added.get())});
            } catch (const RuntimeError& again) {
                outcome = L"The new module could not be removed again (" + again.Description + L"); remove it yourself.";
            }
            added.Release();
        }
        failure = step + L" failed: " + error.Description + L"\r\n" + outcome;
        return false;
    }
}
