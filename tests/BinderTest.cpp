// What each name of a project names: a project's modules in, for the name
// at a place, every place that names the same declaration out (and the
// late-bound uses of a member of that name apart).
#include "model/Binder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>

#include <string>
#include <vector>

namespace {

using model::Binding;
using model::Reference;

// "Module line:column", both from 1.
std::string Place(const Binding& binding, const Reference& r) {
    std::wstring name = binding.Modules()[r.module].name;
    return std::string(name.begin(), name.end()) + " " + std::to_string(r.line + 1) + ":" +
           std::to_string(r.column + 1);
}

// One question put to a project: the name found at a module, line and column, with every place
// expected to name the same declaration and every late-bound use of a member spelled like it.
struct Case {
    // Given to SCOPED_TRACE so that a failed expectation names the case it came from.
    const char* what;
    std::vector<ProjectModule> project;
    // Where the name is asked for: module, line and column from 1.
    std::wstring module;
    // Turned into the 0-based place ReferenceAt takes. The place may fall anywhere inside the
    // name: 7:22 is the second letter of Name in Person's Property Let.
    size_t line, column;
    // The first entry of references must be the first place ReferencesTo returns, which is the
    // declaration in every case here. The other entries are compared as a set after sorting.
    // lateBound is compared unsorted, in the order LateBoundUses gives.
    std::vector<std::string> references, lateBound;
};

const ProjectModule kPerson = {L"Person", 2,
                               {L"Option Explicit",                                // 1
                                L"Public Event Changed()",                         // 2
                                L"Private mName As String",                        // 3
                                L"Public Property Get Name() As String",            // 4
                                L"    Name = mName",                               // 5
                                L"End Property",                                   // 6
                                L"Public Property Let Name(ByVal Value As String)", // 7
                                L"    mName = Value",                              // 8
                                L"    RaiseEvent Changed",                         // 9
                                L"End Property"}};                                 // 10

// A class, a collection class of it with a member of the same name, and
// uses through an object's parentheses and an array's.
const std::vector<ProjectModule> kPeople = {
    {L"Person", 2, {L"Public Name As String"}},
    {L"Persons", 2, {L"Public Name As String", L"Public Function Item(i As Long) As Person", L"End Function"}},
    {L"Module1", 1,
     {L"Sub Show(people As Persons, list() As Person)", L"    Debug.Print people(1).Name, list(1).Name",
      L"    Debug.Print people.Name", L"End Sub"}}};

// Each case binds a whole project and takes the reference under the given place. It then compares
// where that reference's declaration is named and where a member of that name is used late-bound.
TEST(Binder, EachNameIsBoundToWhatItNames) {
    // In the first case, 3:6 falls in total, which starts at column 5. Total at 3:13 is listed
    // despite its capital, so names match whatever their case; the comment, the string and Other's
    // local are not listed. An implementing or handling procedure is named at the part after its
    // underscore, as Square 2:25 is Area in IShape_Area. In kPeople, list(1).Name at 2:41 reaches
    // Person's Name, while people(1).Name at 2:27 is in neither list.
    const Case cases[] = {
        {"a module variable: its own uses, not a local's of the same name, nor a string or a comment",
         {{L"Class1", 2,
           {L"Private total As Long",                      // 1
            L"Public Sub Add(ByVal n As Long)",            // 2
            L"    total = Total + n ' total",              // 3
            L"    Debug.Print \"total\"",                  // 4
            L"End Sub",                                    // 5
            L"Public Sub Other()",                         // 6
            L"    Dim total As Long",                      // 7
            L"    total = 1",                              // 8
            L"End Sub"}}},
         L"Class1", 3, 6,
         {"Class1 1:9", "Class1 3:5", "Class1 3:13"},
         {}},
        {"a Public function of a standard module, plain and qualified, and a local that captures the name",
         {{L"Module1", 1, {L"Public Function Total() As Long", L"    Total = 42", L"End Function"}},
          {L"Module2", 1,
           {L"Sub Show()", L"    Debug.Print Total, Module1.Total", L"End Sub", L"Sub Hide()",
            L"    Dim Total As Long", L"    Total = 2", L"End Sub"}}},
         L"Module1", 1, 17,
         {"Module1 1:17", "Module1 2:5", "Module2 2:17", "Module2 2:32"},
         {}},
        {"a property's Get and Let are one name, reached through typed variables and With, not through Object",
         {kPerson,
          {L"Module1", 1,
           {L"Sub Rename(p As Person, o As Object)", L"    p.Name = \"Ann\"", L"    With p",
            L"        .Name = .Name & \"!\"", L"    End With", L"    o.Name = \"Bob\"", L"End Sub"}}},
         L"Person", 7, 22,
         {"Person 4:21", "Person 5:5", "Person 7:21", "Module1 2:7", "Module1 4:10", "Module1 4:18"},
         {"Module1 6:7"}},
        {"a parameter with the named arguments that name it, not another procedure's",
         {{L"Module1", 1,
           {L"Sub Greet(Who As String)", L"    Debug.Print Who", L"End Sub", L"Sub Wave(Who As String)",
            L"End Sub", L"Sub Main()", L"    Greet Who:=\"Ann\"", L"    Wave Who:=\"Bob\"",
            L"    Call Greet(Who:=\"Cid\")", L"End Sub"}}},
         L"Module1", 1, 11,
         {"Module1 1:11", "Module1 2:17", "Module1 7:11", "Module1 9:16"},
         {}},
        {"an interface member: every implementer and every call through the interface",
         {{L"IShape", 2, {L"Public Function Area() As Double", L"End Function"}},
          {L"Square", 2,
           {L"Implements IShape", L"Private Function IShape_Area() As Double", L"    IShape_Area = 4",
            L"End Function"}},
          {L"Module1", 1, {L"Sub Main(s As IShape)", L"    Debug.Print s.Area", L"End Sub"}}},
         L"IShape", 1, 17,
         {"IShape 1:17", "Square 2:25", "Module1 2:19"},
         {}},
        {"an event: its RaiseEvent and every handler of a WithEvents variable",
         {kPerson,
          {L"Form1", 2,
           {L"Private WithEvents mPerson As Person", L"Private Sub mPerson_Changed()", L"End Sub"}}},
         L"Person", 2, 14,
         {"Person 2:14", "Person 9:16", "Form1 2:21"},
         {}},
        {"a label: its GoTo and Resume, not a variable of the same spelling elsewhere",
         {{L"Module1", 1,
           {L"Sub Work()", L"Retry:", L"    On Error GoTo Retry", L"    Resume Retry", L"End Sub", L"Sub Other()",
            L"    Dim Retry As Long", L"    Retry = 1", L"End Sub"}}},
         L"Module1", 3, 19,
         {"Module1 2:1", "Module1 3:19", "Module1 4:12"},
         {}},
        {"an Enum member, plain and qualified",
         {{L"Module1", 1,
           {L"Public Enum Colors", L"    Red", L"    Green", L"End Enum", L"Sub Paint()",
            L"    Debug.Print Red, Colors.Red, Green", L"End Sub"}}},
         L"Module1", 2, 5,
         {"Module1 2:5", "Module1 6:17", "Module1 6:29"},
         {}},
        {"a Type's member through a variable of the Type; a class's member of the same name is another",
         {{L"Module1", 1,
           {L"Public Type TPoint", L"    X As Long", L"End Type", L"Sub Move(p As TPoint, c As Class1)",
            L"    p.X = p.X + 1", L"    c.X = 2", L"End Sub"}},
          {L"Class1", 2, {L"Public X As Long"}}},
         L"Module1", 5, 7,
         {"Module1 2:5", "Module1 5:7", "Module1 5:13"},
         {}},
        {"a class by its name: As, New, Implements and TypeOf ... Is",
         {{L"Shape", 2, {L"Public Sub Draw()", L"End Sub"}},
          {L"Module1", 1,
           {L"Sub Main()", L"    Dim s As Shape", L"    Set s = New Shape", L"    If TypeOf s Is Shape Then s.Draw",
            L"End Sub"}},
          {L"Circle", 2, {L"Implements Shape", L"Private Sub Shape_Draw()", L"End Sub"}}},
         L"Module1", 2, 14,
         {"Module1 2:14", "Module1 3:17", "Module1 4:20", "Circle 1:12", "Circle 2:13"},
         {}},
        {"an array's element is of its type",
         kPeople,
         L"Person", 1, 9,
         {"Person 1:8", "Module1 2:41"},
         {}},
        {"an object's default member is not guessed: people(1).Name is not people.Name",
         kPeople,
         L"Persons", 1, 9,
         {"Persons 1:8", "Module1 3:24"},
         {}},
        {"a function's name inside it is its return value; a continued line counts where it stands",
         {{L"Module1", 1,
           {L"Function Twice(ByVal n As Long) As Long", L"    Twice = _", L"        n * 2", L"End Function",
            L"Sub Main()", L"    Debug.Print _", L"        Twice(2)", L"End Sub"}}},
         L"Module1", 7, 9,
         {"Module1 1:10", "Module1 2:5", "Module1 7:9"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The Binding is built from all modules at once, so a name in one module can bind to a
        // declaration in another.
        Binding binding(c.project);
        int module = binding.ModuleIndex(c.module);
        // A negative index means no module of that name. Like the checks below, this ASSERT
        // returns from the test body, so a failure here also skips every case after this one.
        ASSERT_GE(module, 0);
        // The 1-based place of the case becomes the 0-based one that Binding uses.
        const Reference* at = binding.ReferenceAt(size_t(module), c.line - 1, c.column - 1);
        ASSERT_NE(at, nullptr);
        // A negative declaration marks a name that bound to nothing, and there would be nothing to
        // index in Declarations below.
        ASSERT_GE(at->declaration, 0);
        std::vector<std::string> found, late;
        // Each place that names the declaration becomes the "Module line:column" text the cases
        // list.
        for (const Reference* r : binding.ReferencesTo(at->declaration)) found.push_back(Place(binding, *r));
        std::vector<std::string> expected = c.references;
        // Sorting from the second entry on keeps the declaration first in both lists and makes the
        // order of the other places irrelevant.
        std::sort(found.begin() + 1, found.end());
        std::sort(expected.begin() + 1, expected.end());
        EXPECT_EQ(found, expected);
        // LateBoundUses is asked with the declaration's name lowered one character at a time, so
        // Name in the property case is looked up as name.
        std::wstring name = binding.Declarations()[size_t(at->declaration)].name;
        for (wchar_t& ch : name) ch = wchar_t(towlower(ch));
        // Late-bound uses keep the order in which they are returned. Only o.Name, a call through
        // Object, appears in any case.
        for (const Reference* r : binding.LateBoundUses(name)) late.push_back(Place(binding, *r));
        EXPECT_EQ(late, c.lateBound);
    }
}

}  // namespace
