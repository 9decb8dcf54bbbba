// Turning a module's fields into properties: modules before and after, in
// full, and the edits that get from one to the other.
#include "refactor/Encapsulate.h"
#include "refactor/InsertCode.h"
#include "model/ModuleEdits.h"
#include "TestSupport.h"
#include "modQuillora.h"

#include <gtest/gtest.h>

namespace {

// Splits module text into lines with SplitLines, the form that the request and the result hold.
std::vector<std::wstring> Lines(const std::wstring& text) {
    std::vector<std::wstring> lines = SplitLines(text);
    return lines;
}

// Joins lines with CRLF and no break after the last, so expected texts and results are compared as
// whole strings.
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
            // at throws for a line out of range, which fails the test instead of writing past the
            // end.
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

// Only Collection and Application count as objects here and take Set; every other type is a value
// and takes Let.
AsTypeKind KindOf(const std::wstring& type) {
    return type == L"Collection" || type == L"Application" ? AsTypeKind::Object : AsTypeKind::Value;
}

// The Let and Get pair expected for mlTotal: the member prefix "m" is removed, naming the property
// lTotal.
const std::wstring kLetGetTotal =
    L"Public Property Let lTotal(lTotal As Long)\r\n    mlTotal = lTotal\r\nEnd Property\r\n"
    L"Public Property Get lTotal() As Long\r\n    lTotal = mlTotal\r\nEnd Property";

TEST(Encapsulate, ModulesBeforeAndAfter) {
    // first and last select lines, 1-based, and zero for both takes the whole module, so "two
    // fields of five selected" covers mlB and mlC only. skipped holds one message per field left
    // as it is, in the order the fields appear. privateType gathers the fields into a Private Type
    // named after the module, and events adds a changed event.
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
    // Every case uses the module name Order and the member prefix m. In the second case total
    // becomes mtotal wherever the code uses the field, total& keeping its suffix. It stays total
    // inside the string and the comment, after Me., after a With's dot, and in Show, where total
    // is a parameter.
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
        // A Public field becomes Private under the prefixed name. A field that already carries the
        // prefix keeps its declaration and only gains the properties.
        EncapsulateResult result = EncapsulateFields(request);
        EXPECT_EQ(Text(result.after), c.after);
        EXPECT_EQ(result.skipped, c.skipped);
        // The edits ModuleEdits derives from the two texts, carried out by Applied, must turn the
        // module into exactly the result.
        EXPECT_EQ(Text(Applied(request.lines, ModuleEdits(request.lines, result.after))), Text(result.after));
    }
}

// What Edit As Type would guess for a type nobody declared.
AsTypeKind Guessed(const std::wstring& type) {
    // Types IsVbValueType knows are values, and anything else is an object. TPoint and EColor
    // would be guessed objects, yet the first cases below expect Let for them, so what
    // declarations in the module and the project reveal wins over this guess.
    return IsVbValueType(type) ? AsTypeKind::Value : AsTypeKind::Object;
}

// The expected Let and Get pair for a value, with no blank line between the two and no break after
// the last line.
std::wstring LetGet(const std::wstring& property, const std::wstring& member, const std::wstring& type) {
    return L"Public Property Let " + property + L"(" + property + L" As " + type + L")\r\n    " + member + L" = " +
           property + L"\r\nEnd Property\r\nPublic Property Get " + property + L"() As " + type + L"\r\n    " +
           property + L" = " + member + L"\r\nEnd Property";
}

// The module's kind and the project's other modules decide: kinds known
// from declarations, what a standard module may hold, and uses elsewhere.
TEST(Encapsulate, TheModuleAndItsProjectDecide) {
    // others lists the project's other modules, each with a name, a kind and its lines. The
    // columns narrow a one-line selection. In "the selection's columns", "Public fizz As Integer,
    // " is 24 characters, so column 25 is the b of baz, and the selection ends at column 56, the
    // comma after buzz. That leaves fizz and boink Public. styles asks for both the changed event
    // and Friend setters.
    struct Case {
        const char* what;
        long kind;  // of the module: 1 standard, 2 class
        std::wstring before, after;
        std::vector<std::wstring> skipped;
        std::vector<ProjectModule> others;
        long first = 0, last = 0, firstColumn = 0, lastColumn = 0;
        bool privateType = false, styles = false;
    } cases[] = {
        {"a field of the module's own Public Enum: Let, never Set", 2,
         L"Public Enum EColor\r\n    Red\r\nEnd Enum\r\nPrivate mColor As EColor",
         L"Public Enum EColor\r\n    Red\r\nEnd Enum\r\nPrivate mColor As EColor\r\n\r\n" +
             LetGet(L"Color", L"mColor", L"EColor"),
         {}, {}},
        {"another standard module's Public Type, in a standard module: Let, never Set", 1,
         L"Private mPoint As TPoint", L"Private mPoint As TPoint\r\n\r\n" + LetGet(L"Point", L"mPoint", L"TPoint"), {},
         {{L"Shapes", 1, {L"Public Type TPoint", L"    x As Long", L"End Type"}}}},
        {"the module's own Public Type, in a standard module", 1,
         L"Public Type TPoint\r\n    x As Long\r\nEnd Type\r\nPrivate mPoint As TPoint",
         L"Public Type TPoint\r\n    x As Long\r\nEnd Type\r\nPrivate mPoint As TPoint\r\n\r\n" +
             LetGet(L"Point", L"mPoint", L"TPoint"),
         {}, {}},
        {"a standard module's Type in a class: the field stays", 2, L"Private mPoint As TPoint",
         L"Private mPoint As TPoint", {L"mPoint: a Public property of a class cannot be of the user-defined type 'TPoint'"},
         {{L"Shapes", 1, {L"Public Type TPoint", L"    x As Long", L"End Type"}}}},
        {"a class module of the project: Set", 2, L"Private mBuyer As Customer",
         L"Private mBuyer As Customer\r\n\r\nPublic Property Set Buyer(Buyer As Customer)\r\n    Set mBuyer = Buyer\r\n"
         L"End Property\r\nPublic Property Get Buyer() As Customer\r\n    Set Buyer = mBuyer\r\nEnd Property",
         {}, {{L"Customer", 2, {L"Public Name As String"}}}},
        {"reserved words never become properties", 2, L"Private mArray As Long\r\nPrivate mOpen As Long\r\nPrivate mLen As Long",
         L"Private mArray As Long\r\nPrivate mOpen As Long\r\nPrivate mLen As Long",
         {L"mArray: 'Array' is a Visual Basic keyword", L"mOpen: 'Open' is a Visual Basic keyword",
          L"mLen: 'Len' is a Visual Basic keyword"},
         {}},
        {"a Type's member, a Declare's and an Event's parameters keep the name", 2,
         L"Private Type TInfo\r\n    count As Long\r\nEnd Type\r\nPrivate count As Long\r\n"
         L"Private Declare Function Beep Lib \"kernel32\" (ByVal count As Long, ByVal d As Long) As Long\r\n"
         L"Public Event Changed(ByVal count As Long)\r\n\r\nPublic Sub A(info As TInfo)\r\n    info.count = count\r\n"
         L"    Beep count:=count, d:=1\r\nEnd Sub",
         L"Private Type TInfo\r\n    count As Long\r\nEnd Type\r\nPrivate mcount As Long\r\n"
         L"Private Declare Function Beep Lib \"kernel32\" (ByVal count As Long, ByVal d As Long) As Long\r\n"
         L"Public Event Changed(ByVal count As Long)\r\n\r\nPublic Sub A(info As TInfo)\r\n    info.count = mcount\r\n"
         L"    Beep count:=mcount, d:=1\r\nEnd Sub\r\n\r\n" +
             LetGet(L"count", L"mcount", L"Long"),
         {}, {}, 4, 4},
        {"Rem after a colon is a comment", 2,
         L"Private count As Long\r\n\r\nPublic Sub A()\r\n    count = 1: Rem count stays\r\nEnd Sub",
         L"Private mcount As Long\r\n\r\nPublic Sub A()\r\n    mcount = 1: Rem count stays\r\nEnd Sub\r\n\r\n" +
             LetGet(L"count", L"mcount", L"Long"),
         {}, {}},
        {"a use qualified with the module's own name becomes the member", 1,
         L"Public Count As Long\r\n\r\nPublic Sub Bump()\r\n    Inc Order.Count\r\nEnd Sub",
         L"Private mCount As Long\r\n\r\nPublic Sub Bump()\r\n    Inc mCount\r\nEnd Sub\r\n\r\n" +
             LetGet(L"Count", L"mCount", L"Long"),
         {}, {}},
        {"a field typed by a Def statement keeps its type", 2,
         L"DefLng C\r\nDefStr M\r\nPrivate count\r\n\r\nPublic Sub A()\r\n    count = 1\r\nEnd Sub",
         L"DefLng C\r\nDefStr M\r\nPrivate mcount As Long\r\n\r\nPublic Sub A()\r\n    mcount = 1\r\nEnd Sub\r\n\r\n" +
             LetGet(L"count", L"mcount", L"Long"),
         {}, {}},
        {"fields inside #If stay", 2,
         L"#If VBA7 Then\r\nPrivate mHandle As LongPtr\r\n#Else\r\nPrivate mHandle As Long\r\n#End If",
         L"#If VBA7 Then\r\nPrivate mHandle As LongPtr\r\n#Else\r\nPrivate mHandle As Long\r\n#End If",
         {L"mHandle: a field declared inside #If stays a field", L"mHandle: a field declared inside #If stays a field"},
         {}},
        {"a member the Private Type has already", 2,
         L"Private Type TOrder\r\n    Total As Long\r\nEnd Type\r\nPrivate this As TOrder\r\nPrivate mTotal As Long",
         L"Private Type TOrder\r\n    Total As Long\r\nEnd Type\r\nPrivate this As TOrder\r\nPrivate mTotal As Long",
         {L"mTotal: the module's Type 'TOrder' has a member 'Total' already"}, {}, 0, 0, 0, 0, true},
        {"the selection's columns: two fields of four", 2,
         L"Public fizz As Integer, baz As Integer, buzz As Integer, boink As Integer",
         L"Public fizz As Integer, boink As Integer\r\nPrivate mbaz As Integer, mbuzz As Integer\r\n\r\n" +
             LetGet(L"baz", L"mbaz", L"Integer") + L"\r\n\r\n" + LetGet(L"buzz", L"mbuzz", L"Integer"),
         {}, {}, 1, 1, 25, 56},
        {"a standard module: no events, no Friend", 1, L"Private mlTotal As Long",
         L"Private mlTotal As Long\r\n\r\n" + LetGet(L"lTotal", L"mlTotal", L"Long"), {}, {}, 0, 0, 0, 0, false, true},
        {"a Public array ReDim-med in another module stays", 1, L"Public Items() As Long",
         L"Public Items() As Long", {L"Items: it is used in Main, line 2, where a property cannot stand in for it"},
         {{L"Main", 1, {L"Public Sub Fill()", L"    ReDim Items(10)", L"End Sub"}}}},
        {"a Public field passed to a procedure in another module stays", 1, L"Public Count As Long",
         L"Public Count As Long", {L"Count: it is used in Main, line 3, where a property cannot stand in for it"},
         {{L"Main", 1, {L"Public Sub A()", L"    Count = Count + 1", L"    Inc Count", L"End Sub"}}}},
        {"a Public Type field whose member another module assigns inside With stays", 1,
         L"Public Type TName\r\n    First As String\r\nEnd Type\r\nPublic Person As TName",
         L"Public Type TName\r\n    First As String\r\nEnd Type\r\nPublic Person As TName",
         {L"Person: it is used in Main, line 4, where a property cannot stand in for it"},
         {{L"Main", 1,
           {L"Public Sub A()", L"    With Other", L"    End With: With Order",
            L"        .Person.First = \"Foo\"", L"    End With", L"End Sub"}}}},
        {"a Public field passed to a procedure from inside With stays", 1, L"Public Count As Long",
         L"Public Count As Long", {L"Count: it is used in Main, line 4, where a property cannot stand in for it"},
         {{L"Main", 1,
           {L"Public Sub A()", L"    With Order", L"        .Count = .Count + x(1).Count",
            L"        Bump .Count", L"    End With", L"End Sub"}}}},
        {"read and assigned elsewhere, qualified or not, or shadowed there: encapsulated", 1, L"Public Count As Long",
         L"Private mCount As Long\r\n\r\n" + LetGet(L"Count", L"mCount", L"Long"), {},
         {{L"Main", 1,
           {L"Public Sub A()", L"    Count = 5", L"    Debug.Print Count + 1", L"    If Order.Count > 3 Then Count = 0",
            L"    For i = 1 To Count: Next", L"End Sub", L"Public Sub B(Count As Long)", L"    Inc Count", L"End Sub"}},
          {L"Other", 1, {L"Private Count As Integer", L"Public Sub C()", L"    Inc Count", L"End Sub"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EncapsulateRequest request;
        request.lines = Lines(c.before);
        request.firstLine = c.first;
        request.lastLine = c.last;
        request.firstColumn = c.firstColumn;
        request.lastColumn = c.lastColumn;
        request.sModuleName = L"Order";
        request.sMemberPrefix = L"m";
        // Only the standard-module case asks for styles. Events and Friend are left out there, and
        // bStylesLeftOut must say so, so the flag is expected to equal styles.
        request.moduleKind = c.kind;
        request.otherModules = c.others;
        request.options.bPrivateType = c.privateType;
        request.options.bChangedEvent = c.styles;
        request.options.bFriendSetters = c.styles;
        request.kindOf = Guessed;
        EncapsulateResult result = EncapsulateFields(request);
        // DefLng C makes count a Long. DefStr M would make the renamed mcount a String, so the new
        // declaration spells out As Long.
        EXPECT_EQ(Text(result.after), c.after);
        // A field stays when another module ReDims it, passes it to a procedure, or assigns its
        // member through With; the message names that module and the line, 1-based. Plain reads
        // and assignments elsewhere, qualified by Order or not, do not keep it a field. Neither
        // does a parameter or Private variable of the same name there.
        EXPECT_EQ(result.skipped, c.skipped);
        EXPECT_EQ(result.bStylesLeftOut, c.styles);
        EXPECT_EQ(Text(Applied(request.lines, ModuleEdits(request.lines, result.after))), Text(result.after));
        // It parses, as the kind of module it is. (The grammar takes no
        // declaration after a Def statement, which MS-VBAL allows: that
        // module is left to the language's rules.)
        if (c.before.find(L"DefLng") == std::wstring::npos) {
            // The result is parsed as a class module unless the case's kind is 1, a standard
            // module.
            test::GrammarVerdict verdict = test::ParseModules({Text(result.after)}, c.kind != 1);
            for (const std::string& problem : verdict.problems) ADD_FAILURE() << problem;
        }
        // What a standard module may not hold.
        if (c.kind == 1) {
            for (const std::wstring& line : result.after) {
                EXPECT_EQ(line.find(L"Event "), std::wstring::npos) << testing::PrintToString(line);
                EXPECT_EQ(line.find(L"Friend "), std::wstring::npos) << testing::PrintToString(line);
            }
        }
    }
}

// Each region where the texts differ costs at most two calls, lines both
// keep are never touched, and no line goes before the lines replacing it
// are in.
// A rename that makes a line longer than Visual Basic holds continues it
// on the next line, after a comma or before an "&" outside strings.
TEST(Encapsulate, ALineTheRenameMakesTooLongIsContinued) {
    // Builds 140 uses of Name. The line has 28 characters of assignment and string plus 980 of
    // uses, 1008 in all, within the 1023 that Visual Basic holds. The rename adds one character
    // per use, making 1148.
    std::wstring uses;
    for (int k = 0; k < 140; ++k) uses += L" & Name";
    std::wstring longLine = L"    Describe = \"Name & Name\"" + uses;
    ASSERT_LE(longLine.size(), 1023u);
    EncapsulateRequest request;
    request.lines = {L"Public Name As String", L"", L"Public Function Describe() As String", longLine, L"End Function"};
    request.sModuleName = L"Order";
    request.sMemberPrefix = L"m";
    request.kindOf = KindOf;
    EncapsulateResult result = EncapsulateFields(request);
    // Only Name is encapsulated; Describe is a function, not a field.
    ASSERT_EQ(result.done, std::vector<std::wstring>{L"Name"});
    std::wstring renamedUses;
    for (int k = 0; k < 140; ++k) renamedUses += L" & mName";
    std::wstring renamed = L"    Describe = \"Name & Name\"" + renamedUses;
    // Each line fits; joined again, they are the renamed line.
    std::wstring joined;
    // The declaration stays one line, so the long line is still the fourth, at index 3.
    size_t first = 3, count = 0;
    for (size_t k = first; k < result.after.size(); ++k) {
        const std::wstring& line = result.after[k];
        EXPECT_LE(line.size(), 1023u);
        ++count;
        // A line ending in " _" continues on the next. The pieces are joined with one space after
        // each continuation's indentation is dropped. This restores the line whether it was broken
        // after a comma or before an "&".
        bool continued = line.size() >= 2 && line.compare(line.size() - 2, 2, L" _") == 0;
        std::wstring piece = continued ? line.substr(0, line.size() - 2) : line;
        joined += joined.empty() ? piece : L" " + piece.substr(piece.find_first_not_of(L' '));
        if (!continued) break;
    }
    // The 1148 characters fit in two lines of at most 1023.
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(joined, renamed);
    test::GrammarVerdict verdict = test::ParseModules({Text(result.after)});
    for (const std::string& problem : verdict.problems) ADD_FAILURE() << problem;
}

TEST(Encapsulate, EditsChangeOnlyWhatDiffersRegionByRegion) {
    auto described = [](const std::vector<ModuleEdit>& edits) {
        std::wstring text;
        for (const ModuleEdit& e : edits) {
            const wchar_t* kind = e.kind == ModuleEdit::Replace ? L"R" : e.kind == ModuleEdit::Insert ? L"I" : L"D";
            text += std::wstring(text.empty() ? L"" : L" ") + kind + std::to_wstring(e.line);
            if (e.kind == ModuleEdit::Delete) text += L"x" + std::to_wstring(e.count);
            else text += L"'" + e.text + L"'";
        }
        return text;
    };
    using Lines = std::vector<std::wstring>;
    struct Case {
        const char* what;
        Lines before, after;
        std::wstring edits;
    } cases[] = {
        {"nothing differs", {L"a", L"b"}, {L"a", L"b"}, L""},
        {"one line changed", {L"a", L"b", L"c"}, {L"a", L"B", L"c"}, L"R2'B'"},
        {"lines added", {L"a", L"b"}, {L"a", L"n", L"m", L"b"}, L"I2'n\r\nm'"},
        {"lines gone", {L"a", L"b", L"c", L"d"}, {L"a", L"d"}, L"D2x2"},
        {"neighbouring lines changed: one region, new lines in first", {L"a", L"b", L"c", L"d"},
         {L"a", L"B", L"C", L"d"}, L"I2'B\r\nC' D4x2"},
        {"two regions", {L"a", L"b", L"c", L"d"}, {L"a", L"B", L"c", L"x", L"y"}, L"R2'B' I4'x\r\ny' D6x1"},
        {"nothing in common", {L"a", L"b"}, {L"x", L"y", L"z"}, L"I1'x\r\ny\r\nz' D4x2"},
        {"into an empty module", {}, {L"x"}, L"I1'x'"},
        {"everything gone", {L"a", L"b"}, {}, L"D1x2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ModuleEdit> edits = ModuleEdits(c.before, c.after);
        EXPECT_EQ(described(edits), c.edits);
        EXPECT_EQ(Applied(c.before, edits), c.after);
    }

    // A long module changed at both ends and in the middle: three regions,
    // three calls.
    Lines big, changed;
    // Each of the 3000 lines reads "line" and its index, so no two are alike.
    for (int k = 0; k < 3000; ++k) big.push_back(L"line " + std::to_wstring(k));
    changed = big;
    changed.front() = L"first";
    changed.back() = L"last";
    changed.insert(changed.begin() + 1500, L"middle");
    EXPECT_EQ(described(ModuleEdits(big, changed)), L"R1'first' I1501'middle' R3001'last'");
    // Renamed uses all through a long module: one call per changed line
    // that stands alone, and exactly the text wanted.
    Lines renamed = big;
    // Every seventh line is changed, from index 0 to 2996, which is 429 lines, (3000 + 6) / 7. No
    // two are adjacent, so each becomes a Replace of its own.
    for (size_t k = 0; k < renamed.size(); k += 7) renamed[k] += L" renamed";
    std::vector<ModuleEdit> edits = ModuleEdits(big, renamed);
    EXPECT_EQ(edits.size(), (big.size() + 6) / 7);
    EXPECT_EQ(Applied(big, edits), renamed);
    // Beyond what the comparison traces, still exactly the text wanted,
    // new lines in before the old ones go.
    Lines shuffled;
    for (int k = 0; k < 3000; ++k) shuffled.push_back(L"other " + std::to_wstring(k));
    // No line is in common, so all 3000 new lines go in with one Insert, and one Delete then
    // removes the old ones.
    edits = ModuleEdits(big, shuffled);
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[0].kind, ModuleEdit::Insert);
    EXPECT_EQ(Applied(big, edits), shuffled);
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
        // done is empty, and the module comes back unchanged, even when it is empty.
        EXPECT_TRUE(result.done.empty());
        EXPECT_EQ(Text(result.after), c.module);
    }
}

}  // namespace
