// The names the user types: how the name field's text splits into property
// names, and which identifiers Visual Basic accepts.
#include "modQuillora.h"

#include <windows.h>

namespace {

const size_t kMaxIdentifier = 255;

// Words Visual Basic keeps for itself; an identifier may not be one of them.
const wchar_t* const kKeywords[] = {
    L"addressof", L"and", L"any", L"as", L"boolean", L"byref", L"byte", L"byval", L"call", L"case", L"close",
    L"const", L"currency", L"date", L"declare", L"dim", L"do", L"double", L"each", L"else", L"elseif", L"empty",
    L"end", L"enum", L"eqv", L"erase", L"event", L"exit", L"false", L"for", L"friend", L"function", L"get",
    L"global", L"gosub", L"goto", L"if", L"imp", L"implements", L"in", L"integer", L"is", L"let", L"like",
    L"long", L"loop", L"lset", L"me", L"mod", L"new", L"next", L"not", L"nothing", L"null", L"on", L"option",
    L"optional", L"or", L"paramarray", L"preserve", L"private", L"property", L"public", L"raiseevent", L"redim",
    L"rem", L"resume", L"return", L"rset", L"select", L"set", L"single", L"static", L"step", L"stop", L"string",
    L"sub", L"then", L"to", L"true", L"type", L"typeof", L"until", L"variant", L"wend", L"while", L"with",
    L"withevents", L"xor"};

bool IsLetter(wchar_t c) { return IsCharAlphaW(c) != FALSE; }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool IsSeparator(wchar_t c) {
    return c == L',' || c == L';' || c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

// The first word of a line after its leading blanks, up to a blank, a tab
// or an opening parenthesis.
std::wstring WordAt(const std::wstring& line, size_t start) {
    size_t end = start;
    while (end < line.size() && line[end] != L' ' && line[end] != L'\t' && line[end] != L'(') ++end;
    return line.substr(start, end - start);
}

bool StartsWith(const std::wstring& text, size_t at, const std::wstring& lowerPrefix) {
    return forms::LCase(text.substr(at, lowerPrefix.size())) == lowerPrefix;
}

}  // namespace

bool IsNameCharacter(wchar_t c) { return IsLetter(c) || IsDigit(c) || c == L'_' || c == L',' || c == L';'; }

std::vector<std::wstring> SplitPropertyNames(const std::wstring& sText) {
    std::vector<std::wstring> names;
    std::wstring name;
    for (wchar_t c : sText) {
        if (!IsSeparator(c)) {
            name += c;
            continue;
        }
        if (!name.empty()) names.push_back(name);
        name.clear();
    }
    if (!name.empty()) names.push_back(name);
    return names;
}

std::wstring IdentifierFault(const std::wstring& sIdentifier) {
    if (sIdentifier.empty() || !IsLetter(sIdentifier[0])) return L"must start with a letter";
    for (wchar_t c : sIdentifier)
        if (!IsLetter(c) && !IsDigit(c) && c != L'_') return L"may hold only letters, digits and \"_\"";
    if (sIdentifier.size() > kMaxIdentifier) return L"is longer than 255 characters";
    std::wstring lower = forms::LCase(sIdentifier);
    for (const wchar_t* keyword : kKeywords)
        if (lower == keyword) return L"is a Visual Basic keyword";
    return L"";
}

// Statements as this program writes them (the user may have edited them
// since): "Private <member> As ..." and "Public Property Let|Set|Get <name>(".
// Lines continued with " _" are joined before they are read.
void CollectDeclaredNames(const std::wstring& sText, std::set<std::wstring>& names) {
    std::wstring line;
    auto take = [&] {
        size_t start = line.find_first_not_of(L" \t");
        if (start == std::wstring::npos) return;
        if (StartsWith(line, start, L"private ")) {
            size_t at = line.find_first_not_of(L" \t", start + 8);
            if (at != std::wstring::npos) names.insert(forms::LCase(WordAt(line, at)));
        } else if (StartsWith(line, start, L"public property ")) {
            size_t kind = line.find_first_not_of(L" \t", start + 16);
            if (kind == std::wstring::npos) return;
            size_t at = line.find_first_not_of(L" \t", kind + WordAt(line, kind).size());
            if (at != std::wstring::npos) names.insert(forms::LCase(WordAt(line, at)));
        }
    };
    size_t start = 0;
    while (start <= sText.size()) {
        size_t end = sText.find(L'\n', start);
        if (end == std::wstring::npos) end = sText.size();
        std::wstring piece = sText.substr(start, end - start);
        if (!piece.empty() && piece.back() == L'\r') piece.pop_back();
        line += piece;
        if (line.size() >= 2 && line.compare(line.size() - 2, 2, L" _") == 0) {
            line.erase(line.size() - 1);
        } else {
            take();
            line.clear();
        }
        start = end + 1;
    }
    take();
}
