// The model of a module's text that the module commands share: module text
// in, what the model reads out.
#include "refactor/InsertCode.h"
#include "model/ModuleFile.h"
#include "model/ModuleModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace model;

// The model's view of a module, in one line of text per kind of fact.
std::wstring Described(const ModuleModel& m, const std::wstring& name) {
    std::wstring text = L"logical:";
    // Each logical line prints as its first and last physical line, counted from 1, so a statement
    // continued from index 2 to index 3 reads "3-4".
    for (const LogicalLine& l : m.Logical()) text += L" " + std::to_wstring(l.first + 1) + L"-" + std::to_wstring(l.last + 1);
    text += L" | procedures:";
    for (const Procedure& p : m.Procedures()) {
        // A procedure prints its physical range, then its own names (parameters first, then
        // locals, as the second case shows) in parentheses, joined by commas.
        text += L" " + std::to_wstring(p.first + 1) + L"-" + std::to_wstring(p.last + 1) + L"(";
        bool first = true;
        // The comma operator clears first after the first name, so only later names get a leading
        // comma.
        for (const std::wstring& own : p.own) text += (first ? L"" : L",") + own, first = false;
        text += L")";
    }
    text += L" | with:";
    // Only logical lines with a With object in effect are printed, each keyed by the first
    // physical line of that logical line.
    for (size_t k = 0; k < m.Logical().size(); ++k)
        if (!m.WithObject(k).empty()) text += L" " + std::to_wstring(m.Logical()[k].first + 1) + L"=" + m.WithObject(k);
    text += L" | " + name + L":";
    // LinesUsing returns indexes into Logical(), printed by their first physical line. A
    // declaration counts as a use.
    for (size_t k : m.LinesUsing(name)) text += L" " + std::to_wstring(m.Logical()[k].first + 1);
    return text;
}

TEST(Model, AModuleReadOnce) {
    struct Case {
        const char* what;
        std::wstring module, name, described;
    } cases[] = {
        {"continued lines are one logical line; comments and strings name nothing",
         L"Private total As Long ' total\r\nPublic Sub Add(ByVal n As Long)\r\n    total = total + _\r\n        n\r\n"
         L"    Debug.Print \"total\"\r\nEnd Sub",
         L"total",
         L"logical: 1-1 2-2 3-4 5-5 6-6 | procedures: 2-6(n) | with: | total: 1 3"},
        {"locals and parameters belong to their procedure",
         L"Public Function F(a, Optional b As Long = 2) As Long\r\n    Dim c As Long, d(3) As String\r\n"
         L"    Static e\r\nEnd Function\r\nPublic Sub G()\r\nEnd Sub",
         L"c", L"logical: 1-1 2-2 3-3 4-4 5-5 6-6 | procedures: 1-4(a,b,c,d,e) 5-6() | with: | c: 2"},
        {"With blocks, nested and closed on the same line as another opens",
         L"Sub S()\r\n    With Order\r\n        .Total = 1\r\n        With .Customer\r\n            .Name = \"x\"\r\n"
         L"        End With\r\n    End With: With Other\r\n        .Size = 2\r\n    End With\r\nEnd Sub",
         L"order",
         L"logical: 1-1 2-2 3-3 4-4 5-5 6-6 7-7 8-8 9-9 10-10 | procedures: 1-10() | "
         L"with: 3=order 4=order 5=.customer 6=.customer 7=order 8=other 9=other | order: 2"},
    };
    // Each case splits the module text into lines and builds a fresh model, so no state carries
    // between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::wstring> lines = SplitLines(c.module);
        ModuleModel model(L"Module1", 1, lines);
        EXPECT_EQ(Described(model, c.name), c.described);
    }
}

// Tokens, and statements split at ":" but not at ":=". #If regions.
TEST(Model, TokensStatementsAndConditionalLines) {
    std::wstring shown;
    // Columns are 0-based offsets into the text. A doubled quote stays inside one string token,
    // and a "$" suffix stays on its name. "&HFF" and "#1/2/2000#" are whole literals, and "<>" and
    // ":=" are each one symbol.
    for (const Token& t : Tokens(L"x = \"a\"\"b\" & Total$ + &HFF <> #1/2/2000#: Foo a:=1")) {
        // Kinds map to letters: N for names, S for strings, L for literals and Y for anything
        // else.
        const wchar_t* kind = t.kind == Token::Name ? L"N" : t.kind == Token::String ? L"S"
                            : t.kind == Token::Literal ? L"L" : L"Y";
        shown += std::wstring(kind) + L"[" + t.text + L"]" + std::to_wstring(t.column) + L" ";
    }
    EXPECT_EQ(shown, L"N[x]0 Y[=]2 S[\"a\"\"b\"]4 Y[&]11 N[Total$]13 Y[+]20 L[&HFF]22 Y[<>]27 L[#1/2/2000#]30 "
                     L"Y[:]40 N[Foo]42 N[a]46 Y[:=]47 L[1]49 ");
    // Statements splits at each ":" symbol but not at ":=". The middle statement "Foo b:=2" keeps
    // its four tokens: Foo, b, := and 2.
    std::vector<std::vector<Token>> statements = Statements(Tokens(L"a = 1: Foo b:=2: c"));
    ASSERT_EQ(statements.size(), 3u);
    EXPECT_EQ(statements[1].size(), 4u);
    // The lower form drops the type suffix as well as the case.
    EXPECT_EQ(Tokens(L"Total$")[0].lower, L"total");

    std::vector<std::wstring> lines = SplitLines(L"Private a As Long\r\n#If VBA7 Then\r\nPrivate b As LongPtr\r\n#Else\r\n"
                                            L"Private b As Long\r\n#End If\r\nPrivate c As Long");
    ModuleModel model(L"Module1", 1, lines);
    std::wstring inside;
    // Conditional is true for the #If, #Else and #End If lines and for both branches between them,
    // and false for the lines outside, giving "0111110".
    for (size_t k = 0; k < model.Logical().size(); ++k) inside += model.Conditional(k) ? L"1" : L"0";
    EXPECT_EQ(inside, L"0111110");
}

// A Friend procedure is no Public member: no interface holds it.
TEST(Model, MembersAndTheProjectsUses) {
    std::vector<std::wstring> lines = SplitLines(
        L"Public Name As String, Tags() As String\r\nPrivate WithEvents mApp As Application\r\n"
        L"Public Event Changed(ByVal What As String)\r\n"
        L"Public Property Get Item(ByVal i As Long) As Variant\r\nEnd Property\r\n"
        L"Friend Sub Log(ParamArray items() As Variant)\r\nEnd Sub");
    std::wstring text;
    // One declaration line with a comma yields two variables. "()" after a name sets array. A
    // Friend sub reads as private, and an event has an empty type, hence the double space.
    // parameterText is the text between the parentheses, kept verbatim.
    for (const Member& m : Members(lines))
        text += m.kind + L" " + m.name + (m.isPublic ? L" public " : L" private ") + m.type + (m.array ? L"()" : L"") +
                L" [" + m.parameterText + L"]; ";
    EXPECT_EQ(text, L"variable Name public String []; variable Tags public String() []; "
                    L"variable mApp private Application []; event Changed public  [ByVal What As String]; "
                    L"get Item public Variant [ByVal i As Long]; sub Log private  [ParamArray items() As Variant]; ");

    // Uses finds the two Counts on module A's line index 1 once. B's comment and its type TCount
    // are not uses, so B adds nothing.
    std::vector<ProjectModule> modules = {{L"A", 1, {L"Sub S()", L"    Count = Count + 1", L"End Sub"}},
                                          {L"B", 2, {L"Public Type TCount", L"    n As Long", L"End Type", L"' Count"}}};
    ProjectModel project(modules);
    std::wstring uses;
    for (const ProjectModel::Use& use : project.Uses(L"count"))
        uses += modules[use.module].name + L":" + std::to_wstring(use.logical) + L" ";
    EXPECT_EQ(uses, L"A:1 ");
    // TypeNames, asked for "type", returns the lowercased names of the Type blocks across all
    // modules.
    EXPECT_EQ(TypeNames(modules, L"type"), std::set<std::wstring>{L"tcount"});
}

}  // namespace

// A module's exported file: what the code pane shows, the module's own
// attributes, and each member's attributes, read and written back; a
// member's attribute follows its first line (a property's Get), and a
// member the code no longer has takes its attributes with it.
TEST(ModuleFiles, ReadAndWrittenWithTheirAttributes) {
    // These nine lines are what the first case expects ReadModuleFile to hold as header: the
    // VERSION line, the BEGIN/END block and the five module Attribute lines.
    const std::wstring classHeader =
        L"VERSION 1.0 CLASS\r\nBEGIN\r\n  MultiUse = -1  'True\r\nEND\r\nAttribute VB_Name = \"Items\"\r\n"
        L"Attribute VB_GlobalNameSpace = False\r\nAttribute VB_Creatable = False\r\n"
        L"Attribute VB_PredeclaredId = False\r\nAttribute VB_Exposed = False\r\n";
    struct Case {
        const char* what;
        std::wstring text;
        size_t headerLines;
        std::wstring code;  // CR LF after each line
        std::wstring attributes;
    } cases[] = {
        {"a class with a default member and an enumerator",
         classHeader + L"Option Explicit\r\nPrivate mItems As Collection\r\n"
                       L"Public Property Get Item(ByVal Index As Variant) As Variant\r\n"
                       L"Attribute Item.VB_Description = \"The item at Index\"\r\nAttribute Item.VB_UserMemId = 0\r\n"
                       L"    Item = mItems(Index)\r\nEnd Property\r\n"
                       L"Public Function NewEnum() As IUnknown\r\nAttribute NewEnum.VB_UserMemId = -4\r\n"
                       L"Attribute NewEnum.VB_MemberFlags = \"40\"\r\n    Set NewEnum = mItems.[_NewEnum]\r\nEnd Function\r\n",
         9,
         L"Option Explicit\r\nPrivate mItems As Collection\r\nPublic Property Get Item(ByVal Index As Variant) As Variant\r\n"
         L"    Item = mItems(Index)\r\nEnd Property\r\nPublic Function NewEnum() As IUnknown\r\n"
         L"    Set NewEnum = mItems.[_NewEnum]\r\nEnd Function\r\n",
         L"Item.VB_Description=\"The item at Index\"; Item.VB_UserMemId=0; NewEnum.VB_UserMemId=-4; "
         L"NewEnum.VB_MemberFlags=\"40\"; "},
        {"a standard module: its name only", L"Attribute VB_Name = \"Module1\"\r\nPublic Sub Run()\r\nEnd Sub\r\n", 1,
         L"Public Sub Run()\r\nEnd Sub\r\n", L""},
        {"a header continued over two lines",
         L"Attribute VB_Name = \"Module1\"\r\nPublic Function Total(ByVal a As Long, _\r\n    ByVal b As Long) As Long\r\n"
         L"Attribute Total.VB_Description = \"The sum\"\r\nEnd Function\r\n",
         1, L"Public Function Total(ByVal a As Long, _\r\n    ByVal b As Long) As Long\r\nEnd Function\r\n",
         L"Total.VB_Description=\"The sum\"; "},
    };
    // For each case: the header line count, the code with every Attribute line removed, the
    // attributes as member.name=value with the value's quotes kept raw, and a write that rebuilds
    // the exact input text. In the third case the attribute follows the continued header's last
    // physical line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModuleFile file = ReadModuleFile(c.text);
        EXPECT_EQ(file.header.size(), c.headerLines);
        std::wstring code, attributes;
        for (const std::wstring& line : file.code) code += line + L"\r\n";
        for (const ModuleFile::Attribute& a : file.attributes)
            attributes += a.member + L"." + a.name + L"=" + a.value + L"; ";
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(attributes, c.attributes);
        EXPECT_EQ(WriteModuleFile(file), c.text);
    }

    // A property's attribute goes after its Get, wherever the Let stands;
    // one whose member is gone is left out; module attributes are set in place.
    ModuleFile file = ReadModuleFile(classHeader + L"Public Property Let Name(ByVal v As String)\r\nEnd Property\r\n"
                                                   L"Public Property Get Name() As String\r\nEnd Property\r\n");
    // Although the Let comes first in the code, the written attribute lands under the Get line.
    file.SetMemberAttribute(L"Name", L"VB_UserMemId", L"0");
    // QuotedAttributeText wraps the text in quotes and doubles inner quotes, as the check below
    // shows. An attribute can be set for a member the code lacks.
    file.SetMemberAttribute(L"Gone", L"VB_Description", QuotedAttributeText(L"Say \"hi\""));
    file.SetModuleAttribute(L"VB_PredeclaredId", L"True");
    // Lookup ignores case in both the member and the attribute name.
    EXPECT_EQ(file.MemberAttribute(L"gone", L"vb_description"), L"\"Say \"\"hi\"\"\"");
    std::wstring predeclared = classHeader;
    // 24 is the length of "VB_PredeclaredId = False", so only that line's value changes in the
    // expected header.
    predeclared.replace(predeclared.find(L"VB_PredeclaredId = False"), 24, L"VB_PredeclaredId = True");
    // The attribute of "Gone" is stored but not written, since no code line declares that member.
    EXPECT_EQ(WriteModuleFile(file), predeclared + L"Public Property Let Name(ByVal v As String)\r\nEnd Property\r\n"
                                                   L"Public Property Get Name() As String\r\n"
                                                   L"Attribute Name.VB_UserMemId = 0\r\nEnd Property\r\n");
    // An empty value removes the attribute, matching the member name regardless of case, so only
    // the one for Gone remains.
    file.SetMemberAttribute(L"NAME", L"VB_UserMemId", L"");
    EXPECT_TRUE(file.attributes.size() == 1 && file.attributes[0].member == L"Gone");
}
