// The statements one generation produces, and what goes on the clipboard:
// the main window in this process, its inputs set, "Add to Clipboard" clicked.
#include "TestSupport.h"
#include "frmQuillora.h"
#include "modQuillora.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class Generation : public ::testing::Test {
protected:
    void SetUp() override {
        test::ResetSettings();
        forms::Application::ResetAfterEnd();
        forms::Application::EndHandler = [] {};
        test::PutOnClipboard(L"held by another program");
        form = std::make_unique<frmQuillora>();
        form->Load();
        form->Show();
        test::Pump(50);
    }
    void Restart() {
        form.reset();
        forms::Application::ResetAfterEnd();
        form = std::make_unique<frmQuillora>();
        form->Load();
        form->Show();
    }
    void TearDown() override {
        form.reset();
        test::ResetSettings();
    }

    struct Inputs {
        std::wstring name = L"Customer";
        std::wstring asType = L"Variant";
        std::wstring typePrefix = L"vnt";
        std::wstring declaredPrefix = L"m";
        int declaration = 1, let = 1, get = 1, tab = 0;
    };

    void SelectType(const std::wstring& asType) {
        for (int i = 0; i < form->List1.ListCount(); ++i)
            if (form->List1.List(i).rfind(asType + L"\t", 0) == 0) form->List1.SetListIndex(i);
    }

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

    std::unique_ptr<frmQuillora> form;
};

const std::wstring kExample1Declaration = L"Private mvntCustomer  As Variant\r\n";
const std::wstring kExample1Procedures =
    L"Public Property Let vntCustomer(vntCustomer As Variant)\r\n"
    L"    mvntCustomer = vntCustomer\r\n"
    L"End Property\r\n"
    L"Public Property Get vntCustomer() As Variant\r\n"
    L"    vntCustomer = mvntCustomer\r\n"
    L"End Property\r\n"
    L"\r\n";

TEST_F(Generation, FirstExampleFillsBuffersPanesAndClipboard) {
    Generate(Inputs());
    EXPECT_EQ(form->msDeclarations, kExample1Declaration);
    EXPECT_EQ(form->msProcedures, kExample1Procedures);
    EXPECT_EQ(form->Text2[0].Text(), kExample1Declaration);
    EXPECT_EQ(form->Text2[1].Text(), kExample1Procedures);
    // The last empty line of the procedures is not copied.
    EXPECT_EQ(test::ClipboardText(),
              kExample1Declaration + kExample1Procedures.substr(0, kExample1Procedures.size() - 2));
    EXPECT_FALSE(form->mbDirty);
}

TEST_F(Generation, ClipboardOffersTheTextToAnsiReadersToo) {
    Generate(Inputs());
    std::string expected(kExample1Declaration.begin(), kExample1Declaration.end());
    EXPECT_EQ(test::ClipboardAnsiText().substr(0, expected.size()), expected);
}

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
    EXPECT_EQ(form->msDeclarations, kExample1Declaration + L"Private msName  As String\r\n");
    EXPECT_EQ(form->msProcedures, kExample1Procedures + secondProcedures);
    EXPECT_EQ(test::ClipboardText(), form->msDeclarations + kExample1Procedures +
                                         secondProcedures.substr(0, secondProcedures.size() - 2));
}

TEST_F(Generation, StatementsForEachCombinationOfInputs) {
    struct Case {
        const char* what;
        Inputs in;
        std::wstring declaration;
        std::wstring procedures;
    };
    auto with = [](std::function<void(Inputs&)> change) {
        Inputs in;
        change(in);
        return in;
    };
    const std::wstring letGet =
        L"Public Property Let vntCustomer(vntCustomer As Variant)\r\n    mvntCustomer = vntCustomer\r\n"
        L"End Property\r\nPublic Property Get vntCustomer() As Variant\r\n    vntCustomer = mvntCustomer\r\n"
        L"End Property\r\n\r\n";
    Case cases[] = {
        {"tab layout", with([](Inputs& i) { i.tab = 1; }), L"    Private mvntCustomer\t As Variant\r\n", letGet},
        {"no type prefix", with([](Inputs& i) { i.typePrefix = L""; }), L"Private mCustomer  As Variant\r\n",
         L"Public Property Let Customer(Customer As Variant)\r\n    mCustomer = Customer\r\nEnd Property\r\n"
         L"Public Property Get Customer() As Variant\r\n    Customer = mCustomer\r\nEnd Property\r\n\r\n"},
        {"no declared prefix", with([](Inputs& i) { i.declaredPrefix = L""; i.get = 0; }),
         L"Private vntCustomer  As Variant\r\n",
         L"Public Property Let vntCustomer(vntCustomer As Variant)\r\n    vntCustomer = vntCustomer\r\n"
         L"End Property\r\n\r\n"},
        {"blanks around name and prefixes",
         with([](Inputs& i) { i.name = L"  Cust omer "; i.typePrefix = L" vnt "; i.declaredPrefix = L" m "; i.let = 0; i.get = 0; }),
         L"Private mvntCust omer  As Variant\r\n", L""},
        {"only the declaration", with([](Inputs& i) { i.let = 0; i.get = 0; }),
         L"Private mvntCustomer  As Variant\r\n", L""},
        {"only Get", with([](Inputs& i) { i.declaration = 0; i.let = 0; }), L"",
         L"Public Property Get vntCustomer() As Variant\r\n    vntCustomer = mvntCustomer\r\nEnd Property\r\n\r\n"},
        {"type prefix overwritten by the user", with([](Inputs& i) { i.typePrefix = L"v"; i.let = 0; i.get = 0; }),
         L"Private mvCustomer  As Variant\r\n", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SendMessageW(form->cmd[3].hwnd(), BM_CLICK, 0, 0);  // Clear Clipboard
        Generate(c.in);
        EXPECT_EQ(form->msDeclarations, c.declaration);
        EXPECT_EQ(form->msProcedures, c.procedures);
    }
}

TEST_F(Generation, TypeNameIsWrittenAsStoredWithItsBlanks) {
    AddAsType(L" Foo ", L"foo", gcolAsTypes.Count() + 1);
    FillAsTypeList(form->List1, true);
    Inputs in;
    in.asType = L" Foo ";
    in.typePrefix = L"foo";
    Generate(in);
    EXPECT_EQ(form->msDeclarations, L"Private mfooCustomer  As  Foo \r\n");
    EXPECT_EQ(form->msProcedures.substr(0, form->msProcedures.find(L"\r\n")),
              L"Public Property Let fooCustomer(fooCustomer As  Foo )");
}

TEST_F(Generation, NothingChosenAppendsNothingAndLeavesTheClipboardAlone) {
    Inputs in;
    in.declaration = in.let = in.get = 0;
    form->mbDirty = true;
    Generate(in);
    EXPECT_EQ(form->msDeclarations, L"");
    EXPECT_EQ(form->msProcedures, L"");
    EXPECT_FALSE(form->mbDirty);
    EXPECT_EQ(test::ClipboardText(), L"held by another program");
}

TEST_F(Generation, OkCopiesPaneEditsDroppingOneTrailingLineBreak) {
    struct Case { std::wstring procedures, copied; } cases[] = {
        {L"Edited by hand", L"Edited by hand"},
        {L"Two breaks\r\n\r\n", L"Two breaks\r\n"},
    };
    for (const Case& c : cases) {
        Restart();
        Generate(Inputs());
        // The user replaces the whole pane, as a paste over a selection does.
        SendMessageW(form->Text2[1].hwnd(), EM_SETSEL, 0, -1);
        SendMessageW(form->Text2[1].hwnd(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(c.procedures.c_str()));
        EXPECT_EQ(form->msProcedures, c.procedures);
        // "OK" right after a generation only copies.
        SendMessageW(form->cmd[0].hwnd(), BM_CLICK, 0, 0);
        EXPECT_EQ(test::ClipboardText(), kExample1Declaration + c.copied);
        EXPECT_FALSE(form->IsLoaded());
    }
}

TEST_F(Generation, LongOutputIsNeverCutAndTheCaretGoesTo9999) {
    Inputs in;
    for (int i = 0; i < 300; ++i) {
        in.name = L"Property" + std::to_wstring(i);
        form->Text1.SetText(in.name);
        SendMessageW(form->cmd[1].hwnd(), BM_CLICK, 0, 0);
    }
    EXPECT_GT(form->msProcedures.size(), 60000u);
    EXPECT_EQ(form->Text2[1].Text(), form->msProcedures);
    EXPECT_EQ(form->Text2[0].Text(), form->msDeclarations);
    EXPECT_EQ(test::ClipboardText(), form->msDeclarations + form->msProcedures.substr(0, form->msProcedures.size() - 2));
    EXPECT_EQ(form->Text2[1].SelStart(), 9999);
    EXPECT_EQ(form->Text2[0].SelStart(), 9999);

    // Typing into a long pane is not cut either.
    int end = GetWindowTextLengthW(form->Text2[1].hwnd());
    SendMessageW(form->Text2[1].hwnd(), EM_SETSEL, WPARAM(end), LPARAM(end));
    test::TypeChars(form->Text2[1].hwnd(), L"x");
    EXPECT_EQ(form->msProcedures.back(), L'x');
}

TEST_F(Generation, WithoutASelectedTypeNothingCanBeGenerated) {
    form->Text1.SetText(L"Customer");
    EXPECT_TRUE(form->cmd[1].Enabled());
    form->List1.SetListIndex(-1);
    form->Text1.SetText(L"Customer2");
    EXPECT_FALSE(form->cmd[1].Enabled());
    test::PressKey(form->Text1.hwnd(), L'\r');
    EXPECT_EQ(form->msDeclarations, L"");
}

}  // namespace
