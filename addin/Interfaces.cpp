/*
 * Writes VBA code that lets a class module implement interfaces. ImplementInterfaces reads the
 * module's Implements lines and parses each named class module of the project into Members. For
 * each Public member not yet present, it appends a Private procedure named Interface_Member that
 * either delegates to the class's own matching Public member or raises error 5. ExtractInterface
 * builds a new interface module, named "I" plus the class name, from the class's Public members
 * and inserts an Implements line after the Option lines. It then runs ImplementInterfaces with
 * that module added to the project, and both return their refusals, left-out members and new text
 * in result structs.
 */
#include "Interfaces.h"

#include "Forms.h"
#include "InsertCode.h"
#include "modQuillora.h"

#include <algorithm>
#include <set>

namespace {

using forms::LCase;
using forms::Trim;

// These are the identifier tests used by LowerWords and by the name scans in Members: a name
// starts with a letter or underscore and goes on with letters, digits or underscores.
bool IsNameStart(wchar_t c) { return iswalpha(c) || c == L'_'; }
bool IsNameChar(wchar_t c) { return iswalnum(c) || c == L'_'; }

// The words of a piece of code, strings left out, in lower case.
std::vector<std::wstring> LowerWords(const std::wstring& code) {
    // Each double quote flips inString, so a word inside a string literal is skipped, and a
    // doubled quote flips twice and leaves the state as it was. Example: Set x = "Sub a" gives
    // only set and x.
    std::vector<std::wstring> words;
    bool inString = false;
    for (size_t i = 0; i < code.size();) {
        if (code[i] == L'"') inString = !inString;
        if (!inString && IsNameStart(code[i])) {
            size_t start = i;
            while (i < code.size() && IsNameChar(code[i])) ++i;
            words.push_back(LCase(code.substr(start, i - start)));
        } else {
            ++i;
        }
    }
    return words;
}

// The parts of a list at depth 0: "a As Long, b(1 To 2) As String".
std::vector<std::wstring> SplitTop(const std::wstring& text) {
    // parts starts with one empty entry that the first part fills, and a comma outside strings and
    // parentheses starts the next entry and is dropped. Parts are not trimmed, so the example
    // gives "a As Long" and " b(1 To 2) As String". A blank or empty text gives no parts, so "()"
    // yields no parameters.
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
    if (parts.size() == 1 && Trim(parts[0]).empty()) parts.clear();
    return parts;
}

// One parameter of a declaration: type stays Variant when there is no As clause, and array is set
// by a "()" after the name.
struct Parameter {
    std::wstring name;
    bool optional = false, byVal = false, paramArray = false, array = false;
    std::wstring type = L"Variant", defaultValue;
};

// Splits off the default at the first "=", then splits the rest at spaces and tabs. Leading
// Optional, ByVal, ByRef and ParamArray words set flags, the next word is the name, and the word
// after an As is the type. Example: "Optional ByVal n As Long = 5" gives words Optional, ByVal, n,
// As, Long, so i stops at 2, with name n, type Long and default 5.
Parameter ParseParameter(const std::wstring& text) {
    Parameter p;
    std::wstring rest = Trim(text);
    size_t equals = rest.find(L'=');
    if (equals != std::wstring::npos) {
        p.defaultValue = Trim(rest.substr(equals + 1));
        rest = Trim(rest.substr(0, equals));
    }
    std::vector<std::wstring> words;
    std::wstring word;
    // The appended space flushes the last word.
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
        // A name ending in "()" marks an array parameter, and the suffix is cut so that Arguments
        // can pass the bare name.
        if (p.name.size() > 2 && p.name.compare(p.name.size() - 2, 2, L"()") == 0) {
            p.array = true;
            p.name.resize(p.name.size() - 2);
        }
    }
    // Only the single word after As is taken, and only when As directly follows the name.
    if (i + 2 < words.size() && LCase(words[i + 1]) == L"as") p.type = words[i + 2];
    return p;
}

// A member of a module: a procedure, a Public variable, or an event.
struct Member {
    size_t line = 0;    // its first physical line, 0-based
    std::wstring kind;  // "sub", "function", "get", "let", "set", "variable", "event"
    std::wstring name;
    // Becomes false after a Private, Friend or Dim keyword; a member with no keyword counts as
    // Public.
    bool isPublic = true;
    std::wstring parameterText;  // between the parentheses, as written
    // Parsed from parameterText by SplitTop and ParseParameter.
    std::vector<Parameter> parameters;
    std::wstring type;  // of a Function, a Property Get or a variable; "Variant" when none
    bool array = false;  // returns or holds an array
};

// The text between the parentheses that follow position `from`, and where
// the closing one is.
std::wstring Parenthesised(const std::wstring& code, size_t from, size_t& close) {
    // Finds the first "(" at or after from and counts depth outside strings until the matching
    // ")". Example: in "Function Area(s As Long) As Double", from the end of Area, it returns "s
    // As Long" and close is the index of ")". With no "(" or no matching ")", it returns "" and
    // close stays npos.
    size_t open = code.find(L'(', from);
    close = std::wstring::npos;
    if (open == std::wstring::npos) return L"";
    int depth = 0;
    bool inString = false;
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
    // from is clamped, so a position past the end gives an empty rest and Variant. Example: after
    // the ")" of "Function F() As Double()", rest is "As Double()", so the result is Double with
    // array true.
    std::wstring rest = Trim(code.substr(std::min(from, code.size())));
    array = false;
    if (LCase(rest).rfind(L"as ", 0) != 0) return L"Variant";
    std::wstring type = Trim(rest.substr(3));
    if (type.size() > 2 && type.compare(type.size() - 2, 2, L"()") == 0) {
        array = true;
        type = Trim(type.substr(0, type.size() - 2));
    }
    return type;
}

// The members of a module: procedures, module-level variables and events.
std::vector<Member> Members(const std::vector<std::wstring>& lines) {
    // Walks the logical lines once. endOf holds the block being skipped, so everything inside a
    // procedure, Type or Enum, such as local Dims or Type fields, is passed over until a line
    // whose first two words are End and that block's word.
    std::vector<Member> members;
    std::wstring endOf;  // the block we are in: "sub", "type", ...
    for (const LogicalLine& l : LogicalLines(lines)) {
        std::vector<std::wstring> words = LowerWords(l.code);
        if (words.empty()) continue;
        if (!endOf.empty()) {
            if (words[0] == L"end" && words.size() > 1 && words[1] == endOf) endOf.clear();
            continue;
        }
        size_t i = 0;
        bool isPublic = true, declared = false;
        // Private, Friend and Dim make the member non-Public. Any of these keywords marks the line
        // as a declaration, which a variable needs further down.
        while (i < words.size() && (words[i] == L"public" || words[i] == L"private" || words[i] == L"friend" ||
                                    words[i] == L"static" || words[i] == L"dim" || words[i] == L"global")) {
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
        // Declare, Const, Implements and Option lines are not members, and a Public Const is
        // skipped the same way.
        if (word == L"declare" || word == L"const" || word == L"implements" || word == L"option") continue;
        Member m;
        m.line = l.first;
        m.isPublic = isPublic;
        // The name as written: the identifier that follows the keywords.
        auto nameAt = [&](size_t index) {
            // Rescans the raw code because LowerWords loses case. It counts identifiers outside
            // strings and returns the one at the given index as written, with the position just
            // after it, or "" and the code's length when there are fewer identifiers.
            std::vector<std::wstring> written;
            bool inString = false;
            for (size_t k = 0; k < l.code.size();) {
                if (l.code[k] == L'"') inString = !inString;
                if (!inString && IsNameStart(l.code[k])) {
                    size_t start = k;
                    while (k < l.code.size() && IsNameChar(l.code[k])) ++k;
                    if (written.size() == index) return std::make_pair(l.code.substr(start, k - start), k);
                    written.push_back(l.code.substr(start, k - start));
                } else {
                    ++k;
                }
            }
            return std::make_pair(std::wstring(), l.code.size());
        };
        // Property is followed by its kind word, so at moves past it; for Sub, Function and Event
        // the keyword itself is the kind. Example: "Public Property Get Area() As Double" has
        // words public, property, get, area, so i is 1, the kind is get and the name is identifier
        // 3, Area.
        if (word == L"sub" || word == L"function" || word == L"property" || word == L"event") {
            size_t at = i + 1;
            if (word == L"property") {
                if (at >= words.size()) continue;
                m.kind = words[at];  // get, let or set
                ++at;
            } else {
                m.kind = word;
            }
            auto [name, end] = nameAt(at);
            m.name = name;
            size_t close = std::wstring::npos;
            // The first parenthesised group after the name is the parameter list, split at
            // top-level commas into Parameters.
            m.parameterText = Parenthesised(l.code, end, close);
            for (const std::wstring& part : SplitTop(m.parameterText)) m.parameters.push_back(ParseParameter(part));
            if (m.kind == L"function" || m.kind == L"get")
                m.type = TypeAfter(l.code, close == std::wstring::npos ? end : close + 1, m.array);
            // A procedure opens a block closed by End Sub, End Function or End Property, since
            // endOf holds the keyword (property for all three property kinds). An Event is one
            // line and opens no block.
            if (m.kind != L"event") endOf = word;
            members.push_back(m);
            continue;
        }
        // A line without any leading keyword, such as a plain statement, is not a variable
        // declaration.
        if (!declared) continue;
        // Module-level variables: "Public a As Long, b As String".
        size_t start = l.code.find_first_not_of(L" \t");
        // Drops the i leading keywords one word at a time, leaving the list. Example: "Public a As
        // Long, b() As String" with i = 1 leaves "a As Long, b() As String", which gives variable
        // a of type Long and variable b, a String array.
        std::wstring list = l.code.substr(start);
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
            // WithEvents, 11 characters with its space, is dropped so that the name comes first.
            if (LCase(text).rfind(L"withevents ", 0) == 0) text = Trim(text.substr(11));
            size_t n = 0;
            while (n < text.size() && IsNameChar(text[n])) ++n;
            v.name = text.substr(0, n);
            std::wstring rest = Trim(text.substr(n));
            // Bounds in parentheses mark an array and are skipped up to the first ")".
            if (!rest.empty() && rest[0] == L'(') {
                v.array = true;
                rest = Trim(rest.substr(rest.find(L')') + 1));
            }
            bool ignored = false;
            v.type = TypeAfter(rest, 0, ignored);
            // As New X declares a variable of type X, so the New is cut.
            if (LCase(v.type).rfind(L"new ", 0) == 0) v.type = Trim(v.type.substr(4));
            if (!v.name.empty()) members.push_back(v);
        }
    }
    return members;
}

// The lower-case names of the project's Types ("type") or Enums ("enum").
std::set<std::wstring> DeclaredNames(const std::vector<ProjectModule>& modules, const wchar_t* kind) {
    // A line whose first word, after an optional Public or Private, is kind gives the next word as
    // a name, already lower case from LowerWords. Example: "Private Enum Colour" with kind enum
    // adds colour, while End Type lines start with end and add nothing.
    std::set<std::wstring> names;
    for (const ProjectModule& module : modules)
        for (const LogicalLine& l : LogicalLines(module.lines)) {
            std::vector<std::wstring> words = LowerWords(l.code);
            size_t at = !words.empty() && (words[0] == L"public" || words[0] == L"private") ? 1 : 0;
            if (at + 1 < words.size() && words[at] == kind) names.insert(words[at + 1]);
        }
    return names;
}

// Two parameter lists a caller cannot tell apart.
bool SameParameters(const std::vector<Parameter>& a, const std::vector<Parameter>& b) {
    // Names are not compared, only what a caller passes by position: count, flags, type and
    // default, the last two case-insensitively. So (a As Long) and (b As long) match.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].optional != b[i].optional || a[i].byVal != b[i].byVal || a[i].paramArray != b[i].paramArray ||
            a[i].array != b[i].array || LCase(a[i].type) != LCase(b[i].type) ||
            LCase(a[i].defaultValue) != LCase(b[i].defaultValue))
            return false;
    return true;
}

// Joins the first count parameter names with commas, and a count beyond the list is capped.
// Example: names a, b, c with count 2 give "a, b".
std::wstring Arguments(const std::vector<Parameter>& parameters, size_t count) {
    std::wstring text;
    for (size_t i = 0; i < count && i < parameters.size(); ++i) text += (i ? L", " : L"") + parameters[i].name;
    return text;
}

}  // namespace

ImplementResult ImplementInterfaces(const ImplementRequest& request) {
    ImplementResult result;
    // Every early return leaves the module's lines unchanged in after.
    result.after = request.lines;
    if (request.moduleKind == kStandardModule) {
        result.refusal = L"A standard module cannot implement an interface: Implements is for class modules.";
        return result;
    }
    if (request.moduleKind == 100) {
        result.refusal = L"A document module (a worksheet or workbook module) that implements an interface is known "
                         L"to crash its host: implement it in a class module instead.";
        return result;
    }
    // The Implements lines, in order.
    std::vector<std::wstring> interfaces;
    // Each logical line whose first word is Implements names an interface, and the 10 characters
    // of the keyword are cut from the trimmed code. Example: "Implements IShape" gives IShape.
    for (const LogicalLine& l : LogicalLines(request.lines)) {
        std::vector<std::wstring> words = LowerWords(l.code);
        if (words.size() >= 2 && words[0] == L"implements") {
            std::wstring text = Trim(l.code);
            interfaces.push_back(Trim(text.substr(10)));
        }
    }
    if (interfaces.empty()) {
        result.refusal = L"The module has no Implements line: add one (for example \"Implements IShape\"), then "
                         L"choose this command again.";
        return result;
    }

    // What the project declares: its classes, and the Types of its
    // standard modules, which no class's Public member can take.
    std::set<std::wstring> classes;
    // Types and Enums are collected from every module in otherModules, not only standard ones. A
    // Type name found in userTypes makes a member be left out below.
    for (const ProjectModule& module : request.otherModules)
        if (module.kind != kStandardModule) classes.insert(LCase(module.name));
    std::set<std::wstring> userTypes = DeclaredNames(request.otherModules, L"type");
    std::set<std::wstring> enums = DeclaredNames(request.otherModules, L"enum");
    // Decides how a value of the type is assigned: Value means a plain assignment and a Let,
    // Object means Set, and Either means a runtime IsObject test with both Let and Set. The order
    // matters: an array or project Enum is Value, a project class or Object is Object, Variant is
    // Either, and VB value types are Value. Anything else goes to request.kindOf, or is Object
    // when no callback is given.
    auto kindOf = [&](const std::wstring& type, bool array) {
        std::wstring lower = LCase(type);
        if (array || enums.count(lower)) return AsTypeKind::Value;
        if (classes.count(lower) || lower == L"object") return AsTypeKind::Object;
        if (lower == L"variant") return AsTypeKind::Either;
        if (IsVbValueType(type)) return AsTypeKind::Value;
        return request.kindOf ? request.kindOf(type) : AsTypeKind::Object;
    };

    // These are the class's own members. implemented is keyed on kind and lower-case name, so a
    // procedure already in the module is not written again and a second run adds only what is
    // missing.
    std::vector<Member> own = Members(request.lines);
    std::set<std::wstring> implemented;  // "get ishape_area"
    for (const Member& m : own) implemented.insert(m.kind + L" " + LCase(m.name));
    // Returns the class's first Public member of that kind with that name, compared
    // case-insensitively.
    auto ownPublic = [&](const std::wstring& kind, const std::wstring& name) -> const Member* {
        for (const Member& m : own)
            if (m.isPublic && m.kind == kind && LCase(m.name) == LCase(name)) return &m;
        return nullptr;
    };

    std::wstring text;  // the new procedures
    // Each procedure text ends in CR LF, so the CR LF put before it leaves a blank line between
    // procedures and before the first one. written gets the Interface_Member name once per
    // procedure, so a variable may appear up to three times.
    auto add = [&](const std::wstring& written, const std::wstring& procedure) {
        text += L"\r\n" + procedure;
        result.written.push_back(written);
    };
    for (const std::wstring& x : interfaces) {
        // When several modules share the interface's name, compared case-insensitively, the last
        // one wins.
        const ProjectModule* source = nullptr;
        for (const ProjectModule& module : request.otherModules)
            if (LCase(module.name) == LCase(x)) source = &module;
        if (!source || source->kind == kStandardModule) {
            result.leftOut.push_back(x + L": not a class module of this project (an interface from a referenced "
                                         L"library is not handled yet)");
            continue;
        }
        for (const Member& m : Members(source->lines)) {
            if (!m.isPublic) continue;
            // full is the procedure name VBA expects for an implemented member, such as
            // IShape_Area; label, such as IShape.Area, is used in messages and in the error text.
            std::wstring full = x + L"_" + m.name, label = x + L"." + m.name;
            if (m.kind == L"event") {
                result.leftOut.push_back(label + L": an event is not part of what a class implements");
                continue;
            }
            std::wstring why;
            // Each reason overwrites the one before it, so the last offending parameter is
            // reported, and a user-defined return or variable type overrides them all.
            for (const Parameter& p : m.parameters) {
                if (p.paramArray) why = L"a ParamArray parameter cannot be implemented";
                if (userTypes.count(LCase(p.type))) why = forms::Quoted(p.type) + L" is a user-defined type";
            }
            if (userTypes.count(LCase(m.type)) && (m.kind == L"function" || m.kind == L"get" || m.kind == L"variable"))
                why = forms::Quoted(m.type) + L" is a user-defined type";
            if (!why.empty()) {
                result.leftOut.push_back(label + L": " + why);
                continue;
            }
            std::wstring returns = m.type + (m.array ? L"()" : L"");
            AsTypeKind kind = kindOf(m.type, m.array);
            // Raises error 5 with the member's label; this body is used whenever there is no own
            // member to delegate to.
            auto raise = [&] { return L"    Err.Raise 5, , \"" + label + L" is not implemented\"\r\n"; };
            // Reads the class's own member into the procedure's result.
            auto getBody = [&](const std::wstring& source) {
                switch (kind) {
                case AsTypeKind::Object: return L"    Set " + full + L" = " + source + L"\r\n";
                case AsTypeKind::Either:
                    return L"    If IsObject(" + source + L") Then Set " + full + L" = " + source + L" Else " + full +
                           L" = " + source + L"\r\n";
                default: return L"    " + full + L" = " + source + L"\r\n";
                }
            };
            if (m.kind == L"variable") {
                // A Public variable is a Property Get and its Let, Set or both.
                const Member* same = nullptr;
                // same is the class's own Public variable or Property Get with the same name, type
                // and array flag; when several match, the last one is kept.
                for (const Member& o : own)
                    if (o.isPublic && LCase(o.name) == LCase(m.name) && LCase(o.type) == LCase(m.type) &&
                        o.array == m.array && (o.kind == L"variable" || o.kind == L"get"))
                        same = &o;
                // When same exists, the Get reads the class's member by its name.
                if (!implemented.count(L"get " + LCase(full)))
                    add(full, L"Private Property Get " + full + L"() As " + returns + L"\r\n" +
                                  (same ? getBody(m.name) : raise()) + L"End Property\r\n");
                // VBA does not accept an array parameter ByVal, so an array RHS is passed ByRef.
                std::wstring byVal = m.array ? L"" : L"ByVal ";
                for (const wchar_t* setter : {L"let", L"set"}) {
                    // A Let is written unless the type is Object, and a Set unless it is Value. So
                    // a Variant gets both, a Long only a Let, and a class only a Set.
                    bool wanted = std::wstring(setter) == L"let" ? kind != AsTypeKind::Object : kind != AsTypeKind::Value;
                    if (!wanted || implemented.count(std::wstring(setter) + L" " + LCase(full))) continue;
                    bool isSet = std::wstring(setter) == L"set";
                    // Assigning to the class's member is possible when it is a variable, or when
                    // its Get has a Public Let or Set of that name beside it; otherwise the setter
                    // raises. Example output: "Private Property Let IShape_Width(ByVal RHS As
                    // Long)", then "Width = RHS", then "End Property".
                    bool delegate = same && (same->kind == L"variable" || ownPublic(setter, m.name));
                    add(full, std::wstring(L"Private Property ") + (isSet ? L"Set " : L"Let ") + full + L"(" + byVal +
                                  L"RHS" + (m.array ? L"()" : L"") + L" As " + m.type + L")\r\n" +
                                  (delegate ? std::wstring(isSet ? L"    Set " : L"    ") + m.name + L" = RHS\r\n"
                                            : raise()) +
                                  L"End Property\r\n");
                }
                continue;
            }
            if (implemented.count(m.kind + L" " + LCase(full))) continue;
            // A same-named own member is used only when callers could not tell the two apart: the
            // same parameters and, for a Function or Get, the same return type and array flag.
            // Otherwise the procedure raises.
            const Member* same = ownPublic(m.kind, m.name);
            if (same && (!SameParameters(same->parameters, m.parameters) ||
                         ((m.kind == L"function" || m.kind == L"get") &&
                          (LCase(same->type) != LCase(m.type) || same->array != m.array))))
                same = nullptr;
            // A Get without parameters can also read a Public variable with the same name, type
            // and array flag.
            if (!same && m.kind == L"get" && m.parameters.empty())
                for (const Member& o : own)
                    if (o.isPublic && o.kind == L"variable" && LCase(o.name) == LCase(m.name) &&
                        LCase(o.type) == LCase(m.type) && o.array == m.array)
                        same = &o;
            // Example: Area with no parameters gives Area, and Item(i As Long) gives Item(i).
            std::wstring call = m.name + (m.parameters.empty() ? L"" : L"(" + Arguments(m.parameters, m.parameters.size()) + L")");
            std::wstring header, body, end;
            if (m.kind == L"sub") {
                // The header copies the interface's parameter text as written, so the names that
                // Arguments passes on are this procedure's own parameters.
                header = L"Private Sub " + full + L"(" + m.parameterText + L")\r\n";
                body = same ? L"    Call " + m.name + L"(" + Arguments(m.parameters, m.parameters.size()) + L")\r\n" : raise();
                // A Sub without parameters is called by its bare name.
                if (same && m.parameters.empty()) body = L"    " + m.name + L"\r\n";
                end = L"End Sub\r\n";
            } else if (m.kind == L"function") {
                header = L"Private Function " + full + L"(" + m.parameterText + L") As " + returns + L"\r\n";
                // A Function without parameters is called as Name().
                body = same ? getBody(m.name + L"(" + Arguments(m.parameters, m.parameters.size()) + L")") : raise();
                end = L"End Function\r\n";
            } else if (m.kind == L"get") {
                header = L"Private Property Get " + full + L"(" + m.parameterText + L") As " + returns + L"\r\n";
                body = same ? getBody(call) : raise();
                end = L"End Property\r\n";
            } else {
                // Let and Set: the last parameter is the value.
                bool isSet = m.kind == L"set";
                header = std::wstring(L"Private Property ") + (isSet ? L"Set " : L"Let ") + full + L"(" + m.parameterText +
                         L")\r\n";
                // The last parameter is the value and those before it are indexes. Example:
                // Property Let Item(i As Long, v As Variant) gives "Item(i) = v". With no
                // parameters, value is empty and the body raises.
                size_t indexes = m.parameters.empty() ? 0 : m.parameters.size() - 1;
                std::wstring target = m.name + (indexes ? L"(" + Arguments(m.parameters, indexes) + L")" : L"");
                std::wstring value = m.parameters.empty() ? L"" : m.parameters.back().name;
                body = same && !value.empty() ? std::wstring(isSet ? L"    Set " : L"    ") + target + L" = " + value + L"\r\n"
                                              : raise();
                end = L"End Property\r\n";
            }
            add(full, header + body + end);
        }
    }
    // Nothing was generated, so after keeps the original lines.
    if (text.empty()) return result;

    // Trailing blank lines of the module are dropped, so that exactly one blank line, the empty
    // first line of added, separates it from the new code. The empty last line left by the final
    // CR LF is dropped too.
    std::vector<std::wstring> after = request.lines;
    while (!after.empty() && Trim(after.back()).empty()) after.pop_back();
    std::vector<std::wstring> added = SplitLines(text);
    while (!added.empty() && added.back().empty()) added.pop_back();
    // An empty module gets no leading blank line.
    if (after.empty() && !added.empty() && added.front().empty()) added.erase(added.begin());
    result.firstNewProcedure = long(after.size()) + (after.empty() ? 1 : 2);
    after.insert(after.end(), added.begin(), added.end());
    result.after = after;
    return result;
}

ExtractResult ExtractInterface(const ExtractRequest& request) {
    ExtractResult result;
    // Every refusal returns the class's lines unchanged in implemented.after.
    result.implemented.after = request.lines;
    if (request.moduleKind == kStandardModule || request.moduleKind == 100) {
        // The refusal text comes from ImplementInterfaces, which checks the module kind before
        // reading any lines, so a request with only the kind set is enough.
        ImplementRequest probe;
        probe.moduleKind = request.moduleKind;
        result.refusal = ImplementInterfaces(probe).refusal;
        return result;
    }
    // Example: class Shape gives IShape. An existing module of that name, in any case, causes a
    // refusal.
    result.interfaceName = L"I" + request.className;
    for (const ProjectModule& module : request.otherModules)
        if (LCase(module.name) == LCase(result.interfaceName)) {
            result.refusal = L"The project has a module named " + result.interfaceName +
                             L" already: rename it, then choose this command again.";
            return result;
        }
    // The name must be free in the whole project: no Type or Enum anywhere,
    // no Public member of a standard module, no member of the class.
    std::wstring lowerName = LCase(result.interfaceName);
    // Sets a refusal that names what holds the name and where; each caller returns right after.
    auto taken = [&](const std::wstring& what, const std::wstring& where) {
        result.refusal = L"The name " + result.interfaceName + L" is taken in the project (" + what + L" in " + where +
                         L"): rename it, then choose this command again.";
    };
    std::vector<ProjectModule> everyModule = request.otherModules;
    // The class itself is appended last, so its own Types, Enums and members are checked too; own
    // below identifies it by address.
    everyModule.push_back({request.className, request.moduleKind, request.lines});
    for (const ProjectModule& module : everyModule) {
        // Each module is checked on its own, so the refusal can name the one that declares the
        // Type or Enum.
        for (const wchar_t* kind : {L"type", L"enum"})
            if (DeclaredNames({module}, kind).count(lowerName)) {
                taken(std::wstring(kind == std::wstring(L"type") ? L"a Type" : L"an Enum"), module.name);
                return result;
            }
        bool own = &module == &everyModule.back();
        // Only standard modules and the class itself are searched for members, and in the class
        // even Private members count.
        if (module.kind != kStandardModule && !own) continue;
        for (const Member& m : Members(module.lines))
            if ((m.isPublic || own) && LCase(m.name) == lowerName) {
                taken(L"a member", module.name);
                return result;
            }
    }
    std::set<std::wstring> userTypes = DeclaredNames(request.otherModules, L"type");
    std::wstring text = L"Option Explicit\r\n";
    for (const Member& m : Members(request.lines)) {
        if (!m.isPublic) continue;
        if (request.firstLine > 0 &&
            (long(m.line) + 1 < request.firstLine || long(m.line) + 1 > request.lastLine))
            continue;
        std::wstring why;
        // As in ImplementInterfaces, a later reason overwrites an earlier one, and the return-type
        // check comes last.
        if (m.kind == L"event") why = L"an event is not part of what a class implements";
        for (const Parameter& p : m.parameters) {
            if (p.paramArray) why = L"a ParamArray parameter cannot be implemented";
            if (userTypes.count(LCase(p.type))) why = forms::Quoted(p.type) + L" is a user-defined type";
        }
        if (userTypes.count(LCase(m.type)) && m.kind != L"sub") why = forms::Quoted(m.type) + L" is a user-defined type";
        if (!why.empty()) {
            result.leftOut.push_back(m.name + L": " + why);
            continue;
        }
        std::wstring returns = m.type + (m.array ? L"()" : L"");
        // A variable stays a Public variable of the interface. Each procedure gets an empty body,
        // its parameter text as written and a blank line before it.
        if (m.kind == L"variable")
            text += L"Public " + m.name + (m.array ? L"()" : L"") + L" As " + m.type + L"\r\n";
        else if (m.kind == L"sub")
            text += L"\r\nPublic Sub " + m.name + L"(" + m.parameterText + L")\r\nEnd Sub\r\n";
        else if (m.kind == L"function")
            text += L"\r\nPublic Function " + m.name + L"(" + m.parameterText + L") As " + returns + L"\r\nEnd Function\r\n";
        else if (m.kind == L"get")
            text += L"\r\nPublic Property Get " + m.name + L"(" + m.parameterText + L") As " + returns +
                    L"\r\nEnd Property\r\n";
        else
            text += L"\r\nPublic Property " + std::wstring(m.kind == L"let" ? L"Let " : L"Set ") + m.name + L"(" +
                    m.parameterText + L")\r\nEnd Property\r\n";
        result.extracted.push_back(m.name);
    }
    // With no extracted members, the refusal either says there are none or lists the reasons, at
    // most 20 of them; 23 reasons give 20 lines and "and 3 more".
    if (result.extracted.empty()) {
        std::wstring where = request.firstLine > 0 ? L" in the selection" : L"";
        if (result.leftOut.empty()) {
            result.refusal = L"The class has no Public member to put into an interface" + where + L".";
        } else {
            // It has some, and each one's reason is what the user needs.
            result.refusal = L"No Public member of the class" + where + L" can be put into an interface:";
            for (size_t k = 0; k < result.leftOut.size() && k < 20; ++k) result.refusal += L"\r\n" + result.leftOut[k];
            if (result.leftOut.size() > 20)
                result.refusal += L"\r\nand " + std::to_wstring(result.leftOut.size() - 20) + L" more";
        }
        return result;
    }
    // SplitLines leaves an empty last line after the final CR LF; that line and any other trailing
    // empty lines are removed.
    result.interfaceLines = SplitLines(text);
    while (!result.interfaceLines.empty() && result.interfaceLines.back().empty()) result.interfaceLines.pop_back();

    // "Implements" after the Option lines, then the implementations.
    std::vector<std::wstring> withImplements = request.lines;
    // at ends just after the last line starting with Option, case-insensitively, or stays 0 when
    // there is none, so Implements goes after the Option lines or at the top. Example: Option
    // Explicit and Option Compare Text on the first two lines give at 2.
    size_t at = 0;
    for (size_t i = 0; i < withImplements.size(); ++i)
        if (LCase(Trim(withImplements[i])).rfind(L"option ", 0) == 0) at = i + 1;
    withImplements.insert(withImplements.begin() + long(at), L"Implements " + result.interfaceName);
    ImplementRequest implement;
    implement.lines = withImplements;
    implement.moduleKind = request.moduleKind;
    implement.otherModules = request.otherModules;
    // The new interface is added as a class module so that ImplementInterfaces finds it. Since the
    // class already has the Public members the interface was built from, the generated procedures
    // can delegate to them instead of raising.
    implement.otherModules.push_back({result.interfaceName, kClassModule, result.interfaceLines});
    implement.kindOf = request.kindOf;
    result.implemented = ImplementInterfaces(implement);
    return result;
}
