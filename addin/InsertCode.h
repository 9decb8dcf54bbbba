// Inserting the generator's code into a module: what the clipboard holds
// and what goes where.
#pragma once

#include <string>
#include <vector>

// The generator's text split as it is inserted: declaration lines, and the
// procedures grouped by property (its Let or Set and its Get).
struct GeneratedCode {
    struct Item {
        std::wstring name;  // the member or property it declares, in lower case
        std::vector<std::wstring> lines;
    };
    std::vector<Item> declarations;
    std::vector<Item> procedures;
};

// Splits the generator's clipboard text: the procedures begin at the first
// line that begins with "Public Property ". False when the text holds
// nothing of the generator's (no such line and no "Private " declaration).
bool ParseGeneratedCode(const std::wstring& text, GeneratedCode& code);

// The lines of a text (CR LF or LF between them); a text that ends with a
// line break ends with an empty line, as a module's text does.
std::vector<std::wstring> SplitLines(const std::wstring& text);
bool IsBlankLine(const std::wstring& line);

// The text for InsertLines: the items' lines, CR LF between them, a blank
// line between items when blankBetween, and no line break at the end.
std::wstring JoinItems(const std::vector<GeneratedCode::Item>& items, bool blankBetween);
