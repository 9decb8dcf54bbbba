// Rename on project texts alone: for the name at a place and a new name,
// every module afterwards, exactly; or the refusal, exactly, and nothing
// changed.
#include "refactor/Rename.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::wstring>;

// A place as an editor shows it: a module's name, and line and column from 1. Any column inside
// the name picks it, as column 19 in "    Debug.Print Total" lies inside Total.
struct At {
    std::wstring module;
    size_t line, column;  // from 1
};

// The project after renaming the name at a place; every unit ticked when
// `everything`, else the certain references only. The refusal, if any.
std::wstring Rename(std::vector<ProjectModule>& project, const At& at, const std::wstring& newName,
                    bool everything = false) {
    // Finds the module's index by its name.
    size_t module = 0;
    while (module < project.size() && project[module].name != at.module) ++module;
    // Line and column are turned into indexes from 0. A non-empty Refusal means the place cannot
    // be renamed at all, and no new name is tried.
    Renaming renaming(project, module, at.line - 1, at.column - 1);
    if (!renaming.Refusal().empty()) return renaming.Refusal();
    // Take checks the new name; a non-empty result is the refusal, and the project stays as it
    // was.
    std::wstring refusal = renaming.Take(newName);
    if (!refusal.empty()) return refusal;
    // FirstTicked gives one flag per unit found. Ticking every unit also takes in the uses that
    // are not certain, such as the late-bound o.Name in the property case.
    std::vector<bool> ticked = renaming.FirstTicked();
    if (everything) ticked.assign(ticked.size(), true);
    // The plan holds the lines after the rename for each changed module only; they replace the
    // project's lines by module name, and modules not in the plan keep theirs.
    CommandPlan plan = renaming.Plan(ticked);
    for (const PlannedModule& changed : plan.modules)
        for (ProjectModule& m : project)
            if (m.name == changed.name) m.lines = changed.after;
    // A class renamed by its own name also renames its module; RenamedModule is negative when no
    // module's name changes.
    if (renaming.RenamedModule() >= 0) project[size_t(renaming.RenamedModule())].name = renaming.NewName();
    return L"";
}

// One rename: the project before, the place, the new name, the project expected after, and whether
// every unit is ticked.
struct Case {
    const char* what;
    std::vector<ProjectModule> before;
    At at;
    std::wstring newName;
    std::vector<ProjectModule> after;
    bool everything = false;
};

// Checking the module count first keeps the indexes below in range. The name is narrowed character
// by character for the failure message.
void ExpectSame(const std::vector<ProjectModule>& got, const std::vector<ProjectModule>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].name, expected[k].name);
        EXPECT_EQ(got[k].lines, expected[k].lines) << std::string(got[k].name.begin(), got[k].name.end());
    }
}

// A class that raises Changed from its Let; in these cases 2 goes with class and form modules and
// 1 with standard ones.
const ProjectModule kPerson = {L"Person", 2,
                               {L"Public Event Changed()", L"Private mName As String",
                                L"Public Property Get Name() As String", L"    Name = mName", L"End Property",
                                L"Public Property Let Name(ByVal Value As String)", L"    mName = Value",
                                L"    RaiseEvent Changed", L"End Property"}};

TEST(Rename, EveryKindOfNameIsRenamedWhereItIsUsedAndNowhereElse) {
    const Case cases[] = {
        {"a module variable: not a local of the same name, nor a comment or a string",
         {{L"Class1", 2,
           {L"Private total As Long", L"Public Sub Add(ByVal n As Long)", L"    total = Total + n ' total",
            L"    Debug.Print \"total\"", L"End Sub", L"Public Sub Other()", L"    Dim total As Long",
            L"    total = 1", L"End Sub"}}},
         {L"Class1", 1, 9}, L"mTotal",
         {{L"Class1", 2,
           {L"Private mTotal As Long", L"Public Sub Add(ByVal n As Long)", L"    mTotal = mTotal + n ' total",
            L"    Debug.Print \"total\"", L"End Sub", L"Public Sub Other()", L"    Dim total As Long",
            L"    total = 1", L"End Sub"}}}},
        {"a Public function of a standard module, plain and qualified, with its return value",
         {{L"Module1", 1, {L"Public Function Total() As Long", L"    Total = 42", L"End Function"}},
          {L"Module2", 1, {L"Sub Show()", L"    Debug.Print Total, Module1.Total", L"End Sub"}}},
         {L"Module2", 2, 19}, L"Sum",
         {{L"Module1", 1, {L"Public Function Sum() As Long", L"    Sum = 42", L"End Function"}},
          {L"Module2", 1, {L"Sub Show()", L"    Debug.Print Sum, Module1.Sum", L"End Sub"}}}},
        {"a property: Get and Let, through a typed variable and With; the late-bound use when ticked",
         {kPerson,
          {L"Module1", 1,
           {L"Sub Rename(p As Person, o As Object)", L"    p.Name = \"Ann\"", L"    With p",
            L"        .Name = .Name & \"!\"", L"    End With", L"    o.Name = \"Bob\" ' Name", L"End Sub"}}},
         {L"Module1", 2, 8}, L"FullName",
         {{L"Person", 2,
           {L"Public Event Changed()", L"Private mName As String", L"Public Property Get FullName() As String",
            L"    FullName = mName", L"End Property", L"Public Property Let FullName(ByVal Value As String)",
            L"    mName = Value", L"    RaiseEvent Changed", L"End Property"}},
          {L"Module1", 1,
           {L"Sub Rename(p As Person, o As Object)", L"    p.FullName = \"Ann\"", L"    With p",
            L"        .FullName = .FullName & \"!\"", L"    End With", L"    o.FullName = \"Bob\" ' FullName",
            L"End Sub"}}},
         true},
        {"an index parameter of a property, in every accessor",
         {{L"List", 2,
           {L"Public Property Get Item(ByVal Index As Long) As String", L"    Item = CStr(Index)", L"End Property",
            L"Public Property Let Item(ByVal Index As Long, ByVal Value As String)", L"End Property"}}},
         {L"List", 2, 17}, L"Position",
         {{L"List", 2,
           {L"Public Property Get Item(ByVal Position As Long) As String", L"    Item = CStr(Position)",
            L"End Property", L"Public Property Let Item(ByVal Position As Long, ByVal Value As String)",
            L"End Property"}}}},
        {"a parameter with the named arguments that name it, not another procedure's",
         {{L"Module1", 1,
           {L"Sub Greet(Who As String)", L"End Sub", L"Sub Wave(Who As String)", L"End Sub", L"Sub Main()",
            L"    Greet Who:=\"Ann\"", L"    Wave Who:=\"Bob\"", L"End Sub"}}},
         {L"Module1", 1, 11}, L"Person",
         {{L"Module1", 1,
           {L"Sub Greet(Person As String)", L"End Sub", L"Sub Wave(Who As String)", L"End Sub", L"Sub Main()",
            L"    Greet Person:=\"Ann\"", L"    Wave Who:=\"Bob\"", L"End Sub"}}}},
        {"an interface member: the implementation, its return value and the calls through the interface",
         {{L"IShape", 2, {L"Public Function Area() As Double", L"End Function"}},
          {L"Square", 2,
           {L"Implements IShape", L"Private Function IShape_Area() As Double", L"    IShape_Area = 4",
            L"End Function"}},
          {L"Module1", 1, {L"Sub Main(s As IShape)", L"    Debug.Print s.Area", L"End Sub"}}},
         {L"IShape", 1, 17}, L"Surface",
         {{L"IShape", 2, {L"Public Function Surface() As Double", L"End Function"}},
          {L"Square", 2,
           {L"Implements IShape", L"Private Function IShape_Surface() As Double", L"    IShape_Surface = 4",
            L"End Function"}},
          {L"Module1", 1, {L"Sub Main(s As IShape)", L"    Debug.Print s.Surface", L"End Sub"}}}},
        {"an event from a handler's name: RaiseEvent and every handler",
         {kPerson,
          {L"Form1", 2, {L"Private WithEvents mPerson As Person", L"Private Sub mPerson_Changed()", L"End Sub"}}},
         {L"Form1", 2, 15}, L"mPerson_Renamed",
         {{L"Person", 2,
           {L"Public Event Renamed()", L"Private mName As String", L"Public Property Get Name() As String",
            L"    Name = mName", L"End Property", L"Public Property Let Name(ByVal Value As String)",
            L"    mName = Value", L"    RaiseEvent Renamed", L"End Property"}},
          {L"Form1", 2, {L"Private WithEvents mPerson As Person", L"Private Sub mPerson_Renamed()", L"End Sub"}}}},
        {"a WithEvents variable from a handler's name: the variable and its handlers",
         {kPerson,
          {L"Form1", 2,
           {L"Private WithEvents mPerson As Person", L"Private Sub mPerson_Changed()", L"    Set mPerson = Nothing",
            L"End Sub"}}},
         {L"Form1", 2, 15}, L"mOwner_Changed",
         {kPerson,
          {L"Form1", 2,
           {L"Private WithEvents mOwner As Person", L"Private Sub mOwner_Changed()", L"    Set mOwner = Nothing",
            L"End Sub"}}}},
        {"a label with its GoTo and Resume; a variable of the same spelling elsewhere stays",
         {{L"Module1", 1,
           {L"Sub Work()", L"Retry:", L"    On Error GoTo Retry", L"    Resume Retry", L"End Sub", L"Sub Other()",
            L"    Dim Retry As Long", L"End Sub"}}},
         {L"Module1", 2, 1}, L"TryAgain",
         {{L"Module1", 1,
           {L"Sub Work()", L"TryAgain:", L"    On Error GoTo TryAgain", L"    Resume TryAgain", L"End Sub",
            L"Sub Other()", L"    Dim Retry As Long", L"End Sub"}}}},
        {"a loop variable with its Next",
         {{L"Module1", 1, {L"Sub Count()", L"    Dim i As Long", L"    For i = 1 To 3", L"    Next i", L"End Sub"}}},
         {L"Module1", 3, 9}, L"k",
         {{L"Module1", 1, {L"Sub Count()", L"    Dim k As Long", L"    For k = 1 To 3", L"    Next k", L"End Sub"}}}},
        {"an Enum member, plain and qualified; a Type's member, not a class's of the same name",
         {{L"Module1", 1,
           {L"Public Enum Colors", L"    Red", L"End Enum", L"Public Type TPoint", L"    X As Long", L"End Type",
            L"Sub Paint(p As TPoint, c As Class1)", L"    p.X = Red + Colors.Red", L"    c.X = 1", L"End Sub"}},
          {L"Class1", 2, {L"Public X As Long"}}},
         {L"Module1", 8, 7}, L"Across",
         {{L"Module1", 1,
           {L"Public Enum Colors", L"    Red", L"End Enum", L"Public Type TPoint", L"    Across As Long",
            L"End Type", L"Sub Paint(p As TPoint, c As Class1)", L"    p.Across = Red + Colors.Red", L"    c.X = 1",
            L"End Sub"}},
          {L"Class1", 2, {L"Public X As Long"}}}},
        {"a class by its name, with its implementations' prefixes",
         {{L"Shape", 2, {L"Public Sub Draw()", L"End Sub"}},
          {L"Module1", 1, {L"Sub Main()", L"    Dim s As Shape", L"    Set s = New Shape", L"End Sub"}},
          {L"Circle", 2, {L"Implements Shape", L"Private Sub Shape_Draw()", L"End Sub"}}},
         {L"Module1", 2, 14}, L"IFigure",
         {{L"IFigure", 2, {L"Public Sub Draw()", L"End Sub"}},
          {L"Module1", 1, {L"Sub Main()", L"    Dim s As IFigure", L"    Set s = New IFigure", L"End Sub"}},
          {L"Circle", 2, {L"Implements IFigure", L"Private Sub IFigure_Draw()", L"End Sub"}}}},
    };
    // Each case renames a copy of its project, so the cases share nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ProjectModule> project = c.before;
        // An empty string means the rename was not refused.
        EXPECT_EQ(Rename(project, c.at, c.newName, c.everything), L"");
        ExpectSame(project, c.after);
        // Each module's lines are joined with line ends and parsed again: the renamed project must
        // parse without problems, whatever the expected lines say.
        std::vector<std::wstring> texts;
        for (const ProjectModule& m : project) {
            std::wstring text;
            for (const std::wstring& line : m.lines) text += line + L"\r\n";
            texts.push_back(text);
        }
        EXPECT_EQ(test::ParseModules(texts).problems, std::vector<std::string>());
    }
}

// A new name that cannot be taken is refused with the reason and the first
// place concerned; nothing is planned.
TEST(Rename, ANameThatWouldChangeWhatTheCodeMeansIsRefused) {
    const std::vector<ProjectModule> project = {
        {L"Module1", 1,
         {L"Private total As Long", L"Private count As Long", L"Public Function Sum() As Long", L"End Function",
          L"Sub Add()", L"    Dim n As Long", L"    total = total + n", L"    Debug.Print Left(\"ab\", 1)",
          L"End Sub"}},
        {L"Module2", 1, {L"Public Function Average() As Long", L"End Function"}},
        {L"Module3", 1, {L"Sub Show()", L"    Debug.Print Sum", L"End Sub"}},
        {L"Person", 2, {L"Public Event Changed()"}},
        {L"Form1", 2,
         {L"Private Sub Class_Initialize()", L"End Sub", L"Private WithEvents mPerson As Person",
          L"Private Sub mPerson_Changed()", L"End Sub"}}};
    struct Refusal {
        const char* what;
        At at;
        // Each refusal gives the reason, and for a clash the first module and line concerned.
        // Count clashes with count because names are compared without case; n would be taken by
        // Add's local n; Average would make Module3's Sum ambiguous with Module2's Average.
        std::wstring newName, message;
    } cases[] = {
        {"a keyword", {L"Module1", 1, 9}, L"End", L"The name End is a Visual Basic keyword."},
        {"not an identifier", {L"Module1", 1, 9}, L"2nd", L"The name 2nd must start with a letter."},
        {"declared in the same scope", {L"Module1", 1, 9}, L"Count",
         L"Module1, line 2 declares count in the same scope already (\"Duplicate declaration in current scope\")."},
        {"captured by a nearer declaration", {L"Module1", 1, 9}, L"n",
         L"Module1, line 7: n would name the local n in Module1 instead of the variable total of Module1. Choose a "
         L"name that no nearer declaration has."},
        {"ambiguous at a use", {L"Module1", 3, 17}, L"Average",
         L"Module3, line 2: Average would be declared in more than one module of the project, and Visual Basic "
         L"could not tell which one is meant (\"Ambiguous name detected\")."},
        {"a library's name used in its scope", {L"Module1", 1, 9}, L"Left",
         L"Module1, line 8: Left names something of Visual Basic, the host or a library there; it would name the "
         L"variable Left of Module1 instead. Choose another name."},
        {"a Public procedure taking a module's name", {L"Module1", 3, 17}, L"Person",
         L"The project has a module named Person: a Public Person of a standard module would need its module's "
         L"name before it everywhere else."},
        {"an underscore in an event", {L"Person", 1, 14}, L"Was_Changed",
         L"An event's name may not hold \"_\": Was_Changed cannot name the event Changed."},
        {"a handler's name changed in both its parts", {L"Form1", 4, 13}, L"mOwner_Renamed",
         L"The name of mPerson_Changed is made of two: mPerson and Changed. Keep one of them and change the other "
         L"(such as mPerson_NewName), and both are renamed everywhere."},
        {"a handler the host names", {L"Form1", 1, 13}, L"Setup",
         L"Class_Initialize is a handler whose name the host gives; renaming it would stop the host from calling "
         L"it."},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ProjectModule> copy = project;
        EXPECT_EQ(Rename(copy, c.at, c.newName), c.message);
        // A refused rename leaves every module's lines exactly as they were.
        for (size_t k = 0; k < project.size(); ++k) EXPECT_EQ(copy[k].lines, project[k].lines);
    }
}

}  // namespace
