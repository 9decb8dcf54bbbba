// Inserting the generator's code into a module: what the clipboard holds,
// what a module already declares, and what goes where.
#pragma once

#include <set>
#include <string>
#include <vector>

// The generator's text split as it is inserted: declaration lines, and the
// procedures grouped by property (its Let or Set and its Get).
struct GeneratedCode {
    struct Item {
        std::wstring name;  // member or property, as written
        std::vector<std::wstring> lines;
    };
    std::vector<Item> declarations;
    std::vector<Item> procedures;
};

// Splits the generator's clipboard text: the procedures begin at the first
// line that begins with "Public Property ". False when the text holds
// nothing of the generator's (no such line and no "Private " declaration).
bool ParseGeneratedCode(const std::wstring& text, GeneratedCode& code);

// The names a module declares (variables, constants, procedures and
// properties), in lower case: Visual Basic ignores case in names.
// Continued lines are joined and comments dropped before looking.
std::set<std::wstring> DeclaredNames(const std::vector<std::wstring>& moduleLines);

// The text for InsertLines: the items' lines, CR LF between them, a blank
// line between items when blankBetween, and no line break at the end.
std::wstring JoinItems(const std::vector<GeneratedCode::Item>& items, bool blankBetween);
