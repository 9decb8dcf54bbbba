#include "InsertCode.h"

#include <cwctype>

namespace {

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = wchar_t(std::towlower(c));
    return text;
}

std::vector<std::wstring> SplitLines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

bool StartsWith(const std::wstring& text, const std::wstring& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// The words of a statement: runs of anything but blanks, tabs, commas and
// parentheses; a comma is a word of its own, since it separates the
// variables of one declaration.
std::vector<std::wstring> Words(const std::wstring& statement) {
    std::vector<std::wstring> words;
    std::wstring word;
    bool inString = false;
    for (wchar_t c : statement) {
        if (c == L'"') inString = !inString;
        if (inString) continue;
        bool separator = c == L' ' || c == L'\t' || c == L',' || c == L'(' || c == L')';
        if (!separator) {
            word += c;
            continue;
        }
        if (!word.empty()) words.push_back(word);
        word.clear();
        if (c == L',') words.push_back(L",");
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// A statement without its comment (an apostrophe outside a string).
std::wstring WithoutComment(const std::wstring& line) {
    bool inString = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == L'"') inString = !inString;
        if (line[i] == L'\'' && !inString) return line.substr(0, i);
    }
    return line;
}

// The name a generated line declares: "Private <member> ..." or
// "Public Property Let|Set|Get <name>(...".
std::wstring GeneratedName(const std::wstring& line) {
    std::vector<std::wstring> words = Words(line);
    if (words.size() >= 2 && Lower(words[0]) == L"private") return words[1];
    if (words.size() >= 4 && Lower(words[0]) == L"public" && Lower(words[1]) == L"property") return words[3];
    return L"";
}

void AddStatementNames(const std::vector<std::wstring>& words, std::set<std::wstring>& names) {
    static const std::set<std::wstring> modifiers = {L"private", L"public", L"dim", L"global", L"friend",
                                                     L"static", L"withevents"};
    size_t i = 0;
    bool declared = false;
    while (i < words.size() && modifiers.count(Lower(words[i]))) {
        declared = true;
        ++i;
    }
    if (i >= words.size()) return;
    std::wstring kind = Lower(words[i]);
    if (kind == L"property") {
        if (i + 2 < words.size()) names.insert(Lower(words[i + 2]));
        return;
    }
    if (kind == L"sub" || kind == L"function" || kind == L"const" || kind == L"type" || kind == L"enum" ||
        kind == L"event") {
        if (i + 1 < words.size()) names.insert(Lower(words[i + 1]));
        return;
    }
    if (kind == L"declare") {
        if (i + 2 < words.size()) names.insert(Lower(words[i + 2]));
        return;
    }
    if (!declared) return;
    // Variables: "a As Long, b(3) As String": the first word of each part.
    bool expectName = true;
    for (; i < words.size(); ++i) {
        if (words[i] == L",") {
            expectName = true;
        } else if (expectName) {
            if (Lower(words[i]) != L"withevents") {
                names.insert(Lower(words[i]));
                expectName = false;
            }
        }
    }
}

}  // namespace

bool ParseGeneratedCode(const std::wstring& text, GeneratedCode& code) {
    code = GeneratedCode();
    bool inProcedures = false;
    bool any = false;
    for (const std::wstring& line : SplitLines(text)) {
        if (StartsWith(line, L"Public Property ")) {
            inProcedures = true;
            any = true;
            std::wstring name = GeneratedName(line);
            if (code.procedures.empty() || Lower(code.procedures.back().name) != Lower(name))
                code.procedures.push_back({name, {}});
        }
        bool blank = line.find_first_not_of(L" \t") == std::wstring::npos;
        if (!inProcedures) {
            // Only declarations go above the procedures; anything else in
            // front of them is not the generator's.
            if (blank || Lower(Words(line)[0]) != L"private") continue;
            any = true;
            code.declarations.push_back({GeneratedName(line), {line}});
        } else if (!blank) {
            code.procedures.back().lines.push_back(line);
        }
    }
    return any;
}

std::set<std::wstring> DeclaredNames(const std::vector<std::wstring>& moduleLines) {
    std::set<std::wstring> names;
    std::wstring statement;
    for (const std::wstring& raw : moduleLines) {
        std::wstring line = WithoutComment(raw);
        size_t end = line.find_last_not_of(L" \t");
        line = end == std::wstring::npos ? L"" : line.substr(0, end + 1);
        // " _" at the end continues the statement on the next line.
        if (line.size() >= 2 && line.compare(line.size() - 2, 2, L" _") == 0) {
            statement += line.substr(0, line.size() - 1);
            continue;
        }
        statement += line;
        std::vector<std::wstring> words = Words(statement);
        if (!words.empty() && Lower(words[0]) != L"rem") AddStatementNames(words, names);
        statement.clear();
    }
    return names;
}

std::wstring JoinItems(const std::vector<GeneratedCode::Item>& items, bool blankBetween) {
    std::wstring text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += blankBetween ? L"\r\n\r\n" : L"\r\n";
        for (size_t j = 0; j < items[i].lines.size(); ++j) {
            if (j > 0) text += L"\r\n";
            text += items[i].lines[j];
        }
    }
    return text;
}
