// What the attribute commands read and write, as plain text: the member at
// the cursor, the comment above it, and a typed collection class with its
// default member and enumerator. No host and no COM.
#pragma once

#include "model/ModuleFile.h"
#include "modStatements.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

// The member a line of a module belongs to: the procedure it stands in, or
// the variable it declares; a property's Get, Let and Set are one member.
struct MemberAtLine {
    bool found = false;
    std::wstring name;
    std::wstring kind;     // as model::Member gives it: "sub", "function", "get", "let", "set", "variable", "event"
    bool isPublic = true;  // Public or Friend, or a class's implicit Public
    size_t line = 0;       // its first physical line, 0-based
};
// line: 0-based.
MemberAtLine MemberAt(const std::vector<std::wstring>& lines, size_t line);

// The comment lines right above a member's first line (none between them
// and it), their apostrophes and leading blanks taken off, joined with
// blanks; "" when there is none.
std::wstring CommentAbove(const std::vector<std::wstring>& lines, size_t memberLine);

// A collection class of a type: its code and its members' attributes (Item
// the default member, NewEnum the hidden enumerator).
struct CollectionRequest {
    std::wstring itemType;
    bool itemIsObject = true;  // the items are objects (Set), or values; a Variant holds either
    bool keyed = false;        // Add takes an optional key
    std::set<std::wstring> leaveOut;  // members not to write, lower case
};
struct CollectionClass {
    std::vector<std::wstring> members;  // those it can have, each a unit of the preview
    std::vector<std::wstring> lines;
    std::vector<ModuleFile::Attribute> attributes;
    std::wstring note;  // what the attributes make of it, for the preview
};
CollectionClass MakeCollectionClass(const CollectionRequest& request);

// A new class module's exported file in the VBA editor's form: the VERSION
// block and its attributes, then the code with its members' attributes.
std::wstring NewClassFile(const std::wstring& name, const std::vector<std::wstring>& lines,
                          const std::vector<ModuleFile::Attribute>& attributes);

// A class made a predeclared factory: a Create function taking the class's
// settable properties, a Self getter, and a Friend setter for each
// read-only property that only hands out one field, so that Create can set
// it too.
struct FactoryRequest {
    std::wstring className;
    std::vector<std::wstring> lines;
    // How the project assigns a type's values (ProjectKinds), and its
    // user-defined Types, lower case.
    std::function<AsTypeKind(const std::wstring& type, bool array)> kindOf;
    std::set<std::wstring> userTypes;
    std::set<std::wstring> leaveOut;  // properties Create is not to take, lower case
};
struct PredeclaredFactory {
    std::wstring refusal;              // why not, or ""
    std::vector<std::wstring> properties;  // those Create could take, each a unit of the preview
    std::vector<std::wstring> after;   // the module as it is to be
    std::vector<std::wstring> parameters;  // Create's, in order
    std::vector<std::wstring> setters;     // the Friend setters written
    std::vector<std::wstring> leftOut;     // properties Create leaves out, with why
    long createLine = 0;                   // where Create begins, from 1
};
PredeclaredFactory MakePredeclaredFactory(const FactoryRequest& request);
