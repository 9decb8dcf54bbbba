// Inserting the generator's code into a module: what the clipboard holds
// and what goes where.
#pragma once

#include "model/ModuleModel.h"

#include <map>
#include <set>
#include <string>
#include <vector>

// The generator's text split as it is inserted: declaration lines, and the
// property procedures, each Let, Set and Get by itself.
struct GeneratedCode {
    struct Item {
        // "" for a declaration; "let", "set" or "get" for a procedure;
        // "member" for a line of the Private Type; "event" for an event
        std::wstring kind;
        std::wstring name;  // the member, property or event it declares, in lower case
        std::vector<std::wstring> lines;
    };
    std::vector<Item> declarations;
    std::vector<Item> procedures;
    // The Private Type style: the Type's name as generated ("" without
    // one), its members, and whether "Private this As <name>" came with it.
    std::wstring typeName;
    std::vector<Item> typeMembers;
    bool bBackingVariable = false;
    std::vector<Item> events;
};

// Splits the generator's clipboard text. False when any non-blank line is
// not something the generator writes (a member declaration, or a property
// procedure from its first line to its End Property), or when there is
// nothing at all; foreignLine is then the first such line ("" when the text
// holds none of the generator's lines at all).
bool ParseGeneratedCode(const std::wstring& text, GeneratedCode& code, std::wstring& foreignLine);

// A module's own Private Type behind "Private this As <name>": its name, the
// members it has (lower case), and the line of its End Type (1-based).
struct ModuleBackingType {
    std::wstring name;
    std::set<std::wstring> members;
    long endTypeLine = 0;
};
// False when the module declares no "this" of a Type it also declares.
bool FindBackingType(const std::vector<std::wstring>& moduleLines, ModuleBackingType& found);

// The code as a standard module may hold it: no event declarations, no
// RaiseEvent, and Public where the generator wrote Friend. True when
// anything was left out or changed.
bool WithoutEventsAndFriend(GeneratedCode& code);

// The generated Type block under another name, for a module that has none:
// its lines, a blank line, and the variable, as one text for InsertLines.
std::wstring TypeBlockText(const std::wstring& name, const std::vector<GeneratedCode::Item>& members);

// Whether a module that declares these names (CollectModuleNames) has the
// item already, or a name it would clash with.
bool IsDeclared(const GeneratedCode::Item& item, const std::set<std::wstring>& moduleNames);

// The generator's code put into a module, worked out on its text.
struct InsertRequest {
    GeneratedCode code;                 // as the module's kind may hold it
    std::vector<std::wstring> lines;    // the module
    long declarationLines = 0;          // its CountOfDeclarationLines
    std::wstring moduleName;
    long moduleKind = 0;
    // Properties the user left out (lower case): neither their procedures
    // nor the declarations, members and events that serve only them.
    std::set<std::wstring> leaveOut;
};
struct InsertResult {
    std::wstring refusal;               // why nothing goes in; "" otherwise
    std::vector<std::wstring> after;    // the module afterwards
    long cursor = 0;                    // where the caret goes: the first new procedure, else declaration
};
InsertResult PlanInsertion(const InsertRequest& request);
// The properties of the code, as the procedures' first lines name them, in
// order; and the property an item serves (lower case), or its own name.
std::vector<std::wstring> GeneratedProperties(const GeneratedCode& code);
// Which property each name the procedures use belongs to (lower case): the
// first property whose procedures name it. Read once for the whole code.
std::map<std::wstring, std::wstring> NamesByProperty(const GeneratedCode& code);
std::wstring PropertyOf(const GeneratedCode::Item& item, const std::map<std::wstring, std::wstring>& namesByProperty);

bool IsBlankLine(const std::wstring& line);

// The text for InsertLines: the items' lines, CR LF between them, and no
// line break at the end. Procedures of one property stay together; a blank
// line goes between properties.
std::wstring JoinDeclarations(const std::vector<GeneratedCode::Item>& items);
std::wstring JoinProcedures(const std::vector<GeneratedCode::Item>& items);
