// The statements one generation produces, and what goes on the clipboard:
// the main window in this process, its inputs set, "Add to Clipboard" clicked.
#include "TestSupport.h"
#include "frmQuillora.h"
#include "modQuillora.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <memory>
#include <tuple>

namespace {

// Fixture for the generation tests: each test gets a freshly loaded and shown main window over
// reset settings, with a foreign text already on the clipboard, so a test can tell whether a
// generation touched the clipboard or left it alone.
class Generation : public ::testing::Test {
protected:
    // The order matters: settings are reset before the form exists so its Load reads them fresh,
    // and the application's end state is reset and its EndHandler emptied so the OK tests can
    // watch the form unload (IsLoaded false) and then go on checking.
    void SetUp() override {
        test::ResetSettings();
        forms::Application::ResetAfterEnd();
        forms::Application::EndHandler = [] {};
        // This exact text is what the tests compare against when they expect the clipboard to be
        // untouched, for example after a refused name or an empty choice.
        test::PutOnClipboard(L"held by another program");
        form = std::make_unique<frmQuillora>();
        form->Load();
        form->Show();
        test::Pump(50);
    }
    // Unlike SetUp this neither resets settings nor refills the clipboard, so whatever the old
    // form saved on unload is what the new Load reads; the style test relies on that, and the
    // OK-copy test uses it to get a new form after OK unloaded the old one.
    void Restart() {
        form.reset();
        forms::Application::ResetAfterEnd();
        form = std::make_unique<frmQuillora>();
        form->Load();
        form->Show();
    }
    // The form is destroyed before the settings are reset, so nothing it writes on destruction
    // survives into the next test; the table tests call TearDown and SetUp by hand to start every
    // case from scratch.
    void TearDown() override {
        form.reset();
        test::ResetSettings();
    }

    // The defaults describe one Variant property named Customer with type prefix vnt and member
    // prefix m, which is exactly what kExample1Declaration and kExample1Procedures expect.
    struct Inputs {
        std::wstring name = L"Customer";
        std::wstring asType = L"Variant";
        std::wstring typePrefix = L"vnt";
        std::wstring declaredPrefix = L"m";
        // Each is a check box value, 0 or 1, passed to chk[0] to chk[3] in that order by Generate.
        int declaration = 1, let = 1, get = 1, tab = 0;
    };

    // List entries start with the type name followed by a tab, so rfind(..., 0) == 0 is a
    // starts-with test and the tab keeps "Long" from matching "Long()". When several entries match
    // the last one wins; when none match the selection is left as it was.
    void SelectType(const std::wstring& asType) {
        for (int i = 0; i < form->List1.ListCount(); ++i)
            if (form->List1.List(i).rfind(asType + L"\t", 0) == 0) form->List1.SetListIndex(i);
    }

    // The type is selected before the prefix boxes are set, so in.typePrefix is what stands in
    // Text3[0] even when selecting a type fills that box itself. The name is set last and the
    // click goes to cmd[1], the Add to Clipboard button; BM_CLICK sent with SendMessageW returns
    // only after the button's handler has run, so the panes and clipboard can be checked right
    // after.
    void Generate(const Inputs& in) {
        SelectType(in.asType);
        form->Text3[0].SetText(in.typePrefix);
        form->Text3[1].SetText(in.declaredPrefix);
        form->chk[0].SetValue(in.declaration);
        form->chk[1].SetValue(in.let);
        form->chk[2].SetValue(in.get);
        form->chk[3].SetValue(in.tab);
        form->Text1.SetText(in.name);
        SendMessageW(form->cmd[1].hwnd(), BM_CLICK, 0, 0);
    }

    // Owned by the fixture; reset() in TearDown and Restart destroys the window.
    std::unique_ptr<frmQuillora> form;
};

// A message box shows whole on the screen.
void ExpectInsideWorkArea(const RECT& box) {
    // The work area is the screen minus the taskbar and docked bars; the box's rectangle, as
    // captured by AnswerMessageBox, must lie inside it on all four sides.
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_GE(box.left, work.left);
    EXPECT_LE(box.right, work.right);
    EXPECT_GE(box.top, work.top);
    EXPECT_LE(box.bottom, work.bottom);
}

// With tab layout off the declaration is "Private " + member prefix + type prefix + name, then two
// blanks before "As"; here m + vnt + Customer gives mvntCustomer.
const std::wstring kExample1Declaration = L"Private mvntCustomer  As Variant\r\n";
// Let comes before Get; the parameter has the property's own name and is copied to the member, and
// the group ends with an empty line that separates it from the next group.
const std::wstring kExample1Procedures =
    L"Public Property Let vntCustomer(vntCustomer As Variant)\r\n"
    L"    mvntCustomer = vntCustomer\r\n"
    L"End Property\r\n"
    L"Public Property Get vntCustomer() As Variant\r\n"
    L"    vntCustomer = mvntCustomer\r\n"
    L"End Property\r\n"
    L"\r\n";

// The default inputs produce the first example in both panes; the clipboard holds the declaration
// pane followed by the procedures pane.
TEST_F(Generation, FirstExampleFillsPanesAndClipboard) {
    Generate(Inputs());
    EXPECT_EQ(form->Text2[0].Text(), kExample1Declaration);
    EXPECT_EQ(form->Text2[1].Text(), kExample1Procedures);
    // The last empty line of the procedures is not copied.
    EXPECT_EQ(test::ClipboardText(),
              kExample1Declaration + kExample1Procedures.substr(0, kExample1Procedures.size() - 2));
    // After a generation has been copied the form is expected to report no uncopied change.
    EXPECT_FALSE(form->mbDirty);
}

TEST_F(Generation, ClipboardOffersTheTextToAnsiReadersToo) {
    Generate(Inputs());
    // Every character of the declaration is ASCII, so widening each wchar_t to char gives the
    // bytes an ANSI reader should see; only the leading part of that length is compared.
    std::string expected(kExample1Declaration.begin(), kExample1Declaration.end());
    EXPECT_EQ(test::ClipboardAnsiText().substr(0, expected.size()), expected);
}

// A second Add appends to both panes instead of replacing them, and the clipboard then holds
// everything in the panes, not just the new group.
TEST_F(Generation, SecondGenerationAppendsAfterTheFirst) {
    Generate(Inputs());
    Inputs second;
    second.name = L"Name";
    second.asType = L"String";
    second.typePrefix = L"s";
    Generate(second);
    std::wstring secondProcedures =
        L"Public Property Let sName(sName As String)\r\n"
        L"    msName = sName\r\n"
        L"End Property\r\n"
        L"Public Property Get sName() As String\r\n"
        L"    sName = msName\r\n"
        L"End Property\r\n"
        L"\r\n";
    // Declarations accumulate one line per property; the member prefix m stays while the type
    // prefix changes to s for String.
    EXPECT_EQ(form->Text2[0].Text(), kExample1Declaration + L"Private msName  As String\r\n");
    EXPECT_EQ(form->Text2[1].Text(), kExample1Procedures + secondProcedures);
    // Only the very last line break is dropped: the empty line after the first group stays,
    // because it sits between two groups.
    EXPECT_EQ(test::ClipboardText(), form->Text2[0].Text() + kExample1Procedures +
                                         secondProcedures.substr(0, secondProcedures.size() - 2));
}

// Table of input combinations, each compared pane by pane against the exact text it should
// produce.
TEST_F(Generation, StatementsForEachCombinationOfInputs) {
    struct Case {
        const char* what;
        Inputs in;
        std::wstring declaration;
        std::wstring procedures;
    };
    // Builds the default Inputs and applies one change, so each case shows only what differs from
    // the first example.
    auto with = [](std::function<void(Inputs&)> change) {
        Inputs in;
        change(in);
        return in;
    };
    // The default Let and Get group, for cases that change only the declaration.
    const std::wstring letGet =
        L"Public Property Let vntCustomer(vntCustomer As Variant)\r\n    mvntCustomer = vntCustomer\r\n"
        L"End Property\r\nPublic Property Get vntCustomer() As Variant\r\n    vntCustomer = mvntCustomer\r\n"
        L"End Property\r\n\r\n";
    // Worked cases: with tab on the declaration is indented by four blanks and a tab follows the
    // name, leaving one blank before As; with no type prefix both the member and the property lose
    // vnt; blanks around the name and both prefixes are trimmed; a type prefix typed over the
    // list's one ("v") is used as typed, giving mvCustomer.
    Case cases[] = {
        {"tab layout", with([](Inputs& i) { i.tab = 1; }), L"    Private mvntCustomer\t As Variant\r\n", letGet},
        {"no type prefix", with([](Inputs& i) { i.typePrefix = L""; }), L"Private mCustomer  As Variant\r\n",
         L"Public Property Let Customer(Customer As Variant)\r\n    mCustomer = Customer\r\nEnd Property\r\n"
         L"Public Property Get Customer() As Variant\r\n    Customer = mCustomer\r\nEnd Property\r\n\r\n"},
        {"no declared prefix, only the declaration", with([](Inputs& i) { i.declaredPrefix = L""; i.let = 0; i.get = 0; }),
         L"Private vntCustomer  As Variant\r\n", L""},
        {"blanks around name and prefixes",
         with([](Inputs& i) { i.name = L"  Customer "; i.typePrefix = L" vnt "; i.declaredPrefix = L" m "; i.let = 0; i.get = 0; }),
         L"Private mvntCustomer  As Variant\r\n", L""},
        {"only the declaration", with([](Inputs& i) { i.let = 0; i.get = 0; }),
         L"Private mvntCustomer  As Variant\r\n", L""},
        {"only Get", with([](Inputs& i) { i.declaration = 0; i.let = 0; }), L"",
         L"Public Property Get vntCustomer() As Variant\r\n    vntCustomer = mvntCustomer\r\nEnd Property\r\n\r\n"},
        {"type prefix overwritten by the user", with([](Inputs& i) { i.typePrefix = L"v"; i.let = 0; i.get = 0; }),
         L"Private mvCustomer  As Variant\r\n", L""},
    };
    // SCOPED_TRACE prints the case's label with any failure inside the loop body.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from empty panes; without the clear every generation would be appended
        // to the ones before.
        SendMessageW(form->cmd[3].hwnd(), BM_CLICK, 0, 0);  // Clear Clipboard
        Generate(c.in);
        EXPECT_EQ(form->Text2[0].Text(), c.declaration);
        EXPECT_EQ(form->Text2[1].Text(), c.procedures);
    }
}

// What goes on the clipboard for the panes as they stand.
std::wstring Copied(const frmQuillora& form) {
    // Mirrors the clipboard rule: the declarations pane whole, then the procedures pane without
    // one trailing "\r\n" if it has one. For "A\r\n\r\n" the copy ends "A\r\n"; a pane shorter
    // than two characters is copied as it is, the size test keeping compare inside the string.
    const std::wstring& p = form.Text2[1].Text();
    bool strip = p.size() >= 2 && p.compare(p.size() - 2, 2, L"\r\n") == 0;
    return form.Text2[0].Text() + p.substr(0, strip ? p.size() - 2 : p.size());
}

// An object type gets a Property Set, and Set in both bodies.
TEST_F(Generation, ObjectTypesGetPropertySet) {
    // Registers Collection as an object type at the next position and refills List1, so SelectType
    // can find "Collection\t" in it.
    AddAsType(L"Collection", L"col", gcolAsTypes.Count() + 1, AsTypeKind::Object);
    FillAsTypeList(form->List1, true);
    // For an object type the Let box stands for Property Set: with it off no setter is written at
    // all, and Get then assigns its result with Set.
    struct Case { const char* what; int declaration, let, get, tab; std::wstring declarations, procedures; } cases[] = {
        {"all boxes", 1, 1, 1, 0, L"Private mcolItems  As Collection\r\n",
         L"Public Property Set colItems(colItems As Collection)\r\n"
         L"    Set mcolItems = colItems\r\n"
         L"End Property\r\n"
         L"Public Property Get colItems() As Collection\r\n"
         L"    Set colItems = mcolItems\r\n"
         L"End Property\r\n\r\n"},
        {"Let off: no Set either", 1, 0, 1, 0, L"Private mcolItems  As Collection\r\n",
         L"Public Property Get colItems() As Collection\r\n"
         L"    Set colItems = mcolItems\r\n"
         L"End Property\r\n\r\n"},
        {"Get off", 1, 1, 0, 0, L"Private mcolItems  As Collection\r\n",
         L"Public Property Set colItems(colItems As Collection)\r\n"
         L"    Set mcolItems = colItems\r\n"
         L"End Property\r\n\r\n"},
        {"declaration off, tab on", 0, 1, 1, 1, L"",
         L"Public Property Set colItems(colItems As Collection)\r\n"
         L"    Set mcolItems = colItems\r\n"
         L"End Property\r\n"
         L"Public Property Get colItems() As Collection\r\n"
         L"    Set colItems = mcolItems\r\n"
         L"End Property\r\n\r\n"},
        {"declaration with tab", 1, 0, 0, 1, L"    Private mcolItems\t As Collection\r\n", L""},
    };
    // Each case clears the panes and puts the foreign text back, so the clipboard comparison shows
    // what this case copied.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SendMessageW(form->cmd[3].hwnd(), BM_CLICK, 0, 0);  // Clear Clipboard
        test::PutOnClipboard(L"held by another program");
        Inputs in;
        in.name = L"Items";
        in.asType = L"Collection";
        in.typePrefix = L"col";
        in.declaration = c.declaration;
        in.let = c.let;
        in.get = c.get;
        in.tab = c.tab;
        Generate(in);
        EXPECT_EQ(form->Text2[0].Text(), c.declarations);
        EXPECT_EQ(form->Text2[1].Text(), c.procedures);
        // The clipboard is compared only when something was generated; every case here produces
        // some text, so the check runs each time.
        if (!c.declarations.empty() || !c.procedures.empty()) {
            EXPECT_EQ(test::ClipboardText(), Copied(*form));
        }
    }
}

// An array is assigned with Let whatever its elements are, even where an
// older list stored it as an object type.
TEST_F(Generation, AnArrayOfObjectsGetsLetNeverSet) {
    // The array type is stored as an object kind on purpose, the way an older list could hold it.
    AddAsType(L"Collection()", L"acol", gcolAsTypes.Count() + 1, AsTypeKind::Object);
    FillAsTypeList(form->List1, true);
    Inputs in;
    in.name = L"Items";
    in.asType = L"Collection()";
    in.typePrefix = L"acol";
    Generate(in);
    // For an array the parentheses follow the member's name and the element type follows As.
    EXPECT_EQ(form->Text2[0].Text(), L"Private macolItems()  As Collection\r\n");
    // Let takes the array parameter as acolItems() As Collection, Get returns Collection(), and
    // both bodies assign without Set.
    EXPECT_EQ(form->Text2[1].Text(), L"Public Property Let acolItems(acolItems() As Collection)\r\n"
                                     L"    macolItems = acolItems\r\n"
                                     L"End Property\r\n"
                                     L"Public Property Get acolItems() As Collection()\r\n"
                                     L"    acolItems = macolItems\r\n"
                                     L"End Property\r\n\r\n");
}

TEST_F(Generation, SeveralNamesAtOnceGiveOneGroupEachInTheirOrder) {
    // Commas, semicolons, blanks, tabs and line breaks all separate names; empty pieces are
    // dropped and the order of entry is kept.
    struct Case { const char* what; std::wstring names; std::vector<std::wstring> generated; } cases[] = {
        {"commas", L"Customer,Name,Size", {L"Customer", L"Name", L"Size"}},
        {"semicolons and blanks", L"Customer; Name ;Size", {L"Customer", L"Name", L"Size"}},
        {"line breaks and tabs", L"Customer\r\nName\tSize\r\n", {L"Customer", L"Name", L"Size"}},
        {"empty pieces", L",,Customer,, ;Name,", {L"Customer", L"Name"}},
        {"one name", L"Customer", {L"Customer"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SendMessageW(form->cmd[3].hwnd(), BM_CLICK, 0, 0);
        Inputs in;
        in.name = c.names;
        // Only Get is written, keeping the expected text short while still checking one group per
        // name.
        in.let = 0;
        Generate(in);
        std::wstring declarations, procedures;
        // The expected panes are built from the names that should survive, with the default vnt
        // and m prefixes.
        for (const std::wstring& name : c.generated) {
            declarations += L"Private mvnt" + name + L"  As Variant\r\n";
            procedures += L"Public Property Get vnt" + name + L"() As Variant\r\n    vnt" + name + L" = mvnt" + name +
                          L"\r\nEnd Property\r\n\r\n";
        }
        EXPECT_EQ(form->Text2[0].Text(), declarations);
        EXPECT_EQ(form->Text2[1].Text(), procedures);
        EXPECT_EQ(test::ClipboardText(), Copied(*form));
    }
}

// Each rule once, mixed with valid names in one entry: the valid ones are
// generated, one message names the others.
TEST_F(Generation, NamesVisualBasicWouldRefuseAreLeftOutAndNamed) {
    // Name is generated first, with no type prefix, so that "name" in the entry below is refused
    // as already in the output even though its case differs.
    Inputs first;
    first.name = L"Name";
    first.typePrefix = L"";
    Generate(first);
    std::wstring before = form->Text2[0].Text();

    Inputs in;
    in.typePrefix = L"";
    in.name = L"2nd,Good,End,name,x\u00e9_1," + std::wstring(256, L'a') + L",Good,Cust-omer";
    test::MessageBoxSeen box = test::AnswerMessageBox([&] { Generate(in); });
    EXPECT_EQ(box.text, L"These names were left out:\r\n"
                        L"'2nd' must start with a letter\r\n"
                        L"'End' is a Visual Basic keyword\r\n"
                        L"'name' is already in the output\r\n"
                        L"'" + std::wstring(24, L'a') + L"\u2026' (256 characters) is longer than 255 characters\r\n"
                        L"'Good' is already in the output\r\n"
                        L"'Cust-omer' may hold only letters, digits and \"_\"");
    // Only the two valid names are appended, after what the first generation left.
    EXPECT_EQ(form->Text2[0].Text(),
              before + L"Private mGood  As Variant\r\nPrivate mx\u00e9_1  As Variant\r\n");
    ExpectInsideWorkArea(box.rect);
    // After the box the focus is back in the name field, where the user can correct the entry.
    EXPECT_EQ(GetFocus(), form->Text1.hwnd());
    EXPECT_EQ(test::ClipboardText(), Copied(*form));

    // Only refused names: the panes and the clipboard stay as they were.
    test::PutOnClipboard(L"held by another program");
    // With every name refused, the expected message uses the singular heading and neither the
    // procedures pane nor the clipboard changes.
    std::wstring procedures = form->Text2[1].Text();
    in.name = L"2nd";
    box = test::AnswerMessageBox([&] { Generate(in); });
    EXPECT_EQ(box.text, L"This name was left out:\r\n'2nd' must start with a letter");
    EXPECT_EQ(form->Text2[1].Text(), procedures);
    EXPECT_EQ(test::ClipboardText(), L"held by another program");

    // The member prefix counts too: "m" before a keyword makes a fine name.
    in.name = L"Me";
    in.declaredPrefix = L"";
    box = test::AnswerMessageBox([&] { Generate(in); });
    EXPECT_EQ(box.text, L"This name was left out:\r\n'Me' is a Visual Basic keyword");
    // Twenty are listed, the rest counted.
    in.name.clear();
    // Names 1x to 23x all start with a digit; the leading comma makes an empty first piece, which
    // is dropped. Only the first 20 are listed and the other 3 are counted in the last line.
    std::wstring listed;
    for (int i = 1; i <= 23; ++i) {
        in.name += L"," + std::to_wstring(i) + L"x";
        if (i <= 20) listed += L"\r\n'" + std::to_wstring(i) + L"x' must start with a letter";
    }
    box = test::AnswerMessageBox([&] { Generate(in); });
    EXPECT_EQ(box.text, L"These names were left out:" + listed + L"\r\nand 3 more");
}

// Every reserved identifier of the language, as Visual Basic's compilers
// refuse it for a name: statement keywords, special forms, reserved names
// and types, the module format's words and those reserved for later. Names
// that merely look like them stay free.
TEST(Names, TheLanguagesReservedIdentifiersAreRefusedAndOtherNamesAreNot) {
    // IdentifierFault returns the reason as text, or an empty string for a usable name. The check
    // ignores case, as PRINT and cint show; the second list holds common property names and names
    // that merely contain a keyword, all expected to pass.
    for (const wchar_t* word :
         {L"Open", L"Print", L"Input", L"Lock", L"Unlock", L"Seek", L"Put", L"Write", L"LongLong", L"LongPtr",
          L"Debug", L"DoEvents", L"Len", L"LenB", L"Abs", L"CBool", L"CInt", L"CLng", L"CStr", L"CVar", L"CDate",
          L"CDec", L"Int", L"Fix", L"Sgn", L"Array", L"LBound", L"UBound", L"Spc", L"Tab", L"Shared", L"EndIf",
          L"DefInt", L"Attribute", L"Decimal", L"Circle", L"Scale", L"PSet", L"CDecl", L"DefDec", L"VB_Name",
          L"LineInput", L"CVErr", L"InputB", L"Me", L"Nothing", L"Empty", L"Rem", L"End", L"PRINT", L"cint"})
        EXPECT_EQ(IdentifierFault(word), L"is a Visual Basic keyword") << testing::PrintToString(std::wstring(word));
    for (const wchar_t* name : {L"Name", L"Count", L"Value", L"Item", L"Left", L"Mid", L"Text", L"this", L"Prints",
                                L"Opened", L"lOpen", L"Compare", L"Explicit", L"Caption"})
        EXPECT_EQ(IdentifierFault(name), L"") << testing::PrintToString(std::wstring(name));
}

// The prefixes make the name: a type prefix before an innocent name can
// make a reserved one, and so can the Private Type style's own names.
TEST_F(Generation, ANameThatPrefixesOrTheStylesMakeUnusableIsRefusedWithItsReason) {
    // The Changed event's name adds 7 characters, so 250 e's make a 257-character event name while
    // the property name itself is within the limit.
    const std::wstring longName(250, L'e');  // 255 characters at most, "Changed" included
    struct Case {
        const char* what;
        const wchar_t* asType;
        const wchar_t* typePrefix;
        const wchar_t* names;
        int privateType, changedEvent;
        std::wstring refused;  // the box's text
    } cases[] = {
        {"Byte's prefix", L"Byte", L"c", L"Int, Str, Lng, Bool", 0, 0,
         L"These names were left out:\r\n'cInt' is a Visual Basic keyword\r\n'cStr' is a Visual Basic keyword\r\n"
         L"'cLng' is a Visual Basic keyword\r\n'cBool' is a Visual Basic keyword"},
        {"Double's prefix", L"Double", L"f", L"ix", 0, 0, L"This name was left out:\r\n'fix' is a Visual Basic keyword"},
        {"a member of the Private Type", L"Long", L"", L"Open", 1, 0,
         L"This name was left out:\r\n'Open' is a Visual Basic keyword"},
        {"the Type's variable", L"Long", L"", L"this", 1, 0,
         L"This name was left out:\r\n'this' is the name of the variable that holds the Private Type"},
        {"the Type's name", L"Long", L"", L"TClass", 1, 0,
         L"This name was left out:\r\n'TClass' is the Private Type's name"},
        {"an event and a property of one entry", L"Long", L"", L"X, XChanged", 0, 1,
         L"This name was left out:\r\n'XChanged' is the name of the Changed event of 'X'"},
        {"a property, then the event of its own name", L"Long", L"", L"XChanged, X", 0, 1,
         L"This name was left out:\r\n'X' cannot raise a Changed event: the name 'XChanged' is taken"},
        {"an event's name too long", L"Long", L"", longName.c_str(), 0, 1, L""},
    };
    // The case is taken by non-const reference so the long-name case can fill in its expected text
    // below.
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh form per case, because the style boxes are turned on by clicks and a click on a
        // box already ticked would turn it off.
        TearDown();
        SetUp();
        if (c.privateType) SendMessageW(form->chk[4].hwnd(), BM_CLICK, 0, 0);
        if (c.changedEvent) SendMessageW(form->chk[5].hwnd(), BM_CLICK, 0, 0);
        Inputs in;
        in.asType = c.asType;
        in.typePrefix = c.typePrefix;
        in.name = c.names;
        // An empty expected text marks the long-name case; its message depends on longName, so it
        // is built here, quoting both the name and its event by their first 24 characters and
        // their lengths.
        if (c.refused.empty()) {
            // Both long names are quoted by their start and their length.
            c.refused = L"This name was left out:\r\n'" + std::wstring(24, L'e') +
                        L"\u2026' (250 characters) cannot raise a Changed event: '" + std::wstring(24, L'e') +
                        L"\u2026' (257 characters) is longer than 255 characters";
        }
        test::MessageBoxSeen box = test::AnswerMessageBox([&] { Generate(in); });
        EXPECT_EQ(box.text, c.refused);
    }
    // Entered one after the other, the event's name is taken by then.
    Inputs in;
    in.asType = L"Long";
    in.typePrefix = L"";
    in.name = L"X";
    // Generated on its own, X adds its member and its XChanged event, so in a later entry XChanged
    // is refused as already in the output.
    Generate(in);
    in.name = L"XChanged";
    test::MessageBoxSeen box = test::AnswerMessageBox([&] { Generate(in); });
    EXPECT_EQ(box.text, L"This name was left out:\r\n'XChanged' is already in the output");
    EXPECT_EQ(form->Text2[0].Text(), L"Private mX  As Long\r\nPublic Event XChanged()\r\n");
}

// A generation starts on a line of its own, whatever an edit left at the
// end of a pane.
TEST_F(Generation, AGenerationAfterAnEditWithoutALineBreakStartsOnANewLine) {
    // After a generation the user adds a note at the end of each pane without a line break;
    // EM_REPLACESEL with TRUE inserts it at the caret, placed at the end, as an undoable edit.
    Generate(Inputs());
    for (int i : {0, 1}) {
        form->Text2[i].SetSelStart(form->Text2[i].TextLength());
        SendMessageW(form->Text2[i].hwnd(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"' my note"));
    }
    std::wstring declarations = form->Text2[0].Text(), procedures = form->Text2[1].Text();
    Inputs second;
    second.name = L"Name";
    Generate(second);
    // The next generation first ends the user's line with "\r\n", then writes its statements.
    EXPECT_EQ(form->Text2[0].Text(), declarations + L"\r\nPrivate mvntName  As Variant\r\n");
    EXPECT_EQ(form->Text2[1].Text(), procedures + L"\r\nPublic Property Let vntName(vntName As Variant)\r\n"
                                                  L"    mvntName = vntName\r\n"
                                                  L"End Property\r\n"
                                                  L"Public Property Get vntName() As Variant\r\n"
                                                  L"    vntName = mvntName\r\n"
                                                  L"End Property\r\n\r\n");
    // A pane that ends with its line break gets none more.
    Inputs third;
    third.name = L"Size";
    Generate(third);
    EXPECT_EQ(form->Text2[0].Text(),
              declarations + L"\r\nPrivate mvntName  As Variant\r\nPrivate mvntSize  As Variant\r\n");
}

// A name that only the member prefix spoils: the message says so.
TEST_F(Generation, AFaultOfTheMemberPrefixIsNamed) {
    // The type prefix is empty and the member prefix is "2", so the member name 2Total starts with
    // a digit although the property name Total is valid.
    Inputs in;
    in.name = L"Total";
    in.typePrefix = L"";
    in.declaredPrefix = L"2";
    test::MessageBoxSeen box = test::AnswerMessageBox([&] { Generate(in); });
    EXPECT_EQ(box.text, L"This name was left out:\r\n'2Total' must start with a letter (member prefix '2')");
    // The fault is the member prefix's: the user goes on there.
    EXPECT_EQ(GetFocus(), form->Text3[1].hwnd());
    // Without a prefix the member and the property would share one name.
    in.declaredPrefix = L"";
    box = test::AnswerMessageBox([&] { Generate(in); });
    EXPECT_EQ(box.text,
              L"This name was left out:\r\n'Total' would name both the member and the property (member prefix is empty)");
}

// OK generates only what is not in the output yet, without a word.
TEST_F(Generation, OkPassesOverNamesAlreadyGenerated) {
    // OK (cmd[0]) with Customer already generated and Customer,Name in the field generates only
    // Name, copies, and unloads the form with no message box.
    Inputs in;
    in.name = L"Customer";
    Generate(in);
    form->Text1.SetText(L"Customer,Name");
    SendMessageW(form->cmd[0].hwnd(), BM_CLICK, 0, 0);
    EXPECT_FALSE(form->IsLoaded());
    std::wstring clip = test::ClipboardText();
    // The declarations are the part of the clipboard before the first "Public", that is, both
    // declaration lines in their order.
    EXPECT_EQ(clip.substr(0, clip.find(L"Public")),
              L"Private mvntCustomer  As Variant\r\nPrivate mvntName  As Variant\r\n");
}

// The test selects no type, so the form's initial selection is used, which these expectations take
// to be Boolean; with a refused name in the entry OK still generates the valid one, shows the box,
// and the window stays loaded.
TEST_F(Generation, OkWithAnInvalidNameKeepsTheWindowOpen) {
    form->Text1.SetText(L"Good,2nd");
    form->Text3[0].SetText(L"");
    test::MessageBoxSeen box = test::AnswerMessageBox([&] { SendMessageW(form->cmd[0].hwnd(), BM_CLICK, 0, 0); });
    EXPECT_EQ(box.text, L"This name was left out:\r\n'2nd' must start with a letter");
    EXPECT_TRUE(form->IsLoaded());
    EXPECT_EQ(form->Text2[0].Text(), L"Private mGood  As Boolean\r\n");
}

TEST_F(Generation, TypeNameIsWrittenAsStoredWithItsBlanks) {
    // The type is stored with its blanks, and SelectType finds it because the list entry starts
    // with " Foo " and a tab.
    AddAsType(L" Foo ", L"foo", gcolAsTypes.Count() + 1);
    FillAsTypeList(form->List1, true);
    Inputs in;
    in.asType = L" Foo ";
    in.typePrefix = L"foo";
    Generate(in);
    // The stored blanks are written as they are: one blank after As, then " Foo ", giving two
    // blanks and a trailing one.
    EXPECT_EQ(form->Text2[0].Text(), L"Private mfooCustomer  As  Foo \r\n");
    EXPECT_EQ(form->Text2[1].Text().substr(0, form->Text2[1].Text().find(L"\r\n")),
              L"Public Property Let fooCustomer(fooCustomer As  Foo )");
}

// With no statement to write, Add says so and puts the focus on the first
// box; nothing is appended and the clipboard is left alone.
TEST_F(Generation, NothingChosenSaysSoAndFocusesTheFirstBox) {
    Inputs in;
    // The chained assignment turns all three statement boxes off, leaving nothing to write.
    in.declaration = in.let = in.get = 0;
    test::MessageBoxSeen box = test::AnswerMessageBox([&] { Generate(in); });
    EXPECT_EQ(box.text, L"Nothing to write: tick at least one of Private General Declaration, Public Property Let "
                        L"Statement and Public Property Get Statement.");
    // The focus is checked only after the message queue has been pumped.
    test::Pump(20);
    EXPECT_EQ(GetFocus(), form->chk[0].hwnd());
    EXPECT_EQ(form->Text2[0].Text(), L"");
    EXPECT_EQ(form->Text2[1].Text(), L"");
    EXPECT_EQ(test::ClipboardText(), L"held by another program");
    // Enter in the name field asks the same.
    form->Text1.SetFocus();
    // Enter in the name field goes through the same check; the first 16 characters are exactly
    // "Nothing to write".
    box = test::AnswerMessageBox([&] { test::PressKey(form->Text1.hwnd(), L'\r'); });
    EXPECT_EQ(box.text.substr(0, 16), L"Nothing to write");
}

TEST_F(Generation, OkCopiesPaneEditsDroppingOneTrailingLineBreak) {
    // A pane without a trailing break is copied whole; one with two breaks loses only one of them.
    struct Case { std::wstring procedures, copied; } cases[] = {
        {L"Edited by hand", L"Edited by hand"},
        {L"Two breaks\r\n\r\n", L"Two breaks\r\n"},
    };
    for (const Case& c : cases) {
        // OK unloads the form, so each case needs a new one; Restart also clears the panes from
        // the case before.
        Restart();
        Generate(Inputs());
        // The user replaces the whole pane, as a paste over a selection does.
        SendMessageW(form->Text2[1].hwnd(), EM_SETSEL, 0, -1);
        SendMessageW(form->Text2[1].hwnd(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(c.procedures.c_str()));
        EXPECT_EQ(form->Text2[1].Text(), c.procedures);
        // "OK" right after a generation only copies.
        SendMessageW(form->cmd[0].hwnd(), BM_CLICK, 0, 0);
        // OK copies the panes as they stand, so the edit by hand reaches the clipboard instead of
        // the generated text.
        EXPECT_EQ(test::ClipboardText(), kExample1Declaration + c.copied);
        EXPECT_FALSE(form->IsLoaded());
    }
}

// The name is set directly and no type or prefix is chosen, so each generation uses the form's
// initial type and prefix, which these expectations take to be Boolean and b; the local Inputs is
// not used.
TEST_F(Generation, LongOutputIsNeverCutAndTheCaretGoesTo9999) {
    Inputs in;
    std::wstring declarations, procedures;
    for (int i = 0; i < 300; ++i) {
        std::wstring name = L"Property" + std::to_wstring(i);
        form->Text1.SetText(name);
        SendMessageW(form->cmd[1].hwnd(), BM_CLICK, 0, 0);
        declarations += L"Private mb" + name + L"  As Boolean\r\n";
        procedures += L"Public Property Let b" + name + L"(b" + name + L" As Boolean)\r\n    mb" + name + L" = b" +
                      name + L"\r\nEnd Property\r\nPublic Property Get b" + name + L"() As Boolean\r\n    b" + name +
                      L" = mb" + name + L"\r\nEnd Property\r\n\r\n";
    }
    // More than 60,000 characters, far past the limit an edit control has by default, so the pane
    // must accept longer text.
    EXPECT_GT(procedures.size(), 60000u);
    EXPECT_EQ(form->Text2[1].Text(), procedures);
    EXPECT_EQ(form->Text2[0].Text(), declarations);
    EXPECT_EQ(test::ClipboardText(), declarations + procedures.substr(0, procedures.size() - 2));
    // Both carets are expected at position 9999 even though the text runs well past it.
    EXPECT_EQ(form->Text2[1].SelStart(), 9999);
    EXPECT_EQ(form->Text2[0].SelStart(), 9999);

    // Typing into a long pane is not cut either.
    int end = GetWindowTextLengthW(form->Text2[1].hwnd());
    SendMessageW(form->Text2[1].hwnd(), EM_SETSEL, WPARAM(end), LPARAM(end));
    test::TypeChars(form->Text2[1].hwnd(), L"x");
    EXPECT_EQ(form->Text2[1].Text().back(), L'x');
}

// After a generation each pane shows what rewriting it and putting the
// caret at 9999 would show: the same caret, the same first visible line,
// with short and with long text.
TEST_F(Generation, PanesEndWhereARewriteAndCaretAt9999LeaveThem) {
    // The first visible line and the selection of an edit: "12 9999-9999".
    auto view = [](HWND edit) {
        // Describes an edit's view as "first visible line start-end", one string compared whole.
        DWORD start = 0, end = 0;
        SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return std::to_string(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0)) + " " + std::to_string(start) + "-" +
               std::to_string(end);
    };
    auto shown = [&](forms::TextBox& pane) { return view(pane.hwnd()); };
    // Builds a reference edit: hidden, with the pane's style, size and font and no text limit
    // (EM_SETLIMITTEXT with 0), filled with the pane's text, caret set at 9999 and scrolled into
    // view. For text shorter than 9999 characters the edit puts the caret at the end. Its view is
    // read and the window is destroyed before returning.
    auto reference = [&](forms::TextBox& pane) {
        RECT r;
        GetWindowRect(pane.hwnd(), &r);
        HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", GetWindowLongW(pane.hwnd(), GWL_STYLE) & ~WS_VISIBLE,
                                    0, 0, r.right - r.left, r.bottom - r.top, form->hwnd(), nullptr, nullptr, nullptr);
        SendMessageW(edit, WM_SETFONT, SendMessageW(pane.hwnd(), WM_GETFONT, 0, 0), FALSE);
        SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
        std::wstring text = pane.Text();
        SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        SendMessageW(edit, EM_SETSEL, 9999, 9999);
        SendMessageW(edit, EM_SCROLLCARET, 0, 0);
        std::string result = view(edit);
        DestroyWindow(edit);
        return result;
    };
    // The count carries across checkpoints, so each one generates only Property<generated> up to
    // the next total: 1, 3, 8, 40, 90 and finally 120 properties.
    int generated = 0;
    for (int until : {1, 3, 8, 40, 90, 120}) {
        for (; generated < until; ++generated) {
            form->Text1.SetText(L"Property" + std::to_wstring(generated));
            SendMessageW(form->cmd[1].hwnd(), BM_CLICK, 0, 0);
        }
        // Both panes are compared after every checkpoint, with short and with long text.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(shown(form->Text2[i]), reference(form->Text2[i]))
                << "pane " << i << " after " << until << " properties, " << form->Text2[i].Text().size() << " characters";
    }
    // The final sizes make sure the comparisons above reached long text in both panes.
    EXPECT_GT(form->Text2[1].Text().size(), 20000u);
    EXPECT_GT(form->Text2[0].Text().size(), 3000u);
}

// The styles in the window: a Private Type filled across generations, kept
// together with the events, written anew when the user deleted it.
TEST_F(Generation, ThePrivateTypeGrowsInThePaneAndComesBackWhenDeleted) {
    // With Private Type on, the name field for the Type is enabled and the member prefix box
    // disabled, because members live in the Type instead of carrying a prefix.
    SendMessageW(form->chk[4].hwnd(), BM_CLICK, 0, 0);  // Private Type
    SendMessageW(form->chk[5].hwnd(), BM_CLICK, 0, 0);  // Raise Changed event
    EXPECT_TRUE(IsWindowEnabled(form->txtTypeName.hwnd()));
    EXPECT_FALSE(IsWindowEnabled(form->Text3[1].hwnd()));  // no member prefix in this style
    form->txtTypeName.SetText(L"TPerson");
    // Three properties of three types, generated one at a time, should end up in a single Type
    // block that grows, followed by the this variable and then one event per property.
    for (auto [name, type, prefix] : {std::tuple{L"Count", L"Long", L"l"}, std::tuple{L"Name", L"String", L"s"},
                                      std::tuple{L"Born", L"Date", L"d"}}) {
        Inputs in;
        in.name = name;
        in.asType = type;
        in.typePrefix = prefix;
        Generate(in);
    }
    const std::wstring declarations =
        L"Private Type TPerson\r\n"
        L"    lCount As Long\r\n"
        L"    sName As String\r\n"
        L"    dBorn As Date\r\n"
        L"End Type\r\n"
        L"\r\n"
        L"Private this As TPerson\r\n"
        L"Public Event lCountChanged()\r\n"
        L"Public Event sNameChanged()\r\n"
        L"Public Event dBornChanged()\r\n";
    EXPECT_EQ(form->Text2[0].Text(), declarations);
    // In this style Let leaves early when the value does not change, stores into this, then raises
    // the property's Changed event.
    const std::wstring firstLet =
              L"Public Property Let lCount(lCount As Long)\r\n"
              L"    If this.lCount = lCount Then Exit Property\r\n"
              L"    this.lCount = lCount\r\n"
              L"    RaiseEvent lCountChanged\r\n"
              L"End Property\r\n";
    EXPECT_EQ(form->Text2[1].Text().substr(0, firstLet.size()), firstLet);
    EXPECT_EQ(test::ClipboardText(), Copied(*form));

    // The user deleted the block and the variable: both come back, at the top.
    form->Text2[0].SetText(L"Public Event lCountChanged()\r\n");
    Inputs pay;
    pay.name = L"Pay";
    pay.asType = L"Double";
    pay.typePrefix = L"f";
    // The block written anew at the top holds only the new member fPay; the user's event line
    // stays and the new event follows it.
    Generate(pay);
    EXPECT_EQ(form->Text2[0].Text(),
              L"Private Type TPerson\r\n"
              L"    fPay As Double\r\n"
              L"End Type\r\n"
              L"\r\n"
              L"Private this As TPerson\r\n"
              L"Public Event lCountChanged()\r\n"
              L"Public Event fPayChanged()\r\n");
}

TEST_F(Generation, APrivateTypeWithoutAUsableNameGeneratesNothing) {
    // Private Type is on, and each case below has a Type name that cannot be used, so nothing may
    // be generated.
    SendMessageW(form->chk[4].hwnd(), BM_CLICK, 0, 0);
    const std::wstring ask = L"Type a name for the Private Type, such as TCustomer.";
    const std::wstring longName(300, L'T');
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"", ask},
        {L"1Type", L"The Private Type's name '1Type' must start with a letter.\r\n" + ask},
        {L"Print", L"The Private Type's name 'Print' is a Visual Basic keyword.\r\n" + ask},
        {L"LongPtr", L"The Private Type's name 'LongPtr' is a Visual Basic keyword.\r\n" + ask},
        {L"this", L"The Private Type's name 'this' is the name of the variable that holds the Type.\r\n" + ask},
        {longName, L"The Private Type's name '" + std::wstring(24, L'T') +
                       L"\u2026' (300 characters) is longer than 255 characters.\r\n" + ask},
    };
    // For every case: the message, the box within the work area, focus in the Type name field with
    // its whole text selected (nothing to select for the empty name), both panes empty and the
    // clipboard untouched.
    for (const auto& [name, message] : cases) {
        form->txtTypeName.SetText(name);
        test::MessageBoxSeen box = test::AnswerMessageBox([&] { Generate(Inputs()); });
        EXPECT_EQ(box.text, message);
        ExpectInsideWorkArea(box.rect);
        // The user goes on in the field with the fault, its text selected.
        EXPECT_EQ(GetFocus(), form->txtTypeName.hwnd());
        EXPECT_EQ(form->txtTypeName.SelLength(), int(name.size()));
        EXPECT_EQ(form->Text2[0].Text(), L"");
        EXPECT_EQ(form->Text2[1].Text(), L"");
        EXPECT_EQ(test::ClipboardText(), L"held by another program");
    }
}

// A 300-character name: the message quotes its start and its length and
// fits the screen, and the name field has the focus again.
TEST_F(Generation, AMessageAboutALongNameFitsTheScreen) {
    // With the vnt prefix the property name has 303 characters; it is quoted by its first 24, that
    // is vnt and 21 x's, then an ellipsis and the length.
    Inputs in;
    in.name = std::wstring(300, L'x');
    test::MessageBoxSeen box = test::AnswerMessageBox([&] { Generate(in); });
    EXPECT_EQ(box.text, L"This name was left out:\r\n'vnt" + std::wstring(21, L'x') +
                            L"\u2026' (303 characters) is longer than 255 characters");
    ExpectInsideWorkArea(box.rect);
    EXPECT_EQ(GetFocus(), form->Text1.hwnd());
}

// Blanks after commas stand as typed: the guide's own example is typed as
// written and gives its three names. A blank inside a name is no part of it.
TEST_F(Generation, BlanksBetweenNamesStandAsTypedAndSeparateThem) {
    // Characters are typed one by one instead of set, so the name field's handling of each key is
    // what is checked.
    SelectType(L"Long");
    form->Text3[0].SetText(L"l");
    // Worked cases: a blank after a comma or semicolon stays as typed, while a blank that would
    // sit inside a name ("First Name") or at its start is not kept.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"Customer, Name, Size", L"Customer, Name, Size"},
        {L"Count;  Total", L"Count;  Total"},
        {L"First Name", L"FirstName"},
        {L" Lead", L"Lead"},
    };
    for (const auto& [typed, shown] : cases) {
        form->Text1.SetText(L"");
        SetFocus(form->Text1.hwnd());
        test::TypeChars(form->Text1.hwnd(), typed);
        EXPECT_EQ(form->Text1.Text(), shown);
    }
    // Typing the guide's example and pressing Enter gives three Long properties with the l prefix.
    form->Text1.SetText(L"");
    test::TypeChars(form->Text1.hwnd(), L"Customer, Name, Size");
    test::PressKey(form->Text1.hwnd(), L'\r');
    EXPECT_EQ(form->Text2[0].Text(),
              L"Private mlCustomer  As Long\r\nPrivate mlName  As Long\r\nPrivate mlSize  As Long\r\n");
}

TEST_F(Generation, ANameWithAnUnderscoreGetsNoChangedEvent) {
    // With Changed events on, a name holding an underscore is refused because its event name would
    // hold one too, while Total is generated with its event.
    SendMessageW(form->chk[5].hwnd(), BM_CLICK, 0, 0);
    Inputs in;
    in.name = L"Item_Count, Total";
    in.asType = L"Long";
    in.typePrefix = L"l";
    test::MessageBoxSeen box = test::AnswerMessageBox([&] { Generate(in); });
    EXPECT_EQ(box.text, L"This name was left out:\r\n'lItem_Count' cannot raise a Changed event: an event's name may "
                        L"not hold '_'");
    EXPECT_EQ(form->Text2[0].Text(), L"Private mlTotal  As Long\r\nPublic Event lTotalChanged()\r\n");
}

TEST_F(Generation, TheStylesComeBackAfterARestart) {
    // Private Type (chk[4]) and Friend setters (chk[6]) are turned on; Changed events (chk[5])
    // stay off.
    SendMessageW(form->chk[4].hwnd(), BM_CLICK, 0, 0);
    SendMessageW(form->chk[6].hwnd(), BM_CLICK, 0, 0);
    form->txtTypeName.SetText(L"TOrder");
    // Unload writes the styles and the Type name to the registry, and those values are checked as
    // text.
    form->Unload();
    EXPECT_EQ(test::ReadRegText(test::kProductKey, L"Private Type"), L"1");
    EXPECT_EQ(test::ReadRegText(test::kProductKey, L"Private Type Name"), L"TOrder");
    EXPECT_EQ(test::ReadRegText(test::kProductKey, L"Raise Changed Event"), L"0");
    EXPECT_EQ(test::ReadRegText(test::kProductKey, L"Friend Setters"), L"1");
    // Restart keeps the registry, so the new form should show the same boxes and Type name, with
    // the member prefix box disabled again because Private Type is on.
    Restart();
    EXPECT_EQ(form->chk[4].Value(), 1);
    EXPECT_EQ(form->chk[5].Value(), 0);
    EXPECT_EQ(form->chk[6].Value(), 1);
    EXPECT_EQ(form->txtTypeName.Text(), L"TOrder");
    EXPECT_FALSE(IsWindowEnabled(form->Text3[1].hwnd()));
}

// A generation that finds no type selected says so and puts the focus on
// the list (or on Edit, when the list is empty); Enter is never silent.
TEST_F(Generation, WithoutASelectedTypeAGenerationAsksForOne) {
    // An index of -1 leaves no type selected, yet the Add button stays enabled, so Enter must
    // still give feedback.
    form->List1.SetListIndex(-1);
    form->Text1.SetText(L"Customer");
    EXPECT_TRUE(form->cmd[1].Enabled());
    test::MessageBoxSeen box = test::AnswerMessageBox([&] { test::PressKey(form->Text1.hwnd(), L'\r'); });
    EXPECT_EQ(box.text, L"Pick the property's type in the list, then generate.");
    test::Pump(20);
    EXPECT_EQ(GetFocus(), form->List1.hwnd());
    EXPECT_EQ(form->Text2[0].Text(), L"");

    // With the list emptied the message points to Edit, and focus goes to cmd[2].
    form->List1.Clear();
    box = test::AnswerMessageBox([&] { SendMessageW(form->cmd[1].hwnd(), BM_CLICK, 0, 0); });
    EXPECT_EQ(box.text, L"The type list is empty. Add a type with Edit, then generate.");
    test::Pump(20);
    EXPECT_EQ(GetFocus(), form->cmd[2].hwnd());
    EXPECT_EQ(form->Text2[0].Text(), L"");
}

// Everything the window writes, pasted into a class module as the user
// pastes it, parses with the public VBA grammar: every kind of type, every
// style and their combinations, Let or Get alone. What a grammar cannot see
// is checked on the same text: Get's type is Let's or Set's, Set only for
// objects, nothing passed ByVal.
class VbGrammar : public Generation {};

// The rules a grammar does not check, on one pasted module.
std::vector<std::string> LanguageRuleFaults(const std::wstring& module, AsTypeKind kind, bool array) {
    // Checks on the pasted text a grammar does not make: no ByVal anywhere, Set only for a
    // non-array type that is not a value type, Let never for a non-array object type, and every
    // Get's type matching its setter's parameter.
    std::vector<std::string> faults;
    if (module.find(L"ByVal") != std::wstring::npos) faults.push_back("ByVal");
    bool hasSet = module.find(L"Property Set ") != std::wstring::npos;
    if (hasSet && (array || kind == AsTypeKind::Value)) faults.push_back("Property Set for a value");
    if (module.find(L"Property Let ") != std::wstring::npos && !array && kind == AsTypeKind::Object)
        faults.push_back("Property Let for an object");
    // "Property Get N() As T" against "Property Let N(N As T)" / "N() As T" for arrays.
    size_t at = 0;
    // For each Get the name runs from past "Property Get " (13 characters) to "(", and the type
    // from past ") As " to the end of the line. Example: "Property Get lCount() As Long" gives
    // lCount and Long and expects the setter to read "lCount As Long)"; for "Long()" the element
    // type Long gives "alCount() As Long)".
    while ((at = module.find(L"Property Get ", at)) != std::wstring::npos) {
        size_t nameEnd = module.find(L'(', at);
        std::wstring name = module.substr(at + 13, nameEnd - at - 13);
        // 5 is the length of ") As ".
        size_t asAt = module.find(L") As ", nameEnd) + 5;
        std::wstring type = module.substr(asAt, module.find(L'\r', asAt) - asAt);
        std::wstring element = array && type.size() > 2 ? type.substr(0, type.size() - 2) : type;
        std::wstring parameter = name + (array ? L"()" : L"") + L" As " + element + L")";
        for (const wchar_t* setter : {L"Property Let ", L"Property Set "}) {
            // A setter is compared only when one exists for this name; Get alone passes.
            size_t s = module.find(setter + name + L"(");
            if (s != std::wstring::npos && module.compare(s + wcslen(setter) + name.size() + 1, parameter.size(),
                                                          parameter) != 0)
                faults.push_back("the setter's type differs from Get's");
        }
        // The search goes on past this Get's type, so each Get is looked at once.
        at = asAt;
    }
    return faults;
}

TEST_F(VbGrammar, EveryOutputParsesAsAClassModuleAndKeepsTheLanguagesRules) {
    // An empty call only asks whether the grammar can run; when it cannot, the test is skipped
    // with the reason.
    if (!test::ParseModules({}).checked) GTEST_SKIP() << test::GrammarUnavailableReason();
    struct Type {
        const wchar_t* asType;
        const wchar_t* prefix;
        AsTypeKind kind;
    } types[] = {{L"Long", L"l", AsTypeKind::Value},          {L"String", L"s", AsTypeKind::Value},
                 {L"Collection", L"col", AsTypeKind::Object}, {L"Variant", L"vx", AsTypeKind::Either},
                 {L"Long()", L"al", AsTypeKind::Value}};
    struct Style {
        const char* what;
        // Ten styles times five types give fifty modules, all parsed together at the end.
        int privateType, changed, friendSetters, tab, let, get;
    } styles[] = {
        {"plain", 0, 0, 0, 0, 1, 1},          {"Private Type", 1, 0, 0, 0, 1, 1},
        {"Changed events", 0, 1, 0, 0, 1, 1}, {"Friend setters", 0, 0, 1, 0, 1, 1},
        {"vbTab", 0, 0, 0, 1, 1, 1},          {"Type, events, Friend", 1, 1, 1, 0, 1, 1},
        {"everything", 1, 1, 1, 1, 1, 1},     {"Let alone, events", 0, 1, 0, 0, 1, 0},
        {"Get alone", 0, 0, 0, 0, 0, 1},      {"Get alone in a Type", 1, 1, 0, 0, 0, 1},
    };
    std::vector<std::wstring> modules;
    std::vector<std::string> what;
    for (const Style& style : styles) {
        for (const Type& type : types) {
            // A fresh form for every combination, because the style boxes are turned on by clicks;
            // the three extra types are added again after each SetUp and the list is refilled
            // before a type is selected.
            TearDown();
            SetUp();
            if (style.privateType) SendMessageW(form->chk[4].hwnd(), BM_CLICK, 0, 0);
            if (style.changed) SendMessageW(form->chk[5].hwnd(), BM_CLICK, 0, 0);
            if (style.friendSetters) SendMessageW(form->chk[6].hwnd(), BM_CLICK, 0, 0);
            AddAsType(L"Collection", L"col", gcolAsTypes.Count() + 1, AsTypeKind::Object);
            AddAsType(L"Long()", L"al", gcolAsTypes.Count() + 1, AsTypeKind::Value);
            AddAsType(L"Variant", L"vx", gcolAsTypes.Count() + 1, AsTypeKind::Either);
            FillAsTypeList(form->List1, true);
            Inputs in;
            in.asType = type.asType;
            in.typePrefix = type.prefix;
            in.tab = style.tab;
            in.let = style.let;
            in.get = style.get;
            // Two generations, the second of two names: a module grows.
            in.name = L"Count";
            Generate(in);
            in.name = L"Total, Size";
            Generate(in);
            // The clipboard text is what the user pastes, so it is what gets checked and parsed.
            std::wstring module = test::ClipboardText();
            std::string description = std::string(style.what) + ", " +
                                      std::string(type.asType, type.asType + wcslen(type.asType));
            // If nothing was copied the checks below would say nothing, so the test stops here.
            ASSERT_NE(module, L"held by another program") << description;
            // Only a value type written with parentheses, Long() here, counts as an array for
            // these rules.
            for (const std::string& fault : LanguageRuleFaults(module, type.kind, type.kind == AsTypeKind::Value &&
                                                                                      wcschr(type.asType, L'(')))
                ADD_FAILURE() << description << ": " << fault << "\n" << testing::PrintToString(module);
            modules.push_back(module);
            what.push_back(description);
        }
    }
    // Each problem text starts with the 1-based number of its module; strtoul reads it, and the
    // matching description and module are added when the number is in range. A problem with no
    // leading number reads as 0 and is reported alone.
    test::GrammarVerdict verdict = test::ParseModules(modules);
    for (const std::string& problem : verdict.problems) {
        size_t number = std::strtoul(problem.c_str(), nullptr, 10);
        ADD_FAILURE() << (number >= 1 && number <= what.size() ? what[number - 1] + ": " : std::string()) << problem
                      << (number >= 1 && number <= modules.size() ? "\n" + testing::PrintToString(modules[number - 1])
                                                                  : std::string());
    }
}

}  // namespace
