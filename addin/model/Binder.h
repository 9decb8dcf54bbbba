// What each name of a project names: every declaration of every module, and
// every use of a name bound to its declaration as Visual Basic binds it,
// tier by tier (procedure, module, project, library), members after a dot
// through the declared type of what stands before it. A member reached
// through Object or Variant cannot be bound: it is kept as a late-bound use.
// Plain text in, no host; built once per command.
#pragma once

#include "model/ModuleModel.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace model {

struct Declaration {
    enum Kind {
        Module,      // a module or class
        Variable,    // a module-level variable
        Constant,    // a module-level constant
        Procedure,   // a Sub, Function or Declare
        Property,    // a property's Get, Let and Set together
        Event,
        Type,        // a user-defined Type
        TypeMember,
        Enum,
        EnumMember,
        Parameter,
        Local,       // a procedure's variable or constant
        Label
    } kind;
    explicit Declaration(Kind k) : kind(k) {}
    size_t module = 0;       // the module that declares it
    std::wstring name;       // as declared
    std::wstring type;       // a variable's, parameter's, function's or member's type, lower case ("" none)
    bool isPublic = true;    // Public or Friend (or a project-wide name), not Private
    int parent = -1;         // a Type's or Enum's member: the Type or Enum; a parameter, local or label: -1
    int procedure = -1;      // a parameter, local or label: its procedure's index in the module
    int owner = -1;          // a parameter: the procedure, property or event it belongs to
    bool function = false;   // a Function, a Property (Get), or a Declare Function: its name is its value
    bool withEvents = false; // a variable declared WithEvents
    bool array = false;      // a variable, parameter or member declared with "()"
    size_t line = 0;         // where its name stands (physical line, 0-based); a module: none
    size_t column = 0;
    bool positioned = true;  // false for a module, whose name is not in its text
};

// A place where a name stands.
struct Reference {
    int declaration = -1;   // what it names, -1 when not bound (a library's name, or late-bound)
    size_t module = 0;
    size_t line = 0;        // physical, 0-based
    size_t column = 0;      // in that physical line, 0-based
    size_t length = 0;      // the name's length, without a type character
    std::wstring lower;     // the name, lower case
    bool declares = false;  // the declaration itself
    bool lateBound = false; // a member after a dot on Object, Variant or an unknown type
    bool ambiguous = false; // the project has two names it could be
    bool part = false;      // a part of a procedure's name: `IShape` or `Area` of IShape_Area
};

class Binding {
public:
    explicit Binding(const std::vector<ProjectModule>& modules);
    // Only the uses of these names (lower case) are bound, besides every
    // declaration: what a command about one name needs, at a fraction of
    // the cost. A statement without one of them binds nothing.
    Binding(const std::vector<ProjectModule>& modules, std::vector<std::wstring> focus);
    const std::vector<ProjectModule>& Modules() const { return *modules_; }
    const std::vector<Declaration>& Declarations() const { return declarations_; }
    const std::vector<Reference>& References() const { return references_; }
    // The references to a declaration, its own first, then in the project's
    // order.
    std::vector<const Reference*> ReferencesTo(int declaration) const;
    // Late-bound uses of a member of that name (lower case), in order.
    std::vector<const Reference*> LateBoundUses(const std::wstring& lower) const;
    // The reference at a place (column inside the name or just after it);
    // nullptr when no name stands there.
    const Reference* ReferenceAt(size_t module, size_t line, size_t column) const;
    // The module's index by name, or -1.
    int ModuleIndex(const std::wstring& name) const;

private:
    const std::vector<ProjectModule>* modules_;
    std::vector<std::wstring> focus_;  // empty: every name
    std::vector<Declaration> declarations_;
    std::vector<Reference> references_;
    std::unordered_map<int, std::vector<size_t>> byDeclaration_;
    friend class Binder;
};

}  // namespace model
