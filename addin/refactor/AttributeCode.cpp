/*
 * Builds the plain-text pieces the attribute commands need: which member a module line belongs to,
 * the comment block above a member, a typed collection class with the attributes that make Item
 * its default member and NewEnum its enumerator, a new class's exported file, and a
 * predeclared-factory rewrite of a class. Each function parses the lines it is given through the
 * module model (logical lines, procedures, members) and returns plain values, keeping no state
 * between calls. MakePredeclaredFactory groups a class's Get, Let and Set by name and picks a
 * setter for each, or a one-field Get it can back with a new Friend setter. It then appends Create
 * and Self after the module's code.
 */
#include "refactor/AttributeCode.h"

#include "model/ModuleModel.h"

#include "Forms.h"

MemberAtLine MemberAt(const std::vector<std::wstring>& lines, size_t line) {
    MemberAtLine at;
    std::vector<LogicalLine> logical = LogicalLines(lines);
    std::vector<model::Procedure> procedures = model::Procedures(logical);
    // Starts at the line itself, which serves for a module-level declaration; a line inside a
    // procedure moves to the procedure's first line, because Members records each procedure by its
    // first physical line.
    size_t first = line;
    for (const model::Procedure& procedure : procedures)
        if (line >= procedure.first && line <= procedure.last) first = procedure.first;
    // A declaration continued over several lines belongs to its first.
    for (const LogicalLine& l : logical)
        if (first >= l.first && first <= l.last) first = l.first;
    for (const model::Member& member : model::Members(lines))
        if (member.line == first) {
            at = {true, member.name, member.kind, member.isPublic, member.line};
            break;
        }
    return at;
}

std::wstring CommentAbove(const std::vector<std::wstring>& lines, size_t memberLine) {
    std::vector<std::wstring> comment;
    // Walks up from the line above the member and stops at the first blank or non-comment line, or
    // at the module's top; memberLine 0 gives "". Each piece goes in front, so the result keeps
    // top-to-bottom order.
    for (size_t i = memberLine; i > 0; --i) {
        std::wstring line = forms::Trim(lines[i - 1]);
        if (line.empty() || line[0] != L'\'') break;
        // Drops every leading apostrophe and blank, so a line of only apostrophes becomes an empty
        // piece, which the join skips. Example: "' Adds" and "''  two" give "Adds two".
        size_t start = line.find_first_not_of(L"' \t");
        comment.insert(comment.begin(), start == std::wstring::npos ? L"" : line.substr(start));
    }
    std::wstring text;
    for (const std::wstring& part : comment)
        if (!part.empty()) text += (text.empty() ? L"" : L" ") + part;
    return text;
}

CollectionClass MakeCollectionClass(const CollectionRequest& request) {
    const std::wstring& itemType = request.itemType;
    // Compared in lower case. A Variant item may hold an object or a value, so its Item chooses
    // Set at run time with IsObject instead of following itemIsObject.
    bool variant = forms::LCase(itemType) == L"variant";
    CollectionClass made;
    // All six are listed whatever leaveOut says, so the preview can offer each one; the add lambda
    // decides which are written.
    made.members = {L"Add", L"Item", L"Count", L"Remove", L"Clear", L"NewEnum"};
    made.lines = {
        L"Option Explicit",
        L"",
        L"Private mItems As Collection",
        L"",
        L"Private Sub Class_Initialize()",
        L"    Set mItems = New Collection",
        L"End Sub",
    };
    // Each member after a blank line, unless it is left out.
    auto add = [&](const wchar_t* member, std::initializer_list<std::wstring> lines) {
        // leaveOut holds lower-case names, so the member name is lowered before the lookup.
        if (request.leaveOut.count(forms::LCase(member))) return;
        made.lines.push_back(L"");
        made.lines.insert(made.lines.end(), lines);
    };
    if (request.keyed)
        add(L"Add", {L"Public Sub Add(ByVal NewItem As " + itemType + L", Optional ByVal Key As String)",
                     L"    If Len(Key) = 0 Then", L"        mItems.Add NewItem", L"    Else",
                     L"        mItems.Add NewItem, Key", L"    End If", L"End Sub"});
    else
        add(L"Add", {L"Public Sub Add(ByVal NewItem As " + itemType + L")", L"    mItems.Add NewItem", L"End Sub"});
    std::wstring header = L"Public Property Get Item(ByVal Index As Variant) As " + itemType;
    if (variant)
        add(L"Item", {header, L"    If IsObject(mItems(Index)) Then", L"        Set Item = mItems(Index)", L"    Else",
                      L"        Item = mItems(Index)", L"    End If", L"End Property"});
    else
        add(L"Item", {header, std::wstring(request.itemIsObject ? L"    Set " : L"    ") + L"Item = mItems(Index)",
                      L"End Property"});
    add(L"Count", {L"Public Property Get Count() As Long", L"    Count = mItems.Count", L"End Property"});
    add(L"Remove", {L"Public Sub Remove(ByVal Index As Variant)", L"    mItems.Remove Index", L"End Sub"});
    add(L"Clear", {L"Public Sub Clear()", L"    Set mItems = New Collection", L"End Sub"});
    add(L"NewEnum", {L"Public Property Get NewEnum() As IUnknown", L"    Set NewEnum = mItems.[_NewEnum]", L"End Property"});
    // The attributes pass the same leaveOut test as the code, so no attribute names a member that
    // was not written.
    bool item = !request.leaveOut.count(L"item"), newEnum = !request.leaveOut.count(L"newenum");
    if (item) made.attributes.push_back({L"Item", L"VB_UserMemId", L"0"});
    if (newEnum) {
        made.attributes.push_back({L"NewEnum", L"VB_UserMemId", L"-4"});
        made.attributes.push_back({L"NewEnum", L"VB_MemberFlags", L"\"40\""});
    }
    // Example: with both kept the note reads "Item is its default member (...) and NewEnum its
    // hidden enumerator (...), kept beside the code."; with both left out there is no note.
    if (item || newEnum)
        made.note = std::wstring(item ? L"Item is its default member (Attribute Item.VB_UserMemId = 0)" : L"") +
                    (item && newEnum ? L" and " : L"") +
                    (newEnum ? L"NewEnum its hidden enumerator (VB_UserMemId = -4)" : L"") + L", kept beside the code.";
    return made;
}

std::wstring NewClassFile(const std::wstring& name, const std::vector<std::wstring>& lines,
                          const std::vector<ModuleFile::Attribute>& attributes) {
    // The header is fixed apart from the VB_Name line, whose name goes through
    // QuotedAttributeText; WriteModuleFile renders header, code and attributes as one text.
    ModuleFile file;
    file.header = {L"VERSION 1.0 CLASS",
                   L"BEGIN",
                   L"  MultiUse = -1  'True",
                   L"END",
                   L"Attribute VB_Name = " + QuotedAttributeText(name),
                   L"Attribute VB_GlobalNameSpace = False",
                   L"Attribute VB_Creatable = False",
                   L"Attribute VB_PredeclaredId = False",
                   L"Attribute VB_Exposed = False"};
    file.code = lines;
    file.attributes = attributes;
    return WriteModuleFile(file);
}

namespace {

// The field a Property Get only hands out: its one statement is
// "[Set] Name = field" (or this.Field); "" when it does more.
std::wstring HandedOutField(const std::vector<std::wstring>& lines, const model::Member& get) {
    // The body is every non-empty code line after the Get's first line, up to the first line that
    // ends a procedure; exactly one such line is accepted.
    std::vector<std::wstring> body;
    for (size_t i = get.line + 1; i < lines.size(); ++i) {
        std::wstring code = forms::Trim(model::CodeOf(lines[i]));
        if (model::EndsProcedure(code)) break;
        if (!code.empty()) body.push_back(code);
    }
    if (body.size() != 1) return L"";
    std::wstring statement = body[0];
    // A leading Set is dropped so value and object properties are read alike; the name left of "="
    // must be the property's own, in any case.
    if (forms::LCase(statement.substr(0, 4)) == L"set ") statement = forms::Trim(statement.substr(4));
    size_t equals = statement.find(L'=');
    if (equals == std::wstring::npos || forms::LCase(forms::Trim(statement.substr(0, equals))) != forms::LCase(get.name))
        return L"";
    std::wstring field = forms::Trim(statement.substr(equals + 1));
    // The right side must be one identifier or one dotted pair whose left part is "this". Example:
    // "Count = mCount" gives "mCount" and "Set Owner = this.Owner" gives "this.Owner", while
    // "Count = mItems.Count" gives "".
    size_t dots = 0;
    for (wchar_t c : field) {
        if (c == L'.') ++dots;
        else if (!model::IsIdentChar(c)) return L"";
    }
    if (field.empty() || dots > 1 || field[0] == L'.' || field.back() == L'.' || !model::IsIdentStart(field[0]))
        return L"";
    if (dots == 1 && forms::LCase(field.substr(0, field.find(L'.'))) != L"this") return L"";
    return field;
}

bool IsPrivate(const std::vector<std::wstring>& lines, const model::Member& member) {
    // Only an explicit Private as the declaration's first word counts; Friend, Public and no
    // modifier are all treated as not private here.
    std::vector<std::wstring> words = model::LeadWords(model::CodeOf(lines[member.line]), 1);
    return !words.empty() && words[0] == L"private";
}

}  // namespace

PredeclaredFactory MakePredeclaredFactory(const FactoryRequest& request) {
    const std::wstring& className = request.className;
    const std::vector<std::wstring>& lines = request.lines;
    const auto& kindOf = request.kindOf;
    PredeclaredFactory factory;
    std::vector<model::Member> members = model::Members(lines);
    // Compared in lower case; a member named Create or Self refuses the whole change before
    // anything is built.
    for (const model::Member& member : members)
        if (forms::LCase(member.name) == L"create" || forms::LCase(member.name) == L"self") {
            factory.refusal = className + L" has a member named " + member.name +
                              L" already; the factory's Create and Self would clash with it.";
            return factory;
        }
    // Each property once, in the order the module has them.
    struct Property {
        std::wstring name;
        // Each points into members, which is not changed again in this function.
        const model::Member *get = nullptr, *let = nullptr, *set = nullptr;
    };
    std::vector<Property> properties;
    for (const model::Member& member : members) {
        if (member.kind != L"get" && member.kind != L"let" && member.kind != L"set") continue;
        Property* property = nullptr;
        for (Property& known : properties)
            if (forms::LCase(known.name) == forms::LCase(member.name)) property = &known;
        if (!property) {
            // The first of a property's Get, Let or Set to appear fixes its place and its name as
            // written; the others join it by a case-insensitive match.
            properties.push_back({member.name});
            property = &properties.back();
        }
        (member.kind == L"get" ? property->get : member.kind == L"let" ? property->let : property->set) = &member;
    }
    struct Assignment {
        std::wstring name;
        bool set;
    };
    std::vector<Assignment> assignments;
    std::vector<std::pair<size_t, std::vector<std::wstring>>> insertions;  // after a line, 0-based
    for (const Property& p : properties) {
        // A non-private Let is preferred, then a non-private Set; the test below lets a
        // non-private Set win over the Let when kindOf calls its value parameter's type an object.
        const model::Member* setter = p.let && !IsPrivate(lines, *p.let) ? p.let
                                      : p.set && !IsPrivate(lines, *p.set) ? p.set
                                                                           : nullptr;
        // An object property's Set, where it has one.
        if (p.set && !IsPrivate(lines, *p.set) && (!setter || kindOf(p.set->parameters.back().type, false) == AsTypeKind::Object))
            setter = p.set;
        if (setter) {
            // A setter with more than its value parameter is indexed, which a plain assignment in
            // Create cannot fill.
            if (setter->parameters.size() != 1) {
                factory.leftOut.push_back(p.name + L" (it takes an index)");
                continue;
            }
            // Listed before the leaveOut test, so the preview still shows a left-out property and
            // the user can take it back.
            factory.properties.push_back(p.name);
            if (request.leaveOut.count(forms::LCase(p.name))) continue;
            // The value is the setter's last parameter; its ByVal and array marks carry over.
            // Example: Let Name(ByVal v As String) gives "ByVal Name As String".
            const model::Parameter& value = setter->parameters.back();
            factory.parameters.push_back(std::wstring(value.byVal ? L"ByVal " : L"") + p.name +
                                         (value.array ? L"()" : L"") + L" As " + value.type);
            assignments.push_back({p.name, setter->kind == L"set"});
            continue;
        }
        // Without a usable setter, only a public Get with no parameters can be backed by a new
        // Friend setter.
        if (!p.get || !p.get->isPublic || !p.get->parameters.empty()) continue;
        std::wstring field = HandedOutField(lines, *p.get);
        if (field.empty() || p.get->array) {
            factory.leftOut.push_back(p.name + L" (read-only, and its Get does more than hand out one field)");
            continue;
        }
        // A Type's value cannot be passed ByVal to a setter or to Create.
        if (request.userTypes.count(forms::LCase(p.get->type))) {
            factory.leftOut.push_back(p.name + L" (read-only, and of a user-defined type)");
            continue;
        }
        factory.properties.push_back(p.name);
        if (request.leaveOut.count(forms::LCase(p.name))) continue;
        bool object = kindOf(p.get->type, false) == AsTypeKind::Object;
        // NewValue when the field itself is called Value, so the setter never reads "Value =
        // Value".
        std::wstring value = forms::LCase(field) == L"value" ? L"NewValue" : L"Value";
        // After the Get's End Property.
        size_t end = p.get->line;
        while (end < lines.size() && !model::EndsProcedure(forms::Trim(model::CodeOf(lines[end])))) ++end;
        // The scan stops at the Get's End Property line, and the new setter, preceded by a blank
        // line, goes right after it.
        insertions.push_back({end, {L"", std::wstring(L"Friend Property ") + (object ? L"Set " : L"Let ") + p.name +
                                             L"(ByVal " + value + L" As " + p.get->type + L")",
                                    std::wstring(object ? L"    Set " : L"    ") + field + L" = " + value,
                                    L"End Property"}});
        factory.setters.push_back(p.name);
        factory.parameters.push_back(L"ByVal " + p.name + L" As " + p.get->type);
        assignments.push_back({p.name, object});
    }
    // Also reached when every settable property is in leaveOut.
    if (assignments.empty()) {
        factory.refusal = className + L" has no property Create could set: give it properties first (a Let or Set, "
                                      L"or a Get that hands out one field).";
        return factory;
    }
    factory.after = lines;
    // Inserted last first: each insertion shifts only the lines below its point, so the positions
    // of insertions further up stay valid.
    for (auto it = insertions.rbegin(); it != insertions.rend(); ++it)
        factory.after.insert(factory.after.begin() + long(it->first + 1), it->second.begin(), it->second.end());
    while (!factory.after.empty() && forms::Trim(factory.after.back()).empty()) factory.after.pop_back();
    factory.after.push_back(L"");
    factory.createLine = long(factory.after.size()) + 1;
    // Parameters four to a line, the lines continued.
    std::wstring header = L"Public Function Create(";
    // A break comes before every fifth parameter. Example with six: "Public Function Create(A, B,
    // C, D, _", then "        E, F) As Class1".
    for (size_t i = 0; i < factory.parameters.size(); ++i) {
        if (i > 0) header += i % 4 == 0 ? L", _" : L", ";
        if (i > 0 && i % 4 == 0) {
            factory.after.push_back(header);
            header = L"        ";
        }
        header += factory.parameters[i];
    }
    factory.after.push_back(header + L") As " + className);
    factory.after.push_back(L"    With New " + className);
    // Inside With New, ".Name" is the new object's property and the bare Name is Create's
    // parameter of the same name; object properties take Set.
    for (const Assignment& a : assignments)
        factory.after.push_back(std::wstring(a.set ? L"        Set ." : L"        .") + a.name + L" = " + a.name);
    // Create hands the object out through Self, which returns Me, because the With block's object
    // has no variable of its own.
    factory.after.insert(factory.after.end(), {L"        Set Create = .Self", L"    End With", L"End Function", L"",
                                               L"Public Property Get Self() As " + className, L"    Set Self = Me",
                                               L"End Property"});
    return factory;
}
