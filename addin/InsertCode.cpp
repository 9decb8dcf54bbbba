#include "InsertCode.h"

#include "Forms.h"
#include "modQuillora.h"

namespace {

bool StartsWith(const std::wstring& text, const std::wstring& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// The one name a generated statement declares, in lower case.
std::wstring DeclaredName(const std::wstring& line) {
    std::set<std::wstring> names;
    CollectDeclaredNames(line, names);
    return names.empty() ? L"" : *names.begin();
}

}  // namespace

std::vector<std::wstring> SplitLines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    if (text.empty()) return lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

bool IsBlankLine(const std::wstring& line) { return line.find_first_not_of(L" \t") == std::wstring::npos; }

bool ParseGeneratedCode(const std::wstring& text, GeneratedCode& code) {
    code = GeneratedCode();
    bool inProcedures = false;
    bool any = false;
    for (const std::wstring& line : SplitLines(text)) {
        if (StartsWith(line, L"Public Property ")) {
            inProcedures = true;
            any = true;
            std::wstring name = DeclaredName(line);
            if (code.procedures.empty() || code.procedures.back().name != name) code.procedures.push_back({name, {}});
        }
        if (IsBlankLine(line)) continue;
        if (inProcedures) {
            code.procedures.back().lines.push_back(line);
            continue;
        }
        // Only declarations go above the procedures; anything else in front
        // of them is not the generator's.
        size_t first = line.find_first_not_of(L" \t");
        if (forms::LCase(line.substr(first, 8)) != L"private ") continue;
        any = true;
        code.declarations.push_back({DeclaredName(line), {line}});
    }
    return any;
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
