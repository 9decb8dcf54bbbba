// Rename: the name at the cursor given a new one everywhere it is used, by
// Visual Basic's rules, read off the project's binding. A new name that
// would change what any use means is refused with the places concerned;
// uses through Object or Variant, and words in comments and strings, are
// offered apart, unticked. Plain text in, plan out, no host.
#pragma once

#include "model/Binder.h"
#include "refactor/Preview.h"

#include <memory>
#include <string>
#include <vector>

class Renaming {
public:
    // The name at a place of a module (0-based line; the column inside the
    // name or right after it).
    Renaming(const std::vector<ProjectModule>& project, size_t module, size_t line, size_t column);
    // Why nothing can be renamed here, or "".
    const std::wstring& Refusal() const { return refusal_; }
    // The name the dialog offers: the declaration's, or a handler's or an
    // implementation's whole name.
    const std::wstring& Name() const { return offered_; }
    // Why the new name cannot be taken, naming the first places concerned,
    // or "" when it can; the plan is then ready.
    std::wstring Take(const std::wstring& newName);

    // The preview's units: the certain references as one, then each
    // late-bound use, then each word in a comment or string; only the
    // first ticked at first.
    const std::vector<std::wstring>& Units() const { return units_; }
    std::vector<bool> FirstTicked() const;
    CommandPlan Plan(const std::vector<bool>& ticked) const;
    // The late-bound uses a plan leaves as they are ("Module1, line 4").
    std::vector<std::wstring> LateBoundLeft(const std::vector<bool>& ticked) const;
    // The members renamed (procedures, properties, variables, events), each
    // in its module, for what VB keeps beside them to go along.
    struct MemberRename {
        size_t module;
        std::wstring from, to;
    };
    const std::vector<MemberRename>& MemberRenames() const { return members_; }
    // The module renamed (its index), or -1, and its new name.
    int RenamedModule() const { return renamedModule_; }
    const std::wstring& NewName() const { return newName_; }

private:
    struct Edit {
        size_t module, line, column, length;
        std::wstring text;
    };
    // The edits for a new name of declaration_, or why it cannot be taken.
    std::wstring Work(const std::wstring& newName);
    std::vector<std::wstring> Apply(size_t module, const std::vector<Edit>& edits) const;
    std::wstring Where(size_t module, size_t line) const;

    const std::vector<ProjectModule>& project_;
    std::unique_ptr<model::Binding> binding_;
    std::wstring refusal_, offered_, newName_;
    int declaration_ = -1;   // what the cursor's name names
    int handler_ = -1;       // the handler or implementation at the cursor, if that is what was chosen
    std::vector<Edit> certain_, optional_;  // optional_: one per unit after the first
    std::vector<bool> lateBound_;           // per optional unit: a late-bound use (else a comment or string)
    std::vector<std::wstring> units_;
    int renamedModule_ = -1;
    std::vector<MemberRename> members_;
};
