// Turning a module's fields into properties: modules before and after, in
// full, and the edits that get from one to the other.
#include "Encapsulate.h"
#include "InsertCode.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::wstring> Lines(const std::wstring& text) {
    std::vector<std::wstring> lines = SplitLines(text);
    return lines;
}

std::wstring Text(const std::vector<std::wstring>& lines) {
    std::wstring text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? L"\r\n" : L"") + lines[i];
    return text;
}

// The edits carried out as the code module would.
std::vector<std::wstring> Applied(std::vector<std::wstring> lines, const std::vector<ModuleEdit>& edits) {
    for (const ModuleEdit& edit : edits) {
        size_t at = size_t(edit.line - 1);
        switch (edit.kind) {
        case ModuleEdit::Replace:
            lines.at(at) = edit.text;
            break;
        case ModuleEdit::Delete:
            lines.erase(lines.begin() + long(at), lines.begin() + long(at) + edit.count);
            break;
        case ModuleEdit::Insert: {
            std::vector<std::wstring> added = SplitLines(edit.text);
            lines.insert(lines.begin() + long(at), added.begin(), added.end());
            break;
        }
        }
    }
    return lines;
}

AsTypeKind KindOf(const std::wstring& type) {
    return type == L"Collection" || type == L"Application" ? AsTypeKind::Object : AsTypeKind::Value;
}

const std::wstring kLetGetTotal =
    L"Public Property Let lTotal(lTotal As Long)\r\n    mlTotal = lTotal\r\nEnd Property\r\n"
    L"Public Property Get lTotal() As Long\r\n    lTotal = mlTotal\r\nEnd Property";

TEST(Encapsulate, ModulesBeforeAndAfter) {
    struct Case {
        const char* what;
        std::wstring before;
        std::wstring after;
        std::vector<std::wstring> skipped;
        long first = 0, last = 0;
        bool privateType = false;
        bool events = false;
    } cases[] = {
        {"a Private field with the prefix",
         L"Option Explicit\r\nPrivate mlTotal As Long\r\n\r\nPublic Sub Add(ByVal n As Long)\r\n"
         L"    mlTotal = mlTotal + n\r\nEnd Sub\r\n",
         L"Option Explicit\r\nPrivate mlTotal As Long\r\n\r\nPublic Sub Add(ByVal n As Long)\r\n"
         L"    mlTotal = mlTotal + n\r\nEnd Sub\r\n\r\n" + kLetGetTotal,
         {}},
        {"a Private field without the prefix: uses renamed, strings, comments and members not",
         L"Private total As Long\r\n\r\nPublic Function Twice() As Long\r\n"
         L"    Twice = total * 2 ' total here\r\n    Debug.Print \"total\", Me.total, total&\r\n"
         L"    With Me\r\n        .total = 1\r\n    End With\r\nEnd Function\r\n"
         L"Public Sub Show(total As Long)\r\n    Debug.Print total\r\nEnd Sub",
         L"Private mtotal As Long\r\n\r\nPublic Function Twice() As Long\r\n"
         L"    Twice = mtotal * 2 ' total here\r\n    Debug.Print \"total\", Me.total, mtotal&\r\n"
         L"    With Me\r\n        .total = 1\r\n    End With\r\nEnd Function\r\n"
         L"Public Sub Show(total As Long)\r\n    Debug.Print total\r\nEnd Sub\r\n\r\n"
         L"Public Property Let total(total As Long)\r\n    mtotal = total\r\nEnd Property\r\n"
         L"Public Property Get total() As Long\r\n    total = mtotal\r\nEnd Property",
         {}},
        {"a Public field used in the module",
         L"Option Explicit\r\nPublic Count As Long\r\n\r\nPublic Sub Bump()\r\n    Count = Count + 1\r\nEnd Sub",
         L"Option Explicit\r\nPrivate mCount As Long\r\n\r\nPublic Sub Bump()\r\n    mCount = mCount + 1\r\nEnd Sub\r\n\r\n"
         L"Public Property Let Count(Count As Long)\r\n    mCount = Count\r\nEnd Property\r\n"
         L"Public Property Get Count() As Long\r\n    Count = mCount\r\nEnd Property",
         {}},
        {"several fields on one line",
         L"Private mlA As Long, msB As String",
         L"Private mlA As Long, msB As String\r\n\r\n"
         L"Public Property Let lA(lA As Long)\r\n    mlA = lA\r\nEnd Property\r\n"
         L"Public Property Get lA() As Long\r\n    lA = mlA\r\nEnd Property\r\n\r\n"
         L"Public Property Let sB(sB As String)\r\n    msB = sB\r\nEnd Property\r\n"
         L"Public Property Get sB() As String\r\n    sB = msB\r\nEnd Property",
         {}},
        {"a WithEvents field and a constant stay",
         L"Private WithEvents mApp As Application\r\nPrivate Const kMax As Long = 5\r\nPrivate mlTotal As Long",
         L"Private WithEvents mApp As Application\r\nPrivate Const kMax As Long = 5\r\nPrivate mlTotal As Long\r\n\r\n" +
             kLetGetTotal,
         {L"mApp: a WithEvents field stays a field"}},
        {"a field whose property name is taken",
         L"Private mlTotal As Long\r\n\r\nPublic Function lTotal() As Long\r\nEnd Function",
         L"Private mlTotal As Long\r\n\r\nPublic Function lTotal() As Long\r\nEnd Function",
         {L"mlTotal: the name 'lTotal' is taken"}},
        {"a local of the new member's name where the field is used",
         L"Private total As Long\r\n\r\nPublic Sub Foo()\r\n    Dim mtotal As Long\r\n    mtotal = total\r\nEnd Sub",
         L"Private total As Long\r\n\r\nPublic Sub Foo()\r\n    Dim mtotal As Long\r\n    mtotal = total\r\nEnd Sub",
         {L"total: a procedure that uses it has a parameter or local 'mtotal'"}},
        {"two fields of five selected",
         L"Private mlA As Long\r\nPrivate mlB As Long\r\nPrivate mlC As Long\r\nPrivate mlD As Long\r\nPrivate mlE As Long",
         L"Private mlA As Long\r\nPrivate mlB As Long\r\nPrivate mlC As Long\r\nPrivate mlD As Long\r\nPrivate mlE As Long\r\n\r\n"
         L"Public Property Let lB(lB As Long)\r\n    mlB = lB\r\nEnd Property\r\n"
         L"Public Property Get lB() As Long\r\n    lB = mlB\r\nEnd Property\r\n\r\n"
         L"Public Property Let lC(lC As Long)\r\n    mlC = lC\r\nEnd Property\r\n"
         L"Public Property Get lC() As Long\r\n    lC = mlC\r\nEnd Property",
         {}, 2, 3},
        {"a Private Type",
         L"Option Explicit\r\nPrivate mlTotal As Long\r\nPublic Name As String\r\n\r\nPublic Sub Reset()\r\n"
         L"    mlTotal = 0\r\n    Name = \"\"\r\nEnd Sub",
         L"Option Explicit\r\nPrivate Type TOrder\r\n    lTotal As Long\r\n    Name As String\r\nEnd Type\r\n\r\n"
         L"Private this As TOrder\r\n\r\nPublic Sub Reset()\r\n    this.lTotal = 0\r\n    this.Name = \"\"\r\nEnd Sub\r\n\r\n"
         L"Public Property Let lTotal(lTotal As Long)\r\n    this.lTotal = lTotal\r\nEnd Property\r\n"
         L"Public Property Get lTotal() As Long\r\n    lTotal = this.lTotal\r\nEnd Property\r\n\r\n"
         L"Public Property Let Name(Name As String)\r\n    this.Name = Name\r\nEnd Property\r\n"
         L"Public Property Get Name() As String\r\n    Name = this.Name\r\nEnd Property",
         {}, 0, 0, true},
        {"into the module's own Private Type",
         L"Private Type TOrder\r\n    sName As String\r\nEnd Type\r\nPrivate this As TOrder\r\nPrivate mlTotal As Long\r\n\r\n"
         L"Public Sub Reset()\r\n    mlTotal = 0\r\nEnd Sub",
         L"Private Type TOrder\r\n    sName As String\r\n    lTotal As Long\r\nEnd Type\r\nPrivate this As TOrder\r\n\r\n"
         L"Public Sub Reset()\r\n    this.lTotal = 0\r\nEnd Sub\r\n\r\n"
         L"Public Property Let lTotal(lTotal As Long)\r\n    this.lTotal = lTotal\r\nEnd Property\r\n"
         L"Public Property Get lTotal() As Long\r\n    lTotal = this.lTotal\r\nEnd Property",
         {}, 0, 0, true},
        {"with events: the event after the declarations",
         L"Option Explicit\r\nPrivate mlTotal As Long\r\n\r\nPublic Sub A()\r\nEnd Sub",
         L"Option Explicit\r\nPrivate mlTotal As Long\r\nPublic Event lTotalChanged()\r\n\r\nPublic Sub A()\r\nEnd Sub\r\n\r\n"
         L"Public Property Let lTotal(lTotal As Long)\r\n    If mlTotal = lTotal Then Exit Property\r\n"
         L"    mlTotal = lTotal\r\n    RaiseEvent lTotalChanged\r\nEnd Property\r\n"
         L"Public Property Get lTotal() As Long\r\n    lTotal = mlTotal\r\nEnd Property",
         {}, 0, 0, false, true},
        {"a Public field beside one that stays",
         L"Public WithEvents App As Application, Count As Long ' counts\r\n\r\nPublic Sub Bump()\r\n    Count = 1\r\nEnd Sub",
         L"Public WithEvents App As Application ' counts\r\nPrivate mCount As Long\r\n\r\nPublic Sub Bump()\r\n"
         L"    mCount = 1\r\nEnd Sub\r\n\r\n"
         L"Public Property Let Count(Count As Long)\r\n    mCount = Count\r\nEnd Property\r\n"
         L"Public Property Get Count() As Long\r\n    Count = mCount\r\nEnd Property",
         {L"App: a WithEvents field stays a field"}},
        {"an Enum member of the property's name, a field of a Private Type",
         L"Private Enum EColor\r\n    Red\r\n    lTotal\r\nEnd Enum\r\nPrivate Type TPoint\r\n    x As Long\r\nEnd Type\r\n"
         L"Private mlTotal As Long\r\nPrivate mPoint As TPoint\r\nPrivate mColor As EColor",
         L"Private Enum EColor\r\n    Red\r\n    lTotal\r\nEnd Enum\r\nPrivate Type TPoint\r\n    x As Long\r\nEnd Type\r\n"
         L"Private mlTotal As Long\r\nPrivate mPoint As TPoint\r\nPrivate mColor As EColor",
         {L"mlTotal: the name 'lTotal' is taken",
          L"mPoint: a Public property cannot be of the module's Private type 'TPoint'",
          L"mColor: a Public property cannot be of the module's Private type 'EColor'"}},
        {"named arguments, labels, GoTo and directives stay",
         L"Dim total As Long\r\n\r\nPublic Sub Foo()\r\n#If total Then\r\n#End If\r\n    Bar total:=total\r\n"
         L"total:\r\n    GoTo total\r\nEnd Sub",
         L"Dim mtotal As Long\r\n\r\nPublic Sub Foo()\r\n#If total Then\r\n#End If\r\n    Bar total:=mtotal\r\n"
         L"total:\r\n    GoTo total\r\nEnd Sub\r\n\r\n"
         L"Public Property Let total(total As Long)\r\n    mtotal = total\r\nEnd Property\r\n"
         L"Public Property Get total() As Long\r\n    total = mtotal\r\nEnd Property",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EncapsulateRequest request;
        request.lines = Lines(c.before);
        request.firstLine = c.first;
        request.lastLine = c.last;
        request.sModuleName = L"Order";
        request.sMemberPrefix = L"m";
        request.options.bPrivateType = c.privateType;
        request.options.bChangedEvent = c.events;
        request.kindOf = KindOf;
        EncapsulateResult result = EncapsulateFields(request);
        EXPECT_EQ(Text(result.after), c.after);
        EXPECT_EQ(result.skipped, c.skipped);
        EXPECT_EQ(Text(Applied(request.lines, result.edits)), Text(result.after));
    }
}

TEST(Encapsulate, EditsChangeOnlyWhatDiffers) {
    std::vector<std::wstring> before = {L"a", L"b", L"c", L"d"}, after = {L"a", L"B", L"c", L"x", L"y"};
    std::vector<ModuleEdit> edits = ModuleEdits(before, after);
    ASSERT_EQ(edits.size(), 3u);
    EXPECT_EQ(edits[0].kind, ModuleEdit::Replace);
    EXPECT_EQ(edits[0].line, 2);
    EXPECT_EQ(edits[1].kind, ModuleEdit::Replace);
    EXPECT_EQ(edits[1].line, 4);
    EXPECT_EQ(edits[2].kind, ModuleEdit::Insert);
    EXPECT_EQ(edits[2].text, L"y");
    EXPECT_EQ(Applied(before, edits), after);
    EXPECT_TRUE(ModuleEdits(before, before).empty());

    // A long module changed at both ends: still carried out exactly.
    std::vector<std::wstring> big, changed;
    for (int k = 0; k < 3000; ++k) big.push_back(L"line " + std::to_wstring(k));
    changed = big;
    changed.front() = L"first";
    changed.back() = L"last";
    changed.insert(changed.begin() + 1500, L"middle");
    EXPECT_EQ(Applied(big, ModuleEdits(big, changed)), changed);
}

}  // namespace

namespace {

TEST(Encapsulate, WithoutFieldsNothingChanges) {
    struct Case { const char* what; std::wstring module; long first, last; } cases[] = {
        {"an empty module", L"", 0, 0},
        {"Option lines only", L"Option Explicit\r\nOption Compare Text", 0, 0},
        {"a selection inside a procedure", L"Private mlA As Long\r\n\r\nPublic Sub Foo()\r\n    Dim x As Long\r\nEnd Sub", 4, 4},
        {"constants, a Type, an Enum, a Declare, an event",
         L"Private Const kA = 1\r\nPrivate Type TX\r\n    a As Long\r\nEnd Type\r\nPublic Enum EX\r\n    eA\r\nEnd Enum\r\n"
         L"Private Declare Function GetTickCount Lib \"kernel32\" () As Long\r\nPublic Event Changed()",
         0, 0},
        {"a procedure without its end", L"Private mlA As Long\r\nPublic Sub Foo()\r\n    mlA = 1", 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EncapsulateRequest request;
        request.lines = Lines(c.module);
        request.firstLine = c.first;
        request.lastLine = c.last;
        request.sModuleName = L"Class1";
        request.sMemberPrefix = L"m";
        request.kindOf = KindOf;
        EncapsulateResult result = EncapsulateFields(request);
        EXPECT_TRUE(result.done.empty());
        EXPECT_TRUE(result.edits.empty());
        EXPECT_EQ(Text(result.after), c.module);
    }
}

}  // namespace
