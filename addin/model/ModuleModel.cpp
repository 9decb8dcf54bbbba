#include "ModuleModel.h"

#include "Forms.h"
#include "modQuillora.h"

#include <algorithm>
#include <cwctype>

using forms::LCase;
using forms::Trim;

namespace model {

bool IsIdentStart(wchar_t c) { return iswalpha(c) || c == L'_'; }
bool IsIdentChar(wchar_t c) { return iswalnum(c) || c == L'_'; }
bool IsTypeSuffix(wchar_t c) { return c == L'&' || c == L'%' || c == L'!' || c == L'#' || c == L'@' || c == L'$'; }


// The line without its comment: an apostrophe outside a string, or Rem as
// its first word.
std::wstring CodeOf(const std::wstring& line) {
    std::wstring first = LCase(Trim(line));
    if (first.rfind(L"rem", 0) == 0 && (first.size() == 3 || first[3] == L' ' || first[3] == L'\t')) return L"";
    bool inString = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == L'"') inString = !inString;
        if (line[i] == L'\'' && !inString) return line.substr(0, i);
    }
    return line;
}

bool EndsContinued(const std::wstring& line) {
    std::wstring text = line;
    while (!text.empty() && (text.back() == L' ' || text.back() == L'\t' || text.back() == L'\r')) text.pop_back();
    return text.size() >= 2 && text.compare(text.size() - 2, 2, L" _") == 0;
}

// The identifiers of a piece of code, strings left out, in order.
std::vector<std::wstring> Identifiers(const std::wstring& code) {
    std::vector<std::wstring> names;
    bool inString = false;
    for (size_t i = 0; i < code.size();) {
        wchar_t c = code[i];
        if (c == L'"') {
            inString = !inString;
            ++i;
        } else if (!inString && IsIdentStart(c)) {
            size_t start = i;
            while (i < code.size() && IsIdentChar(code[i])) ++i;
            names.push_back(code.substr(start, i - start));
        } else {
            ++i;
        }
    }
    return names;
}

// A statement's leading words (modifiers and keywords), lower case.
std::vector<std::wstring> LeadWords(const std::wstring& code, size_t count) {
    std::vector<std::wstring> words;
    for (const std::wstring& word : Identifiers(code)) {
        words.push_back(LCase(word));
        if (words.size() == count) break;
    }
    return words;
}

const std::set<std::wstring> kModifiers = {L"private", L"public", L"friend", L"static", L"global"};

// "Sub", "Function" or "Property" after the modifiers: a procedure's first
// line ("" otherwise); "End ..." and "Exit ..." are not.
std::wstring ProcedureKind(const std::wstring& code) {
    std::vector<std::wstring> words = LeadWords(code, 6);
    size_t i = 0;
    while (i < words.size() && kModifiers.count(words[i])) ++i;
    if (i >= words.size()) return L"";
    const std::wstring& word = words[i];
    return word == L"sub" || word == L"function" || word == L"property" ? word : L"";
}

bool EndsProcedure(const std::wstring& code) {
    std::vector<std::wstring> words = LeadWords(code, 2);
    return words.size() == 2 && words[0] == L"end" &&
           (words[1] == L"sub" || words[1] == L"function" || words[1] == L"property");
}

// The names a comma list declares ("a As Long, b(3) As String"): the first
// identifier of each part at depth 0.
std::vector<std::wstring> DeclaredNames(const std::wstring& list) {
    std::vector<std::wstring> names;
    int depth = 0;
    bool expect = true, inString = false;
    for (size_t i = 0; i < list.size();) {
        wchar_t c = list[i];
        if (c == L'"') inString = !inString;
        if (inString) {
            ++i;
            continue;
        }
        if (c == L'(') ++depth;
        if (c == L')') --depth;
        if (c == L',' && depth == 0) expect = true;
        if (expect && IsIdentStart(c)) {
            size_t start = i;
            while (i < list.size() && IsIdentChar(list[i])) ++i;
            std::wstring word = LCase(list.substr(start, i - start));
            static const std::set<std::wstring> skip = {L"optional", L"byval", L"byref", L"paramarray", L"withevents"};
            if (!skip.count(word)) {
                names.push_back(word);
                expect = false;
            }
            continue;
        }
        ++i;
    }
    return names;
}



std::vector<Procedure> Procedures(const std::vector<LogicalLine>& logical) {
    std::vector<Procedure> procedures;
    bool inside = false;
    for (const LogicalLine& l : logical) {
        if (!inside && !ProcedureKind(l.code).empty()) {
            Procedure p;
            p.first = l.first;
            size_t open = l.code.find(L'('), close = l.code.rfind(L')');
            if (open != std::wstring::npos && close != std::wstring::npos && close > open)
                for (const std::wstring& name : DeclaredNames(l.code.substr(open + 1, close - open - 1)))
                    p.own.insert(name);
            procedures.push_back(p);
            inside = true;
            continue;
        }
        if (!inside) continue;
        if (EndsProcedure(l.code)) {
            procedures.back().last = l.last;
            inside = false;
            continue;
        }
        std::vector<std::wstring> lead = LeadWords(l.code, 1);
        if (!lead.empty() && (lead[0] == L"dim" || lead[0] == L"static" || lead[0] == L"const")) {
            std::wstring rest = Trim(l.code);
            rest = rest.substr(std::min(rest.size(), rest.find_first_of(L" \t")));
            for (const std::wstring& name : DeclaredNames(rest)) procedures.back().own.insert(name);
        }
    }
    if (inside) procedures.back().last = logical.empty() ? 0 : logical.back().last;
    return procedures;
}

ModuleModel::ModuleModel(std::wstring name, long kind, const std::vector<std::wstring>& lines)
    : name_(std::move(name)), kind_(kind), lines_(&lines), logical_(LogicalLines(lines)),
      procedures_(model::Procedures(logical_)), owner_(lines.size(), -1) {
    for (size_t p = 0; p < procedures_.size(); ++p)
        for (size_t i = procedures_[p].first; i <= procedures_[p].last && i < lines.size(); ++i) owner_[i] = int(p);
    std::wstring text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? L"\r\n" : L"") + lines[i];
    CollectModuleNames(text, ownNames_);
    std::vector<std::wstring> withs;
    withObject_.reserve(logical_.size());
    for (size_t k = 0; k < logical_.size(); ++k) {
        const std::wstring& code = logical_[k].code;
        withObject_.push_back(withs.empty() ? std::wstring() : withs.back());
        std::set<std::wstring> seen;
        for (const std::wstring& word : Identifiers(code)) {
            std::wstring lower = LCase(word);
            if (seen.insert(lower).second) uses_[lower].push_back(k);
        }
        // Each statement of the line: a With opens a block, End With closes it.
        bool inString = false;
        size_t start = 0;
        for (size_t i = 0; i <= code.size(); ++i) {
            if (i < code.size() && code[i] == L'"') inString = !inString;
            bool ends = i == code.size() || (!inString && code[i] == L':' && !(i + 1 < code.size() && code[i + 1] == L'='));
            if (!ends) continue;
            std::wstring statement = code.substr(start, i - start);
            start = i + 1;
            std::vector<std::wstring> lead = LeadWords(statement, 2);
            if (!lead.empty() && lead[0] == L"with") {
                std::wstring object;
                std::wstring rest = Trim(statement);
                for (wchar_t c : rest.substr(4))
                    if (c != L' ' && c != L'\t') object += wchar_t(towlower(c));
                withs.push_back(object);
            } else if (lead.size() == 2 && lead[0] == L"end" && lead[1] == L"with" && !withs.empty()) {
                withs.pop_back();
            }
        }
    }
}

const Procedure* ModuleModel::OwnerOf(size_t line) const {
    if (line >= owner_.size() || owner_[line] < 0) return nullptr;
    return &procedures_[size_t(owner_[line])];
}

const std::vector<size_t>& ModuleModel::LinesUsing(const std::wstring& lowerName) const {
    static const std::vector<size_t> none;
    auto found = uses_.find(lowerName);
    return found == uses_.end() ? none : found->second;
}

const std::wstring& ModuleModel::WithObject(size_t logicalIndex) const { return withObject_.at(logicalIndex); }

ProjectModel::ProjectModel(const std::vector<ProjectModule>& modules) {
    modules_.reserve(modules.size());
    for (const ProjectModule& module : modules) modules_.emplace_back(module.name, module.kind, module.lines);
    for (size_t m = 0; m < modules_.size(); ++m)
        for (const auto& [name, lines] : modules_[m].AllUses()) {
            std::vector<Use>& uses = uses_[name];
            for (size_t line : lines) uses.push_back({m, line});
        }
}

const std::vector<ProjectModel::Use>& ProjectModel::Uses(const std::wstring& lowerName) const {
    static const std::vector<Use> none;
    auto found = uses_.find(lowerName);
    return found == uses_.end() ? none : found->second;
}

}  // namespace model

std::vector<LogicalLine> LogicalLines(const std::vector<std::wstring>& lines) {
    std::vector<LogicalLine> logical;
    for (size_t i = 0; i < lines.size(); ++i) {
        LogicalLine l{i, i, L"", L""};
        for (;;) {
            std::wstring code = model::CodeOf(lines[l.last]);
            bool continued = model::EndsContinued(code) && code.size() == lines[l.last].size();
            if (continued) {
                std::wstring part = code;
                while (!part.empty() && part.back() != L'_') part.pop_back();
                part.pop_back();
                l.code += part;
                if (l.last + 1 < lines.size()) {
                    ++l.last;
                    continue;
                }
            } else {
                l.code += code;
                l.comment = lines[l.last].substr(code.size());
            }
            break;
        }
        logical.push_back(l);
        i = l.last;
    }
    return logical;
}
