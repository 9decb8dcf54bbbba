// The names the user types: how the name field's text splits into property
// names, and which identifiers Visual Basic accepts.
#include "modQuillora.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <unordered_set>

#include <windows.h>

namespace {

const size_t kMaxIdentifier = 255;

// Words Visual Basic keeps for itself; an identifier may not be one of them.
// The language's reserved identifiers: statement and marker keywords,
// operators, the special forms and reserved names (Len, CInt, Debug, ...),
// the type names, literals, Rem, what the module format keeps (Attribute,
// VB_Name, ...) and the words reserved for later (Decimal, CDecl, DefDec).
const wchar_t* const kKeywords[] = {
    // statement keywords
    L"call", L"case", L"close", L"const", L"declare", L"defbool", L"defbyte", L"defcur", L"defdate", L"defdbl",
    L"defint", L"deflng", L"deflnglng", L"deflngptr", L"defobj", L"defsng", L"defstr", L"defvar", L"dim", L"do",
    L"else", L"elseif", L"end", L"endif", L"enum", L"erase", L"event", L"exit", L"for", L"friend", L"function",
    L"get", L"global", L"gosub", L"goto", L"if", L"implements", L"input", L"let", L"lock", L"loop", L"lset",
    L"next", L"on", L"open", L"option", L"print", L"private", L"public", L"put", L"raiseevent", L"redim",
    L"resume", L"return", L"rset", L"seek", L"select", L"set", L"static", L"stop", L"sub", L"type", L"unlock",
    L"wend", L"while", L"with", L"write",
    // marker keywords
    L"any", L"as", L"byref", L"byval", L"each", L"in", L"new", L"shared", L"until", L"withevents", L"optional",
    L"paramarray", L"preserve", L"spc", L"tab", L"then", L"to",
    // operators
    L"addressof", L"and", L"eqv", L"imp", L"is", L"like", L"mod", L"not", L"or", L"typeof", L"xor",
    // special forms and reserved names
    L"array", L"circle", L"inputb", L"lbound", L"scale", L"ubound", L"abs", L"cbool", L"cbyte", L"ccur",
    L"cdate", L"cdbl", L"cdec", L"cint", L"clng", L"clnglng", L"clngptr", L"csng", L"cstr", L"cvar", L"cverr",
    L"date", L"debug", L"doevents", L"fix", L"int", L"len", L"lenb", L"me", L"pset", L"sgn", L"string",
    // type names
    L"boolean", L"byte", L"currency", L"double", L"integer", L"long", L"longlong", L"longptr", L"single",
    L"variant",
    // literals, comments, the module format, reserved for later
    L"true", L"false", L"nothing", L"empty", L"null", L"rem", L"attribute", L"lineinput", L"vb_base",
    L"vb_control", L"vb_creatable", L"vb_customizable", L"vb_description", L"vb_exposed", L"vb_ext_key",
    L"vb_globalnamespace", L"vb_helpid", L"vb_invoke_func", L"vb_invoke_property", L"vb_invoke_propertyput",
    L"vb_invoke_propertyputref", L"vb_memberflags", L"vb_name", L"vb_predeclaredid",
    L"vb_procdata", L"vb_templatederived", L"vb_usermemid", L"vb_vardescription", L"vb_varhelpid",
    L"vb_varmemberflags", L"vb_varprocdata", L"vb_varusermemid", L"cdecl", L"decimal", L"defdec",
    // taken for a keyword by this program from the start
    L"step"};

// The type names among them, which a declaration may name after "As".
const wchar_t* const kReservedTypeNames[] = {L"boolean", L"byte",    L"currency", L"date",   L"double",
                                             L"integer", L"long",    L"longlong", L"longptr", L"single",
                                             L"string",  L"variant"};

bool IsReserved(const std::wstring& sLower) {
    for (const wchar_t* keyword : kKeywords)
        if (sLower == keyword) return true;
    return false;
}

bool IsLetter(wchar_t c) { return IsCharAlphaW(c) != FALSE; }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool IsSeparator(wchar_t c) {
    return c == L',' || c == L';' || c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

// The words of a statement: runs of anything but blanks, tabs, commas and
// parentheses, strings left out; a comma is a word of its own, since it
// separates the variables of one declaration.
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

void AddStatementNames(const std::vector<std::wstring>& words, std::set<std::wstring>& names) {
    static const std::set<std::wstring> modifiers = {L"private", L"public", L"dim", L"global", L"friend",
                                                     L"static", L"withevents"};
    size_t i = 0;
    bool declared = false;
    while (i < words.size() && modifiers.count(forms::LCase(words[i]))) {
        declared = true;
        ++i;
    }
    if (i >= words.size()) return;
    std::wstring kind = forms::LCase(words[i]);
    if (kind == L"property") {
        if (i + 2 < words.size()) names.insert(forms::LCase(words[i + 2]));
        return;
    }
    if (kind == L"sub" || kind == L"function" || kind == L"const" || kind == L"type" || kind == L"enum" ||
        kind == L"event") {
        if (i + 1 < words.size()) names.insert(forms::LCase(words[i + 1]));
        return;
    }
    if (kind == L"declare") {
        if (i + 2 < words.size()) names.insert(forms::LCase(words[i + 2]));
        return;
    }
    if (!declared) return;
    // Variables: "a As Long, b(3) As String": the first word of each part.
    bool expectName = true;
    for (; i < words.size(); ++i) {
        if (words[i] == L",") {
            expectName = true;
        } else if (expectName && forms::LCase(words[i]) != L"withevents") {
            names.insert(forms::LCase(words[i]));
            expectName = false;
        }
    }
}

const wchar_t* const kVbValueTypes[] = {L"boolean", L"byte",    L"currency", L"date",    L"decimal",
                                        L"double",  L"integer", L"long",     L"longlong", L"longptr",
                                        L"single",  L"string",  L"variant"};

}  // namespace

bool IsVbValueType(const std::wstring& sAsType) {
    std::wstring name = forms::LCase(forms::Trim(sAsType));
    for (const wchar_t* valueType : kVbValueTypes)
        if (name == valueType) return true;
    return false;
}

bool IsNameCharacter(wchar_t c) { return IsLetter(c) || IsDigit(c) || c == L'_' || c == L',' || c == L';'; }

bool IsIdentifierCharacter(wchar_t c) { return IsLetter(c) || IsDigit(c) || c == L'_'; }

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

// Looked up for every word of a project by the add-in: hashed once.
bool IsVbKeyword(const std::wstring& sLower) {
    static const std::unordered_set<std::wstring> keywords(std::begin(kKeywords), std::end(kKeywords));
    return keywords.count(sLower) > 0;
}

std::wstring IdentifierFault(const std::wstring& sIdentifier) {
    if (sIdentifier.empty() || !IsLetter(sIdentifier[0])) return L"must start with a letter";
    for (wchar_t c : sIdentifier)
        if (!IsLetter(c) && !IsDigit(c) && c != L'_') return L"may hold only letters, digits and \"_\"";
    if (sIdentifier.size() > kMaxIdentifier) return L"is longer than 255 characters";
    if (IsReserved(forms::LCase(sIdentifier))) return L"is a Visual Basic keyword";
    return L"";
}

std::wstring AsTypeNameFault(const std::wstring& sAsType) {
    std::wstring name = forms::Trim(sAsType);
    // An array type: "Long()".
    if (name.size() >= 2 && name.compare(name.size() - 2, 2, L"()") == 0) name.resize(name.size() - 2);
    if (name.empty()) return L"needs a name before \"()\"";
    std::wstring lower = forms::LCase(name);
    // Decimal lives only inside a Variant: no variable is declared with it.
    if (lower == L"decimal") return L"Decimal exists only inside a Variant (declare it As Variant, use CDec)";
    for (const wchar_t* typeName : kReservedTypeNames)
        if (lower == typeName) return L"";
    size_t start = 0;
    for (;;) {
        size_t dot = name.find(L'.', start);
        std::wstring part = name.substr(start, dot == std::wstring::npos ? std::wstring::npos : dot - start);
        if (part.empty()) return L"needs a name on each side of a dot";
        for (wchar_t c : part)
            if (!IsLetter(c) && !IsDigit(c) && c != L'_')
                return L"may hold only letters, digits, \"_\" and dots between names";
        if (!IsLetter(part[0])) return L"\"" + part + L"\" must start with a letter";
        if (IsReserved(forms::LCase(part))) return L"\"" + part + L"\" is a Visual Basic keyword";
        if (part.size() > kMaxIdentifier) return L"has a name longer than 255 characters";
        if (dot == std::wstring::npos) return L"";
        start = dot + 1;
    }
}

// Each statement line of a text: continued lines joined, the comment
// dropped, trailing blanks cut.
static void ForEachLogicalLine(const std::wstring& sText, const std::function<void(const std::wstring&)>& take) {
    std::wstring logical;
    size_t start = 0;
    while (start <= sText.size()) {
        size_t end = sText.find(L'\n', start);
        if (end == std::wstring::npos) end = sText.size();
        std::wstring line = WithoutComment(sText.substr(start, end - start));
        start = end + 1;
        size_t last = line.find_last_not_of(L" \t\r");
        line = last == std::wstring::npos ? L"" : line.substr(0, last + 1);
        // " _" at the end continues the statement on the next line.
        if (line.size() >= 2 && line.compare(line.size() - 2, 2, L" _") == 0) {
            logical += line.substr(0, line.size() - 1);
            continue;
        }
        logical += line;
        take(logical);
        logical.clear();
    }
}

// The names a text of Visual Basic declares: variables (each of
// "Private a As Long, b As String"), constants, procedures and properties.
void CollectDeclaredNames(const std::wstring& sText, std::set<std::wstring>& names) {
    ForEachLogicalLine(sText, [&](const std::wstring& statement) {
        std::vector<std::wstring> words = Words(statement);
        if (!words.empty() && forms::LCase(words[0]) != L"rem") AddStatementNames(words, names);
    });
}

// FNV-1a over the characters.
uint64_t NameHashes::Hash(const std::wstring& sName) {
    uint64_t hash = 14695981039346656037ull;
    for (wchar_t c : sName) {
        hash ^= uint64_t(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

void NameHashes::Insert(const std::wstring& sName) {
    uint64_t hash = Hash(sName);
    auto place = std::lower_bound(hashes_.begin(), hashes_.end(), hash);
    if (place == hashes_.end() || *place != hash) hashes_.insert(place, hash);
}

bool NameHashes::MayHold(const std::wstring& sName) const {
    return std::binary_search(hashes_.begin(), hashes_.end(), Hash(sName));
}

namespace {

// A line's statements: split at each ":" outside strings.
std::vector<std::wstring> Statements(const std::wstring& line) {
    std::vector<std::wstring> statements;
    std::wstring statement;
    bool inString = false;
    for (wchar_t c : line) {
        if (c == L'"') inString = !inString;
        if (c == L':' && !inString) {
            statements.push_back(statement);
            statement.clear();
            continue;
        }
        statement += c;
    }
    statements.push_back(statement);
    return statements;
}

}  // namespace

// Module level only: what stands between procedures. A procedure's header
// names the procedure (a property by its kind as well); nothing inside a
// procedure, a Type or an Enum counts.
void CollectModuleNames(const std::wstring& sText, std::set<std::wstring>& names) {
    static const std::set<std::wstring> modifiers = {L"private", L"public", L"friend", L"static", L"global"};
    std::wstring endOf;  // the block we are in ("sub", "type", ...), or none
    ForEachLogicalLine(sText, [&](const std::wstring& logical) {
        for (const std::wstring& statement : Statements(logical)) {
            std::vector<std::wstring> words = Words(statement);
            if (words.empty()) continue;
            if (!endOf.empty()) {
                if (forms::LCase(words[0]) == L"end" && words.size() > 1 && forms::LCase(words[1]) == endOf)
                    endOf.clear();
                continue;
            }
            size_t i = 0;
            while (i < words.size() && modifiers.count(forms::LCase(words[i]))) ++i;
            std::wstring kind = i < words.size() ? forms::LCase(words[i]) : L"";
            if (kind == L"property" && i + 2 < words.size()) {
                names.insert(forms::LCase(words[i + 1]) + L" " + forms::LCase(words[i + 2]));
                endOf = kind;
            } else if ((kind == L"sub" || kind == L"function" || kind == L"type" || kind == L"enum") &&
                       i + 1 < words.size()) {
                names.insert(forms::LCase(words[i + 1]));
                endOf = kind;
            } else {
                AddStatementNames(words, names);
            }
        }
    });
}
