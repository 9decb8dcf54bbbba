// A change of one module's text and of what the host keeps beside it (its
// members' attributes, a class's VB_PredeclaredId), made all or nothing.
//
// The VBA editor keeps attributes only in an exported file: the module is
// exported to a private folder, the file changed, the component renamed to
// a free name and removed, the file imported and named back. Anything that
// fails after the export brings the original file back under the original
// name. Visual Basic 6 sets members' attributes through CodeModule.Members,
// after the text is in place (moving a procedure drops them there), and a
// class's own in its saved file, read again with Reload.
#pragma once

#include "host/ModuleTransaction.h"
#include "model/ModuleFile.h"

#include <string>
#include <vector>

// What a command wants of a module beyond its lines: members' attributes
// (an empty value removes one) and the module's own.
struct AttributeEdit {
    std::vector<ModuleFile::Attribute> members;
    std::vector<std::pair<std::wstring, std::wstring>> module;  // {"VB_PredeclaredId", "True"}
    bool Empty() const { return members.empty() && module.empty(); }
};

class AttributeTransaction {
public:
    // editor: the VBA editor's route, else Visual Basic 6's. The module
    // (its VBComponent) goes from `before`, as the command read it, to
    // `after`, with the attributes of `edit`.
    AttributeTransaction(bool editor, IDispatch* component, std::wstring name, long kind,
                         std::vector<std::wstring> before, std::vector<std::wstring> after, AttributeEdit edit);

    // Why the host cannot take this change at all ("" when it can), known
    // before anything is read or written.
    std::wstring Refusal() const;
    // Carries it out. False when it was not: Failure() then says why and
    // what became of the module.
    bool Commit();
    const std::wstring& Failure() const { return failure_; }
    // The component that holds the module afterwards (the editor's route
    // makes a new one) and the change that takes it back.
    IDispatch* Component() const { return component_.get(); }
    AttributeTransaction Reverse() const;
    const std::vector<std::wstring>& After() const { return after_; }
    const std::vector<std::wstring>& Before() const { return before_; }

private:
    bool CommitInEditor();
    bool CommitInIde();
    bool CommitThroughSavedFile();
    bool ChangeFile(ModuleFile& file, std::string& bytes, const wchar_t* reader);
    std::wstring Step(const std::wstring& step, const std::wstring& why, const std::wstring& outcome);

    bool editor_;
    forms::ObjectRef component_;
    std::wstring name_;
    long kind_;
    std::vector<std::wstring> before_, after_;
    AttributeEdit edit_;
    // What the attributes were, for Reverse: members' values as set before
    // (in Visual Basic 6 a StandardMethod's raw number too).
    AttributeEdit old_;
    std::vector<std::pair<std::wstring, long>> oldStandardMethod_;
    std::wstring failure_;
};

// A new class module, named, holding these lines and its members'
// attributes: the editor imports it from a file, Visual Basic 6 adds it and
// sets the attributes through Members. All or nothing: false, with the step
// that failed in `failure`, leaves no module behind; else `added` is it.
bool AddAttributedClass(bool editor, IDispatch* components, const std::wstring& name,
                        const std::vector<std::wstring>& lines, const std::vector<ModuleFile::Attribute>& attributes,
                        forms::ObjectRef& added, std::wstring& failure);

// The attributes a module's members have now, as an exported file writes
// them: in the editor read from an export, in Visual Basic 6 from Members
// (VB_UserMemId, VB_MemberFlags and VB_Description only). Throws
// RuntimeError when the host cannot say, naming the step that failed and
// that nothing was changed.
std::vector<ModuleFile::Attribute> CurrentAttributes(bool editor, IDispatch* component, const std::wstring& name,
                                                     long kind);
