// Find References: every place of the project that names what the name at
// the cursor names, read off the project's binding; uses through Object or
// Variant of a member of that name apart, as possible uses. Plain text in,
// no host.
#pragma once

#include "model/Binder.h"

#include <string>
#include <vector>

struct ReferencePlace {
    std::wstring module;
    size_t line = 0, column = 0, length = 0;  // 0-based
    std::wstring text;                        // the line, without its indentation
};

struct FoundReferences {
    std::wstring name;     // as declared
    std::wstring what;     // what it is ("the property Name of Person")
    std::wstring refusal;  // why nothing can be listed, or ""
    std::vector<ReferencePlace> certain;   // the declaration first
    std::vector<ReferencePlace> possible;  // late-bound uses of a member of that name
};

// The references of the name at a place of a module of the project (0-based
// line; the column inside the name or right after it).
FoundReferences FindReferences(const std::vector<ProjectModule>& project, size_t module, size_t line,
                               size_t column);

// Where a place is: "Module1 (12, 5)", line and column from 1.
std::wstring PlaceName(const ReferencePlace& place);
// A place as a line of the list: its name, a tab, the line's text.
std::wstring PlaceLine(const ReferencePlace& place);
// The whole list as text, for the clipboard.
std::wstring ReferencesListing(const FoundReferences& found);

// What a declaration is, in words ("the property Name of Person").
std::wstring Describe(const model::Binding& binding, const model::Declaration& d);
// Whether a call through Object or Variant may reach the declaration: a
// Public member of a class.
bool ReachableLateBound(const model::Binding& binding, const model::Declaration& d);
// The word of a line's code at a column (inside it or right after it), or
// "" in a comment, a string or between words.
std::wstring CodeWordAt(const std::wstring& line, size_t column);
