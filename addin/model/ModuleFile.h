// A module as its exported file holds it: what the code pane shows, and
// what Visual Basic keeps beside it (the module's own attributes, and its
// members' attributes on the line after each member's first line). Plain
// text in and out, no host.
#pragma once

#include <string>
#include <vector>

struct ModuleFile {
    // The lines before the code, as written: a class's VERSION and
    // BEGIN ... END block, and the module's attributes (Attribute VB_Name,
    // VB_PredeclaredId, VB_Exposed, ...).
    std::vector<std::wstring> header;
    // The code, as the code pane shows it.
    std::vector<std::wstring> code;
    // A member's attribute: "Attribute Item.VB_UserMemId = 0" is
    // {"Item", "VB_UserMemId", "0"}.
    struct Attribute {
        std::wstring member, name, value;
    };
    std::vector<Attribute> attributes;

    // A module attribute's value as written ("False", "\"Person\""); "" when
    // the file has none.
    std::wstring ModuleAttribute(const std::wstring& name) const;
    // Sets it where it stands, or adds it after the others.
    void SetModuleAttribute(const std::wstring& name, const std::wstring& value);
    // A member's attribute's value, or "".
    std::wstring MemberAttribute(const std::wstring& member, const std::wstring& name) const;
    // Sets it (one per member and name); an empty value removes it.
    void SetMemberAttribute(const std::wstring& member, const std::wstring& name, const std::wstring& value);
};

// Reads an exported file's text (CR LF between lines).
ModuleFile ReadModuleFile(const std::wstring& text);
// The file's text: the header, then the code with each member's attributes
// on the line after its first line (a property's after its Property Get,
// else its first Let or Set; a variable's after its declaration). The
// attributes of a member the code no longer has are left out, as the
// editor leaves them out.
std::wstring WriteModuleFile(const ModuleFile& file);

// A description as an attribute's value: in quotes, a quote doubled.
std::wstring QuotedAttributeText(const std::wstring& text);
// And back: the text of a quoted value (a value without quotes as it is).
std::wstring UnquotedAttributeText(const std::wstring& value);

// The characters of the text that the ANSI code page of this computer
// cannot hold, each once in the order met; "" when it holds them all. VB
// keeps modules, and the descriptions beside them, in that code page only.
std::wstring CharactersOutsideAnsi(const std::wstring& text);
