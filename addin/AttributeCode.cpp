/*
 * Reads members and their comments out of a module's lines, and writes the text of a class module
 * that wraps a Collection. MemberAt and CommentAbove take the same vector of source lines.
 * MakeCollectionClass gives code lines plus member attributes, which NewClassFile puts under a
 * fixed class header and hands to WriteModuleFile.
 */
#include "AttributeCode.h"

#include "model/ModuleModel.h"

#include "Forms.h"

// A line inside a procedure moves first to the procedure's first line, then to the start of its
// logical line. The member is found only if one is declared exactly there; otherwise the default
// result is returned.
MemberAtLine MemberAt(const std::vector<std::wstring>& lines, size_t line) {
    MemberAtLine at;
    std::vector<LogicalLine> logical = LogicalLines(lines);
    std::vector<model::Procedure> procedures = model::Procedures(logical);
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
    // Walks up from lines[memberLine - 1] and stops at the first blank or non-apostrophe line;
    // memberLine 0 gives an empty string. Each part loses its leading apostrophes and blanks, and
    // the parts are joined by one space: "' Returns" above "'' the count" gives "Returns the
    // count".
    for (size_t i = memberLine; i > 0; --i) {
        std::wstring line = forms::Trim(lines[i - 1]);
        if (line.empty() || line[0] != L'\'') break;
        size_t start = line.find_first_not_of(L"' \t");
        comment.insert(comment.begin(), start == std::wstring::npos ? L"" : line.substr(start));
    }
    std::wstring text;
    for (const std::wstring& part : comment)
        if (!part.empty()) text += (text.empty() ? L"" : L" ") + part;
    return text;
}

CollectionClass MakeCollectionClass(const std::wstring& itemType, bool itemIsObject, bool keyed) {
    // Compared without case. A Variant item takes the IsObject branch below, and itemIsObject is
    // not consulted for it.
    bool variant = forms::LCase(itemType) == L"variant";
    CollectionClass made;
    made.lines = {
        L"Option Explicit",
        L"",
        L"Private mItems As Collection",
        L"",
        L"Private Sub Class_Initialize()",
        L"    Set mItems = New Collection",
        L"End Sub",
        L"",
    };
    auto add = [&](std::initializer_list<std::wstring> lines) { made.lines.insert(made.lines.end(), lines); };
    // With keyed, an empty Key adds the item without a key.
    if (keyed)
        add({L"Public Sub Add(ByVal NewItem As " + itemType + L", Optional ByVal Key As String)",
             L"    If Len(Key) = 0 Then",
             L"        mItems.Add NewItem",
             L"    Else",
             L"        mItems.Add NewItem, Key",
             L"    End If",
             L"End Sub"});
    else
        add({L"Public Sub Add(ByVal NewItem As " + itemType + L")", L"    mItems.Add NewItem", L"End Sub"});
    add({L"", L"Public Property Get Item(ByVal Index As Variant) As " + itemType});
    if (variant)
        add({L"    If IsObject(mItems(Index)) Then", L"        Set Item = mItems(Index)", L"    Else",
             L"        Item = mItems(Index)", L"    End If"});
    else
        add({std::wstring(itemIsObject ? L"    Set " : L"    ") + L"Item = mItems(Index)"});
    add({L"End Property",
         L"",
         L"Public Property Get Count() As Long",
         L"    Count = mItems.Count",
         L"End Property",
         L"",
         L"Public Sub Remove(ByVal Index As Variant)",
         L"    mItems.Remove Index",
         L"End Sub",
         L"",
         L"Public Sub Clear()",
         L"    Set mItems = New Collection",
         L"End Sub",
         L"",
         L"Public Property Get NewEnum() As IUnknown",
         L"    Set NewEnum = mItems.[_NewEnum]",
         L"End Property"});
    // Dispatch id 0 makes Item the default member, and -4 marks NewEnum as the enumerator For Each
    // uses.
    made.attributes = {{L"Item", L"VB_UserMemId", L"0"},
                       {L"NewEnum", L"VB_UserMemId", L"-4"},
                       {L"NewEnum", L"VB_MemberFlags", L"\"40\""}};
    return made;
}

std::wstring NewClassFile(const std::wstring& name, const std::vector<std::wstring>& lines,
                          const std::vector<ModuleFile::Attribute>& attributes) {
    ModuleFile file;
    // The name is quoted through QuotedAttributeText for the VB_Name line.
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
