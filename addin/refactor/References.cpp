/*
 * Find References works on the project's plain module texts. It reads the word at the cursor,
 * binds only that name, and takes the reference at the cursor's place. It refuses when there is no
 * word, or when the use is ambiguous, late-bound or has no declaration in the project. Otherwise
 * it lists every reference to the declaration, and for a Public member of a non-standard module it
 * also lists the late-bound uses of the same name. Describe, PlaceName, PlaceLine and
 * ReferencesListing turn the result into the words and text the user sees.
 */
#include "refactor/References.h"

#include "model/Binder.h"

#include "Forms.h"

namespace {

using model::Declaration;

}  // namespace

std::wstring Describe(const model::Binding& binding, const Declaration& d) {
    // The declaration's module index selects the module's name; Type and Enum members name their
    // parent declaration instead.
    const std::wstring& module = binding.Modules()[d.module].name;
    switch (d.kind) {
    case Declaration::Module: return L"the module " + d.name;
    case Declaration::Variable: return L"the variable " + d.name + L" of " + module;
    case Declaration::Constant: return L"the constant " + d.name + L" of " + module;
    case Declaration::Procedure: return L"the procedure " + d.name + L" of " + module;
    case Declaration::Property: return L"the property " + d.name + L" of " + module;
    case Declaration::Event: return L"the event " + d.name + L" of " + module;
    case Declaration::Type: return L"the Type " + d.name + L" of " + module;
    case Declaration::TypeMember:
        return L"the member " + d.name + L" of the Type " + binding.Declarations()[size_t(d.parent)].name;
    case Declaration::Enum: return L"the Enum " + d.name + L" of " + module;
    case Declaration::EnumMember:
        return L"the member " + d.name + L" of the Enum " + binding.Declarations()[size_t(d.parent)].name;
    case Declaration::Parameter: return L"the parameter " + d.name + L" in " + module;
    case Declaration::Local: return L"the local " + d.name + L" in " + module;
    case Declaration::Label: return L"the label " + d.name + L" in " + module;
    }
    // Reached only for a kind the switch doesn't list; the bare name is all that is said then.
    return d.name;
}

namespace {

ReferencePlace PlaceOf(const std::vector<ProjectModule>& project, const model::Reference& r) {
    ReferencePlace place{project[r.module].name, r.line, r.column, r.length, L""};
    // r.line indexes the module's lines directly; a line of only spaces and tabs gives empty text.
    const std::wstring& line = project[r.module].lines[r.line];
    size_t start = line.find_first_not_of(L" \t");
    place.text = start == std::wstring::npos ? L"" : line.substr(start);
    return place;
}

}  // namespace

// A member a late-bound call may reach: one of a class or of a Type.
bool ReachableLateBound(const model::Binding& binding, const Declaration& d) {
    switch (d.kind) {
    case Declaration::Variable:
    case Declaration::Procedure:
    case Declaration::Property:
        // Variables, procedures and properties of a standard module never count, Public or not.
        return binding.Modules()[d.module].kind != kStandardModule && d.isPublic;
    default: return false;
    }
}

// The word of the line's code at a column (inside it or right after it),
// or "" in a comment, a string or between words.
std::wstring CodeWordAt(const std::wstring& line, size_t column) {
    std::wstring code = model::CodeOf(line);
    bool inString = false;
    // Counts quotes only before the column, so a doubled quote inside a string toggles twice and
    // leaves the state unchanged. In `x = "ab"` at column 6 one quote has been seen, so the result
    // is "".
    for (size_t k = 0; k < code.size() && k < column; ++k)
        if (code[k] == L'"') inString = !inString;
    if (inString || column > code.size()) return L"";
    // Expanding both ways finds a word that the column is inside or just after. In "Dim total" at
    // column 9, start goes back to 4 and end stays at 9, giving "total".
    size_t start = column, end = column;
    while (start > 0 && model::IsIdentChar(code[start - 1])) --start;
    while (end < code.size() && model::IsIdentChar(code[end])) ++end;
    // A run of identifier characters that cannot begin a name, such as "123", is no word.
    if (start == end || !model::IsIdentStart(code[start])) return L"";
    return code.substr(start, end - start);
}

FoundReferences FindReferences(const std::vector<ProjectModule>& project, size_t module, size_t line,
                               size_t column) {
    FoundReferences found;
    // Only the uses of the word at the cursor are bound.
    std::wstring word = line < project[module].lines.size() ? CodeWordAt(project[module].lines[line], column) : L"";
    model::Binding binding(project, {forms::LCase(word)});
    const model::Reference* at = word.empty() ? nullptr : binding.ReferenceAt(module, line, column);
    if (!at) {
        // A word of the code the binding has no use of names Visual Basic,
        // the host or a library; a comment's or a string's is no name.
        found.refusal = word.empty() ? L"There is no name at the cursor. Put the cursor into a name (or right after "
                                       L"it), then choose Find References again."
                                     : word + L" is not declared in this project (it is a name of Visual Basic, "
                                              L"the host or a library), so its references cannot be listed.";
        return found;
    }
    std::wstring written = project[module].lines[line].substr(at->column, at->length);
    // The checks run in this order and the first that applies gives the refusal; written keeps the
    // spelling used at the cursor.
    if (at->ambiguous) {
        found.refusal = written + L" is declared in more than one module of the project, so Visual Basic cannot "
                                  L"tell which one is meant here (\"Ambiguous name detected\"). Put the module's "
                                  L"name before it.";
        return found;
    }
    if (at->lateBound) {
        found.refusal = written + L" is reached here through Object or Variant: nothing says which class's member "
                                  L"it is. Find the references of the member where it is declared instead.";
        return found;
    }
    if (at->declaration < 0) {
        found.refusal = written + L" is not declared in this project (it is a name of Visual Basic, the host or "
                                  L"a library), so its references cannot be listed.";
        return found;
    }
    const Declaration& d = binding.Declarations()[size_t(at->declaration)];
    found.name = d.name;
    found.what = Describe(binding, d);
    for (const model::Reference* r : binding.ReferencesTo(at->declaration)) found.certain.push_back(PlaceOf(project, *r));
    if (ReachableLateBound(binding, d))
        for (const model::Reference* r : binding.LateBoundUses(forms::LCase(d.name)))
            found.possible.push_back(PlaceOf(project, *r));
    return found;
}

std::wstring PlaceName(const ReferencePlace& place) {
    return place.module + L" (" + std::to_wstring(place.line + 1) + L", " + std::to_wstring(place.column + 1) + L")";
}

std::wstring PlaceLine(const ReferencePlace& place) { return PlaceName(place) + L"\t" + place.text; }

std::wstring ReferencesListing(const FoundReferences& found) {
    // Lines end in CRLF for the clipboard. The possible uses get their own heading after a blank
    // line, and only when there are any.
    std::wstring text = L"References to " + found.what + L":\r\n";
    for (const ReferencePlace& place : found.certain) text += PlaceLine(place) + L"\r\n";
    if (!found.possible.empty()) {
        text += L"\r\nPossible uses, through Object or Variant:\r\n";
        for (const ReferencePlace& place : found.possible) text += PlaceLine(place) + L"\r\n";
    }
    return text;
}
