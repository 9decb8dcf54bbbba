// Inserting the generator's code into a module: what the clipboard holds
// and what goes where.
#pragma once

#include <set>
#include <string>
#include <vector>

// The generator's text split as it is inserted: declaration lines, and the
// property procedures, each Let, Set and Get by itself.
struct GeneratedCode {
    struct Item {
        std::wstring kind;  // "" for a declaration; "let", "set" or "get" for a procedure
        std::wstring name;  // the member or property it declares, in lower case
        std::vector<std::wstring> lines;
    };
    std::vector<Item> declarations;
    std::vector<Item> procedures;
};

// Splits the generator's clipboard text. False when any non-blank line is
// not something the generator writes (a member declaration, or a property
// procedure from its first line to its End Property), or when there is
// nothing at all; foreignLine is then the first such line ("" when the text
// holds none of the generator's lines at all).
bool ParseGeneratedCode(const std::wstring& text, GeneratedCode& code, std::wstring& foreignLine);

// Whether a module that declares these names (CollectModuleNames) has the
// item already, or a name it would clash with.
bool IsDeclared(const GeneratedCode::Item& item, const std::set<std::wstring>& moduleNames);

// The lines of a text (CR LF or LF between them); a text that ends with a
// line break ends with an empty line, as a module's text does.
std::vector<std::wstring> SplitLines(const std::wstring& text);
bool IsBlankLine(const std::wstring& line);

// The text for InsertLines: the items' lines, CR LF between them, and no
// line break at the end. Procedures of one property stay together; a blank
// line goes between properties.
std::wstring JoinDeclarations(const std::vector<GeneratedCode::Item>& items);
std::wstring JoinProcedures(const std::vector<GeneratedCode::Item>& items);
