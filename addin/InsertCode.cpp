/*
 * Turns clipboard text into the items of GeneratedCode, checks items against a module's names, and
 * joins items back into text. SplitLines cuts text into lines, and ParseGeneratedCode sorts those
 * lines with the private recognizers into declarations and property procedures. Any line it cannot
 * place makes the whole text refused. Names are stored in lower case so that lookups ignore case,
 * and procedure items also carry their kind ("get", "let" or "set"). Join writes the items with
 * CRLF between lines, so the text can go straight into a module.
 */
#include "InsertCode.h"

#include "Forms.h"
#include "modQuillora.h"

namespace {

std::wstring Trimmed(const std::wstring& line) { return forms::Trim(line); }

// The words of a line, split at blanks and tabs.
std::vector<std::wstring> Words(const std::wstring& line) {
    // Runs of blanks and tabs produce no empty words; for example "Private  x As Long" gives
    // exactly four words.
    std::vector<std::wstring> words;
    std::wstring word;
    for (wchar_t c : line) {
        if (c == L' ' || c == L'\t') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// "Private <member> As <type>", as the generator writes a declaration.
bool IsGeneratedDeclaration(const std::wstring& line, std::wstring& name) {
    std::vector<std::wstring> words = Words(line);
    // Exactly four words are required, so a trailing comment or anything else after the type makes
    // the line not a generated declaration.
    if (words.size() != 4 || forms::LCase(words[0]) != L"private" || forms::LCase(words[2]) != L"as") return false;
    if (!IdentifierFault(words[1]).empty() || !AsTypeNameFault(words[3]).empty()) return false;
    name = forms::LCase(words[1]);
    return true;
}

// "Public Property Let|Set|Get <name>(...", as the generator begins a
// property procedure.
bool IsGeneratedProcedureStart(const std::wstring& line, std::wstring& kind, std::wstring& name) {
    const std::wstring lead = L"Public Property ";
    // The lead is compared case-sensitively and from the first column, so an indented or
    // differently cased line is not taken as a start.
    if (line.compare(0, lead.size(), lead) != 0) return false;
    std::wstring rest = line.substr(lead.size());
    size_t paren = rest.find(L'(');
    if (paren == std::wstring::npos) return false;
    // Only the words before the parenthesis are looked at; "Let Name(ByVal v As Long)" gives kind
    // "let" and name "name".
    std::vector<std::wstring> words = Words(rest.substr(0, paren));
    if (words.size() != 2) return false;
    kind = forms::LCase(words[0]);
    if (kind != L"let" && kind != L"set" && kind != L"get") return false;
    if (!IdentifierFault(words[1]).empty()) return false;
    name = forms::LCase(words[1]);
    return true;
}

// Any line that begins or ends a procedure of any kind.
bool BeginsOrEndsProcedure(const std::wstring& line) {
    std::vector<std::wstring> words = Words(line);
    // Leading modifiers are skipped in any number and order before the word that decides.
    size_t i = 0;
    while (i < words.size()) {
        std::wstring word = forms::LCase(words[i]);
        if (word != L"public" && word != L"private" && word != L"friend" && word != L"static") break;
        ++i;
    }
    if (i >= words.size()) return false;
    std::wstring word = forms::LCase(words[i]);
    // For an End line the following word decides, so "End Sub" counts but "End If" does not.
    if (word == L"end" && i + 1 < words.size()) word = forms::LCase(words[i + 1]);
    return word == L"sub" || word == L"function" || word == L"property";
}

}  // namespace

std::vector<std::wstring> SplitLines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    if (text.empty()) return lines;
    size_t start = 0;
    // The loop runs to size() inclusive, so text ending in a line break yields a trailing empty
    // line; "a\r\nb\r\n" gives "a", "b" and "".
    while (start <= text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        // Only one carriage return directly before the line feed, or at the very end, is removed.
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// An empty line also counts as blank.
bool IsBlankLine(const std::wstring& line) { return line.find_first_not_of(L" \t") == std::wstring::npos; }

bool ParseGeneratedCode(const std::wstring& text, GeneratedCode& code, std::wstring& foreignLine) {
    code = GeneratedCode();
    foreignLine.clear();
    bool inProcedure = false;
    std::wstring firstForeign;
    for (const std::wstring& line : SplitLines(text)) {
        // Blank lines are skipped everywhere, inside procedures too, so the items never hold blank
        // lines.
        if (IsBlankLine(line)) continue;
        std::wstring kind, name;
        if (inProcedure) {
            // A procedure that ends where another begins is not whole.
            bool ends = Trimmed(line) == L"End Property";
            // Only a trimmed "End Property", compared case-sensitively, closes a procedure; any
            // other start or end of a procedure inside one is reported as foreign and drops the
            // parse out of the procedure.
            if (!ends && BeginsOrEndsProcedure(line)) {
                if (firstForeign.empty()) firstForeign = line;
                inProcedure = false;
                continue;
            }
            code.procedures.back().lines.push_back(line);
            // After End Property the next line must again be a procedure start or a declaration.
            inProcedure = !ends;
        } else if (IsGeneratedProcedureStart(line, kind, name)) {
            code.procedures.push_back({kind, name, {line}});
            inProcedure = true;
        } else if (IsGeneratedDeclaration(line, name)) {
            // A declaration has an empty kind, which IsDeclared uses to tell it from a procedure.
            code.declarations.push_back({L"", name, {line}});
        } else if (firstForeign.empty()) {
            firstForeign = line;
        }
    }
    // The last procedure never ended.
    if (inProcedure && firstForeign.empty()) firstForeign = code.procedures.back().lines.front();
    bool any = !code.declarations.empty() || !code.procedures.empty();
    if (!firstForeign.empty() || !any) {
        // foreignLine is filled only when some generated code was found; with none, it stays empty
        // and the caller shows the message about no code.
        if (any) foreignLine = firstForeign;
        code = GeneratedCode();
        return false;
    }
    return true;
}

// A declaration clashes with a module name that equals its own name, or with a property procedure
// of that name in any kind. A procedure clashes with its bare name or with "<kind> <name>", such
// as "let value", so a Let still goes in when the module has only the Get.
bool IsDeclared(const GeneratedCode::Item& item, const std::set<std::wstring>& moduleNames) {
    if (moduleNames.count(item.name)) return true;
    if (!item.kind.empty()) return moduleNames.count(item.kind + L" " + item.name) > 0;
    // A member of the name of a property procedure would clash with it.
    for (const wchar_t* kind : {L"get ", L"let ", L"set "})
        if (moduleNames.count(kind + item.name)) return true;
    return false;
}

namespace {

std::wstring Join(const std::vector<GeneratedCode::Item>& items, bool blankBetweenNames) {
    std::wstring text;
    for (size_t i = 0; i < items.size(); ++i) {
        // With blankBetweenNames an empty line separates items of different names, while the Get
        // and Let of one property stay adjacent; items "get a", "let a", "get b" give a blank line
        // only before "get b".
        if (i > 0) text += blankBetweenNames && items[i].name != items[i - 1].name ? L"\r\n\r\n" : L"\r\n";
        for (size_t j = 0; j < items[i].lines.size(); ++j) {
            if (j > 0) text += L"\r\n";
            text += items[i].lines[j];
        }
    }
    return text;
}

}  // namespace

// Declarations are joined one per line; procedures are joined with a blank line between different
// properties.
std::wstring JoinDeclarations(const std::vector<GeneratedCode::Item>& items) { return Join(items, false); }
std::wstring JoinProcedures(const std::vector<GeneratedCode::Item>& items) { return Join(items, true); }
