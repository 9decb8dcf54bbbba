/*
 * Resolves the names in a project's Visual Basic modules to their declarations, recording each
 * declaration and each use of a name with its physical line and column. Each Binding constructor
 * passes the Binding to a Binder, whose Run reads every module into logical lines, procedure
 * ranges, statements split at colons and With objects. It then declares every module before
 * binding any, so a use may name something declared in a later module, and links Implements and
 * event-handler names last. Lookups go from a procedure's locals to its module's names to the
 * project tier, and a dot is followed through a Qualifier that says what the name before it
 * reaches. Binding then answers queries from the declarations_ and references_ it was filled with,
 * with byDeclaration_ indexing the references that resolved.
 */
#include "model/Binder.h"

#include "Forms.h"
#include "modQuillora.h"

#include <algorithm>
#include <map>

namespace model {

namespace {

// The token's lower form is compared, so callers pass the word already in lower case; a Symbol
// token never matches, even when its text is a word.
bool Is(const Token& token, const wchar_t* lower) { return token.kind == Token::Name && token.lower == lower; }
// Compares the token's text as written; only Symbol tokens count, so a name spelled like the
// symbol is not taken for it.
bool IsSymbol(const Token& token, const wchar_t* text) { return token.kind == Token::Symbol && token.text == text; }

// The type a type character gives a name ("Dim s$").
std::wstring SuffixType(const Token& token) {
    // A name's lower form leaves out its type character (Declare cuts names to that length), so
    // equal lengths mean there is none. Text "s$" with lower "s" gives "string"; plain "s" gives
    // "", as does a final character not in the list.
    if (token.kind != Token::Name || token.text.size() == token.lower.size()) return L"";
    switch (token.text.back()) {
    case L'%': return L"integer";
    case L'&': return L"long";
    case L'!': return L"single";
    case L'#': return L"double";
    case L'@': return L"currency";
    case L'$': return L"string";
    default: return L"";
    }
}

// "As [New] A.B" from `at` (the "As"): the type, lower case; `at` moves past it.
std::wstring TypeAfterAs(const std::vector<Token>& st, size_t& at) {
    // Returns "" without moving `at` when the token there is not As. For "As New A.B" it skips
    // New, joins the dotted parts as "a.b" and leaves `at` just past B; a dot not followed by a
    // name ends the type before that dot.
    if (at >= st.size() || !Is(st[at], L"as")) return L"";
    ++at;
    if (at < st.size() && Is(st[at], L"new")) ++at;
    std::wstring type;
    while (at < st.size() && st[at].kind == Token::Name) {
        type += st[at].lower;
        ++at;
        if (at + 1 < st.size() && IsSymbol(st[at], L".") && st[at + 1].kind == Token::Name) {
            type += L".";
            ++at;
        } else {
            break;
        }
    }
    return type;
}

// The index after the parenthesis that closes the one at `open`.
size_t AfterClosing(const std::vector<Token>& st, size_t open) {
    // Counts nesting from `open`, so in "f(g(1), 2) x" with open at the first "(" the result is
    // the index of x. With no matching parenthesis the result is st.size(), which callers treat as
    // the end.
    int depth = 0;
    for (size_t k = open; k < st.size(); ++k) {
        if (IsSymbol(st[k], L"(")) ++depth;
        if (IsSymbol(st[k], L")") && --depth == 0) return k + 1;
    }
    return st.size();
}

// What a declared name's declaration says of it: "()" after it (an
// array), and its type (after As, else by its type character). The index
// past the declaration's type.
size_t ReadShape(Declaration& d, const std::vector<Token>& st, size_t name, size_t end) {
    // In "Dim a(1 To 3) As Long", name at a, the "(" sets array, AfterClosing skips to As and the
    // type is "long"; in "Dim s$" there is no As, so the type character gives "string". Only the
    // parenthesis test is bounded by `end`.
    size_t after = name + 1;
    d.array = after < end && IsSymbol(st[after], L"(");
    if (d.array) after = AfterClosing(st, after);
    d.type = TypeAfterAs(st, after);
    if (d.type.empty()) d.type = SuffixType(st[name]);
    return after;
}

// Where the next item of a comma list starts: past the first comma outside
// parentheses in [from, end), or end.
size_t PastComma(const std::vector<Token>& st, size_t from, size_t end) {
    // Depth keeps commas of bounds or calls from splitting the list: in "a(1, 2) As Long, b" the
    // comma after Long is the one found, and the next item starts at b. With no further comma the
    // result is `end`, which ends the callers' loops.
    int depth = 0;
    for (size_t k = from; k < end; ++k) {
        if (IsSymbol(st[k], L"(")) ++depth;
        if (IsSymbol(st[k], L")")) --depth;
        if (depth == 0 && IsSymbol(st[k], L",")) return k + 1;
    }
    return end;
}

// The first word of a line's code, lower case.
std::wstring FirstWord(const std::wstring& code) {
    // Leading blanks and tabs are skipped; a blank line, or one whose first character is no
    // identifier character (a quote, "#", "."), gives "".
    size_t start = code.find_first_not_of(L" \t");
    if (start == std::wstring::npos) return L"";
    size_t end = start;
    while (end < code.size() && IsIdentChar(code[end])) ++end;
    return forms::LCase(code.substr(start, end - start));
}

// Where each procedure starts and ends, its first word telling a line
// apart at little cost (the model's procedures read their declarations too).
std::vector<model::Procedure> ProcedureRanges(const std::vector<LogicalLine>& logical) {
    // The first word is a cheap filter before ProcedureKind reads the whole line. Outside a
    // procedure only a start is looked for; inside, only an End line that EndsProcedure accepts
    // closes it, so ranges never nest or overlap. first and last are physical line numbers, and a
    // procedure still open at the module's end runs to its last physical line.
    std::vector<model::Procedure> procedures;
    bool inside = false;
    for (const LogicalLine& l : logical) {
        std::wstring first = FirstWord(l.code);
        if (!inside) {
            bool may = first == L"sub" || first == L"function" || first == L"property" || kModifiers.count(first);
            if (may && !ProcedureKind(l.code).empty()) {
                model::Procedure p;
                p.first = l.first;
                procedures.push_back(p);
                inside = true;
            }
            continue;
        }
        if (first == L"end" && EndsProcedure(l.code)) {
            procedures.back().last = l.last;
            inside = false;
        }
    }
    if (inside) procedures.back().last = logical.empty() ? 0 : logical.back().last;
    return procedures;
}

// Whether a line of a procedure's body matters to a binding about some
// names: one of them in it (as a whole word, any case), or a first word
// that declares, opens or closes a With block, or a colon (a label, or
// statements after one another).
bool Wanted(const std::wstring& code, const std::vector<std::wstring>& focus) {
    // Focus names are matched against the lower-cased code, so they must be given in lower case.
    // Only a whole word counts: for "total", "subtotal = 1" is passed over (a "b" before it) but
    // "x = total + 1" is wanted. Lines Run skips get no statements, so lines that may declare a
    // local or label, or open or close a With block, are kept even when they name nothing in
    // focus.
    std::wstring lower = forms::LCase(code);
    for (const std::wstring& name : focus)
        for (size_t at = lower.find(name); at != std::wstring::npos; at = lower.find(name, at + 1)) {
            bool before = at > 0 && IsIdentChar(lower[at - 1]);
            bool after = at + name.size() < lower.size() && IsIdentChar(lower[at + name.size()]);
            if (!before && !after) return true;
        }
    if (lower.find(L':') != std::wstring::npos) return true;
    std::wstring first = FirstWord(lower);
    return first == L"dim" || first == L"static" || first == L"const" || first == L"with" || first == L"end";
}

}  // namespace

// The binding is worked out in two passes over every module: first what
// each declares (so that a use may come before its declaration), then what
// each name names.
class Binder {
public:
    // Fills the given Binding in place; mods_ is the module list that the Binding points at.
    Binder(Binding& binding) : b_(binding), mods_(*binding.modules_) {}
    void Run();

private:
    // What a name stands for when a dot follows it.
    struct Qualifier {
        // None is what a Sub or other declaration without a value gives; LateBound is a Variant,
        // Object or untyped value whose members cannot be known; External is anything outside the
        // project or not followed further. The other kinds name what a dot can reach inside the
        // project.
        enum Kind { None, LateBound, External, StandardModule, Class, UserType, EnumType } kind = None;
        int target = -1;  // the module (StandardModule, Class) or declaration (UserType, EnumType)
    };
    // Everything read from one module. The per-logical-line vectors are indexed alike and get one
    // entry per logical line in Run, lines skipped for focus included.
    struct Scan {
        std::vector<LogicalLine> logical;
        std::vector<std::vector<std::vector<Token>>> statements;  // per logical line
        std::vector<std::vector<std::pair<size_t, size_t>>> pieces;  // per logical line: (offset, physical line)
        std::vector<int> procedureOf;                             // per logical line
        std::vector<int> procedureDecl;                           // per procedure: its declaration, or -1
        std::vector<std::unordered_map<std::wstring, int>> locals, labels;  // per procedure
        // Module-level lower-case names, each mapped to every declaration of that name in the
        // module in declaration order; a property's accessors share one entry.
        std::unordered_map<std::wstring, std::vector<int>> names;  // module level
        // The lower-cased first name after each Implements statement, matched against handler
        // prefixes.
        std::vector<std::wstring> implements;
        std::map<std::pair<size_t, size_t>, int> sites;  // (logical line, column) of a declared name
        std::vector<std::vector<Token>> withObject;        // per logical line: the innermost With's object
    };

    int Declare(Declaration d, size_t module, size_t logical, const Token& name);
    void DeclareModule(size_t m);
    void DeclareParameters(size_t m, size_t logical, const std::vector<Token>& st, size_t open, int procedure,
                           int owner);
    void BindModule(size_t m);
    void BindStatement(size_t m, size_t logical, const std::vector<Token>& st);
    void LinkImplementations(size_t m);
    // ambiguous is only ever set to true here, so callers start it at false.
    int Lookup(size_t m, int procedure, const std::wstring& lower, bool& ambiguous) const;
    // fromModule lets a module reach its own private members.
    int Member(const Qualifier& q, const std::wstring& lower, size_t fromModule) const;
    Qualifier QualifierOf(int declaration) const;
    Qualifier QualifierOfType(const std::wstring& type, size_t m) const;
    Qualifier QualifierOfTokens(std::vector<Token> tokens, size_t m, int procedure) const;
    std::pair<size_t, size_t> Physical(size_t m, size_t logical, size_t column) const;
    void AddReference(Reference r);

    Binding& b_;
    const std::vector<ProjectModule>& mods_;
    std::vector<Scan> scans_;
    // Names reachable from any module: every module's name, public Enums and their members, and
    // the public Types, procedures, properties, variables and constants of standard modules. A
    // name with more than one entry makes a use of it ambiguous.
    std::unordered_map<std::wstring, std::vector<int>> project_;  // the project tier
    // Lower-cased module name to that module's Module declaration.
    std::unordered_map<std::wstring, int> modules_;
    std::unordered_map<int, std::vector<int>> parametersOf_;  // procedure or property declaration: its parameters
};

std::pair<size_t, size_t> Binder::Physical(size_t m, size_t logical, size_t column) const {
    const auto& pieces = scans_[m].pieces[logical];
    size_t k = 0;
    while (k + 1 < pieces.size() && pieces[k + 1].first <= column) ++k;
    return {pieces[k].second, column - pieces[k].first};
}

// The name is cut to the lower form's length so a type character is left off ("s$" is stored as
// "s"). The site entry, keyed by logical line and token column, lets BindStatement mark this
// occurrence as the declaring one. Nothing here removes declarations, so the returned index stays
// valid.
int Binder::Declare(Declaration d, size_t module, size_t logical, const Token& name) {
    d.module = module;
    d.name = name.text.substr(0, name.lower.size());
    auto at = Physical(module, logical, name.column);
    d.line = at.first;
    d.column = at.second;
    int index = int(b_.declarations_.size());
    b_.declarations_.push_back(d);
    scans_[module].sites[{logical, name.column}] = index;
    return index;
}

// `open` is the "(" of the list and the loop stops before its ")". Modifiers are skipped and each
// name is read with ReadShape: "(ByVal a As Long, Optional b$ = 1)" declares a as "long" and b as
// "string". procedure is -1 unless the line is a procedure's header, so other parameters (a
// Declare's, say) are not made locals.
void Binder::DeclareParameters(size_t m, size_t logical, const std::vector<Token>& st, size_t open, int procedure,
                               int owner) {
    size_t end = AfterClosing(st, open);
    size_t k = open + 1;
    while (k + 1 < end) {
        while (k < end && st[k].kind == Token::Name &&
               (st[k].lower == L"optional" || st[k].lower == L"byval" || st[k].lower == L"byref" ||
                st[k].lower == L"paramarray"))
            ++k;
        if (k >= end || st[k].kind != Token::Name) break;
        Declaration d{Declaration::Parameter};
        d.procedure = procedure;
        d.owner = owner;
        d.isPublic = false;
        const Token& name = st[k];
        size_t after = ReadShape(d, st, k, end);
        int index = Declare(d, m, logical, name);
        // Parameters share the locals table, so a Dim of the same name in the body replaces this
        // entry.
        if (procedure >= 0) scans_[m].locals[size_t(procedure)][name.lower] = index;
        // Accessors of one property share an owner, so all their parameters gather in one list.
        if (owner >= 0) parametersOf_[owner].push_back(index);
        // On to the next parameter, past a default value.
        k = PastComma(st, after, end - 1);
    }
}

// Records declarations only; uses are bound after every module has been declared. The module
// itself comes first, reachable by name through modules_ and the project tier. Statements are then
// read line by line, and block holds the Type or Enum whose body is being read, so each statement
// up to the next End-led one becomes a member.
void Binder::DeclareModule(size_t m) {
    Scan& scan = scans_[m];
    const ProjectModule& module = mods_[m];
    {
        Declaration d{Declaration::Module};
        d.module = m;
        d.name = module.name;
        d.positioned = false;
        d.type = forms::LCase(module.name);
        int index = int(b_.declarations_.size());
        b_.declarations_.push_back(d);
        modules_[forms::LCase(module.name)] = index;
        project_[forms::LCase(module.name)].push_back(index);
    }
    bool standard = module.kind == kStandardModule;
    int block = -1;  // the Type or Enum being read
    for (size_t k = 0; k < scan.logical.size(); ++k) {
        int procedure = scan.procedureOf[k];
        // header marks the first logical line of a procedure, which holds its Sub, Function or
        // Property line and is read like module-level code; the procedure's other lines are its
        // body.
        bool header = procedure >= 0 && (k == 0 || scan.procedureOf[k - 1] != procedure);
        for (const std::vector<Token>& st : scan.statements[k]) {
            if (st.empty() || st[0].kind != Token::Name) continue;
            if (block >= 0) {
                // Any statement that starts with End closes the block.
                if (Is(st[0], L"end")) {
                    block = -1;
                    continue;
                }
                // Members are declared right after their Type or Enum with nothing in between,
                // which Member relies on when it scans forward from the parent.
                Declaration d{b_.declarations_[size_t(block)].kind == Declaration::Type ? Declaration::TypeMember
                                                                                         : Declaration::EnumMember};
                d.parent = block;
                // Members take the visibility of their block.
                d.isPublic = b_.declarations_[size_t(block)].isPublic;
                ReadShape(d, st, 0, st.size());
                int index = Declare(d, m, k, st[0]);
                // Enum members can be used unqualified, so they enter the module's names, and the
                // project tier when public; Type members are reached only through a dot.
                if (d.kind == Declaration::EnumMember) {
                    scan.names[st[0].lower].push_back(index);
                    if (d.isPublic) project_[st[0].lower].push_back(index);
                }
                continue;
            }
            // In a body only Dim, Static and Const declare, each comma-separated name becoming a
            // local: "Dim a As Long, b() As String" gives a and the array b. A later local of the
            // same name replaces the earlier entry.
            if (procedure >= 0 && !header) {
                // A procedure's own declarations.
                if (Is(st[0], L"dim") || Is(st[0], L"static") || Is(st[0], L"const")) {
                    for (size_t i = 1; i < st.size();) {
                        if (Is(st[i], L"withevents")) ++i;
                        if (i >= st.size() || st[i].kind != Token::Name) break;
                        Declaration d{Declaration::Local};
                        d.procedure = procedure;
                        d.isPublic = false;
                        const Token& name = st[i];
                        size_t after = ReadShape(d, st, i, st.size());
                        scan.locals[size_t(procedure)][name.lower] = Declare(d, m, k, name);
                        i = PastComma(st, after, st.size());
                    }
                }
                continue;
            }
            // A label: a name and a colon at the start of a line.
            size_t i = 0;
            // Leading modifiers are consumed; Private or Dim makes the declaration private, and
            // `modified` records that some were seen, which later lets a bare name list ("Public x
            // As Long") be read as variables.
            bool isPublic = true, modified = false;
            while (i < st.size() && st[i].kind == Token::Name &&
                   (st[i].lower == L"public" || st[i].lower == L"private" || st[i].lower == L"friend" ||
                    st[i].lower == L"global" || st[i].lower == L"dim" || st[i].lower == L"static")) {
                if (st[i].lower == L"private" || st[i].lower == L"dim") isPublic = false;
                modified = true;
                ++i;
            }
            // A statement of modifiers alone declares nothing.
            if (i >= st.size()) continue;
            const std::wstring& word = st[i].lower;
            if ((word == L"type" || word == L"enum") && i + 1 < st.size()) {
                Declaration d{word == L"type" ? Declaration::Type : Declaration::Enum};
                // Types count as public only in standard modules, Enums in any module unless
                // Private. The block starts here and runs to the next End statement.
                d.isPublic = isPublic && (standard || word == L"enum");
                block = Declare(d, m, k, st[i + 1]);
                scan.names[st[i + 1].lower].push_back(block);
                if (d.isPublic) project_[st[i + 1].lower].push_back(block);
                continue;
            }
            // Only the first name after Implements is recorded, for LinkImplementations.
            if (word == L"implements" && i + 1 < st.size()) {
                scan.implements.push_back(st[i + 1].lower);
                continue;
            }
            bool isDeclare = word == L"declare";
            // A Declare [PtrSafe] Sub or Function is read like any procedure from here; being at
            // module level it has no header line, so its parameters stay out of the locals.
            if (isDeclare) {
                ++i;
                if (i < st.size() && Is(st[i], L"ptrsafe")) ++i;
                if (i >= st.size()) continue;
            }
            const std::wstring& kind = st[i].lower;
            if (kind == L"sub" || kind == L"function" || kind == L"property" || kind == L"event") {
                size_t at = i + 1;
                if (kind == L"property") ++at;  // Get, Let or Set
                if (at >= st.size() || st[at].kind != Token::Name) continue;
                const Token& name = st[at];
                int index = -1;
                bool property = kind == L"property";
                // st[i + 1] exists because `at` was already checked against the size.
                bool get = property && Is(st[i + 1], L"get");
                // A second accessor of a property (a Get after a Let, say) takes the first
                // accessor's declaration, keeping one declaration per property name.
                if (property)
                    for (int other : scan.names[name.lower])
                        if (b_.declarations_[size_t(other)].kind == Declaration::Property) index = other;
                if (index >= 0) {
                    // Another accessor of the property: one name.
                    scan.sites[{k, name.column}] = index;
                    // A Get, whichever accessor comes first, makes the property a value, which
                    // QualifierOf then follows through its type.
                    if (get) b_.declarations_[size_t(index)].function = true;
                } else {
                    Declaration d{property ? Declaration::Property
                                           : kind == L"event" ? Declaration::Event : Declaration::Procedure};
                    d.isPublic = isPublic;
                    d.function = kind == L"function" || get;
                    index = Declare(d, m, k, name);
                    scan.names[name.lower].push_back(index);
                    // Only public procedures and properties of standard modules enter the project
                    // tier; Events, and members of class modules, are reached through their
                    // object.
                    if (standard && isPublic && d.kind != Declaration::Event) project_[name.lower].push_back(index);
                }
                // The header's declaration becomes its procedure's, which LinkImplementations
                // walks.
                if (header) scan.procedureDecl[size_t(procedure)] = index;
                size_t open = at + 1;
                std::wstring type;
                // The return type follows the parameter list when there is one, else the name
                // itself; with neither As nor a type character it stays empty.
                if (open < st.size() && IsSymbol(st[open], L"(")) {
                    DeclareParameters(m, k, st, open, header ? procedure : -1, index);
                    size_t after = AfterClosing(st, open);
                    type = TypeAfterAs(st, after);
                } else {
                    size_t after = open;
                    type = TypeAfterAs(st, after);
                }
                if (type.empty()) type = SuffixType(name);
                // Only a Function or a Get sets the type, so a Let or Set accessor never
                // overwrites the Get's.
                if (get || kind == L"function") b_.declarations_[size_t(index)].type = type;
                continue;
            }
            // Module-level variables and constants, such as "Public Const A = 1, B = 2" or
            // "Private x As Long, WithEvents y As C"; a Const without modifiers is private.
            if (kind == L"const" || modified) {
                bool constant = kind == L"const";
                if (constant) ++i;
                while (i < st.size()) {
                    bool withEvents = Is(st[i], L"withevents");
                    if (withEvents) ++i;
                    if (i >= st.size() || st[i].kind != Token::Name) break;
                    Declaration d{constant ? Declaration::Constant : Declaration::Variable};
                    d.isPublic = isPublic && modified && !(st[0].lower == L"dim");
                    d.withEvents = withEvents;
                    const Token& name = st[i];
                    size_t after = ReadShape(d, st, i, st.size());
                    int index = Declare(d, m, k, name);
                    scan.names[name.lower].push_back(index);
                    // Public variables of class modules stay out of the project tier: they are
                    // members of instances.
                    if (standard && d.isPublic) project_[name.lower].push_back(index);
                    i = PastComma(st, after, st.size());
                }
            }
        }
        // Labels: a name and a colon starting a line of a procedure's body.
        if (procedure >= 0 && !header && !scan.statements[k].empty()) {
            const std::vector<Token>& first = scan.statements[k][0];
            const std::wstring& code = scan.logical[k].code;
            // A label is a lone name as a line's first statement with more statements after it, so
            // "retry: n = n + 1" declares retry. A keyword in that place is never taken as a
            // label, and a colon followed by "=" is a named argument's sign.
            if (first.size() == 1 && first[0].kind == Token::Name && scan.statements[k].size() > 1 &&
                !IsVbKeyword(first[0].lower)) {
                // The colon is searched for in the logical code from just after the name.
                size_t colon = code.find(L':', first[0].column + first[0].text.size());
                if (colon != std::wstring::npos && (colon + 1 >= code.size() || code[colon + 1] != L'=')) {
                    Declaration d{Declaration::Label};
                    d.procedure = procedure;
                    d.isPublic = false;
                    scan.labels[size_t(procedure)][first[0].lower] = Declare(d, m, k, first[0]);
                }
            }
        }
    }
}

// Untyped, Variant and Object values give LateBound; a module name gives Class for a class module
// and External for a standard one. Otherwise a Type or Enum is looked for, in this module first,
// so its own Type comes before the project's. A Type gives UserType, whose members a dot reaches,
// an Enum gives External, and anything else ("long", "a.b") is External too.
Binder::Qualifier Binder::QualifierOfType(const std::wstring& type, size_t m) const {
    Qualifier q;
    if (type.empty() || type == L"variant" || type == L"object") {
        q.kind = Qualifier::LateBound;
        return q;
    }
    auto module = modules_.find(type);
    if (module != modules_.end()) {
        const Declaration& d = b_.declarations_[size_t(module->second)];
        q.kind = mods_[d.module].kind == kStandardModule ? Qualifier::External : Qualifier::Class;
        q.target = int(d.module);
        return q;
    }
    // A Type or Enum: the module's own first, then the project's.
    auto find = [&](const std::unordered_map<std::wstring, std::vector<int>>& names) {
        auto at = names.find(type);
        if (at == names.end()) return -1;
        for (int d : at->second)
            if (b_.declarations_[size_t(d)].kind == Declaration::Type || b_.declarations_[size_t(d)].kind == Declaration::Enum)
                return d;
        return -1;
    };
    int d = find(scans_[m].names);
    if (d < 0) d = find(project_);
    if (d >= 0) {
        q.kind = b_.declarations_[size_t(d)].kind == Declaration::Type ? Qualifier::UserType : Qualifier::External;
        q.target = d;
        return q;
    }
    q.kind = Qualifier::External;
    return q;
}

// An unresolved (negative) declaration gives External. A module or Enum name qualifies its own
// members (Module1.Run, Colors.Red); a Sub, or a property with no Get, gives None as it has no
// value. Values and functions go through their declared type; other kinds (Types, Events, labels,
// Enum members) give None.
Binder::Qualifier Binder::QualifierOf(int declaration) const {
    Qualifier q;
    if (declaration < 0) {
        q.kind = Qualifier::External;
        return q;
    }
    const Declaration& d = b_.declarations_[size_t(declaration)];
    switch (d.kind) {
    case Declaration::Module:
        q.kind = mods_[d.module].kind == kStandardModule ? Qualifier::StandardModule : Qualifier::Class;
        q.target = int(d.module);
        return q;
    case Declaration::Enum:
        q.kind = Qualifier::EnumType;
        q.target = declaration;
        return q;
    case Declaration::Procedure:
    case Declaration::Property:
        if (!d.function) return q;
        return QualifierOfType(d.type, d.module);
    case Declaration::Variable:
    case Declaration::Constant:
    case Declaration::Local:
    case Declaration::Parameter:
    case Declaration::TypeMember:
        return QualifierOfType(d.type, d.module);
    default: return q;
    }
}

// A With block's object as written ("this.Address", "people(1)"): followed
// name by name.
Binder::Qualifier Binder::QualifierOfTokens(std::vector<Token> tokens, size_t m, int procedure) const {
    Qualifier q;
    q.kind = Qualifier::External;
    if (tokens.empty()) return q;
    if (Is(tokens[0], L"new")) {
        size_t at = 0;
        tokens.insert(tokens.begin(), Token{Token::Name, L"As", L"as", 0});
        return QualifierOfType(TypeAfterAs(tokens, at), m);
    }
    bool first = true;
    for (size_t k = 0; k < tokens.size(); ++k) {
        const Token& t = tokens[k];
        if (t.kind == Token::Symbol && t.text == L"(") {
            k = AfterClosing(tokens, k) - 1;
            continue;
        }
        if (t.kind == Token::Symbol) continue;
        if (t.kind != Token::Name) return Qualifier{Qualifier::External, -1};
        int d;
        if (first) {
            bool ambiguous = false;
            // -2 marks Me, which no lookup returns, and stands for this module's class.
            d = Is(t, L"me") ? -2 : Lookup(m, procedure, t.lower, ambiguous);
            if (d == -2) {
                q = Qualifier{Qualifier::Class, int(m)};
                first = false;
                continue;
            }
        } else {
            if (q.kind == Qualifier::LateBound || q.kind == Qualifier::External) return q;
            d = Member(q, t.lower, m);
        }
        first = false;
        q = QualifierOf(d);
    }
    return q;
}

// In a module only a declaration that is public or in the asking module counts, and Types and
// Enums are skipped. For a Type or Enum the members are the declarations right after it whose
// parent is it, compared without case; the scan stops at the first declaration that is not one.
int Binder::Member(const Qualifier& q, const std::wstring& lower, size_t fromModule) const {
    switch (q.kind) {
    case Qualifier::StandardModule:
    case Qualifier::Class: {
        const Scan& scan = scans_[size_t(q.target)];
        auto at = scan.names.find(lower);
        if (at == scan.names.end()) return -1;
        for (int d : at->second) {
            const Declaration& decl = b_.declarations_[size_t(d)];
            bool reachable = decl.isPublic || size_t(q.target) == fromModule;
            if (reachable && decl.kind != Declaration::Type && decl.kind != Declaration::Enum) return d;
        }
        return -1;
    }
    case Qualifier::UserType:
    case Qualifier::EnumType:
        for (size_t d = size_t(q.target) + 1; d < b_.declarations_.size() && b_.declarations_[d].parent == q.target; ++d)
            if (forms::LCase(b_.declarations_[d].name) == lower) return int(d);
        return -1;
    default: return -1;
    }
}

// Search order: the procedure's locals (its parameters included), then this module's names,
// private ones too but no Events, then the project tier. Two project entries under one name set
// ambiguous and return -1: a Public Sub Init in two standard modules is ambiguous from a third
// module but found at once inside either of them.
int Binder::Lookup(size_t m, int procedure, const std::wstring& lower, bool& ambiguous) const {
    const Scan& scan = scans_[m];
    if (procedure >= 0) {
        auto local = scan.locals[size_t(procedure)].find(lower);
        if (local != scan.locals[size_t(procedure)].end()) return local->second;
    }
    auto own = scan.names.find(lower);
    if (own != scan.names.end())
        for (int d : own->second)
            if (b_.declarations_[size_t(d)].kind != Declaration::Event) return d;
    auto found = project_.find(lower);
    if (found == project_.end()) return -1;
    if (found->second.size() > 1) {
        ambiguous = true;
        return -1;
    }
    return found->second.front();
}

// The new reference's index is the size of references_ before the push; unresolved references
// (late-bound or ambiguous uses) are kept but not indexed.
void Binder::AddReference(Reference r) {
    if (r.declaration >= 0) b_.byDeclaration_[r.declaration].push_back(b_.references_.size());
    b_.references_.push_back(std::move(r));
}

// Tokens are taken left to right, and for each name the bound declaration (named) and what a dot
// after it reaches (qualifiers) are kept by token index, so a later dot, call or named argument
// can look back. In order: Me, a name's declaring site, keywords, names after a dot, named
// arguments, labels after GoTo, GoSub or Resume, RaiseEvent targets, and last a plain scope
// lookup.
void Binder::BindStatement(size_t m, size_t logical, const std::vector<Token>& st) {
    Scan& scan = scans_[m];
    int procedure = scan.procedureOf[logical];
    // What each name token names, for the dot after it.
    std::vector<int> named(st.size(), -1);
    std::vector<Qualifier> qualifiers(st.size());
    for (size_t j = 0; j < st.size(); ++j) {
        const Token& t = st[j];
        if (t.kind != Token::Name) continue;
        Reference r;
        r.module = m;
        auto at = Physical(m, logical, t.column);
        r.line = at.first;
        r.column = at.second;
        // The length counts the name without its type character.
        r.length = t.lower.size();
        r.lower = t.lower;
        bool afterDot = j > 0 && IsSymbol(st[j - 1], L".");
        // Me binds nothing itself but lets the next dot reach this module's members.
        if (Is(t, L"me") && !afterDot) {
            qualifiers[j] = Qualifier{Qualifier::Class, int(m)};
            continue;
        }
        // The occurrence DeclareModule recorded as a declaration binds to it directly and is
        // marked as declaring.
        auto site = scan.sites.find({logical, t.column});
        if (site != scan.sites.end()) {
            r.declaration = site->second;
            r.declares = true;
            named[j] = site->second;
            qualifiers[j] = QualifierOf(site->second);
            AddReference(r);
            continue;
        }
        // Keywords are skipped only when no dot comes before them, so a member spelled like a
        // keyword is still bound.
        if (!afterDot && IsVbKeyword(t.lower)) continue;
        if (afterDot) {
            Qualifier q;
            // For "a.b" the qualifier is whatever a reached.
            if (j >= 2 && st[j - 2].kind == Token::Name) {
                q = qualifiers[j - 2];
            } else if (j >= 2 && IsSymbol(st[j - 2], L")")) {
                // The name whose call or index the parenthesis closes.
                int depth = 0;
                // Walks back from the ")" to its matching "("; if none matches, k stops at 0 and
                // nothing is bound through it.
                size_t k = j - 2;
                for (;; --k) {
                    if (IsSymbol(st[k], L")")) ++depth;
                    if (IsSymbol(st[k], L"(") && --depth == 0) break;
                    if (k == 0) break;
                }
                q = k > 0 && st[k - 1].kind == Token::Name ? qualifiers[k - 1] : Qualifier{Qualifier::External, -1};
                // An index of an array names an element; parentheses after
                // an object that is no array call its default member, which
                // the text does not tell: nothing is bound through it.
                int called = k > 0 ? named[k - 1] : -1;
                if (called >= 0) {
                    const Declaration& d = b_.declarations_[size_t(called)];
                    bool value = d.kind == Declaration::Variable || d.kind == Declaration::Local ||
                                 d.kind == Declaration::Parameter || d.kind == Declaration::TypeMember;
                    // With "Dim people() As Person", "people(2).Name" reaches Person's Name; with
                    // "Dim p As Person", "p(2).Name" binds nothing. A Variant or Object value
                    // stays late-bound, and a function's result goes through its return type.
                    if (value && !d.array && q.kind != Qualifier::LateBound) q = Qualifier{Qualifier::External, -1};
                }
            } else {
                // Inside With: the block's object.
                q = QualifierOfTokens(scan.withObject[logical], m, procedure);
            }
            // Through a Variant or Object the member cannot be resolved: the use is kept without a
            // declaration but flagged, so LateBoundUses finds it by name, and any dot after it
            // stays late-bound too.
            if (q.kind == Qualifier::LateBound) {
                r.lateBound = true;
                qualifiers[j] = Qualifier{Qualifier::LateBound, -1};
                AddReference(r);
                continue;
            }
            // Outside the project, or after a Sub, nothing is recorded and the chain stays
            // External.
            if (q.kind == Qualifier::External || q.kind == Qualifier::None) {
                qualifiers[j] = Qualifier{Qualifier::External, -1};
                continue;
            }
            // An unmatched member (-1) is not recorded but still sets named and qualifiers, so
            // later dots become External.
            r.declaration = Member(q, t.lower, m);
            named[j] = r.declaration;
            qualifiers[j] = QualifierOf(r.declaration);
            if (r.declaration >= 0) AddReference(r);
            continue;
        }
        // For "Run count:=3" or "x = Run(count:=3)" the callee is found first: the name before the
        // innermost unclosed "(" to the left, else the statement's first name other than Call,
        // followed along dots to the last name ("M.Run count:=3" gives Run). The callee was bound
        // earlier in this loop, so named holds its declaration and the argument binds to its
        // parameter of that name.
        if (j + 1 < st.size() && IsSymbol(st[j + 1], L":=")) {
            // A named argument: the parameter of the procedure called.
            int depth = 0;
            size_t callee = st.size();
            for (size_t k = j; k-- > 0;) {
                if (IsSymbol(st[k], L")")) ++depth;
                if (IsSymbol(st[k], L"(")) {
                    if (depth == 0) {
                        if (k > 0 && st[k - 1].kind == Token::Name) callee = k - 1;
                        break;
                    }
                    --depth;
                }
            }
            if (callee == st.size())
                for (size_t k = 0; k < j; ++k)
                    if (st[k].kind == Token::Name && !Is(st[k], L"call")) {
                        callee = k;
                        while (callee + 2 < j && IsSymbol(st[callee + 1], L".")) callee += 2;
                        break;
                    }
            // A callee that did not resolve, or has no recorded parameters, leaves the argument
            // unbound and unrecorded; with several matching parameters the last is taken.
            if (callee < st.size() && named[callee] >= 0) {
                auto params = parametersOf_.find(named[callee]);
                if (params != parametersOf_.end())
                    for (int p : params->second)
                        if (forms::LCase(b_.declarations_[size_t(p)].name) == t.lower) r.declaration = p;
            }
            if (r.declaration >= 0) AddReference(r);
            continue;
        }
        bool labelPlace = j > 0 && st[j - 1].kind == Token::Name &&
                          (st[j - 1].lower == L"goto" || st[j - 1].lower == L"gosub" || st[j - 1].lower == L"resume");
        // Labels are looked up only in the current procedure ("On Error GoTo Handler"); a name
        // there that is no label of it binds nothing.
        if (labelPlace) {
            if (procedure >= 0) {
                auto label = scan.labels[size_t(procedure)].find(t.lower);
                if (label != scan.labels[size_t(procedure)].end()) {
                    r.declaration = label->second;
                    AddReference(r);
                }
            }
            continue;
        }
        // RaiseEvent names an Event of this module only; the last one declared under that name is
        // taken.
        if (j > 0 && Is(st[j - 1], L"raiseevent")) {
            auto own = scan.names.find(t.lower);
            if (own != scan.names.end())
                for (int d : own->second)
                    if (b_.declarations_[size_t(d)].kind == Declaration::Event) r.declaration = d;
            if (r.declaration >= 0) AddReference(r);
            continue;
        }
        // Plain names go through scope lookup; an ambiguous one is recorded without a declaration
        // so it can still be reported.
        bool ambiguous = false;
        r.declaration = Lookup(m, procedure, t.lower, ambiguous);
        r.ambiguous = ambiguous;
        named[j] = r.declaration;
        qualifiers[j] = r.declaration >= 0 ? QualifierOf(r.declaration) : Qualifier{Qualifier::External, -1};
        if (r.declaration >= 0 || ambiguous) AddReference(r);
    }
}

// Lines Run skipped have no statements and bind nothing. Directive lines are skipped since their
// names are not the code's, and Attribute and Option lines name no declarations.
void Binder::BindModule(size_t m) {
    Scan& scan = scans_[m];
    for (size_t k = 0; k < scan.logical.size(); ++k)
        for (const std::vector<Token>& st : scan.statements[k]) {
            if (st.empty()) continue;
            if (IsSymbol(st[0], L"#")) continue;  // #If, #Const: names of their own
            if (Is(st[0], L"attribute") || Is(st[0], L"option")) continue;
            BindStatement(m, k, st);
        }
}

// A class's `IShape_Area` implements IShape's Area, and `btn_Click` handles
// the Click event of the WithEvents variable btn: each part of such a name
// refers to what it names.
void Binder::LinkImplementations(size_t m) {
    // Splits each procedure's name at its first underscore, skipping names with none or starting
    // with one. When the prefix is a module this class Implements, the suffix is looked up among
    // that module's members; otherwise the prefix must be a WithEvents variable of this module
    // whose type is a class, and the suffix one of that class's Events. Only when both resolve are
    // two references added: for btn_Click, "btn" at the name's column and "click" four columns on.
    const Scan& scan = scans_[m];
    for (int p : scan.procedureDecl) {
        if (p < 0) continue;
        const Declaration& proc = b_.declarations_[size_t(p)];
        // Only declarations of this module are linked here.
        if (proc.module != m) continue;
        std::wstring lower = forms::LCase(proc.name);
        size_t bar = lower.find(L'_');
        if (bar == std::wstring::npos || bar == 0) continue;
        std::wstring prefix = lower.substr(0, bar), suffix = lower.substr(bar + 1);
        int prefixDecl = -1, suffixDecl = -1;
        if (std::find(scan.implements.begin(), scan.implements.end(), prefix) != scan.implements.end()) {
            auto module = modules_.find(prefix);
            if (module != modules_.end()) {
                prefixDecl = module->second;
                suffixDecl = Member(Qualifier{Qualifier::Class, int(b_.declarations_[size_t(prefixDecl)].module)}, suffix, m);
            }
        } else {
            auto own = scan.names.find(prefix);
            if (own != scan.names.end())
                for (int d : own->second) {
                    const Declaration& v = b_.declarations_[size_t(d)];
                    if (v.kind != Declaration::Variable || !v.withEvents) continue;
                    prefixDecl = d;
                    // A WithEvents variable whose type is not one of the project's classes gives
                    // no event.
                    Qualifier q = QualifierOfType(v.type, m);
                    if (q.kind != Qualifier::Class) continue;
                    auto events = scans_[size_t(q.target)].names.find(suffix);
                    if (events != scans_[size_t(q.target)].names.end())
                        for (int e : events->second)
                            if (b_.declarations_[size_t(e)].kind == Declaration::Event) suffixDecl = e;
                }
        }
        if (prefixDecl < 0 || suffixDecl < 0) continue;
        for (int part = 0; part < 2; ++part) {
            Reference r;
            r.declaration = part == 0 ? prefixDecl : suffixDecl;
            r.module = m;
            r.line = proc.line;
            r.column = proc.column + (part == 0 ? 0 : bar + 1);
            r.length = part == 0 ? prefix.size() : suffix.size();
            r.lower = part == 0 ? prefix : suffix;
            r.part = true;
            AddReference(r);
        }
    }
}

// Each module is first read into its per-logical-line tables: the logical lines, the procedure
// each belongs to, its statements, the With object in force and its physical pieces. Procedures
// come in order and never overlap, so one index p moves forward as the lines advance.
void Binder::Run() {
    scans_.resize(mods_.size());
    for (size_t m = 0; m < mods_.size(); ++m) {
        Scan& scan = scans_[m];
        const std::vector<std::wstring>& lines = mods_[m].lines;
        scan.logical = LogicalLines(lines);
        std::vector<model::Procedure> procedures = ProcedureRanges(scan.logical);
        scan.locals.resize(procedures.size());
        scan.labels.resize(procedures.size());
        scan.procedureDecl.assign(procedures.size(), -1);
        std::vector<std::vector<Token>> withs;  // the With blocks open, innermost last
        size_t p = 0;
        for (size_t k = 0; k < scan.logical.size(); ++k) {
            const LogicalLine& l = scan.logical[k];
            while (p < procedures.size() && procedures[p].last < l.first) ++p;
            // A line gets procedure p only if p starts at or before it; lines between procedures
            // get -1.
            scan.procedureOf.push_back(p < procedures.size() && procedures[p].first <= l.first ? int(p) : -1);
            // A line of a procedure's body is read only when it may declare
            // something or open a With block, or names what is asked for.
            bool body = scan.procedureOf.back() >= 0 && k > 0 && scan.procedureOf[k - 1] == scan.procedureOf.back();
            // A procedure's header and lines outside procedures are always read. With a focus, a
            // body line Wanted rejects still gets an empty entry in each table, its one piece
            // mapping the whole line to its first physical line, so every table stays aligned with
            // the logical lines.
            if (body && !b_.focus_.empty() && !Wanted(l.code, b_.focus_)) {
                scan.statements.emplace_back();
                scan.withObject.push_back(withs.empty() ? std::vector<Token>() : withs.back());
                scan.pieces.push_back({{0, l.first}});
                continue;
            }
            // The line's statements, split at ":" (the tokens moved, not copied).
            std::vector<Token> tokens = Tokens(l.code);
            std::vector<std::vector<Token>> statements(1);
            for (Token& token : tokens) {
                if (token.kind == Token::Symbol && token.text == L":")
                    statements.emplace_back();
                else
                    statements.back().push_back(std::move(token));
            }
            scan.statements.push_back(std::move(statements));
            // The line stands in the With blocks open before it.
            scan.withObject.push_back(withs.empty() ? std::vector<Token>() : withs.back());
            // With pushes its object and End With pops it, an unmatched End With being passed
            // over; a With line therefore stands in the outer block, and the lines after it in the
            // new one.
            for (const std::vector<Token>& st : scan.statements.back()) {
                if (!st.empty() && Is(st[0], L"with")) withs.emplace_back(st.begin() + 1, st.end());
                if (st.size() > 1 && Is(st[0], L"end") && Is(st[1], L"with") && !withs.empty()) withs.pop_back();
            }
            // offset is where each physical line's code starts in the joined code; a continuation
            // underscore and whatever follows it are left out of the count. A logical line of one
            // physical line gets the single piece (0, line).
            std::vector<std::pair<size_t, size_t>> pieces;
            size_t offset = 0;
            if (l.first == l.last) pieces.push_back({0, l.first});
            // The bound on lines.size() keeps reading within the module when a logical line's last
            // index lies past its end.
            for (size_t i = l.first; l.first != l.last && i <= l.last && i < lines.size(); ++i) {
                pieces.push_back({offset, i});
                std::wstring code = CodeOf(lines[i]);
                if (i < l.last && EndsContinued(code)) code.erase(code.rfind(L'_'));
                offset += code.size();
            }
            scan.pieces.push_back(std::move(pieces));
        }
    }
    // Every module is declared before any is bound, so a use may name what a later module
    // declares; implementations are linked last, once every Event and member exists.
    for (size_t m = 0; m < mods_.size(); ++m) DeclareModule(m);
    for (size_t m = 0; m < mods_.size(); ++m) BindModule(m);
    for (size_t m = 0; m < mods_.size(); ++m) LinkImplementations(m);
}

// The whole binding is built here; modules_ keeps the vector's address, so the modules must
// outlive the Binding.
Binding::Binding(const std::vector<ProjectModule>& modules) : modules_(&modules) {
    Binder binder(*this);
    binder.Run();
}

// With a focus, body lines that name none of these lower-case names, declare nothing, hold no
// colon and touch no With are not read, so only the uses of the focus names are complete.
Binding::Binding(const std::vector<ProjectModule>& modules, std::vector<std::wstring> focus)
    : modules_(&modules), focus_(std::move(focus)) {
    Binder binder(*this);
    binder.Run();
}

// A declaration that is unknown or never used gives an empty list. The declaring reference at the
// declaration's own place comes first, then the rest by module, line and column; stable_sort keeps
// equal ones in recording order. The pointers point into the Binding's references_.
std::vector<const Reference*> Binding::ReferencesTo(int declaration) const {
    std::vector<const Reference*> found;
    auto at = byDeclaration_.find(declaration);
    if (at == byDeclaration_.end()) return found;
    for (size_t index : at->second) found.push_back(&references_[index]);
    const Declaration& d = declarations_[size_t(declaration)];
    std::stable_sort(found.begin(), found.end(), [&](const Reference* a, const Reference* b) {
        bool aOwn = a->declares && a->module == d.module && a->line == d.line && a->column == d.column;
        bool bOwn = b->declares && b->module == d.module && b->line == d.line && b->column == d.column;
        if (aOwn != bOwn) return aOwn;
        if (a->module != b->module) return a->module < b->module;
        if (a->line != b->line) return a->line < b->line;
        return a->column < b->column;
    });
    return found;
}

// A linear scan of all references, in recording order: only late-bound member uses with this
// lower-case name.
std::vector<const Reference*> Binding::LateBoundUses(const std::wstring& lower) const {
    std::vector<const Reference*> found;
    for (const Reference& r : references_)
        if (r.lateBound && r.lower == lower) found.push_back(&r);
    return found;
}

// Both ends count, so a caret just after a name still finds it. Where references overlap the
// longest wins, ties going to the first recorded: in btn_Click the declaring reference (9 long)
// wins over its parts btn (3) and click (5).
const Reference* Binding::ReferenceAt(size_t module, size_t line, size_t column) const {
    const Reference* best = nullptr;
    for (const Reference& r : references_)
        if (r.module == module && r.line == line && column >= r.column && column <= r.column + r.length) {
            // The whole name rather than a part of it (a handler's name).
            if (!best || r.length > best->length) best = &r;
        }
    return best;
}

// A case-insensitive linear search over the module list; the index is the one Declaration::module
// and Reference::module use, or -1 when no module has the name.
int Binding::ModuleIndex(const std::wstring& name) const {
    for (size_t m = 0; m < modules_->size(); ++m)
        if (forms::LCase((*modules_)[m].name) == forms::LCase(name)) return int(m);
    return -1;
}

}  // namespace model
