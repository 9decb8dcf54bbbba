// The text of a property's statements for every kind of type and option,
// and where a generation's members and events go in the declarations.
#include "modStatements.h"

#include <gtest/gtest.h>

namespace {

// Short names for the three kinds keep each case's property on one line. Value gets a Let, Object
// a Set, and Either both plus a Get that tests IsObject. The kind decides this, not the type name:
// a Variant marked V gets only a Let.
const AsTypeKind V = AsTypeKind::Value, O = AsTypeKind::Object, E = AsTypeKind::Either;

// Sets only the four flags a case varies. The other options keep their defaults, which, as the
// first case shows, write the member, the setter and the Get.
StatementOptions With(bool bPrivateType, bool bChangedEvent, bool bFriendSetters, bool bTab = false) {
    StatementOptions options;
    options.bPrivateType = bPrivateType;
    options.bChangedEvent = bChangedEvent;
    options.bFriendSetters = bFriendSetters;
    options.bTab = bTab;
    return options;
}

// With the defaults and no tab, a module member has two spaces before As. A Private Type member
// has four spaces of indent and one space before As, or a tab when bTab is set.
TEST(Statements, EachKindAndOptionWritesItsText) {
    // Each case pairs options and a property (name, member name, type, kind) with the three texts
    // BuildProperty must return.
    struct Case {
        const char* what;
        StatementOptions options;
        PropertyDefinition property;
        // With bPrivateType the member name is the property name itself, because the procedures
        // reach it as this.<name> rather than through an m-prefixed variable.
        std::wstring member, event, procedures;
    } cases[] = {
        {"a value, by default", With(false, false, false), {L"lCount", L"mlCount", L"Long", V},
         L"Private mlCount  As Long\r\n", L"",
         L"Public Property Let lCount(lCount As Long)\r\n"
         L"    mlCount = lCount\r\n"
         L"End Property\r\n"
         L"Public Property Get lCount() As Long\r\n"
         L"    lCount = mlCount\r\n"
         L"End Property\r\n\r\n"},
        {"an object, by default", With(false, false, false), {L"colItems", L"mcolItems", L"Collection", O},
         L"Private mcolItems  As Collection\r\n", L"",
         L"Public Property Set colItems(colItems As Collection)\r\n"
         L"    Set mcolItems = colItems\r\n"
         L"End Property\r\n"
         L"Public Property Get colItems() As Collection\r\n"
         L"    Set colItems = mcolItems\r\n"
         L"End Property\r\n\r\n"},
        {"either, by default", With(false, false, false), {L"vntValue", L"mvntValue", L"Variant", E},
         L"Private mvntValue  As Variant\r\n", L"",
         L"Public Property Let vntValue(vntValue As Variant)\r\n"
         L"    mvntValue = vntValue\r\n"
         L"End Property\r\n"
         L"Public Property Set vntValue(vntValue As Variant)\r\n"
         L"    Set mvntValue = vntValue\r\n"
         L"End Property\r\n"
         L"Public Property Get vntValue() As Variant\r\n"
         L"    If IsObject(mvntValue) Then\r\n"
         L"        Set vntValue = mvntValue\r\n"
         L"    Else\r\n"
         L"        vntValue = mvntValue\r\n"
         L"    End If\r\n"
         L"End Property\r\n\r\n"},
        {"a Variant kept as a value, by default", With(false, false, false), {L"vntValue", L"mvntValue", L"Variant", V},
         L"Private mvntValue  As Variant\r\n", L"",
         L"Public Property Let vntValue(vntValue As Variant)\r\n"
         L"    mvntValue = vntValue\r\n"
         L"End Property\r\n"
         L"Public Property Get vntValue() As Variant\r\n"
         L"    vntValue = mvntValue\r\n"
         L"End Property\r\n\r\n"},
        {"a value with its event", With(false, true, false), {L"lCount", L"mlCount", L"Long", V},
         L"Private mlCount  As Long\r\n", L"Public Event lCountChanged()\r\n",
         L"Public Property Let lCount(lCount As Long)\r\n"
         L"    If mlCount = lCount Then Exit Property\r\n"
         L"    mlCount = lCount\r\n"
         L"    RaiseEvent lCountChanged\r\n"
         L"End Property\r\n"
         L"Public Property Get lCount() As Long\r\n"
         L"    lCount = mlCount\r\n"
         L"End Property\r\n\r\n"},
        {"a string with its event", With(false, true, false), {L"sName", L"msName", L"String", V},
         L"Private msName  As String\r\n", L"Public Event sNameChanged()\r\n",
         L"Public Property Let sName(sName As String)\r\n"
         L"    If StrComp(msName, sName, vbBinaryCompare) = 0 Then Exit Property\r\n"
         L"    msName = sName\r\n"
         L"    RaiseEvent sNameChanged\r\n"
         L"End Property\r\n"
         L"Public Property Get sName() As String\r\n"
         L"    sName = msName\r\n"
         L"End Property\r\n\r\n"},
        {"an object with its event", With(false, true, false), {L"colItems", L"mcolItems", L"Collection", O},
         L"Private mcolItems  As Collection\r\n", L"Public Event colItemsChanged()\r\n",
         L"Public Property Set colItems(colItems As Collection)\r\n"
         L"    If mcolItems Is colItems Then Exit Property\r\n"
         L"    Set mcolItems = colItems\r\n"
         L"    RaiseEvent colItemsChanged\r\n"
         L"End Property\r\n"
         L"Public Property Get colItems() As Collection\r\n"
         L"    Set colItems = mcolItems\r\n"
         L"End Property\r\n\r\n"},
        {"either with its event: never compared", With(false, true, false), {L"vntValue", L"mvntValue", L"Variant", E},
         L"Private mvntValue  As Variant\r\n", L"Public Event vntValueChanged()\r\n",
         L"Public Property Let vntValue(vntValue As Variant)\r\n"
         L"    mvntValue = vntValue\r\n"
         L"    RaiseEvent vntValueChanged\r\n"
         L"End Property\r\n"
         L"Public Property Set vntValue(vntValue As Variant)\r\n"
         L"    Set mvntValue = vntValue\r\n"
         L"    RaiseEvent vntValueChanged\r\n"
         L"End Property\r\n"
         L"Public Property Get vntValue() As Variant\r\n"
         L"    If IsObject(mvntValue) Then\r\n"
         L"        Set vntValue = mvntValue\r\n"
         L"    Else\r\n"
         L"        vntValue = mvntValue\r\n"
         L"    End If\r\n"
         L"End Property\r\n\r\n"},
        {"an array with its event: never compared", With(false, true, false), {L"lItems", L"mlItems", L"Long()", V},
         L"Private mlItems()  As Long\r\n", L"Public Event lItemsChanged()\r\n",
         L"Public Property Let lItems(lItems() As Long)\r\n"
         L"    mlItems = lItems\r\n"
         L"    RaiseEvent lItemsChanged\r\n"
         L"End Property\r\n"
         L"Public Property Get lItems() As Long()\r\n"
         L"    lItems = mlItems\r\n"
         L"End Property\r\n\r\n"},
        {"an array in a Private Type", With(true, false, false), {L"sNames", L"sNames", L"String()", V},
         L"    sNames() As String\r\n", L"",
         L"Public Property Let sNames(sNames() As String)\r\n"
         L"    this.sNames = sNames\r\n"
         L"End Property\r\n"
         L"Public Property Get sNames() As String()\r\n"
         L"    sNames = this.sNames\r\n"
         L"End Property\r\n\r\n"},
        {"Friend setters", With(false, false, true), {L"vntValue", L"mvntValue", L"Variant", E},
         L"Private mvntValue  As Variant\r\n", L"",
         L"Friend Property Let vntValue(vntValue As Variant)\r\n"
         L"    mvntValue = vntValue\r\n"
         L"End Property\r\n"
         L"Friend Property Set vntValue(vntValue As Variant)\r\n"
         L"    Set mvntValue = vntValue\r\n"
         L"End Property\r\n"
         L"Public Property Get vntValue() As Variant\r\n"
         L"    If IsObject(mvntValue) Then\r\n"
         L"        Set vntValue = mvntValue\r\n"
         L"    Else\r\n"
         L"        vntValue = mvntValue\r\n"
         L"    End If\r\n"
         L"End Property\r\n\r\n"},
        {"a Private Type", With(true, false, false), {L"lCount", L"lCount", L"Long", V},
         L"    lCount As Long\r\n", L"",
         L"Public Property Let lCount(lCount As Long)\r\n"
         L"    this.lCount = lCount\r\n"
         L"End Property\r\n"
         L"Public Property Get lCount() As Long\r\n"
         L"    lCount = this.lCount\r\n"
         L"End Property\r\n\r\n"},
        {"a Private Type with a tab, an object, its event, a Friend setter", With(true, true, true, true),
         {L"colItems", L"colItems", L"Collection", O},
         L"    colItems\tAs Collection\r\n", L"Public Event colItemsChanged()\r\n",
         L"Friend Property Set colItems(colItems As Collection)\r\n"
         L"    If this.colItems Is colItems Then Exit Property\r\n"
         L"    Set this.colItems = colItems\r\n"
         L"    RaiseEvent colItemsChanged\r\n"
         L"End Property\r\n"
         L"Public Property Get colItems() As Collection\r\n"
         L"    Set colItems = this.colItems\r\n"
         L"End Property\r\n\r\n"},
    };
    // SCOPED_TRACE puts each case's description on any failure, so a broken row in the table can
    // be found without counting.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The member, the event and the procedures come back apart because they go to different
        // places. The first two go into the declarations, the last after them, and it ends with an
        // empty line.
        PropertyStatements statements = BuildProperty(c.property, c.options);
        EXPECT_EQ(statements.sMember, c.member);
        EXPECT_EQ(statements.sEvent, c.event);
        // The change check in a setter depends on the type. A value uses =, a String uses StrComp
        // with vbBinaryCompare, and an object uses Is. Either and arrays get no check, so they
        // raise the event on every assignment.
        EXPECT_EQ(statements.sProcedures, c.procedures);
    }
}

// An event is declared only when some setter can raise it. When everything is turned off, all
// three texts are empty.
TEST(Statements, WithoutSettersThereIsNoEventAndWithoutAnythingNoText) {
    StatementOptions options = With(false, true, false);
    // A Value kind has only a Let, so without it there is no setter. The event text stays empty
    // even though bChangedEvent is set.
    options.bLet = false;
    PropertyStatements statements = BuildProperty({L"lCount", L"mlCount", L"Long", V}, options);
    EXPECT_EQ(statements.sEvent, L"");
    options.bGet = false;
    // With the Get and the declaration off as well, nothing is left to write. The concatenation
    // checks all three texts at once.
    options.bDeclaration = false;
    statements = BuildProperty({L"lCount", L"mlCount", L"Long", V}, options);
    EXPECT_EQ(statements.sMember + statements.sEvent + statements.sProcedures, L"");
}

// Plans hold offsets into the pane as it was before any insertion. Applying them from the last
// backwards leaves every earlier offset valid. For example, with insertions at 0 and 10, inserting
// at 0 first would move the text meant for 10. This assumes the plan is in ascending order of
// position.
std::wstring Applied(std::wstring pane, const std::vector<forms::TextBox::Insertion>& plan) {
    for (auto insertion = plan.rbegin(); insertion != plan.rend(); ++insertion)
        pane.insert(insertion->at, insertion->text);
    return pane;
}

// Three generations go into one pane. The Private Type block grows before its End Type, the
// variable follows the block after an empty line, and the events follow in the order they were
// added. A member with an empty event adds no event line.
TEST(Statements, ThePrivateTypeGrowsInsideItsBlockAndComesBackWhenDeleted) {
    StatementOptions options = With(true, true, false);
    options.sTypeName = L"TPerson";
    std::wstring pane;
    // On an empty pane the first plan writes the whole skeleton: the Type block, the empty line,
    // the this variable and the first event.
    pane = Applied(pane, PlanDeclarations(pane, L"    lCount As Long\r\n", L"Public Event lCountChanged()\r\n", options));
    pane = Applied(pane, PlanDeclarations(pane, L"    sName As String\r\n", L"Public Event sNameChanged()\r\n", options));
    // dBorn has no event, so only the member line is inserted.
    pane = Applied(pane, PlanDeclarations(pane, L"    dBorn As Date\r\n", L"", options));
    EXPECT_EQ(pane,
              L"Private Type TPerson\r\n"
              L"    lCount As Long\r\n"
              L"    sName As String\r\n"
              L"    dBorn As Date\r\n"
              L"End Type\r\n"
              L"\r\n"
              L"Private this As TPerson\r\n"
              L"Public Event lCountChanged()\r\n"
              L"Public Event sNameChanged()\r\n");

    // The user deleted the block (and left no line break at the end): a new
    // one heads the pane; the variable is there already.
    pane = L"Private this As TPerson\r\nPublic Event lCountChanged()";
    // The pane has no Type block and no final line break. The plan puts a new block at the head of
    // the pane and keeps the existing this line rather than adding a second one. The new event
    // must begin on its own line, which the expected text shows.
    pane = Applied(pane, PlanDeclarations(pane, L"    cPay As Currency\r\n", L"Public Event cPayChanged()\r\n", options));
    EXPECT_EQ(pane,
              L"Private Type TPerson\r\n"
              L"    cPay As Currency\r\n"
              L"End Type\r\n"
              L"\r\n"
              L"Private this As TPerson\r\n"
              L"Public Event lCountChanged()\r\n"
              L"Public Event cPayChanged()\r\n");
}

// Without a Private Type, each member line goes below the last member and above the first event,
// so the members stay together.
TEST(Statements, MembersStayAboveTheEventsWithoutAPrivateType) {
    StatementOptions options = With(false, true, false);
    std::wstring pane;
    pane = Applied(pane, PlanDeclarations(pane, L"Private mlA  As Long\r\n", L"Public Event lAChanged()\r\n", options));
    // The second member lands between mlA and lAChanged, and its event follows lAChanged.
    pane = Applied(pane, PlanDeclarations(pane, L"Private mlB  As Long\r\n", L"Public Event lBChanged()\r\n", options));
    EXPECT_EQ(pane,
              L"Private mlA  As Long\r\n"
              L"Private mlB  As Long\r\n"
              L"Public Event lAChanged()\r\n"
              L"Public Event lBChanged()\r\n");
}

}  // namespace
