#include "refactor/Encapsulate.h"

#include "Forms.h"
#include "refactor/InsertCode.h"
#include "modQuillora.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

using namespace model;

namespace {

using forms::LCase;
using forms::Trim;

const wchar_t kCrLf[] = L"\r\n";

// The renamed module text: every use of a name, whole words only, outside
// strings, comments and directives, not after a "." or "!", not a named
// argument ("name:=") and not a line label; not in procedures that declare
// the name themselves.
class Renamer {
public:
    // untouchable: lines whose names are no uses of a field (a Type's
    // members, a Declare's or an Event's parameters); moduleName: a use
    // qualified with it ("Module1.total") is a use too.
    Renamer(const std::vector<Procedure>& procedures, const std::vector<bool>& untouchable = {},
            const std::wstring& moduleName = L"")
        : procedures_(procedures), untouchable_(untouchable), moduleName_(LCase(moduleName)) {}
    void Add(const std::wstring& from, const std::wstring& to) { renames_[LCase(from)] = to; }
    bool Empty() const { return renames_.empty(); }

    std::vector<std::wstring> Apply(const std::vector<std::wstring>& lines) const {
        std::vector<std::wstring> out;
        bool commentGoesOn = false;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i < untouchable_.size() && untouchable_[i]) {
                out.push_back(lines[i]);
                continue;
            }
            out.push_back(Line(lines[i], Owner(i), commentGoesOn));
        }
        return out;
    }

    // The names the procedure uses, lower case, as Apply would see them.
    static std::unordered_set<std::wstring> UsedNames(const std::vector<std::wstring>& lines, const Procedure& p) {
        Renamer probe({});
        probe.collectAll_ = true;
        bool goesOn = false;
        for (size_t i = p.first; i <= p.last && i < lines.size(); ++i) probe.Line(lines[i], nullptr, goesOn);
        return std::move(probe.used_);
    }

private:
    // Procedures stand in the module's order.
    const Procedure* Owner(size_t line) const {
        auto after = std::upper_bound(procedures_.begin(), procedures_.end(), line,
                                      [](size_t at, const Procedure& p) { return at < p.first; });
        if (after == procedures_.begin()) return nullptr;
        const Procedure& p = *(after - 1);
        return line <= p.last ? &p : nullptr;
    }

    std::wstring Line(const std::wstring& line, const Procedure* owner, bool& commentGoesOn) const {
        if (commentGoesOn) {
            commentGoesOn = EndsContinued(line);
            return line;
        }
        size_t lead = line.find_first_not_of(L' ');
        if (lead != std::wstring::npos && line[lead] == L'#') return line;  // #Const, #If: the compiler's own names
        std::wstring out;
        out.reserve(line.size() + 16);
        bool inString = false, firstToken = true;
        bool statementStart = true;  // at the line's start or after a ":" that separates statements
        bool previousJumps = false;  // the last word was GoTo, GoSub or Resume: this one is a label
        for (size_t i = 0; i < line.size();) {
            wchar_t c = line[i];
            if (inString) {
                out += c;
                if (c == L'"') inString = false;
                ++i;
                continue;
            }
            if (c == L'"') {
                inString = true;
                out += c;
                ++i;
                firstToken = false;
                statementStart = false;
                continue;
            }
            if (c == L'\'') {
                out += line.substr(i);
                commentGoesOn = EndsContinued(line);
                return out;
            }
            if (!IsIdentStart(c) || (i > 0 && IsIdentChar(line[i - 1]))) {
                out += c;
                if (c != L' ' && c != L'\t') {
                    firstToken = false;
                    statementStart = c == L':' && !(i + 1 < line.size() && line[i + 1] == L'=');
                }
                ++i;
                continue;
            }
            size_t start = i;
            while (i < line.size() && IsIdentChar(line[i])) ++i;
            size_t wordEnd = i;
            if (i < line.size() && IsTypeSuffix(line[i]) && !(i + 1 < line.size() && IsIdentStart(line[i + 1]))) ++i;
            // The word lower case in a buffer kept from word to word: most
            // words are no field's, and cost no allocation.
            std::wstring& lower = lower_;
            lower.assign(line, start, wordEnd - start);
            for (wchar_t& ch : lower) ch = wchar_t(towlower(ch));
            auto keep = [&] {
                out.append(line, start, i - start);
                firstToken = false;
                previousJumps = lower == L"goto" || lower == L"gosub" || lower == L"resume";
            };
            if ((firstToken || statementStart) && lower == L"rem") {
                out += line.substr(start);
                commentGoesOn = EndsContinued(line);
                return out;
            }
            statementStart = false;
            auto rename = renames_.find(lower);
            bool candidate = collectAll_ || rename != renames_.end();
            if (candidate) {
                size_t before = start;
                while (before > 0 && (line[before - 1] == L' ' || line[before - 1] == L'\t')) --before;
                size_t after = i;
                while (after < line.size() && (line[after] == L' ' || line[after] == L'\t')) ++after;
                bool member = before > 0 && (line[before - 1] == L'.' || line[before - 1] == L'!');
                // "Module1.total" in Module1 itself is the field, and becomes
                // the member without the qualifier.
                size_t qualifier = std::wstring::npos;
                if (member && line[before - 1] == L'.' && !moduleName_.empty()) {
                    size_t end = before - 1;
                    while (end > 0 && (line[end - 1] == L' ' || line[end - 1] == L'\t')) --end;
                    size_t begin = end;
                    while (begin > 0 && IsIdentChar(line[begin - 1])) --begin;
                    bool qualified = begin > 0 && (line[begin - 1] == L'.' || line[begin - 1] == L'!');
                    if (!qualified && LCase(line.substr(begin, end - begin)) == moduleName_) qualifier = begin;
                }
                bool named = line.compare(after, 2, L":=") == 0;
                bool label = (firstToken && after < line.size() && line[after] == L':' && !named) || previousJumps;
                bool shadowed = owner && owner->own.count(lower) && qualifier == std::wstring::npos;
                if (qualifier != std::wstring::npos && !named) {
                    if (collectAll_) {
                        used_.insert(lower);
                        keep();
                        continue;
                    }
                    out.resize(out.size() - (start - qualifier));
                    out += rename->second;
                    out.append(line, wordEnd, i - wordEnd);
                    firstToken = false;
                    previousJumps = false;
                    continue;
                }
                if (!member && !named && !label && !shadowed) {
                    if (collectAll_) {
                        used_.insert(lower);
                        keep();
                        continue;
                    }
                    out += rename->second;
                    out.append(line, wordEnd, i - wordEnd);
                    firstToken = false;
                    previousJumps = false;
                    continue;
                }
            }
            keep();
        }
        return out;
    }

    const std::vector<Procedure>& procedures_;
    std::vector<bool> untouchable_;
    std::wstring moduleName_;
    std::unordered_map<std::wstring, std::wstring> renames_;
    bool collectAll_ = false;  // every name is looked at, and its uses noted
    mutable std::unordered_set<std::wstring> used_;
    mutable std::wstring lower_;
};

// A module-level variable declaration: its keyword and its fields.
struct Field {
    std::wstring name, asType, piece;  // piece: its text in the list ("a As Long")
    std::wstring dims;                 // "" none, "()" dynamic, "(...)" fixed
    bool withEvents = false, asNew = false;
    bool implicitType = false;         // neither "As" nor a type character: Variant, or a Def statement's type
    long firstColumn = 0, endColumn = 0;  // its piece on a one-line declaration, 1-based, end exclusive; 0: unknown
};
struct Declaration {
    size_t logical;          // index into the logical lines
    std::wstring keyword;    // "Private", "Public", "Dim" or "Global", as written
    bool isPublic = false;
    std::vector<Field> fields;
    bool partly = false;              // only some fields selected (by the selection's columns)
    std::set<std::wstring> selected;  // those, in lower case
};

// Parses "<keyword> [WithEvents] a [(..)] [As [New] T], ..." or returns false.
bool ParseDeclaration(const std::wstring& code, Declaration& d) {
    std::wstring text = Trim(code);
    size_t i = 0;
    while (i < text.size() && IsIdentChar(text[i])) ++i;
    std::wstring keyword = text.substr(0, i), lower = LCase(keyword);
    if (lower != L"private" && lower != L"public" && lower != L"dim" && lower != L"global") return false;
    if (text.find(L':') != std::wstring::npos) return false;  // statements joined by ":" are left alone
    d.keyword = keyword;
    d.isPublic = lower == L"public" || lower == L"global";
    std::wstring list = text.substr(i);
    // The parts at depth 0.
    std::vector<std::wstring> parts;
    int depth = 0;
    std::wstring part;
    for (wchar_t c : list) {
        if (c == L'(') ++depth;
        if (c == L')') --depth;
        if (c == L',' && depth == 0) {
            parts.push_back(part);
            part.clear();
            continue;
        }
        part += c;
    }
    parts.push_back(part);
    for (const std::wstring& raw : parts) {
        Field f;
        f.piece = Trim(raw);
        std::wstring rest = f.piece;
        auto take = [&]() {
            rest = Trim(rest);
            size_t n = 0;
            while (n < rest.size() && (IsIdentChar(rest[n]) || rest[n] == L'.')) ++n;
            std::wstring word = rest.substr(0, n);
            rest = rest.substr(n);
            return word;
        };
        std::wstring word = take();
        if (LCase(word) == L"withevents") {
            f.withEvents = true;
            word = take();
        }
        if (word.empty() || !IsIdentStart(word[0]) || word.find(L'.') != std::wstring::npos) return false;
        static const std::set<std::wstring> notFields = {L"const", L"type", L"enum", L"declare", L"event",
                                                         L"sub", L"function", L"property", L"implements"};
        if (notFields.count(LCase(word))) return false;
        f.name = word;
        std::wstring suffixType;
        if (!rest.empty() && IsTypeSuffix(rest[0])) {
            static const std::map<wchar_t, std::wstring> types = {{L'&', L"Long"},    {L'%', L"Integer"},
                                                                  {L'!', L"Single"},  {L'#', L"Double"},
                                                                  {L'@', L"Currency"}, {L'$', L"String"}};
            suffixType = types.at(rest[0]);
            rest = rest.substr(1);
        }
        rest = Trim(rest);
        if (!rest.empty() && rest[0] == L'(') {
            size_t close = rest.find(L')');
            if (close == std::wstring::npos) return false;
            f.dims = rest.substr(0, close + 1);
            rest = rest.substr(close + 1);
        }
        std::wstring as = take();
        if (!as.empty()) {
            if (LCase(as) != L"as") return false;
            std::wstring type = take();
            if (LCase(type) == L"new") {
                f.asNew = true;
                type = take();
            }
            if (type.empty()) return false;
            f.asType = type;
        } else {
            f.asType = suffixType.empty() ? L"Variant" : suffixType;
            f.implicitType = suffixType.empty();
        }
        if (!Trim(rest).empty()) return false;  // "* 10" and the like: left alone
        d.fields.push_back(f);
    }
    return true;
}

// A type a module declares, or a class module of the project.
struct DeclaredType {
    enum Kind { Enum, UserType, Class } kind;
    bool isPublic;     // usable from other modules and in a Public property of its own
    std::wstring name;  // as written
};

// The Types and Enums of a module's declarations section, by lower-case
// name. A Type in a class is Private whatever it says; Enum members go into
// memberNames when given.
std::map<std::wstring, DeclaredType> ModuleTypes(const std::vector<LogicalLine>& logical, size_t sectionEnd,
                                                bool standardModule, std::set<std::wstring>* memberNames) {
    std::map<std::wstring, DeclaredType> types;
    std::wstring block;  // "type" or "enum" while inside one
    for (const LogicalLine& l : logical) {
        if (l.first >= sectionEnd) break;
        std::vector<std::wstring> words = LeadWords(l.code, 3);
        if (words.empty()) continue;
        if (!block.empty()) {
            if (words[0] == L"end" && words.size() > 1 && words[1] == block)
                block.clear();
            else if (block == L"enum" && memberNames)
                memberNames->insert(words[0]);
            continue;
        }
        size_t at = words[0] == L"private" || words[0] == L"public" ? 1 : 0;
        if (at + 1 < words.size() && (words[at] == L"type" || words[at] == L"enum")) {
            block = words[at];
            bool isEnum = block == L"enum";
            // An Enum is Public unless it says Private; a Type is Public
            // only in a standard module, and there unless it says Private.
            bool isPublic = isEnum ? words[0] != L"private" : standardModule && words[0] != L"private";
            std::vector<std::wstring> written = Identifiers(l.code);
            types[words[at + 1]] = {isEnum ? DeclaredType::Enum : DeclaredType::UserType, isPublic,
                                    at + 1 < written.size() ? written[at + 1] : words[at + 1]};
        }
    }
    return types;
}

// "DefLng A-C, X": the type of the names that begin with those letters.
void ReadDefStatement(const std::wstring& code, std::map<wchar_t, std::wstring>& defTypes) {
    static const std::map<std::wstring, std::wstring> kDefs = {
        {L"defbool", L"Boolean"}, {L"defbyte", L"Byte"},     {L"defint", L"Integer"},     {L"deflng", L"Long"},
        {L"deflnglng", L"LongLong"}, {L"deflngptr", L"LongPtr"}, {L"defcur", L"Currency"}, {L"defsng", L"Single"},
        {L"defdbl", L"Double"},   {L"defdec", L"Decimal"},   {L"defdate", L"Date"},       {L"defstr", L"String"},
        {L"defobj", L"Object"},   {L"defvar", L"Variant"}};
    std::wstring text = Trim(code);
    size_t space = text.find_first_of(L" \t");
    if (space == std::wstring::npos) return;
    auto def = kDefs.find(LCase(text.substr(0, space)));
    if (def == kDefs.end()) return;
    std::wstring ranges = text.substr(space);
    wchar_t from = 0;
    bool range = false;
    for (wchar_t c : ranges) {
        if (iswalpha(c)) {
            wchar_t letter = wchar_t(towlower(c));
            if (range && from)
                for (wchar_t x = from; x <= letter; ++x) defTypes[x] = def->second;
            else
                defTypes[letter] = def->second;
            from = letter;
            range = false;
        } else if (c == L'-') {
            range = true;
        }
    }
}

// Where another module of the project uses a Public field in a way a
// property cannot take over (passed to a procedure, which may change it
// ByRef; ReDim, Erase, a For loop's counter, an element of an array, a
// member of it assigned, also inside a With block of the module...):
// "" when every use is a plain read or a whole assignment, else the first
// other use, named by module and line. Only the lines that name the field
// are looked at.
std::wstring OutsideUseFault(const Field& f, const std::wstring& moduleName, const ProjectModel& project) {
    std::wstring name = LCase(f.name), module = LCase(moduleName);
    bool array = !f.dims.empty();
    static const std::set<std::wstring> kReading = {L"if", L"elseif", L"while", L"until", L"do", L"loop",
                                                    L"case", L"select", L"debug", L"for"};
    auto is = [](const Token& t, const wchar_t* symbol) { return t.kind == Token::Symbol && t.text == symbol; };
    for (const ProjectModel::Use& use : project.Uses(name)) {
        const ModuleModel& other = project.Modules()[use.module];
        const LogicalLine& l = other.Logical()[use.logical];
        const Procedure* owner = other.OwnerOf(l.first);
        bool shadowed = other.OwnNames().count(name) > 0 || (owner && owner->own.count(name));
        // "With Module1" makes ".field" a use of ours.
        bool withUs = other.WithObject(use.logical) == module;
        for (const std::vector<Token>& statement : Statements(Tokens(l.code))) {
            if (statement.empty()) continue;
            std::wstring lead = statement[0].kind == Token::Name ? statement[0].lower : L"";
            // An assignment: "[Let|Set] target = value".
            size_t target = lead == L"set" || lead == L"let" ? 1 : 0;
            size_t equals = SIZE_MAX;
            int depth = 0;
            for (size_t k = 0; k < statement.size() && !kReading.count(lead); ++k) {
                if (is(statement[k], L"(")) ++depth;
                if (is(statement[k], L")")) --depth;
                if (is(statement[k], L"=") && depth == 0) {
                    equals = k;
                    break;
                }
            }
            depth = 0;
            int wordIndex = 0;
            for (size_t k = 0; k < statement.size(); ++k) {
                const Token& t = statement[k];
                if (is(t, L"(")) ++depth;
                if (is(t, L")")) --depth;
                if (t.kind != Token::Name) continue;
                ++wordIndex;
                if (t.lower != name) continue;
                if (k + 1 < statement.size() && is(statement[k + 1], L":=")) continue;  // a named argument
                size_t useAt = k;
                if (k > 0 && is(statement[k - 1], L".")) {
                    // Qualified: ours only with our module's name. A dot
                    // right after a name or ")" qualifies; any other dot
                    // (at the start, after a blank or an operator) is the
                    // With block's object, ours inside "With Module1".
                    const Token& dot = statement[k - 1];
                    const Token* before = k >= 2 ? &statement[k - 2] : nullptr;
                    bool qualified = before && before->column + before->text.size() == dot.column &&
                                     (before->kind == Token::Name || is(*before, L")"));
                    if (!qualified) {
                        if (!withUs) continue;
                        useAt = k - 1;
                    } else {
                        bool ownName = before->kind == Token::Name && before->lower == module &&
                                       !(k >= 3 && is(statement[k - 3], L"."));
                        if (!ownName) continue;  // a member of something else
                        useAt = k - 2;
                    }
                } else if (shadowed) {
                    continue;
                }
                bool isTarget = useAt == target && equals != SIZE_MAX && k + 1 == equals;
                bool read = depth == 0 && ((equals != SIZE_MAX && useAt > equals) ||
                                           (kReading.count(lead) && !(lead == L"for" && wordIndex <= 2)));
                if (array || !(isTarget || read))
                    return L"it is used in " + other.Name() + L", line " + std::to_wstring(l.first + 1) +
                           L", where a property cannot stand in for it";
            }
        }
    }
    return L"";
}

// The field's piece under another name.
std::wstring Renamed(const Field& f, const std::wstring& name) {
    size_t at = f.piece.find(f.name);
    return f.piece.substr(0, at) + name + f.piece.substr(at + f.name.size());
}

std::vector<std::wstring> SplitText(const std::wstring& text) {
    std::vector<std::wstring> lines = SplitLines(text);
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// Visual Basic holds no line longer than this.
const size_t kLongestLine = 1023;

// A line a rename made longer than Visual Basic holds, continued (" _") on
// the next line after a comma or before an "&" outside strings and
// comments, indented one step more. Where there is no such place the line
// stays as it is, and the change is refused when it is carried out.
std::vector<std::wstring> FitLine(const std::wstring& line) {
    if (line.size() <= kLongestLine) return {line};
    std::wstring indent = line.substr(0, line.find_first_not_of(L" \t")) + L"    ";
    std::vector<std::wstring> parts;
    std::wstring rest = line;
    while (rest.size() > kLongestLine) {
        // The last place the line may break that leaves room for " _".
        size_t at = std::wstring::npos;
        bool inString = false;
        for (size_t k = 0; k + 2 < rest.size() && k + 2 <= kLongestLine; ++k) {
            wchar_t c = rest[k];
            if (c == L'"') inString = !inString;
            if (inString) continue;
            if (c == L'\'') break;
            if (c == L' ' && k > 0 && (rest[k - 1] == L',' || rest[k + 1] == L'&')) at = k;
        }
        if (at == std::wstring::npos || parts.size() >= 24) return {line};
        parts.push_back(rest.substr(0, at) + L" _");
        rest = indent + rest.substr(rest.find_first_not_of(L' ', at));
    }
    parts.push_back(rest);
    return parts;
}

}  // namespace

bool AllowsEventsAndFriend(long moduleKind) { return moduleKind != kStandardModule; }

// What the module and its project say that no choice of fields changes.
struct EncapsulateAnalysis {
    std::vector<LogicalLine> logical;
    std::vector<Procedure> procedures;
    std::unordered_map<std::wstring, std::vector<size_t>> proceduresUsing;
    ProjectModel project;
    size_t sectionEnd = 0;
    std::set<std::wstring> names;
    std::map<std::wstring, DeclaredType> types;
    std::vector<bool> untouchable;
    std::set<size_t> conditional;
    std::map<wchar_t, std::wstring> defTypes;
    std::vector<Declaration> declarations;
    explicit EncapsulateAnalysis(const std::vector<ProjectModule>& others) : project(others) {}
};

namespace {

std::shared_ptr<const EncapsulateAnalysis> Analyze(const EncapsulateRequest& request) {
    const std::vector<std::wstring>& lines = request.lines;
    auto analysis = std::make_shared<EncapsulateAnalysis>(request.otherModules);
    EncapsulateAnalysis& a = *analysis;
    std::vector<LogicalLine> logical = LogicalLines(lines);
    std::vector<Procedure> procedures = Procedures(logical);
    // Read once: each procedure's names, and the project's other modules.
    std::unordered_map<std::wstring, std::vector<size_t>> proceduresUsing;
    for (size_t k = 0; k < procedures.size(); ++k)
        for (const std::wstring& name : Renamer::UsedNames(lines, procedures[k])) proceduresUsing[name].push_back(k);
    size_t sectionEnd = procedures.empty() ? lines.size() : procedures.front().first;  // physical, exclusive

    std::wstring text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? L"\r\n" : L"") + lines[i];
    std::set<std::wstring> names;
    CollectModuleNames(text, names);
    bool standard = request.moduleKind == kStandardModule;
    // What the module's declarations section says besides its fields: its
    // Types and Enums (Enum members are names of the module too), the lines
    // a rename never touches, #If regions and Def statements.
    std::map<std::wstring, DeclaredType> types = ModuleTypes(logical, sectionEnd, standard, &names);
    std::vector<bool> untouchable(lines.size());
    std::set<size_t> conditional;
    std::map<wchar_t, std::wstring> defTypes;
    {
        bool inType = false;
        int ifDepth = 0;
        for (const LogicalLine& l : logical) {
            std::wstring lead = LCase(Trim(lines[l.first]));
            if (!lead.empty() && lead[0] == L'#') {
                if (lead.rfind(L"#if", 0) == 0) ++ifDepth;
                if (lead.rfind(L"#end if", 0) == 0 && ifDepth > 0) --ifDepth;
                continue;
            }
            if (l.first < sectionEnd && ifDepth > 0)
                for (size_t i = l.first; i <= l.last; ++i) conditional.insert(i);
            std::vector<std::wstring> words = LeadWords(l.code, 3);
            if (words.empty()) continue;
            size_t at = kModifiers.count(words[0]) ? 1 : 0;
            std::wstring kind = at < words.size() ? words[at] : L"";
            if (l.first < sectionEnd && kind == L"type") inType = true;
            bool untouched = inType || kind == L"declare" || kind == L"event";
            if (untouched)
                for (size_t i = l.first; i <= l.last; ++i) untouchable[i] = true;
            if (inType && words[0] == L"end" && words.size() > 1 && words[1] == L"type") inType = false;
            if (l.first < sectionEnd && words[0].rfind(L"def", 0) == 0) ReadDefStatement(l.code, defTypes);
        }
    }

    // The declarations in the selection (the whole section when none).
    long first = request.firstLine, last = request.lastLine;
    if (first <= 0) {
        first = 1;
        last = long(sectionEnd);
    }
    std::vector<Declaration> declarations;
    for (size_t k = 0; k < logical.size(); ++k) {
        const LogicalLine& l = logical[k];
        if (l.first >= sectionEnd) break;
        if (long(l.last) + 1 < first || long(l.first) + 1 > last) continue;
        Declaration d;
        d.logical = k;
        if (!ParseDeclaration(l.code, d)) continue;
        for (Field& f : d.fields) {
            // A Def statement decides the type of a field declared without one.
            auto byLetter = defTypes.find(wchar_t(towlower(f.name[0])));
            if (f.implicitType && byLetter != defTypes.end()) f.asType = byLetter->second;
        }
        if (l.first == l.last) {
            // Where each field stands on its line, for a selection's columns.
            size_t from = lines[l.first].find_first_not_of(L" \t");
            from = from == std::wstring::npos ? 0 : from + d.keyword.size();
            for (Field& f : d.fields) {
                size_t at = lines[l.first].find(f.piece, from);
                if (at == std::wstring::npos) break;
                f.firstColumn = long(at) + 1;
                f.endColumn = long(at + f.piece.size()) + 1;
                from = at + f.piece.size();
            }
        }
        // Partly selected on the selection's first or last line: the fields
        // the selection touches.
        if (request.firstLine > 0 && (request.firstColumn > 0 || request.lastColumn > 0)) {
            std::vector<Field> touched;
            for (const Field& f : d.fields) {
                bool out = f.firstColumn > 0 &&
                           ((long(l.first) + 1 == request.firstLine && request.firstColumn > 0 &&
                             f.endColumn <= request.firstColumn) ||
                            (long(l.first) + 1 == request.lastLine && request.lastColumn > 0 &&
                             f.firstColumn >= request.lastColumn));
                if (!out) touched.push_back(f);
            }
            d.partly = touched.size() != d.fields.size();
            for (const Field& f : touched) d.selected.insert(LCase(f.name));
        }
        declarations.push_back(d);
    }

    // The types the project's other modules declare: Public Types of
    // standard modules, Public Enums, and the class modules themselves.
    for (const ProjectModule& other : request.otherModules) {
        std::vector<LogicalLine> otherLogical = LogicalLines(other.lines);
        std::vector<Procedure> otherProcedures = Procedures(otherLogical);
        size_t otherEnd = otherProcedures.empty() ? other.lines.size() : otherProcedures.front().first;
        for (const auto& [name, declared] : ModuleTypes(otherLogical, otherEnd, other.kind == kStandardModule, nullptr))
            if (declared.isPublic && !types.count(name)) types[name] = declared;
        if (other.kind != kStandardModule && !types.count(LCase(other.name)))
            types[LCase(other.name)] = {DeclaredType::Class, true, other.name};
    }

    a.logical = std::move(logical);
    a.procedures = std::move(procedures);
    a.proceduresUsing = std::move(proceduresUsing);
    a.sectionEnd = sectionEnd;
    a.names = std::move(names);
    a.types = std::move(types);
    a.untouchable = std::move(untouchable);
    a.conditional = std::move(conditional);
    a.defTypes = std::move(defTypes);
    a.declarations = std::move(declarations);
    return analysis;
}

}  // namespace

EncapsulateResult EncapsulateFields(const EncapsulateRequest& request) {
    EncapsulateResult result;
    const std::vector<std::wstring>& lines = request.lines;
    if (!request.analysis) request.analysis = Analyze(request);
    const EncapsulateAnalysis& a = *request.analysis;
    const std::vector<LogicalLine>& logical = a.logical;
    const std::vector<Procedure>& procedures = a.procedures;
    const std::unordered_map<std::wstring, std::vector<size_t>>& proceduresUsing = a.proceduresUsing;
    const ProjectModel& project = a.project;
    const std::set<std::wstring>& names = a.names;
    const std::map<std::wstring, DeclaredType>& types = a.types;
    const std::vector<bool>& untouchable = a.untouchable;
    const std::set<size_t>& conditional = a.conditional;
    const std::map<wchar_t, std::wstring>& defTypes = a.defTypes;
    std::vector<Declaration> declarations = a.declarations;
    size_t sectionEnd = a.sectionEnd;
    bool standard = request.moduleKind == kStandardModule;

    // Changed events and Friend setters only where the module may have them.
    StatementOptions options = request.options;
    if (!AllowsEventsAndFriend(request.moduleKind) && (options.bChangedEvent || options.bFriendSetters)) {
        result.bStylesLeftOut = true;
        options.bChangedEvent = false;
        options.bFriendSetters = false;
    }
    bool bType = options.bPrivateType;
    const std::wstring& prefix = request.sMemberPrefix;
    Renamer renamer(procedures, untouchable, request.sModuleName);
    std::set<std::wstring> takenNow;  // names this command gives out
    bool hasDefStatements = !defTypes.empty();
    struct Planned {
        std::wstring property, member;
    };
    std::map<const Field*, Planned> planned;  // the fields made properties
    ModuleBackingType backing;
    bool moduleHasBacking = FindBackingType(lines, backing);
    bool hasBacking = bType && moduleHasBacking;
    std::wstring typeName = hasBacking ? backing.name : L"T" + request.sModuleName;
    if (bType && !hasBacking && (names.count(std::wstring(kBackingName)) || names.count(LCase(typeName)))) {
        for (const Declaration& d : declarations)
            for (const Field& f : d.fields)
                result.skipped.push_back(f.name + L": the module declares '" +
                                         (names.count(std::wstring(kBackingName)) ? std::wstring(kBackingName) : typeName) +
                                         L"' already");
        declarations.clear();
    }
    for (const Declaration& d : declarations)
        for (const Field& f : d.fields) {
            std::wstring why;
            std::wstring lowerName = LCase(f.name);
            if (d.partly && !d.selected.count(lowerName)) continue;  // beside the selection on its line
            if (request.leaveOut.count(lowerName)) continue;
            const LogicalLine& where = logical[d.logical];
            auto declared = types.find(LCase(f.asType));
            bool userType = declared != types.end() && declared->second.kind == DeclaredType::UserType;
            bool ownPrivate = declared != types.end() && !declared->second.isPublic;
            bool hasPrefix = !prefix.empty() && f.name.size() > prefix.size() &&
                             LCase(f.name.substr(0, prefix.size())) == LCase(prefix);
            std::wstring property = !d.isPublic && hasPrefix ? f.name.substr(prefix.size()) : f.name;
            std::wstring member = bType ? std::wstring(kBackingName) + L"." + property
                                        : (!d.isPublic && hasPrefix ? f.name : prefix + f.name);
            std::wstring lowerProperty = LCase(property), lowerMember = LCase(member);
            // The Private Type's own variable is no field of the user's.
            if (moduleHasBacking && lowerName == kBackingName) continue;
            if (f.withEvents)
                why = L"a WithEvents field stays a field";
            else if (!f.dims.empty() && f.dims != L"()")
                why = L"a fixed-size array stays a field";
            else if (f.asNew)
                why = L"a field declared As New stays a field";
            else if (conditional.count(where.first))
                why = L"a field declared inside #If stays a field";
            else if (ownPrivate)
                why = L"a Public property cannot be of the module's Private type " + forms::Quoted(f.asType);
            else if (userType && !standard)
                why = L"a Public property of a class cannot be of the user-defined type " + forms::Quoted(f.asType);
            else if (f.implicitType && hasDefStatements && where.first != where.last)
                why = L"its type comes from a Def statement and its declaration runs over several lines";
            else if (hasBacking && backing.members.count(lowerProperty))
                why = L"the module's Type " + forms::Quoted(backing.name) + L" has a member " + forms::Quoted(property) + L" already";
            else if (names.count(L"get " + lowerProperty) || names.count(L"let " + lowerProperty) ||
                     names.count(L"set " + lowerProperty))
                why = L"the module has a property " + forms::Quoted(property) + L" already";
            else if (!IdentifierFault(property).empty())
                why = forms::Quoted(property) + L" " + IdentifierFault(property);
            else if ((lowerProperty != lowerName && names.count(lowerProperty)) || takenNow.count(lowerProperty))
                why = L"the name " + forms::Quoted(property) + L" is taken";
            else if (!bType && lowerMember != lowerName && (names.count(lowerMember) || takenNow.count(lowerMember)))
                why = L"the name " + forms::Quoted(member) + L" is taken";
            else if (options.bChangedEvent && property.find(L'_') != std::wstring::npos)
                why = L"an event's name may not hold '_'";
            if (why.empty() && d.isPublic && standard)
                why = OutsideUseFault(f, request.sModuleName, project);
            auto users = proceduresUsing.find(lowerName);
            if (why.empty() && users != proceduresUsing.end())
                for (size_t k : users->second) {
                    const Procedure& p = procedures[k];
                    if (p.own.count(lowerName)) continue;
                    for (const std::wstring& clash : {lowerProperty, bType ? std::wstring(kBackingName) : lowerMember})
                        if (clash != lowerName && p.own.count(clash)) {
                            why = L"a procedure that uses it has a parameter or local " + forms::Quoted(clash);
                            break;
                        }
                    if (!why.empty()) break;
                }
            if (!why.empty()) {
                result.skipped.push_back(f.name + L": " + why);
                continue;
            }
            takenNow.insert(lowerProperty);
            takenNow.insert(lowerMember);
            if (LCase(member) != lowerName) renamer.Add(f.name, member);
            planned[&f] = {property, member};
            result.done.push_back(f.name);
        }
    if (planned.empty()) {
        result.after = lines;
        return result;
    }

    // Uses renamed everywhere (declaration lines are rebuilt below).
    std::vector<std::wstring> renamed = renamer.Apply(lines);
    // Which physical lines each changed declaration becomes.
    std::map<size_t, std::vector<std::wstring>> replaced;  // first physical line -> new lines
    std::set<size_t> dropped;                              // further physical lines of those
    std::wstring members, events, procedureText;
    size_t typeAt = std::wstring::npos;
    for (const Declaration& d : declarations) {
        std::vector<std::wstring> kept, moved, all;
        bool typeWritten = false;  // a member that needs its Def statement's type written out
        for (const Field& f : d.fields) {
            auto plan = planned.find(&f);
            if (plan == planned.end()) {
                kept.push_back(f.piece);
                all.push_back(f.piece);
                continue;
            }
            std::wstring piece = Renamed(f, plan->second.member);
            // Under "DefStr M" a new "mcount" would be a String: its type is
            // written out.
            if (f.implicitType && hasDefStatements) {
                piece += L" As " + f.asType;
                typeWritten = true;
            }
            moved.push_back(piece);
            all.push_back(piece);
        }
        // Private fields keep their line, renamed with the rest.
        if (moved.empty() || (!bType && !d.isPublic && !typeWritten)) continue;
        const LogicalLine& l = logical[d.logical];
        std::vector<std::wstring> now;
        // The line's comment goes with what stays on it, one blank before it.
        std::wstring comment = l.comment.empty() ? L"" : L" " + l.comment;
        std::wstring indent = lines[l.first].substr(0, lines[l.first].find_first_not_of(L" \t"));
        auto join = [](const std::vector<std::wstring>& pieces) {
            std::wstring s;
            for (const std::wstring& p : pieces) s += (s.empty() ? L"" : L", ") + p;
            return s;
        };
        if (!bType && !d.isPublic) {
            now.push_back(indent + d.keyword + L" " + join(all) + comment);
        } else if (!bType && kept.empty() && typeWritten) {
            now.push_back(indent + L"Private " + join(moved) + comment);
        } else if (!bType && kept.empty()) {
            // Public fields become Private, their line otherwise as it was.
            std::wstring line = renamed[l.first];
            size_t at = line.find(d.keyword);
            if (at == std::wstring::npos) at = line.find_first_not_of(L" \t");
            line.replace(std::min(at, line.size()), d.keyword.size(), L"Private");
            now.push_back(line);
            for (size_t i = l.first + 1; i <= l.last; ++i) now.push_back(renamed[i]);
        } else if (!bType) {
            // The others keep their Public, on their line.
            now.push_back(indent + d.keyword + L" " + join(kept) + comment);
            now.push_back(indent + L"Private " + join(moved));
        } else {
            if (!kept.empty()) now.push_back(indent + d.keyword + L" " + join(kept) + comment);
            if (typeAt == std::wstring::npos) typeAt = l.first;
        }
        replaced[l.first] = now;
        for (size_t i = l.first + 1; i <= l.last; ++i) dropped.insert(i);
    }
    // The properties in the fields' order. With a Private Type the
    // statement builder reaches the member through "this" itself and
    // writes the Type's line; otherwise the field is the member.
    StatementOptions built = options;
    built.bDeclaration = bType;
    for (const Declaration& d : declarations)
        for (const Field& f : d.fields) {
            auto plan = planned.find(&f);
            if (plan == planned.end()) continue;
            bool array = f.dims == L"()";
            // The kind as the project declares the type; then as the stored
            // list has it; then as Edit As Type would guess it.
            AsTypeKind kind = AsTypeKind::Value;
            auto declared = types.find(LCase(f.asType));
            if (array)
                kind = AsTypeKind::Value;
            else if (declared != types.end())
                kind = declared->second.kind == DeclaredType::Class ? AsTypeKind::Object : AsTypeKind::Value;
            else if (request.kindOf)
                kind = request.kindOf(f.asType);
            PropertyDefinition definition{plan->second.property, bType ? plan->second.property : plan->second.member,
                                          f.asType + (array ? L"()" : L""), kind};
            PropertyStatements statements = BuildProperty(definition, built);
            members += statements.sMember;
            events += statements.sEvent;
            procedureText += statements.sProcedures;
        }

    // The module again: rebuilt declarations, the Type, the events after
    // the declarations, the procedures at the end.
    std::vector<std::wstring> after;
    size_t lastDeclaration = 0;  // in after, exclusive: where the events go
    for (size_t i = 0; i < renamed.size(); ++i) {
        if (dropped.count(i)) continue;
        if (bType && i == typeAt && !hasBacking) {
            for (const std::wstring& line : SplitText(TypeBlockStart(typeName) + members + TypeBlockEnd()))
                after.push_back(line);
            after.push_back(L"");
            after.push_back(SplitText(BackingVariable(typeName)).front());
        }
        if (bType && hasBacking && long(i) + 1 == backing.endTypeLine)
            for (const std::wstring& line : SplitText(members)) after.push_back(line);
        auto change = replaced.find(i);
        if (change != replaced.end())
            for (const std::wstring& line : change->second) after.push_back(line);
        else
            for (const std::wstring& line : FitLine(renamed[i])) after.push_back(line);
        if (i < sectionEnd && !Trim(CodeOf(after.back())).empty()) lastDeclaration = after.size();
    }
    if (!events.empty()) {
        std::vector<std::wstring> eventLines = SplitText(events);
        after.insert(after.begin() + long(lastDeclaration), eventLines.begin(), eventLines.end());
    }
    while (!after.empty() && Trim(after.back()).empty()) after.pop_back();
    std::vector<std::wstring> procedureLines = SplitText(procedureText);
    while (!procedureLines.empty() && procedureLines.back().empty()) procedureLines.pop_back();
    if (!after.empty()) after.push_back(L"");
    result.firstNewProcedure = long(after.size()) + 1;
    after.insert(after.end(), procedureLines.begin(), procedureLines.end());
    // What stood after the last line (a module's text may end in blank lines) is not kept.
    result.after = after;
    return result;
}
