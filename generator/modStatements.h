// The text of a property's statements, made in one place: the generator's
// window and the add-in write exactly the same code from the same options.
#pragma once

#include "Forms.h"

#include <string>
#include <vector>

// What a type's values are, and so how its property assigns them: a value
// with Let, an object reference with Set, either (a Variant holding
// anything) with both, the Get telling them apart with IsObject.
enum class AsTypeKind { Value = 0, Object = 1, Either = 2 };

// An array type ("Long()"): assigned with Let whatever its elements are.
bool IsArrayType(const std::wstring& sAsType);
// How a type's values are assigned: an array always as a value.
AsTypeKind AssignedKind(const std::wstring& sAsType, AsTypeKind kind);

// The options of the main window that shape the statements.
struct StatementOptions {
    bool bDeclaration = true;   // "Private General Declaration"
    bool bLet = true;           // "Public Property Let Statement" (Set for objects)
    bool bGet = true;           // "Public Property Get Statement"
    bool bTab = false;          // "Add vbTab"
    // The members kept in one Private Type, reached through "this".
    bool bPrivateType = false;
    std::wstring sTypeName = L"TClass";
    bool bChangedEvent = false;  // a <property>Changed event raised on a change
    bool bFriendSetters = false; // Let and Set for the project only
};

// One property: its full name (type prefix and name), its member (member
// prefix and full name; with a Private Type the member is the property's
// own name inside the Type), its type and that type's kind.
struct PropertyDefinition {
    std::wstring sName;
    std::wstring sMember;
    std::wstring sAsType;
    AsTypeKind kind = AsTypeKind::Value;
};

// What one property adds, each line ending in CR LF: its member (a
// declaration, or a line of the Private Type), its event, and its
// procedures followed by one blank line. Empty where the options want none.
struct PropertyStatements {
    std::wstring sMember;
    std::wstring sEvent;
    std::wstring sProcedures;
};
PropertyStatements BuildProperty(const PropertyDefinition& property, const StatementOptions& options);

// The Private Type's first and last lines and the variable that holds it.
std::wstring TypeBlockStart(const std::wstring& sTypeName);
const wchar_t* TypeBlockEnd();
std::wstring BackingVariable(const std::wstring& sTypeName);
// The variable every property of the Private Type style goes through.
extern const wchar_t kBackingName[];

// Whether a value of the type can be compared with "=" without an error or
// a wrong answer: Visual Basic's numbers, Boolean, Date and String. Arrays,
// Variants, user types and anything unknown cannot.
bool IsComparableType(const std::wstring& sAsType);

// Where a generation's text goes in the declarations pane: the members and
// events of this generation added to what the pane holds. Each insertion is
// at a place in the pane's present text; places ascend.
std::vector<forms::TextBox::Insertion> PlanDeclarations(const std::wstring& sPane, const std::wstring& sMembers,
                                                       const std::wstring& sEvents, const StatementOptions& options);
