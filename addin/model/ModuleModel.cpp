/*
 * Reads the structure of VBA code: physical lines become logical lines with comments and
 * continuations split off, and these are tokenised, searched for procedures and the names each
 * declares, and read for the module's members with their parameters and types. ModuleModel builds
 * its indexes once in its constructor: the procedures, the procedure that owns each physical line,
 * the With object and #If state of each logical line, and the logical lines where each lower-case
 * name appears. It keeps the address of the lines it is given, so those lines must outlive it.
 * ProjectModel gathers the modules' name indexes into one map of module and line.
 */
#include "model/ModuleModel.h"

#include "Forms.h"
#include "modQuillora.h"

#include <algorithm>
#include <cstdint>
#include <cwctype>
#include <set>

using forms::LCase;
using forms::Trim;

namespace model {

bool IsIdentStart(wchar_t c) { return iswalpha(c) || c == L'_'; }
bool IsIdentChar(wchar_t c) { return iswalnum(c) || c == L'_'; }
// The type characters that may end a name, as in n& or s$.
bool IsTypeSuffix(wchar_t c) { return c == L'&' || c == L'%' || c == L'!' || c == L'#' || c == L'@' || c == L'$'; }


// The line without its comment: an apostrophe outside a string, or Rem as
// its first word.
std::wstring CodeOf(const std::wstring& line) {
    // A Rem after leading spaces, followed by a space, a tab or the line's end, makes the whole
    // line a comment.
    size_t at = line.find_first_not_of(L' ');
    if (at != std::wstring::npos && line.size() - at >= 3 && towlower(line[at]) == L'r' &&
        towlower(line[at + 1]) == L'e' && towlower(line[at + 2]) == L'm' &&
        (line.size() - at == 3 || line[at + 3] == L' ' || line[at + 3] == L'\t'))
        return L"";
    bool inString = false;
    for (size_t i = 0; i < line.size(); ++i) {
        // A doubled quote toggles twice and stays in the string; in x = "it's" ' note, only the
        // second apostrophe starts the comment.
        if (line[i] == L'"') inString = !inString;
        if (line[i] == L'\'' && !inString) return line.substr(0, i);
    }
    return line;
}

bool EndsContinued(const std::wstring& line) {
    size_t end = line.size();
    while (end > 0 && (line[end - 1] == L' ' || line[end - 1] == L'\t' || line[end - 1] == L'\r')) --end;
    // Trailing blanks and a CR are ignored, and the underscore needs a space before it, so "a = 1
    // + _" continues and "my_" does not.
    return end >= 2 && line[end - 2] == L' ' && line[end - 1] == L'_';
}

namespace {

// The first `count` identifiers of a piece of code, strings left out, in
// order; in lower case with `lower`.
std::vector<std::wstring> Words(const std::wstring& code, size_t count, bool lower) {
    // Numbers and symbols are passed over; a name starts with a letter or underscore and runs on
    // through digits, so "x1 + 2" gives one word.
    std::vector<std::wstring> words;
    bool inString = false;
    for (size_t i = 0; i < code.size() && words.size() < count;) {
        wchar_t c = code[i];
        if (c == L'"') {
            inString = !inString;
            ++i;
        } else if (!inString && IsIdentStart(c)) {
            size_t start = i;
            while (i < code.size() && IsIdentChar(code[i])) ++i;
            std::wstring word = code.substr(start, i - start);
            words.push_back(lower ? LCase(word) : word);
        } else {
            ++i;
        }
    }
    return words;
}

}  // namespace

// SIZE_MAX puts no limit on the count.
std::vector<std::wstring> Identifiers(const std::wstring& code) { return Words(code, SIZE_MAX, false); }
std::vector<std::wstring> LeadWords(const std::wstring& code, size_t count) { return Words(code, count, true); }
std::vector<std::wstring> LowerWords(const std::wstring& code) { return Words(code, SIZE_MAX, true); }

std::vector<Token> Tokens(const std::wstring& code) {
    std::vector<Token> tokens;
    for (size_t i = 0; i < code.size();) {
        wchar_t c = code[i];
        size_t start = i;
        if (c == L' ' || c == L'\t') {
            ++i;
        } else if (c == L'"') {
            // "" inside a string is a quote of its own.
            ++i;
            // Stops at a quote not followed by another, stepping over each doubled pair; an
            // unclosed string runs to the end of the code.
            while (i < code.size() && !(code[i] == L'"' && (i + 1 >= code.size() || code[i + 1] != L'"')))
                i += code[i] == L'"' ? 2 : 1;
            i = std::min(code.size(), i + 1);
            tokens.push_back({Token::String, code.substr(start, i - start), L"", start});
        } else if (IsIdentStart(c)) {
            while (i < code.size() && IsIdentChar(code[i])) ++i;
            std::wstring lower = LCase(code.substr(start, i - start));
            // A type character joins the name only when no name starts right after it: "n&" is one
            // Name with lower "n", while in "a&b" the & is a Symbol.
            if (i < code.size() && IsTypeSuffix(code[i]) && !(i + 1 < code.size() && IsIdentStart(code[i + 1]))) ++i;
            tokens.push_back({Token::Name, code.substr(start, i - start), lower, start});
        } else if (iswdigit(c) || c == L'#' || (c == L'&' && i + 1 < code.size() && towlower(code[i + 1]) == L'h')) {
            // A number, &H.., or a #date# literal.
            if (c == L'#') {
                // A # with no closing # is a one-character Literal.
                size_t end = code.find(L'#', i + 1);
                i = end == std::wstring::npos ? i + 1 : end + 1;
            } else {
                i += c == L'&' ? 2 : 1;
                while (i < code.size() && (iswalnum(code[i]) || code[i] == L'.')) ++i;
            }
            tokens.push_back({Token::Literal, code.substr(start, i - start), L"", start});
        } else {
            static const wchar_t* const kPairs[] = {L":=", L"<>", L"<=", L">="};
            size_t length = 1;
            for (const wchar_t* pair : kPairs)
                if (code.compare(i, 2, pair) == 0) length = 2;
            i += length;
            tokens.push_back({Token::Symbol, code.substr(start, length), L"", start});
        }
    }
    return tokens;
}

std::vector<std::vector<Token>> Statements(const std::vector<Token>& tokens) {
    // Starts with one statement, so the result is never empty; a leading, trailing or doubled
    // colon yields an empty statement.
    std::vector<std::vector<Token>> statements(1);
    for (const Token& token : tokens) {
        if (token.kind == Token::Symbol && token.text == L":") {
            statements.emplace_back();
            continue;
        }
        statements.back().push_back(token);
    }
    return statements;
}

// Dim is not among them.
const std::set<std::wstring> kModifiers = {L"private", L"public", L"friend", L"static", L"global"};

// "Sub", "Function" or "Property" after the modifiers: a procedure's first
// line ("" otherwise); "End ..." and "Exit ..." are not.
std::wstring ProcedureKind(const std::wstring& code) {
    // Reads only the first six words, in lower case, so "Public Sub" gives "sub", and "End Sub"
    // gives "" because its first word is end.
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
        // A top-level comma starts a new part; once a part's name is taken, its "As ..." and
        // bounds are passed over.
        if (c == L',' && depth == 0) expect = true;
        if (expect && IsIdentStart(c)) {
            size_t start = i;
            while (i < list.size() && IsIdentChar(list[i])) ++i;
            std::wstring word = LCase(list.substr(start, i - start));
            // Parameter keywords come before the name and are not names themselves, so "ByVal n As
            // Long" gives "n".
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
        // While inside a procedure, another procedure's first line is treated as a body line.
        if (!inside && !ProcedureKind(l.code).empty()) {
            Procedure p;
            p.first = l.first;
            // Parameter names come from between the first "(" and the last ")" of the procedure's
            // first logical line.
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
            // Drops the keyword, so "Dim i As Long, s" leaves " i As Long, s" and gives i and s; a
            // lone keyword leaves nothing.
            rest = rest.substr(std::min(rest.size(), rest.find_first_of(L" \t")));
            for (const std::wstring& name : DeclaredNames(rest)) procedures.back().own.insert(name);
        }
    }
    // A procedure with no End line runs to the last physical line.
    if (inside) procedures.back().last = logical.empty() ? 0 : logical.back().last;
    return procedures;
}

namespace {



// The parts of a list at depth 0: "a As Long, b(1 To 2) As String".
std::vector<std::wstring> SplitTop(const std::wstring& text) {
    std::vector<std::wstring> parts(1);
    int depth = 0;
    bool inString = false;
    for (wchar_t c : text) {
        if (c == L'"') inString = !inString;
        if (!inString && c == L'(') ++depth;
        if (!inString && c == L')') --depth;
        if (!inString && c == L',' && depth == 0) {
            parts.emplace_back();
            continue;
        }
        parts.back() += c;
    }
    // Blank text yields no parts, so "()" gives no parameters; the parts keep their spaces.
    if (parts.size() == 1 && Trim(parts[0]).empty()) parts.clear();
    return parts;
}


Parameter ParseParameter(const std::wstring& text) {
    Parameter p;
    std::wstring rest = Trim(text);
    size_t equals = rest.find(L'=');
    if (equals != std::wstring::npos) {
        // The default is everything after the first '=': "Optional ByVal n As Long = 5" gives
        // default "5", optional, byVal, name "n" and type "Long".
        p.defaultValue = Trim(rest.substr(equals + 1));
        rest = Trim(rest.substr(0, equals));
    }
    std::vector<std::wstring> words;
    std::wstring word;
    // The added space flushes the last word.
    for (wchar_t c : rest + L" ") {
        if (c == L' ' || c == L'\t') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    size_t i = 0;
    for (; i < words.size(); ++i) {
        std::wstring lower = LCase(words[i]);
        if (lower == L"optional") p.optional = true;
        else if (lower == L"byval") p.byVal = true;
        else if (lower == L"byref") p.byVal = false;
        else if (lower == L"paramarray") p.paramArray = true;
        else break;
    }
    if (i < words.size()) {
        p.name = words[i];
        if (p.name.size() > 2 && p.name.compare(p.name.size() - 2, 2, L"()") == 0) {
            p.array = true;
            p.name.resize(p.name.size() - 2);
        }
    }
    // The type is read only as "As T" right after the name.
    if (i + 2 < words.size() && LCase(words[i + 1]) == L"as") p.type = words[i + 2];
    return p;
}


// The text between the parentheses that follow position `from`, and where
// the closing one is.
std::wstring Parenthesised(const std::wstring& code, size_t from, size_t& close) {
    size_t open = code.find(L'(', from);
    close = std::wstring::npos;
    if (open == std::wstring::npos) return L"";
    int depth = 0;
    bool inString = false;
    // Parentheses inside strings are not counted; with no "(" or no matching ")", close stays npos
    // and the text is empty.
    for (size_t i = open; i < code.size(); ++i) {
        if (code[i] == L'"') inString = !inString;
        if (inString) continue;
        if (code[i] == L'(') ++depth;
        if (code[i] == L')' && --depth == 0) {
            close = i;
            return code.substr(open + 1, i - open - 1);
        }
    }
    return L"";
}

// "As T" after position `from`; "Variant" when none. An array ends in "()".
std::wstring TypeAfter(const std::wstring& code, size_t from, bool& array) {
    std::wstring rest = Trim(code.substr(std::min(from, code.size())));
    array = false;
    // Only "As " at the start counts, in any case; ") As String()" gives "String" with array set.
    if (LCase(rest).rfind(L"as ", 0) != 0) return L"Variant";
    std::wstring type = Trim(rest.substr(3));
    if (type.size() > 2 && type.compare(type.size() - 2, 2, L"()") == 0) {
        array = true;
        type = Trim(type.substr(0, type.size() - 2));
    }
    return type;
}

}  // namespace

// The members of a module: procedures, module-level variables and events.
std::vector<Member> Members(const std::vector<std::wstring>& lines) {
    std::vector<Member> members;
    std::wstring endOf;  // the block we are in: "sub", "type", ...
    for (const LogicalLine& l : LogicalLines(lines)) {
        std::vector<std::wstring> words = LowerWords(l.code);
        if (words.empty()) continue;
        if (!endOf.empty()) {
            // Inside a Type, Enum or procedure, each line is skipped until that block's End line.
            if (words[0] == L"end" && words.size() > 1 && words[1] == endOf) endOf.clear();
            continue;
        }
        size_t i = 0;
        bool isPublic = true, declared = false;
        while (i < words.size() && (words[i] == L"public" || words[i] == L"private" || words[i] == L"friend" ||
                                    words[i] == L"static" || words[i] == L"dim" || words[i] == L"global")) {
            // Public, Static, Global or no modifier leaves the member public; Private, Friend or
            // Dim makes it not public.
            if (words[i] == L"private" || words[i] == L"friend" || words[i] == L"dim") isPublic = false;
            declared = true;
            ++i;
        }
        if (i >= words.size()) continue;
        const std::wstring& word = words[i];
        if (word == L"type" || word == L"enum") {
            endOf = word;
            continue;
        }
        // Option lines and these declarations are not members.
        if (word == L"declare" || word == L"const" || word == L"implements" || word == L"option") continue;
        Member m;
        m.line = l.first;
        m.isPublic = isPublic;
        // The name as written: the identifier that follows the keywords.
        auto nameAt = [&](size_t index) {
            std::vector<std::wstring> written;
            bool inString = false;
            for (size_t k = 0; k < l.code.size();) {
                if (l.code[k] == L'"') inString = !inString;
                if (!inString && IsIdentStart(l.code[k])) {
                    size_t start = k;
                    while (k < l.code.size() && IsIdentChar(l.code[k])) ++k;
                    if (written.size() == index) return std::make_pair(l.code.substr(start, k - start), k);
                    written.push_back(l.code.substr(start, k - start));
                } else {
                    ++k;
                }
            }
            return std::make_pair(std::wstring(), l.code.size());
        };
        if (word == L"sub" || word == L"function" || word == L"property" || word == L"event") {
            size_t at = i + 1;
            if (word == L"property") {
                if (at >= words.size()) continue;
                // A property member takes the lower-case get, let or set as its kind.
                m.kind = words[at];  // get, let or set
                ++at;
            } else {
                m.kind = word;
            }
            auto [name, end] = nameAt(at);
            m.name = name;
            size_t close = std::wstring::npos;
            m.parameterText = Parenthesised(l.code, end, close);
            for (const std::wstring& part : SplitTop(m.parameterText)) m.parameters.push_back(ParseParameter(part));
            // Only functions and Property Gets get a type; the search starts after the parameter
            // list's ")", or after the name when there is no list.
            if (m.kind == L"function" || m.kind == L"get")
                m.type = TypeAfter(l.code, close == std::wstring::npos ? end : close + 1, m.array);
            // Events have no body, so no End line is awaited.
            if (m.kind != L"event") endOf = word;
            members.push_back(m);
            continue;
        }
        // A line with no modifier that is not a procedure is a statement.
        if (!declared) continue;
        // Module-level variables: "Public a As Long, b As String".
        size_t start = l.code.find_first_not_of(L" \t");
        std::wstring list = l.code.substr(start);
        // Drops one word per modifier counted: "Private WithEvents App As X" leaves "WithEvents
        // App As X", and WithEvents is removed below.
        for (size_t k = 0; k < i; ++k) {
            size_t space = list.find_first_of(L" \t");
            list = space == std::wstring::npos ? L"" : Trim(list.substr(space));
        }
        for (const std::wstring& part : SplitTop(list)) {
            Member v;
            v.line = l.first;
            v.kind = L"variable";
            v.isPublic = isPublic;
            std::wstring text = Trim(part);
            if (LCase(text).rfind(L"withevents ", 0) == 0) text = Trim(text.substr(11));
            size_t n = 0;
            while (n < text.size() && IsIdentChar(text[n])) ++n;
            v.name = text.substr(0, n);
            std::wstring rest = Trim(text.substr(n));
            if (!rest.empty() && rest[0] == L'(') {
                v.array = true;
                // Bounds are skipped up to the first ")", so "b(1 To 2) As String" is an array of
                // String.
                rest = Trim(rest.substr(rest.find(L')') + 1));
            }
            bool ignored = false;
            v.type = TypeAfter(rest, 0, ignored);
            // "As New Collection" gives the type "Collection".
            if (LCase(v.type).rfind(L"new ", 0) == 0) v.type = Trim(v.type.substr(4));
            if (!v.name.empty()) members.push_back(v);
        }
    }
    return members;
}

// The lower-case names of the project's Types ("type") or Enums ("enum").
std::set<std::wstring> TypeNames(const std::vector<ProjectModule>& modules, const wchar_t* kind) {
    std::set<std::wstring> names;
    for (const ProjectModule& module : modules)
        for (const LogicalLine& l : LogicalLines(module.lines)) {
            std::vector<std::wstring> words = LowerWords(l.code);
            // Skips at most one Public or Private; the name after Type or Enum is stored in lower
            // case, so "Public Type Point" gives "point".
            size_t at = !words.empty() && (words[0] == L"public" || words[0] == L"private") ? 1 : 0;
            if (at + 1 < words.size() && words[at] == kind) names.insert(words[at + 1]);
        }
    return names;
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
    conditional_.reserve(logical_.size());
    int ifDepth = 0;
    for (size_t k = 0; k < logical_.size(); ++k) {
        const std::wstring& code = logical_[k].code;
        // A line's With object is the innermost one open before it, so a With line gets the outer
        // object and an End With line still gets the one it closes; the object is "" outside any
        // With.
        withObject_.push_back(withs.empty() ? std::wstring() : withs.back());
        // #If ... #End If: the directive lines themselves count as inside.
        size_t at = code.find_first_not_of(L" \t");
        if (at != std::wstring::npos && code[at] == L'#') {
            std::wstring directive = LCase(code.substr(at));
            // #If counts up before the line is recorded and #End If counts down after, so both
            // directive lines, and each #Else between them, count as conditional.
            if (directive.rfind(L"#if", 0) == 0) ++ifDepth;
            conditional_.push_back(ifDepth > 0);
            if (directive.rfind(L"#end if", 0) == 0 && ifDepth > 0) --ifDepth;
        } else {
            conditional_.push_back(ifDepth > 0);
        }
        std::set<std::wstring> seen;
        for (const std::wstring& word : Identifiers(code)) {
            std::wstring lower = LCase(word);
            // seen keeps one entry per name per line, so each uses_ list holds ascending logical
            // indexes without repeats.
            if (seen.insert(lower).second) uses_[lower].push_back(k);
        }
        // Each statement of the line: a With opens a block, End With closes it.
        bool inString = false;
        size_t start = 0;
        // Running to code.size() lets the last statement end at the line's end.
        for (size_t i = 0; i <= code.size(); ++i) {
            if (i < code.size() && code[i] == L'"') inString = !inString;
            // A colon outside a string ends a statement unless an = follows it, as in Name:=value.
            bool ends = i == code.size() || (!inString && code[i] == L':' && !(i + 1 < code.size() && code[i + 1] == L'='));
            if (!ends) continue;
            std::wstring statement = code.substr(start, i - start);
            start = i + 1;
            std::vector<std::wstring> lead = LeadWords(statement, 2);
            if (!lead.empty() && lead[0] == L"with") {
                std::wstring object;
                std::wstring rest = Trim(statement);
                // The object is the text after With, in lower case with every blank removed: "With
                // Sheet1.Range(1, 2)" gives "sheet1.range(1,2)".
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
    // Takes a physical line index and returns nullptr past the end or outside every procedure.
    if (line >= owner_.size() || owner_[line] < 0) return nullptr;
    return &procedures_[size_t(owner_[line])];
}

const std::vector<size_t>& ModuleModel::LinesUsing(const std::wstring& lowerName) const {
    // Expects a lower-case name; an unknown name gets the same empty list each time.
    static const std::vector<size_t> none;
    auto found = uses_.find(lowerName);
    return found == uses_.end() ? none : found->second;
}

// at throws std::out_of_range for an index past the logical lines.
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

// Splits at LF and drops one CR before it; empty text gives no lines, and a final line break gives
// a trailing empty line, so "a\r\n" is {"a", ""}.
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

std::vector<LogicalLine> LogicalLines(const std::vector<std::wstring>& lines) {
    std::vector<LogicalLine> logical;
    logical.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        logical.push_back({i, i, L"", L""});
        LogicalLine& l = logical.back();
        for (;;) {
            std::wstring code = model::CodeOf(lines[l.last]);
            // A line with a comment never continues, since its code is then shorter than the line.
            bool continued = model::EndsContinued(code) && code.size() == lines[l.last].size();
            if (continued) {
                // Only the underscore goes and the space before it stays, so "x = 1 + _" followed
                // by "2" gives "x = 1 + 2".
                code.erase(code.rfind(L'_'));
                l.code += code;
                // A continued last line ends its logical line with the code gathered so far.
                if (l.last + 1 < lines.size()) {
                    ++l.last;
                    continue;
                }
            } else {
                // Only the last physical line's comment is kept; a Rem line's comment is the whole
                // line.
                if (code.size() < lines[l.last].size()) l.comment = lines[l.last].substr(code.size());
                if (l.code.empty())
                    l.code = std::move(code);
                else
                    l.code += code;
            }
            break;
        }
        // Resumes after the joined lines so that none is read twice.
        i = l.last;
    }
    return logical;
}
