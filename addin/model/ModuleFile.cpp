/*
 * Splits a module's exported text into its header lines, its code and its members' attributes, and
 * joins them back together. ReadModuleFile keeps the VERSION block and the leading module
 * attributes as the header, and pulls each later "Attribute member.name" line out of the code.
 * WriteModuleFile puts each of those lines back after the physical line that ends its member's
 * first declaration, which it finds with LogicalLines and Declaration. The ModuleFile accessors
 * match names without regard to case. The quoting helpers and CharactersOutsideAnsi each work on a
 * single value and share no state.
 */
#include "model/ModuleFile.h"

#include "model/ModuleModel.h"

#include "Forms.h"

#include <windows.h>

#include <map>

namespace {

using forms::Trim;

std::wstring Lower(const std::wstring& text) { return forms::LCase(text); }

bool StartsWith(const std::wstring& text, const std::wstring& start) {
    // Case-insensitive prefix test; a text shorter than the prefix fails, since all of the prefix
    // is compared with the text's whole length.
    return Lower(text.substr(0, start.size())) == Lower(start);
}

// "Attribute <name> = <value>": the name (with its member, if any) and the
// value as written.
bool ReadAttributeLine(const std::wstring& line, std::wstring& name, std::wstring& value) {
    if (!StartsWith(line, L"Attribute ")) return false;
    size_t equals = line.find(L'=');
    if (equals == std::wstring::npos) return false;
    // Ten is the length of "Attribute "; the name runs to the first '=', so "Attribute
    // Item.VB_UserMemId = 0" gives "Item.VB_UserMemId" and "0".
    name = Trim(line.substr(10, equals - 10));
    value = Trim(line.substr(equals + 1));
    return !name.empty();
}

// The member a logical line declares first, lower case, and whether it is
// a property's Get (the line its attributes go after), another property
// procedure, or anything else that declares a member.
enum class Declares { Nothing, PropertyGet, OtherProperty, Member };
// Skips leading modifiers, Dim and WithEvents, then takes the name after Sub or Function, the name
// after Property and its Get, Let or Set, or, for a variable, the first word after the modifiers:
// "Private WithEvents App As X" gives "app" as a Member.
Declares Declaration(const std::wstring& code, std::wstring& member) {
    std::vector<model::Token> tokens = model::Tokens(code);
    size_t k = 0;
    while (k < tokens.size() && tokens[k].kind == model::Token::Name &&
           (model::kModifiers.count(tokens[k].lower) || tokens[k].lower == L"dim" ||
            tokens[k].lower == L"withevents"))
        ++k;
    if (k >= tokens.size() || tokens[k].kind != model::Token::Name) return Declares::Nothing;
    const std::wstring& word = tokens[k].lower;
    Declares kind = Declares::Member;
    if (word == L"sub" || word == L"function") {
        ++k;
    } else if (word == L"property") {
        if (k + 1 >= tokens.size()) return Declares::Nothing;
        // A Property followed by no Get, or by a token that is not a name, counts as another
        // property procedure.
        kind = tokens[k + 1].lower == L"get" ? Declares::PropertyGet : Declares::OtherProperty;
        k += 2;
    } else if (k == 0) {
        return Declares::Nothing;  // a statement, not a declaration
    } else if (word == L"const" || word == L"declare" || word == L"event" || word == L"type" || word == L"enum" ||
               word == L"implements") {
        // Constants, Declares, Events, Types, Enums and Implements get no anchor, even when a
        // modifier comes before them.
        return Declares::Nothing;
    }
    if (k >= tokens.size() || tokens[k].kind != model::Token::Name) return Declares::Nothing;
    member = tokens[k].lower;
    return kind;
}

}  // namespace

// The first matching header line wins, and the value keeps its quotes as written.
std::wstring ModuleFile::ModuleAttribute(const std::wstring& name) const {
    std::wstring attribute, value;
    for (const std::wstring& line : header)
        if (ReadAttributeLine(line, attribute, value) && Lower(attribute) == Lower(name)) return value;
    return L"";
}

void ModuleFile::SetModuleAttribute(const std::wstring& name, const std::wstring& value) {
    std::wstring attribute, old;
    size_t after = header.size();
    for (size_t i = 0; i < header.size(); ++i)
        if (ReadAttributeLine(header[i], attribute, old)) {
            if (Lower(attribute) == Lower(name)) {
                // Keeps the attribute's name as the file spells it; only the value changes.
                header[i] = L"Attribute " + attribute + L" = " + value;
                return;
            }
            after = i + 1;
        }
    // With no attribute line in the header, the new line goes at its end; otherwise it goes right
    // after the last attribute line found.
    header.insert(header.begin() + long(after), L"Attribute " + name + L" = " + value);
}

std::wstring ModuleFile::MemberAttribute(const std::wstring& member, const std::wstring& name) const {
    for (const Attribute& a : attributes)
        if (Lower(a.member) == Lower(member) && Lower(a.name) == Lower(name)) return a.value;
    return L"";
}

void ModuleFile::SetMemberAttribute(const std::wstring& member, const std::wstring& name, const std::wstring& value) {
    for (size_t i = 0; i < attributes.size(); ++i)
        if (Lower(attributes[i].member) == Lower(member) && Lower(attributes[i].name) == Lower(name)) {
            // Only the first match is changed or erased; an empty value with no match does
            // nothing.
            if (value.empty())
                attributes.erase(attributes.begin() + long(i));
            else
                attributes[i].value = value;
            return;
        }
    if (!value.empty()) attributes.push_back({member, name, value});
}

ModuleFile ReadModuleFile(const std::wstring& text) {
    // A file's last line ends with a line break too: it is no empty line.
    std::vector<std::wstring> lines = SplitLines(text);
    if (!text.empty() && text.back() == L'\n') lines.pop_back();
    ModuleFile file;
    size_t i = 0;
    // VERSION, then the BEGIN ... END block (nested ones in a form's file).
    if (i < lines.size() && StartsWith(lines[i], L"VERSION ")) {
        file.header.push_back(lines[i++]);
        int depth = 0;
        while (i < lines.size()) {
            std::wstring t = Trim(lines[i]);
            // Begin and BeginProperty open a level, End and EndProperty close one, and the loop
            // stops at the first line at level zero that opens none. So after "BEGIN", "MultiUse =
            // -1", "END" (levels 1, 1, 0), the next Attribute line ends the header.
            bool begins = StartsWith(t, L"Begin");
            bool ends = Lower(t) == L"end" || StartsWith(t, L"EndProperty");
            if (depth == 0 && !begins) break;
            depth += begins ? 1 : ends ? -1 : 0;
            file.header.push_back(lines[i++]);
        }
    }
    // The module's own attributes: no member before the name.
    std::wstring name, value;
    while (i < lines.size() && ReadAttributeLine(lines[i], name, value) && name.find(L'.') == std::wstring::npos)
        file.header.push_back(lines[i++]);
    for (; i < lines.size(); ++i) {
        size_t dot;
        // Any later attribute line with a dot is split at its first dot into member and name; one
        // without a dot stays in the code.
        if (ReadAttributeLine(lines[i], name, value) && (dot = name.find(L'.')) != std::wstring::npos) {
            file.attributes.push_back({name.substr(0, dot), name.substr(dot + 1), value});
            continue;
        }
        file.code.push_back(lines[i]);
    }
    return file;
}

std::wstring WriteModuleFile(const ModuleFile& file) {
    // Where each member's attributes go: after the last physical line of its
    // first declaration, a property's Get before its Let or Set.
    std::map<std::wstring, size_t> anchor;  // member, lower case -> physical line
    std::map<std::wstring, bool> atGet;
    for (const LogicalLine& l : LogicalLines(file.code)) {
        std::wstring member;
        Declares kind = Declaration(l.code, member);
        if (kind == Declares::Nothing) continue;
        bool get = kind == Declares::PropertyGet;
        // The first declaration anchors the member, except that a Property Get takes the anchor
        // from an earlier Let or Set; once the anchor is at a Get, it stays there.
        if (!anchor.count(member) || (get && !atGet[member])) {
            anchor[member] = l.last;
            atGet[member] = get;
        }
    }
    std::map<size_t, std::vector<const ModuleFile::Attribute*>> after;
    for (const ModuleFile::Attribute& a : file.attributes) {
        auto found = anchor.find(Lower(a.member));
        // Attributes of members with no anchor are dropped here; attributes that share a line keep
        // their order in file.attributes.
        if (found != anchor.end()) after[found->second].push_back(&a);
    }
    std::wstring text;
    for (const std::wstring& line : file.header) text += line + L"\r\n";
    for (size_t k = 0; k < file.code.size(); ++k) {
        text += file.code[k] + L"\r\n";
        auto here = after.find(k);
        if (here == after.end()) continue;
        for (const ModuleFile::Attribute* a : here->second)
            text += L"Attribute " + a->member + L"." + a->name + L" = " + a->value + L"\r\n";
    }
    return text;
}

std::wstring QuotedAttributeText(const std::wstring& text) {
    std::wstring quoted = L"\"";
    // Each quote is doubled, so He said "hi" becomes "He said ""hi""" inside the outer quotes.
    for (wchar_t c : text) quoted += c == L'"' ? std::wstring(L"\"\"") : std::wstring(1, c);
    return quoted + L"\"";
}

std::wstring UnquotedAttributeText(const std::wstring& value) {
    if (value.size() < 2 || value.front() != L'"' || value.back() != L'"') return value;
    std::wstring text;
    for (size_t i = 1; i + 1 < value.size(); ++i) {
        text += value[i];
        // Skips the character after a quote, so a doubled quote yields one: "a""b" gives a"b.
        if (value[i] == L'"') ++i;
    }
    return text;
}

std::wstring CharactersOutsideAnsi(const std::wstring& text) {
    std::wstring outside;
    for (size_t i = 0; i < text.size(); ++i) {
        // A surrogate pair is one character.
        size_t length = (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size()) ? 2 : 1;
        std::wstring character = text.substr(i, length);
        BOOL lost = FALSE;
        char bytes[8];
        // WC_NO_BEST_FIT_CHARS keeps Windows from writing a look-alike, so a character without an
        // exact mapping sets lost.
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, character.data(), int(length), bytes, sizeof bytes, nullptr,
                            &lost);
        if (lost && outside.find(character) == std::wstring::npos) outside += character;
        // Steps over the low surrogate of a pair.
        i += length - 1;
    }
    return outside;
}
