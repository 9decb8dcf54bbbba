// A module's text read once, and the project's modules read once per
// command: logical lines, statements' words, procedures and what they
// declare, With blocks, and where each identifier is used. Plain text in,
// no host and no COM: the module commands share it.
#pragma once

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

// The host's kinds of module (VBComponent.Type) that matter here.
enum ModuleKind : long { kStandardModule = 1, kClassModule = 2 };

// Another module of the project, as the host shows it.
struct ProjectModule {
    std::wstring name;
    long kind = kClassModule;  // its VBComponent.Type: forms and document modules are classes too
    std::vector<std::wstring> lines;
};

// The lines of a text (CR LF or LF between them); a text that ends with a
// line break ends with an empty line, as a module's text does.
std::vector<std::wstring> SplitLines(const std::wstring& text);

// A module's logical lines: physical lines joined where they end in " _",
// each without its comment.
struct LogicalLine {
    size_t first, last;    // physical, 0-based
    std::wstring code;     // joined, without comments
    std::wstring comment;  // the last line's comment, if any
};
std::vector<LogicalLine> LogicalLines(const std::vector<std::wstring>& lines);

namespace model {

bool IsIdentStart(wchar_t c);
bool IsIdentChar(wchar_t c);
bool IsTypeSuffix(wchar_t c);
// The line without its comment: an apostrophe outside a string, or Rem as
// its first word.
std::wstring CodeOf(const std::wstring& line);
bool EndsContinued(const std::wstring& line);
// The identifiers of a piece of code, strings left out, in order.
std::vector<std::wstring> Identifiers(const std::wstring& code);
// A statement's leading words (modifiers and keywords), lower case.
std::vector<std::wstring> LeadWords(const std::wstring& code, size_t count);
// All the words of a piece of code, strings left out, lower case.
std::vector<std::wstring> LowerWords(const std::wstring& code);
extern const std::set<std::wstring> kModifiers;
// "sub", "function" or "property" after the modifiers: a procedure's first
// line ("" otherwise); "End ..." and "Exit ..." are not.
std::wstring ProcedureKind(const std::wstring& code);
bool EndsProcedure(const std::wstring& code);
// The names a comma list declares ("a As Long, b(3) As String"), lower case.
std::vector<std::wstring> DeclaredNames(const std::wstring& list);

// A procedure: its lines and the names it declares itself (parameters and
// locals), in lower case.
struct Procedure {
    size_t first = 0, last = 0;  // physical, 0-based, inclusive
    std::set<std::wstring> own;
};
std::vector<Procedure> Procedures(const std::vector<LogicalLine>& logical);

// A piece of a logical line's code: a name (with its type suffix, if any),
// a number or date literal, a string, or a symbol (":=" and the comparison
// pairs are one symbol each). Blanks separate them and are no token.
struct Token {
    enum Kind { Name, Literal, String, Symbol } kind;
    std::wstring text;   // as written
    std::wstring lower;  // a name in lower case, without its type suffix
    size_t column;       // where it starts in the code, from 0
};
std::vector<Token> Tokens(const std::wstring& code);
// The statements of a logical line's tokens: split at ":" (not ":=").
std::vector<std::vector<Token>> Statements(const std::vector<Token>& tokens);

// A procedure's parameter as its declaration says it.
struct Parameter {
    std::wstring name;
    bool optional = false, byVal = false, paramArray = false, array = false;
    std::wstring type = L"Variant", defaultValue;
};

// A member of a module: a procedure, a module-level variable, or an event.
struct Member {
    size_t line = 0;    // its first physical line, 0-based
    std::wstring kind;  // "sub", "function", "get", "let", "set", "variable", "event"
    std::wstring name;
    bool isPublic = true;
    std::wstring parameterText;  // between the parentheses, as written
    std::vector<Parameter> parameters;
    std::wstring type;  // of a Function, a Property Get or a variable; "Variant" when none
    bool array = false;  // returns or holds an array
};
// The members of a module, in its order.
std::vector<Member> Members(const std::vector<std::wstring>& lines);
// The lower-case names of the modules' Types ("type") or Enums ("enum").
std::set<std::wstring> TypeNames(const std::vector<ProjectModule>& modules, const wchar_t* kind);

// One module, read once.
class ModuleModel {
public:
    ModuleModel(std::wstring name, long kind, const std::vector<std::wstring>& lines);
    const std::wstring& Name() const { return name_; }
    long Kind() const { return kind_; }
    const std::vector<std::wstring>& Lines() const { return *lines_; }
    const std::vector<LogicalLine>& Logical() const { return logical_; }
    const std::vector<Procedure>& Procedures() const { return procedures_; }
    // The procedure a physical line belongs to, or none.
    const Procedure* OwnerOf(size_t line) const;
    // The names the module declares (its fields, constants, procedures,
    // Types, Enums, ...), lower case.
    const std::set<std::wstring>& OwnNames() const { return ownNames_; }
    // The logical lines (indices into Logical()) whose code holds the
    // identifier, in order; lower-case name.
    const std::vector<size_t>& LinesUsing(const std::wstring& lowerName) const;
    const std::unordered_map<std::wstring, std::vector<size_t>>& AllUses() const { return uses_; }
    // The object of the innermost With block a logical line stands in,
    // lower case, blanks removed ("" outside any).
    const std::wstring& WithObject(size_t logicalIndex) const;
    // Whether a logical line stands inside #If ... #End If.
    bool Conditional(size_t logicalIndex) const { return conditional_.at(logicalIndex); }

private:
    std::wstring name_;
    long kind_;
    const std::vector<std::wstring>* lines_;
    std::vector<LogicalLine> logical_;
    std::vector<Procedure> procedures_;
    std::vector<int> owner_;  // per physical line: index into procedures_, or -1
    std::set<std::wstring> ownNames_;
    std::unordered_map<std::wstring, std::vector<size_t>> uses_;
    std::vector<std::wstring> withObject_;
    std::vector<bool> conditional_;
};

// The project's other modules, each read once per command.
class ProjectModel {
public:
    explicit ProjectModel(const std::vector<ProjectModule>& modules);
    const std::vector<ModuleModel>& Modules() const { return modules_; }
    // Where a name stands in the project: (module, logical line) pairs, in
    // the modules' order; lower-case name.
    struct Use {
        size_t module, logical;
    };
    const std::vector<Use>& Uses(const std::wstring& lowerName) const;

private:
    std::vector<ModuleModel> modules_;
    std::unordered_map<std::wstring, std::vector<Use>> uses_;
};

}  // namespace model
