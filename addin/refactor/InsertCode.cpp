/*
 * Reads the generator's clipboard text into declarations, property procedures, a Private Type's
 * members and Changed events, and plans where each goes in a module's lines. ParseGeneratedCode
 * walks the text in two states, inside a Type block or inside a procedure, and rejects the whole
 * text if any line is unrecognised; WithoutEventsAndFriend then trims the result for a standard
 * module. PlanInsertion drops items the module already has or the user left out, using
 * NamesByProperty and PropertyOf to tie declarations, members and events to the property that uses
 * them, and FindBackingType to reuse a Type the module already has. The module's lines are only
 * read; the changes are made on a copy returned in InsertResult.after.
 */
#include "refactor/InsertCode.h"

#include "Forms.h"
#include "modQuillora.h"
#include "modStatements.h"
#include "model/ModuleModel.h"

#include <algorithm>

namespace {

std::wstring Trimmed(const std::wstring& line) { return forms::Trim(line); }

// The words of a line, split at blanks and tabs.
std::vector<std::wstring> Words(const std::wstring& line) {
    // Runs of blanks or tabs count as one break, and leading or trailing ones give no empty word:
    // "  Private  x As Long " gives four words.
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
    // The last word has no blank after it, so it is added here.
    if (!word.empty()) words.push_back(word);
    return words;
}

// A declared name, "()" after it for an array: the name alone, or "" when
// it is none.
std::wstring DeclaredName(std::wstring word) {
    // Only a trailing "()" on a longer word is stripped, so "a()" becomes "a"; any fault
    // IdentifierFault reports makes the result empty, which callers treat as no match.
    if (word.size() > 2 && word.compare(word.size() - 2, 2, L"()") == 0) word.resize(word.size() - 2);
    return IdentifierFault(word).empty() ? word : L"";
}

// "Private <member> As <type>", as the generator writes a declaration.
bool IsGeneratedDeclaration(const std::wstring& line, std::wstring& name, std::wstring& type) {
    std::vector<std::wstring> words = Words(line);
    // Exactly four words, so a line with a trailing comment, a second variable or "As New" does
    // not match; the keywords compare in any case, while the type is kept as written for the Type
    // lookup in ParseGeneratedCode.
    if (words.size() != 4 || forms::LCase(words[0]) != L"private" || forms::LCase(words[2]) != L"as") return false;
    if (DeclaredName(words[1]).empty() || !AsTypeNameFault(words[3]).empty()) return false;
    name = forms::LCase(DeclaredName(words[1]));
    type = words[3];
    return true;
}

// "Private Type <name>", as the generator begins its Type block.
bool IsTypeStart(const std::wstring& line, std::wstring& name) {
    std::vector<std::wstring> words = Words(line);
    // Exactly three words; the name keeps its case because it becomes GeneratedCode::typeName,
    // which is compared case-insensitively later.
    if (words.size() != 3 || forms::LCase(words[0]) != L"private" || forms::LCase(words[1]) != L"type") return false;
    if (!IdentifierFault(words[2]).empty()) return false;
    name = words[2];
    return true;
}

// "<member> As <type>" inside the Type block.
bool IsTypeMember(const std::wstring& line, std::wstring& name) {
    std::vector<std::wstring> words = Words(line);
    // Here the first word is the member itself, with no scope word before it, and "As" must be the
    // second word.
    if (words.size() != 3 || forms::LCase(words[1]) != L"as") return false;
    if (DeclaredName(words[0]).empty() || !AsTypeNameFault(words[2]).empty()) return false;
    name = forms::LCase(DeclaredName(words[0]));
    return true;
}

// "Public Event <name>()", as the generator declares a Changed event.
bool IsGeneratedEvent(const std::wstring& line, std::wstring& name) {
    const std::wstring lead = L"Public Event ";
    std::wstring text = Trimmed(line);
    // Unlike the other tests, the lead must match in case; the size check needs at least one
    // character of name, so "Public Event X()" (sixteen characters) is the shortest that passes.
    if (text.compare(0, lead.size(), lead) != 0 || text.size() < lead.size() + 3) return false;
    if (text.compare(text.size() - 2, 2, L"()") != 0) return false;
    std::wstring event = text.substr(lead.size(), text.size() - lead.size() - 2);
    if (!IdentifierFault(event).empty()) return false;
    name = forms::LCase(event);
    return true;
}

// "Public|Friend Property Let|Set|Get <name>(...", as the generator begins
// a property procedure.
bool IsGeneratedProcedureStart(const std::wstring& line, std::wstring& kind, std::wstring& name) {
    const std::wstring lead = L"Public Property ", friendLead = L"Friend Property ";
    // Both leads are sixteen characters, so one substr serves either; the line is not trimmed, so
    // an indented procedure start is not recognised.
    if (line.compare(0, lead.size(), lead) != 0 && line.compare(0, friendLead.size(), friendLead) != 0)
        return false;
    std::wstring rest = line.substr(lead.size());
    size_t paren = rest.find(L'(');
    if (paren == std::wstring::npos) return false;
    // Only the text before the first parenthesis is split: "Get Area" gives the kind and the name,
    // and a third word there fails.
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
    // Skips any run of scope words, so "Private Static Function F()" reaches "Function"; "End"
    // looks one word further, so "End Sub" and "End Property" count while "Exit Sub" does not.
    size_t i = 0;
    while (i < words.size()) {
        std::wstring word = forms::LCase(words[i]);
        if (word != L"public" && word != L"private" && word != L"friend" && word != L"static") break;
        ++i;
    }
    if (i >= words.size()) return false;
    std::wstring word = forms::LCase(words[i]);
    if (word == L"end" && i + 1 < words.size()) word = forms::LCase(words[i + 1]);
    return word == L"sub" || word == L"function" || word == L"property";
}

}  // namespace

bool IsBlankLine(const std::wstring& line) { return line.find_first_not_of(L" \t") == std::wstring::npos; }

bool ParseGeneratedCode(const std::wstring& text, GeneratedCode& code, std::wstring& foreignLine) {
    // Both outputs are reset first, so nothing from an earlier call survives.
    code = GeneratedCode();
    foreignLine.clear();
    bool inProcedure = false, inType = false;
    std::wstring firstForeign, typeStart;
    // Only the first unrecognised line is kept for the message; parsing goes on past it, but any
    // foreign line makes the result false.
    auto foreign = [&](const std::wstring& line) {
        if (firstForeign.empty()) firstForeign = line;
    };
    for (const std::wstring& line : SplitLines(text)) {
        // Blank lines are skipped everywhere, inside procedures too, so they never become part of
        // a procedure's lines.
        if (IsBlankLine(line)) continue;
        std::wstring kind, name, type;
        // Inside a Type only its End Type, matched exactly after trimming, and "<member> As
        // <type>" lines are allowed.
        if (inType) {
            if (Trimmed(line) == L"End Type")
                inType = false;
            else if (IsTypeMember(line, name))
                code.typeMembers.push_back({L"member", name, {line}});
            else
                foreign(line);
        } else if (inProcedure) {
            // A procedure that ends where another begins is not whole.
            bool ends = Trimmed(line) == L"End Property";
            // A line such as "End Sub" or another "Public Property Get" inside a procedure is
            // foreign and closes the procedure; that line is not parsed again as a new start.
            if (!ends && BeginsOrEndsProcedure(line)) {
                if (firstForeign.empty()) firstForeign = line;
                inProcedure = false;
                continue;
            }
            // The End Property line is kept in the procedure's lines, and only then does the state
            // drop back to outside.
            code.procedures.back().lines.push_back(line);
            inProcedure = !ends;
        } else if (IsGeneratedProcedureStart(line, kind, name)) {
            // kind is "let", "set" or "get" and the name is lower case, so the Get and Let of one
            // property are two items of the same name.
            code.procedures.push_back({kind, name, {line}});
            inProcedure = true;
        } else if (IsTypeStart(line, name)) {
            // One block: the generator writes no second one.
            if (!code.typeName.empty() && forms::LCase(code.typeName) != forms::LCase(name)) foreign(line);
            // The name is taken even when the line was just marked foreign; a foreign line makes
            // the whole parse fail anyway.
            code.typeName = name;
            typeStart = line;
            inType = true;
        } else if (IsGeneratedEvent(line, name)) {
            code.events.push_back({L"event", name, {line}});
        } else if (IsGeneratedDeclaration(line, name, type)) {
            // Item names are lower case, so kBackingName is compared with the lower-cased name; a
            // backing variable whose type differs from an earlier Type block is foreign.
            if (name != kBackingName) {
                code.declarations.push_back({L"", name, {line}});
            } else if (code.typeName.empty() || forms::LCase(code.typeName) == forms::LCase(type)) {
                // The variable of the generated Type.
                code.typeName = type;
                code.bBackingVariable = true;
            } else {
                foreign(line);
            }
        } else {
            foreign(line);
        }
    }
    // The last procedure or the Type never ended.
    if (inProcedure && firstForeign.empty()) firstForeign = code.procedures.back().lines.front();
    if (inType && firstForeign.empty()) firstForeign = typeStart;
    // A Type block without members, or the backing variable alone, leaves any false, so such text
    // fails too.
    bool any = !code.declarations.empty() || !code.procedures.empty() || !code.typeMembers.empty() ||
               !code.events.empty();
    if (!firstForeign.empty() || !any) {
        // foreignLine stays empty when none of the generator's lines was recognised.
        if (any) foreignLine = firstForeign;
        code = GeneratedCode();
        return false;
    }
    return true;
}

bool IsDeclared(const GeneratedCode::Item& item, const std::set<std::wstring>& moduleNames) {
    // For an item with a kind, the second lookup joins kind and name with a space, such as "get
    // area"; "member x" and "event x" are looked up the same way.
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
        // Lines of one item are joined by CRLF, items by one more; with blankBetweenNames a change
        // of name adds an empty line, so Get Area, Let Area, Get Name give Get and Let adjacent
        // and a blank line before Get Name. Only the previous item is compared, so a property's
        // procedures stay together only when they are adjacent in the list.
        if (i > 0) text += blankBetweenNames && items[i].name != items[i - 1].name ? L"\r\n\r\n" : L"\r\n";
        for (size_t j = 0; j < items[i].lines.size(); ++j) {
            if (j > 0) text += L"\r\n";
            text += items[i].lines[j];
        }
    }
    return text;
}

}  // namespace

std::wstring JoinDeclarations(const std::vector<GeneratedCode::Item>& items) { return Join(items, false); }

bool FindBackingType(const std::vector<std::wstring>& moduleLines, ModuleBackingType& found) {
    found = ModuleBackingType();
    std::wstring variableType, blockName;
    std::set<std::wstring> members;
    bool inBlock = false;
    std::vector<std::pair<std::wstring, std::pair<std::set<std::wstring>, long>>> blocks;
    for (size_t i = 0; i < moduleLines.size(); ++i) {
        if (BeginsOrEndsProcedure(moduleLines[i])) break;  // the declarations end here
        std::vector<std::wstring> words = Words(moduleLines[i]);
        // Empty lines and lines that begin with a comment mark are skipped, inside a Type block as
        // well.
        if (words.empty() || words[0][0] == L'\'') continue;
        std::wstring first = forms::LCase(words[0]);
        if (inBlock) {
            if (first == L"end" && words.size() > 1 && forms::LCase(words[1]) == L"type") {
                // i + 1 turns the 0-based index into the 1-based line of End Type, the place
                // before which new members are inserted.
                blocks.push_back({blockName, {members, long(i + 1)}});
                inBlock = false;
            } else {
                // Each other line in the block adds its first word, lower-cased and without "()",
                // as a member name.
                members.insert(forms::LCase(DeclaredName(words[0])));
            }
            continue;
        }
        // An optional Private or Public shifts the keyword by one word: "Type TShape" and "Private
        // Type TShape" both start a block.
        size_t at = (first == L"private" || first == L"public") ? 1 : 0;
        if (words.size() == at + 2 && forms::LCase(words[at]) == L"type") {
            blockName = words[at + 1];
            members.clear();
            inBlock = true;
        } else if (words.size() == 4 && (first == L"private" || first == L"dim") &&
                   forms::LCase(words[1]) == kBackingName && forms::LCase(words[2]) == L"as") {
            // Only the four-word "Private|Dim <kBackingName> As <type>" counts; when it appears
            // more than once the last one wins.
            variableType = words[3];
        }
    }
    // The variable and its block may appear in either order, since they are matched only after the
    // scan; with several blocks of the matching name the first wins.
    if (variableType.empty()) return false;
    for (const auto& block : blocks)
        if (forms::LCase(block.first) == forms::LCase(variableType)) {
            found.name = block.first;
            found.members = block.second.first;
            found.endTypeLine = block.second.second;
            return true;
        }
    return false;
}

std::wstring TypeBlockText(const std::wstring& name, const std::vector<GeneratedCode::Item>& members) {
    std::wstring text = TypeBlockStart(name);
    // Only each member's first line is used, as the parser gives each member one line.
    for (const GeneratedCode::Item& member : members) text += member.lines.front() + L"\r\n";
    text += std::wstring(TypeBlockEnd()) + L"\r\n" + BackingVariable(name);
    return text.substr(0, text.size() - 2);  // InsertLines adds the last line break
}
std::wstring JoinProcedures(const std::vector<GeneratedCode::Item>& items) { return Join(items, true); }

bool WithoutEventsAndFriend(GeneratedCode& code) {
    // changed starts true when there were events, since clearing them is itself a change.
    bool changed = !code.events.empty();
    code.events.clear();
    for (GeneratedCode::Item& item : code.procedures) {
        std::vector<std::wstring> kept;
        for (const std::wstring& line : item.lines) {
            std::wstring text = forms::Trim(line);
            // RaiseEvent lines are found after trimming and in any case, so indented ones go too.
            if (forms::LCase(text).rfind(L"raiseevent ", 0) == 0) {
                changed = true;
                continue;
            }
            // Friend is matched at the very start of the untrimmed line; its six letters are
            // replaced, so "Friend Property Let Area(...)" becomes "Public Property Let
            // Area(...)".
            if (forms::LCase(line).rfind(L"friend property ", 0) == 0) {
                kept.push_back(L"Public" + line.substr(6));
                changed = true;
                continue;
            }
            kept.push_back(line);
        }
        item.lines = kept;
    }
    return changed;
}

std::vector<std::wstring> GeneratedProperties(const GeneratedCode& code) {
    std::vector<std::wstring> names;
    std::set<std::wstring> seen;
    for (const GeneratedCode::Item& item : code.procedures) {
        // Each property is listed once, at its first procedure in code.procedures order.
        if (!seen.insert(item.name).second || item.lines.empty()) continue;
        // The name as written: the word after "Property Let|Get|Set".
        std::vector<std::wstring> words = Words(item.lines.front());
        std::wstring written = item.name;
        // For "Public Property Get Area() As Double" the word two after "Property" is "Area()",
        // cut at its parenthesis to "Area"; without such a word the lower-case name stands.
        for (size_t k = 0; k + 2 < words.size(); ++k)
            if (forms::LCase(words[k]) == L"property") {
                written = words[k + 2].substr(0, words[k + 2].find(L'('));
                break;
            }
        names.push_back(written);
    }
    return names;
}

std::map<std::wstring, std::wstring> NamesByProperty(const GeneratedCode& code) {
    std::map<std::wstring, std::wstring> owners;
    for (const GeneratedCode::Item& procedure : code.procedures)
        for (const std::wstring& line : procedure.lines)
            for (const std::wstring& word : model::Identifiers(line)) owners.emplace(forms::LCase(word), procedure.name);
    return owners;
}

// A declaration, a Type's member or an event serves the property whose
// procedures name it.
std::wstring PropertyOf(const GeneratedCode::Item& item, const std::map<std::wstring, std::wstring>& namesByProperty) {
    // A procedure serves itself; any other item is looked up by name, and a name no procedure uses
    // is treated as its own property.
    if (item.kind == L"let" || item.kind == L"set" || item.kind == L"get") return item.name;
    auto owner = namesByProperty.find(item.name);
    return owner == namesByProperty.end() ? item.name : owner->second;
}

namespace {

// Leaves out what the module already has, and what the user left out.
std::vector<GeneratedCode::Item> Wanted(const std::vector<GeneratedCode::Item>& items,
                                        const std::set<std::wstring>& declared, const InsertRequest& request,
                                        const std::map<std::wstring, std::wstring>& owners) {
    std::vector<GeneratedCode::Item> wanted;
    for (const GeneratedCode::Item& item : items)
        if (!IsDeclared(item, declared) && (request.leaveOut.empty() || !request.leaveOut.count(PropertyOf(item, owners))))
            wanted.push_back(item);
    return wanted;
}

}  // namespace

InsertResult PlanInsertion(const InsertRequest& request) {
    InsertResult result;
    const GeneratedCode& code = request.code;
    const std::vector<std::wstring>& lines = request.lines;
    long count = long(lines.size());
    model::ModuleModel read(request.moduleName, request.moduleKind, lines);
    // Right after the last declaration: blank lines that end the section
    // stay between the declarations and the procedures.
    long declarationLines = std::min(request.declarationLines, count);
    while (declarationLines > 0 && IsBlankLine(lines[size_t(declarationLines - 1)])) --declarationLines;
    // Only the module's own declarations count, not its procedures' locals.
    const std::set<std::wstring>& declared = read.OwnNames();
    std::map<std::wstring, std::wstring> owners;
    // Filled only when something is left out, the only case in which Wanted and the Type filter
    // read it.
    if (!request.leaveOut.empty()) owners = NamesByProperty(code);
    // Each list drops items the module already declares or whose property was left out, keeping
    // the generator's order.
    std::vector<GeneratedCode::Item> declarations = Wanted(code.declarations, declared, request, owners);
    std::vector<GeneratedCode::Item> procedures = Wanted(code.procedures, declared, request, owners);
    std::vector<GeneratedCode::Item> events = Wanted(code.events, declared, request, owners);

    // The Private Type: the module's own where it has one behind "this",
    // else the generated one named after the module.
    std::wstring typeBlock;
    std::vector<GeneratedCode::Item> members;
    long endTypeLine = 0;
    if (!code.typeName.empty()) {
        // Type members are filtered by the left-out set only; whether the module already has them
        // is settled below against its own Type, if any.
        std::vector<GeneratedCode::Item> wantedMembers;
        for (const GeneratedCode::Item& member : code.typeMembers)
            if (request.leaveOut.empty() || !request.leaveOut.count(PropertyOf(member, owners)))
                wantedMembers.push_back(member);
        ModuleBackingType backing;
        // With a backing Type in the module, only members it lacks are added, before its End Type,
        // and no new block is written.
        if (FindBackingType(lines, backing)) {
            for (const GeneratedCode::Item& member : wantedMembers)
                if (!backing.members.count(member.name)) members.push_back(member);
            endTypeLine = backing.endTypeLine;
        } else if (!wantedMembers.empty()) {
            // Without one, a new block named "T" plus the module name is written, unless that name
            // or the backing variable's is already taken, in which case the whole insertion is
            // refused.
            std::wstring typeName = L"T" + request.moduleName;
            if (declared.count(kBackingName) || declared.count(forms::LCase(typeName))) {
                result.refusal = L"The module declares '" +
                                 std::wstring(declared.count(kBackingName) ? kBackingName : typeName.c_str()) +
                                 L"' already, but not as the Private Type of its properties.\r\n"
                                 L"Nothing was inserted.";
                // This returns before result.after is filled, so callers check refusal before
                // using after.
                return result;
            }
            typeBlock = TypeBlockText(typeName, wantedMembers);
        }
    }
    result.after = lines;
    // Nothing left to insert: after is the module unchanged and cursor stays 0.
    if (declarations.empty() && procedures.empty() && events.empty() && members.empty() && typeBlock.empty())
        return result;

    // The procedures go at the end, one blank line after what stands there;
    // the declarations after the module's declarations section, so below
    // its Option lines; members into the module's Type. The lowest place
    // first: inserting above a place would move it.
    std::wstring declarationText = JoinDeclarations(declarations);
    // The declaration text is the declarations, then the new Type block, then the events, each
    // group on its own lines with no blank between groups.
    for (const std::wstring& piece : {typeBlock, JoinDeclarations(events)})
        if (!piece.empty()) declarationText += (declarationText.empty() ? L"" : L"\r\n") + piece;
    // Counted in lines because the procedure position below shifts by this much when the
    // declarations go in above it.
    long declarationCount = declarationText.empty() ? 0 : long(SplitLines(declarationText).size());
    std::vector<std::wstring>& after = result.after;
    // Inserts before the given 1-based line, so count + 1 appends at the end.
    auto insertAt = [&after](long line, const std::wstring& inserted) {
        std::vector<std::wstring> added = SplitLines(inserted);
        after.insert(after.begin() + (line - 1), added.begin(), added.end());
    };
    long firstProcedure = 0;
    if (!procedures.empty()) {
        // In an empty module the declarations come before them.
        bool blankBefore = !lines.empty() ? !IsBlankLine(lines.back()) : declarationCount > 0;
        std::wstring procedureText = JoinProcedures(procedures);
        if (blankBefore) procedureText = L"\r\n" + procedureText;
        insertAt(count + 1, procedureText);
        firstProcedure = count + 1 + (blankBefore ? 1 : 0);
    }
    long firstDeclaration = declarationLines + 1;
    if (declarationCount > 0) {
        // Inserted after the procedures because it lies above them; two declaration lines move the
        // first procedure from 12 to 14.
        insertAt(firstDeclaration, declarationText);
        if (firstProcedure) firstProcedure += declarationCount;
    }
    if (!members.empty()) {
        // Done last because the End Type stands in the declarations section, above the places
        // filled so far, so those insertions did not move it; each member is one line, so
        // members.size() is the shift below.
        insertAt(endTypeLine, JoinDeclarations(members));
        if (firstProcedure) firstProcedure += long(members.size());
        firstDeclaration += long(members.size());
    }
    result.cursor = firstProcedure ? firstProcedure : firstDeclaration;
    return result;
}
