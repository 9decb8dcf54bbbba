// Implementing the interfaces a class names, on module texts: what is
// written for each kind of member, where the class's own members take over,
// and what is left out with its reason.
#include "refactor/InsertCode.h"
#include "refactor/Interfaces.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Puts CRLF between lines and none after the last; no lines give an empty text.
std::wstring Joined(const std::vector<std::wstring>& lines) {
    std::wstring text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? L"\r\n" : L"") + lines[i];
    return text;
}

// An empty text gives no lines at all, so an empty module compares equal to an empty result.
std::vector<std::wstring> Split(const std::wstring& text) { return text.empty() ? std::vector<std::wstring>() : SplitLines(text); }

// The kindOf callback, answering Object for every type name.
AsTypeKind NotDeclared(const std::wstring&) { return AsTypeKind::Object; }

// The interface every case implements: each kind of member.
const std::wstring kShape =
    L"Option Explicit\r\n"
    L"Public Name As String\r\n"
    L"Public Owner As Collection\r\n"
    L"Public Tag As Variant\r\n"
    L"Public Event Changed()\r\n"
    L"\r\n"
    L"Public Sub Move(ByVal dx As Long, Optional ByRef dy As Long = 0)\r\n"
    L"End Sub\r\n"
    L"Public Function Area() As Double\r\n"
    L"End Function\r\n"
    L"Public Function Points(ByVal count As Long) As Collection\r\n"
    L"End Function\r\n"
    L"Public Property Get Corner(ByVal index As Long) As Long\r\n"
    L"End Property\r\n"
    L"Public Property Let Corner(ByVal index As Long, ByVal value As Long)\r\n"
    L"End Property\r\n"
    L"Public Property Get Parent() As IShape\r\n"
    L"End Property\r\n"
    L"Public Property Set Parent(ByVal value As IShape)\r\n"
    L"End Property\r\n"
    L"Public Sub Fill(values() As Double)\r\n"
    L"End Sub\r\n"
    L"Public Sub Log(ParamArray items() As Variant)\r\n"
    L"End Sub\r\n"
    L"Private Sub Helper()\r\n"
    L"End Sub\r\n";

// Kind 2 is a class module, as the refusals below show for kinds 1 and 100. The class already has
// IShape_Fill, so Fill is not written again.
TEST(Implement, EveryMemberAsVisualBasicRequiresItDelegatingWhereTheClassHasIt) {
    ImplementRequest request;
    request.lines = Split(
        L"Option Explicit\r\nImplements IShape\r\n\r\nPublic Name As String\r\n\r\n"
        L"Public Function Area() As Double\r\n    Area = 2\r\nEnd Function\r\n"
        L"Public Sub Move(ByVal dx As Long, Optional ByRef dy As Long = 0)\r\nEnd Sub\r\n"
        L"Public Property Get Corner(ByVal index As Long) As Long\r\nEnd Property\r\n"
        L"Public Property Let Corner(ByVal index As Long, ByVal value As Long)\r\nEnd Property\r\n"
        L"Public Function Points(ByVal count As Integer) As Collection\r\nEnd Function\r\n"
        L"Private Sub IShape_Fill(values() As Double)\r\nEnd Sub");
    request.moduleKind = 2;
    // IShape is a class of the project holding kShape. Helpers is a standard module that plays no
    // part in the result.
    request.otherModules = {{L"IShape", 2, Split(kShape)}, {L"Helpers", 1, {L"Public Sub Go()", L"End Sub"}}};
    request.kindOf = NotDeclared;
    ImplementResult result = ImplementInterfaces(request);
    EXPECT_EQ(result.refusal, L"");
    // Public variables become property pairs: String gets Get and Let, Collection gets Get and
    // Set, Variant gets all three. A member delegates only where the class has one with the same
    // signature; otherwise it raises error 5 naming the member. Private Helper gives nothing.
    const std::wstring added =
        L"\r\n\r\n"
        // The Public variables: a Get and a Let, Set or both; delegated where the class has the same.
        L"Private Property Get IShape_Name() As String\r\n    IShape_Name = Name\r\nEnd Property\r\n\r\n"
        L"Private Property Let IShape_Name(ByVal RHS As String)\r\n    Name = RHS\r\nEnd Property\r\n\r\n"
        L"Private Property Get IShape_Owner() As Collection\r\n"
        L"    Err.Raise 5, , \"IShape.Owner is not implemented\"\r\nEnd Property\r\n\r\n"
        L"Private Property Set IShape_Owner(ByVal RHS As Collection)\r\n"
        L"    Err.Raise 5, , \"IShape.Owner is not implemented\"\r\nEnd Property\r\n\r\n"
        L"Private Property Get IShape_Tag() As Variant\r\n"
        L"    Err.Raise 5, , \"IShape.Tag is not implemented\"\r\nEnd Property\r\n\r\n"
        L"Private Property Let IShape_Tag(ByVal RHS As Variant)\r\n"
        L"    Err.Raise 5, , \"IShape.Tag is not implemented\"\r\nEnd Property\r\n\r\n"
        L"Private Property Set IShape_Tag(ByVal RHS As Variant)\r\n"
        L"    Err.Raise 5, , \"IShape.Tag is not implemented\"\r\nEnd Property\r\n\r\n"
        // Parameters exactly as the interface has them.
        L"Private Sub IShape_Move(ByVal dx As Long, Optional ByRef dy As Long = 0)\r\n"
        L"    Call Move(dx, dy)\r\nEnd Sub\r\n\r\n"
        L"Private Function IShape_Area() As Double\r\n    IShape_Area = Area()\r\nEnd Function\r\n\r\n"
        // The class's Points takes an Integer: no delegation.
        L"Private Function IShape_Points(ByVal count As Long) As Collection\r\n"
        L"    Err.Raise 5, , \"IShape.Points is not implemented\"\r\nEnd Function\r\n\r\n"
        L"Private Property Get IShape_Corner(ByVal index As Long) As Long\r\n"
        L"    IShape_Corner = Corner(index)\r\nEnd Property\r\n\r\n"
        L"Private Property Let IShape_Corner(ByVal index As Long, ByVal value As Long)\r\n"
        L"    Corner(index) = value\r\nEnd Property\r\n\r\n"
        L"Private Property Get IShape_Parent() As IShape\r\n"
        L"    Err.Raise 5, , \"IShape.Parent is not implemented\"\r\nEnd Property\r\n\r\n"
        L"Private Property Set IShape_Parent(ByVal value As IShape)\r\n"
        L"    Err.Raise 5, , \"IShape.Parent is not implemented\"\r\nEnd Property";
    // The new procedures are appended after the module's last line.
    EXPECT_EQ(Joined(result.after), Joined(request.lines) + added);
    // Each member that cannot be written is left out with its reason, instead of the whole command
    // being refused.
    EXPECT_EQ(result.leftOut, (std::vector<std::wstring>{
                                  L"IShape.Changed: an event is not part of what a class implements",
                                  L"IShape.Log: a ParamArray parameter cannot be implemented"}));
    // The added text starts with two CRLFs, giving one empty line after the N original lines. The
    // first new procedure is then line N+2, counting from 1.
    EXPECT_EQ(result.firstNewProcedure, long(request.lines.size()) + 2);
    EXPECT_EQ(result.written.front(), L"IShape_Name");
    // One entry per procedure written, each property accessor counting on its own. Name 2, Owner
    // 2, Tag 3, Move, Area, Points, Corner 2 and Parent 2 make 14.
    EXPECT_EQ(result.written.size(), 14u);

    // Done once, nothing is written twice.
    request.lines = result.after;
    ImplementResult again = ImplementInterfaces(request);
    EXPECT_TRUE(again.written.empty());
    EXPECT_EQ(again.after, request.lines);

    // It parses, as a class module.
    test::GrammarVerdict verdict = test::ParseModules({Joined(result.after), kShape});
    // Each grammar problem is reported as its own failure, so all of them show.
    for (const std::string& problem : verdict.problems) ADD_FAILURE() << problem;
}

// Kind 1 and kind 100 are refused by module kind, and a class without Implements is refused by
// content. An interface that is not a module of the project is no refusal: it is left out with a
// reason. In every case the lines stay as they were.
TEST(Implement, WhereThereIsNothingToImplementTheCommandSaysWhy) {
    struct Case {
        const char* what;
        long kind;
        std::wstring module;
        std::wstring refusal;
        std::vector<std::wstring> leftOut;
    } cases[] = {
        {"a standard module", 1, L"Implements IShape", L"A standard module cannot implement an interface: Implements "
                                                        L"is for class modules.", {}},
        {"a document module", 100, L"Implements IShape",
         L"A document module (a worksheet or workbook module) that implements an interface is known to crash its "
         L"host: implement it in a class module instead.",
         {}},
        {"no Implements line", 2, L"Option Explicit",
         L"The module has no Implements line: add one (for example \"Implements IShape\"), then choose this command "
         L"again.",
         {}},
        {"an interface from a library", 2, L"Implements IDispatchEx", L"",
         {L"IDispatchEx: not a class module of this project (an interface from a referenced library is not handled "
          L"yet)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImplementRequest request;
        request.lines = Split(c.module);
        request.moduleKind = c.kind;
        request.otherModules = {{L"IShape", 2, Split(kShape)}};
        ImplementResult result = ImplementInterfaces(request);
        EXPECT_EQ(result.refusal, c.refusal);
        EXPECT_EQ(result.leftOut, c.leftOut);
        // Nothing is inserted when the command refuses or when it has nothing to write.
        EXPECT_EQ(result.after, request.lines);
    }
}

// Only the selected members, with their parameters exactly; a member of a
// user-defined type stays out; the class still compiles.
TEST(Extract, TheSelectedMembersBecomeTheInterface) {
    // The interface name is "I" followed by the class name: Shape gives IShape.
    ExtractRequest request;
    request.lines = Split(L"Public Sub Move(ByVal dx As Long, Optional dy As Variant)\r\nEnd Sub\r\n"
                          L"Public Function Where() As TPoint\r\nEnd Function\r\n"
                          L"Public Property Get Size(ByVal i As Long) As Double\r\nEnd Property");
    request.className = L"Shape";
    // TPoint is a Public Type of a standard module, so Where, which returns it, cannot go into an
    // interface.
    request.otherModules = {{L"Geometry", 1, {L"Public Type TPoint", L"    x As Long", L"End Type"}}};
    // The range takes in Move and Where. Size, on the fifth line, lies past it and is not even
    // listed as left out.
    request.firstLine = 1;
    request.lastLine = 3;
    ExtractResult result = ExtractInterface(request);
    EXPECT_EQ(result.refusal, L"");
    EXPECT_EQ(result.interfaceName, L"IShape");
    // The interface holds Option Explicit, an empty line and the member with an empty body.
    EXPECT_EQ(Joined(result.interfaceLines),
              L"Option Explicit\r\n\r\nPublic Sub Move(ByVal dx As Long, Optional dy As Variant)\r\nEnd Sub");
    EXPECT_EQ(result.leftOut, std::vector<std::wstring>{L"Where: 'TPoint' is a user-defined type"});
    // Implements goes above the first line, and the delegating procedure is appended after the
    // last.
    EXPECT_EQ(Joined(result.implemented.after),
              L"Implements IShape\r\n" + Joined(request.lines) +
                  L"\r\n\r\nPrivate Sub IShape_Move(ByVal dx As Long, Optional dy As Variant)\r\n"
                  L"    Call Move(dx, dy)\r\nEnd Sub");
    test::GrammarVerdict verdict = test::ParseModules({Joined(result.implemented.after), Joined(result.interfaceLines)});
    for (const std::string& problem : verdict.problems) ADD_FAILURE() << problem;
}

// What stops Extract Interface before anything is made: the name taken
// anywhere in the project, or no member that can go into an interface,
// with each member's reason.
TEST(Extract, ATakenNameOrNoUsableMemberIsRefusedWithTheReason) {
    // One usable member, so every refusal in the first four cases comes from the name ISquare
    // being taken.
    const std::wstring area = L"Public Function Area() As Double\r\nEnd Function";
    struct Case {
        const char* what;
        std::wstring module;
        std::vector<ProjectModule> others;
        std::wstring refusal;
    } cases[] = {
        {"a Public Type of that name", area, {{L"Types", 1, {L"Public Type ISquare", L"    x As Long", L"End Type"}}},
         L"The name ISquare is taken in the project (a Type in Types): rename it, then choose this command again."},
        {"an Enum of that name", area, {{L"Types", 1, {L"Public Enum ISquare", L"    One", L"End Enum"}}},
         L"The name ISquare is taken in the project (an Enum in Types): rename it, then choose this command again."},
        {"a Public procedure of a standard module", area, {{L"Tools", 1, {L"Public Sub ISquare()", L"End Sub"}}},
         L"The name ISquare is taken in the project (a member in Tools): rename it, then choose this command again."},
        {"a member of the class itself", area + L"\r\nPrivate ISquare As Long", {},
         L"The name ISquare is taken in the project (a member in Square): rename it, then choose this command again."},
        {"only a ParamArray member",
         L"Public Sub Log(ParamArray items() As Variant)\r\nEnd Sub", {},
         L"No Public member of the class can be put into an interface:\r\n"
         L"Log: a ParamArray parameter cannot be implemented"},
        {"no Public member at all", L"Private Sub Log()\r\nEnd Sub", {},
         L"The class has no Public member to put into an interface."},
    };
    // A refusal produces no interface text in any case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExtractRequest request;
        request.lines = Split(c.module);
        request.className = L"Square";
        request.otherModules = c.others;
        ExtractResult result = ExtractInterface(request);
        EXPECT_EQ(result.refusal, c.refusal);
        EXPECT_TRUE(result.interfaceLines.empty());
    }
    // A private name of another module is no clash: a class's variable, a
    // Private Type or a Private Enum, which no other module sees.
    const std::vector<ProjectModule> unseen[] = {
        {{L"Circle", 2, {L"Private ISquare As Long"}}},
        {{L"Types", 1, {L"Private Type ISquare", L"    x As Long", L"End Type"}}},
        {{L"Circle", 2, {L"Private Enum ISquare", L"    One", L"End Enum"}}},
    };
    for (const std::vector<ProjectModule>& others : unseen) {
        ExtractRequest request;
        request.lines = Split(area);
        request.className = L"Square";
        request.otherModules = others;
        // The clashing line is narrowed character by character for the failure message; it holds
        // only ASCII.
        EXPECT_EQ(ExtractInterface(request).refusal, L"") << std::string(others[0].lines[0].begin(), others[0].lines[0].end());
    }
}

}  // namespace
