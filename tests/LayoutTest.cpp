// The main window's layout and splitter, on the real window in this process.
#include "TestSupport.h"
#include <commctrl.h>
#include "frmEditType.h"
#include "frmQuillora.h"
#include "modQuillora.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

using namespace test;

namespace {

class Layout : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSettings();
        forms::Application::ResetAfterEnd();
        forms::Application::EndHandler = [] {};
        form = std::make_unique<frmQuillora>();
        form->Load();
        form->Show();
        Pump(50);
    }
    void TearDown() override {
        form.reset();
        ResetSettings();
    }
    int Px(double twips) { return int(std::lround(twips / forms::Screen::TwipsPerPixelY())); }
    // The wanted height is kept and stored exactly; the pane has it to the
    // nearest whole pixel.
    void ExpectUpperPane(int twips) {
        EXPECT_EQ(glSplitter, twips);
        EXPECT_EQ(StoredSplitter(), std::to_wstring(twips));
        EXPECT_NEAR(form->Text2[0].Height(), twips, forms::Screen::TwipsPerPixelY() / 2);
    }
    void Mouse(UINT message, double yTwips) {
        SendMessageW(form->picSplit.hwnd(), message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON,
                     MAKELPARAM(5, short(Px(yTwips))));
    }
    // Drags the bar so that its top lands this far below the pane's top.
    void DragBarTo(int upperHeight) {
        double grab = 45;
        Mouse(WM_LBUTTONDOWN, grab);
        EXPECT_TRUE(form->txtSplit.Visible());
        double target = form->Text2[0].Top() + upperHeight;
        Mouse(WM_MOUSEMOVE, grab + target - form->picSplit.Top());
        Mouse(WM_LBUTTONUP, grab + target - form->picSplit.Top());
        EXPECT_FALSE(form->txtSplit.Visible());
    }
    std::wstring StoredSplitter() { return ReadRegText(kFormKey, L"Splitter"); }

    // What every layout pass must give, for the inner size the window has.
    void ExpectLaidOut() {
        frmQuillora& f = *form;
        int SW = f.ScaleWidth(), SH = f.ScaleHeight();
        EXPECT_EQ(f.cmd[0].Left(), SW - 735 - 60);
        EXPECT_EQ(f.cmd[0].Top(), SH - 375 - 120);
        EXPECT_EQ(f.Text2[0].Width(), SW - 720 - 735 - 120);
        EXPECT_EQ(f.picSplit.Top(), f.Text2[0].Top() + f.Text2[0].Height() - 15);  // 10 twips, whole pixels
        EXPECT_EQ(f.picSplit.Width(), f.Text2[0].Width());
        EXPECT_EQ(f.Text2[1].Top(), f.Text2[0].Top() + f.Text2[0].Height() + 60);
        EXPECT_EQ(f.Text2[1].Top() + f.Text2[1].Height(), SH - 120);
        EXPECT_EQ(f.Text2[1].Width(), f.Text2[0].Width());
        // The list starts where its design width ends at the panes' right
        // edge, and reaches the column above OK.
        EXPECT_EQ(f.List1.Left() + 1335, 720 + f.Text2[0].Width());
        EXPECT_EQ(f.List1.Left() + f.List1.Width(), SW - 60);
        EXPECT_EQ(f.cmd[2].Left(), f.List1.Left() + f.List1.Width() - 555 - 30);
        EXPECT_EQ(f.Label1[1].Left(), f.List1.Left() + 30);
        EXPECT_EQ(f.Text1.Width(), f.List1.Left() - 720 - 60);
        EXPECT_NEAR(f.cmd[1].Width(), f.Text1.Width() * 0.6, 15);
        EXPECT_EQ(f.cmd[1].Left(), 720);
        EXPECT_NEAR(f.cmd[3].Left() + f.cmd[3].Width(), 720 + f.Text1.Width(), 15);
        EXPECT_NEAR(f.cmd[3].Left() - (f.cmd[1].Left() + f.cmd[1].Width()), 60, 15);
        // ... and the windows are where the controls say they are.
        forms::Control* moved[] = {&f.cmd[0], &f.cmd[1], &f.cmd[2], &f.cmd[3], &f.Text1, &f.List1,
                                   &f.Text2[0], &f.Text2[1], &f.picSplit, &f.Label1[1]};
        for (forms::Control* c : moved) {
            RECT r;
            GetWindowRect(c->hwnd(), &r);
            MapWindowPoints(nullptr, f.hwnd(), reinterpret_cast<POINT*>(&r), 2);
            EXPECT_EQ(WindowRectText(r), WindowRectText({PxX(c->Left()), Px(c->Top()), PxX(c->Left() + c->Width()),
                                                         Px(c->Top() + c->Height())}))
                << WindowText(c->hwnd());
        }
    }
    int PxX(double twips) { return int(std::lround(twips / forms::Screen::TwipsPerPixelX())); }
    static std::string WindowRectText(const RECT& r) {
        return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right) + "," +
               std::to_string(r.bottom);
    }

    std::unique_ptr<frmQuillora> form;
};

TEST_F(Layout, ControlsFollowTheWindowAtEverySize) {
    struct Case { int width, height, expectedWidth, expectedHeight; } cases[] = {
        {9000, 8010, 9000, 8010},
        {12000, 9000, 12000, 9000},
        {6000, 4005, 7500, 6105},  // the normal window never gets smaller than 7500 x 6100
    };
    for (const Case& c : cases) {
        form->Move(form->Left(), form->Top(), c.width, c.height);
        EXPECT_EQ(form->Width(), c.expectedWidth);
        EXPECT_EQ(form->Height(), c.expectedHeight);
        EXPECT_EQ(form->Text2[0].Height(), 975);  // no splitter position yet: the design height
        ExpectLaidOut();
    }
}

TEST_F(Layout, WiderWindowMovesTheRightHandControlsByTheSameAmount) {
    form->Move(form->Left(), form->Top(), 9000, 7500);
    int list = form->List1.Left(), edit = form->cmd[2].Left(), label = form->Label1[1].Left();
    int pane = form->Text2[0].Width(), name = form->Text1.Width();
    form->Move(form->Left(), form->Top(), 10500, 7500);
    EXPECT_EQ(form->List1.Left() - list, 1500);
    EXPECT_EQ(form->cmd[2].Left() - edit, 1500);
    EXPECT_EQ(form->Label1[1].Left() - label, 1500);
    EXPECT_EQ(form->Text2[0].Width() - pane, 1500);
    EXPECT_EQ(form->Text1.Width() - name, 1500);
}

// A control moved into what a larger window uncovers must paint there again
// after the form has painted its background: right after the layout, each
// moved control still has its whole area to paint.
TEST_F(Layout, ControlsMovedByAGrowingWindowAreDrawnAgain) {
    HWND moved[] = {form->List1.hwnd(), form->cmd[2].hwnd(), form->Label1[1].hwnd(), form->cmd[0].hwnd()};
    auto paintEverything = [&] {
        RedrawWindow(form->hwnd(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        Pump(50);
    };
    auto expectAllToPaint = [&](const char* how) {
        for (HWND control : moved) {
            RECT update = {}, client = {};
            GetClientRect(control, &client);
            ASSERT_TRUE(GetUpdateRect(control, &update, FALSE)) << how << ": " << WindowText(control);
            EXPECT_TRUE(EqualRect(&update, &client)) << how << ": " << WindowText(control);
        }
    };
    paintEverything();
    form->Move(form->Left(), form->Top(), 10500, 9000);
    expectAllToPaint("enlarged");
    paintEverything();
    form->SetWindowState(forms::vbMaximized);
    expectAllToPaint("maximized");
}

TEST_F(Layout, MinimizedChangesNothingAndMaximizedIsLaidOutAtItsSize) {
    form->Move(form->Left(), form->Top(), 9000, 7500);
    int okLeft = form->cmd[0].Left();
    form->SetWindowState(forms::vbMinimized);
    EXPECT_EQ(form->cmd[0].Left(), okLeft);
    form->SetWindowState(forms::vbNormal);
    form->SetWindowState(forms::vbMaximized);
    EXPECT_EQ(form->WindowState(), forms::vbMaximized);
    ExpectLaidOut();
    EXPECT_GT(form->cmd[0].Left(), okLeft);
}

TEST_F(Layout, TheSplitterDropSetsTheUpperPaneWithinItsBounds) {
    form->Move(form->Left(), form->Top(), 9000, 9000);
    int SH = form->ScaleHeight();
    struct Case { const char* what; int drop; int height; } cases[] = {
        {"within bounds", 2010, 2010},
        {"too small", 405, 1000},
        {"too low", SH - 3600, SH - 4600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DragBarTo(c.drop);
        ExpectUpperPane(c.height);
        ExpectLaidOut();
    }
}

// Dragged past its upper limit, the bar stops there, as when dropped just
// at it.
TEST_F(Layout, ABarDroppedAboveThePaneStopsAtTheLimit) {
    form->Move(form->Left(), form->Top(), 9000, 9000);
    for (int drop : {-300, 0}) {
        DragBarTo(2505);
        DragBarTo(drop);
        ExpectUpperPane(1000);
        ExpectLaidOut();
        EXPECT_EQ(StoredSplitter(), L"1000");
    }
}

TEST_F(Layout, AClickOnTheBarTakesTheOverlapOffTheUpperPane) {
    form->Move(form->Left(), form->Top(), 9000, 9000);
    DragBarTo(2505);
    int barTop = form->picSplit.Top();
    Mouse(WM_LBUTTONDOWN, 30);
    Mouse(WM_LBUTTONUP, 30);
    EXPECT_EQ(form->Text2[0].Height(), barTop - form->Text2[0].Top());
    EXPECT_LT(form->Text2[0].Height(), 2505);
    EXPECT_EQ(StoredSplitter(), std::to_wstring(form->Text2[0].Height()));
}

TEST_F(Layout, ALowWindowSettlesOnTheLowerBound) {
    glSplitter = 3000;
    // Inner height below 5600 twips: the stored position gives way to 1000.
    form->Move(form->Left(), form->Top(), 9000, 6105);
    ASSERT_LT(form->ScaleHeight(), 5600);
    ExpectUpperPane(1000);
    form->ArrangeControls();
    ExpectUpperPane(1000);
}

TEST_F(Layout, AReducedPositionStaysReducedWhenTheWindowGrowsAgain) {
    form->Move(form->Left(), form->Top(), 9000, 10005);
    DragBarTo(4005);
    form->Move(form->Left(), form->Top(), 9000, 8505);
    int reduced = form->ScaleHeight() - 4600;
    ExpectUpperPane(reduced);
    form->Move(form->Left(), form->Top(), 9000, 10005);
    ExpectUpperPane(reduced);
}

TEST_F(Layout, TheStoredSplitterIsTheNumberItsTextBeginsWith) {
    struct Case { const wchar_t* stored; int32_t value; } cases[] = {
        {L"1500abc", 1500}, {L"abc", 0}, {L"", 0}, {L" 2000", 2000}, {L"1500.5", 1500},
        {L"99999999999", 0},
    };
    for (const Case& c : cases) {
        if (*c.stored)
            WriteRegText(kFormKey, L"Splitter", c.stored);
        else
            ResetSettings();
        EXPECT_EQ(SplitterSetting(*form, 0, false), c.value) << testing::PrintToString(std::wstring(c.stored));
    }
}

// A form's code expects Load, then Resize, then Activate; the first layout
// is done before the window appears.
TEST(FirstShow, TheFirstResizeComesAfterLoadWhileTheWindowIsStillHidden) {
    ResetSettings();
    forms::Application::ResetAfterEnd();
    forms::Application::EndHandler = [] {};
    struct Watched : frmQuillora {
        std::string events;
        void Form_Load() override {
            events += "Load ";
            frmQuillora::Form_Load();
        }
        void Form_Resize() override {
            events += IsWindowVisible(hwnd()) ? "Resize " : "Resize(hidden) ";
            frmQuillora::Form_Resize();
        }
        void Form_Activate() override {
            events += "Activate ";
            frmQuillora::Form_Activate();
        }
    };
    auto form = std::make_unique<Watched>();
    form->Load();
    form->Show();
    Pump(50);
    EXPECT_EQ(form->events.substr(0, 20), "Load Resize(hidden) ");
    EXPECT_NE(form->events.find("Activate"), std::string::npos) << form->events;
    form.reset();
    ResetSettings();
}

}  // namespace

namespace {

// What a control's caption needs, measured in the control's own font.
int CaptionPixels(HWND control) {
    std::wstring text = test::WindowText(control), shown;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] != L'&') shown += text[i];
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE size = {};
    GetTextExtentPoint32W(dc, shown.c_str(), int(shown.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return size.cx;
}

// The rightmost column in which a list line has ink, as the list draws it.
int InkRight(HWND list, int index) {
    RECT client, item;
    GetClientRect(list, &client);
    SendMessageW(list, LB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&item));
    HDC screen = GetDC(list);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageW(list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    COLORREF background = GetPixel(dc, client.right - 1, (item.top + item.bottom) / 2);
    int right = -1;
    for (int x = client.right - 1; x >= 0 && right < 0; --x)
        for (int y = item.top; y < item.bottom; ++y)
            if (GetPixel(dc, x, y) != background) {
                right = x;
                break;
            }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(list, screen);
    return right;
}

void ExpectCheckBoxFits(HWND box) {
    RECT client;
    GetClientRect(box, &client);
    EXPECT_LE(CaptionPixels(box) + GetSystemMetrics(SM_CXMENUCHECK) + 2, client.right)
        << testing::PrintToString(test::WindowText(box));
}

// Every line shows its whole prefix: ink beyond the type's name, and none
// at the list's right edge. A line named here may lose its prefix.
void ExpectPrefixesShow(forms::ListBox& box, const std::wstring& except = L"") {
    HWND list = box.hwnd();
    RECT client;
    GetClientRect(list, &client);
    // The prefixes' column begins here.
    int column = int(std::lround(box.TabColumnLeft() / forms::Screen::TwipsPerPixelX()));
    for (int i = 0; i < test::ListCount(list); ++i) {
        std::wstring line = test::ListLine(list, i);
        if (!except.empty() && line.rfind(except + L"\t", 0) == 0) continue;
        int right = InkRight(list, i);
        EXPECT_LT(right, client.right - 1) << testing::PrintToString(line);
        EXPECT_GT(right, column) << testing::PrintToString(line);
    }
}

TEST(Fit, CaptionsAndPrefixesShowWholeAtEveryResolution) {
    if (test::RerunAtEachDpi({96, 144})) return;
    test::ResetSettings();
    forms::Application::ResetAfterEnd();
    forms::Application::EndHandler = [] {};
    auto form = std::make_unique<frmQuillora>();
    form->Load();
    form->Show();
    test::Pump(50);
    for (int i = 0; i < form->chk.Count(); ++i) ExpectCheckBoxFits(form->chk[i].hwnd());
    // Inside the frame, and not over each other.
    RECT frame;
    GetWindowRect(form->Frame1.hwnd(), &frame);
    struct Pair { HWND first, beside; } pairs[] = {{form->chk[0].hwnd(), form->chk[3].hwnd()},
                                                   {form->chk[4].hwnd(), form->lblTypeName.hwnd()},
                                                   {form->lblTypeName.hwnd(), form->txtTypeName.hwnd()},
                                                   {form->chk[5].hwnd(), form->chk[6].hwnd()}};
    for (const Pair& pair : pairs) {
        RECT first, beside;
        GetWindowRect(pair.first, &first);
        GetWindowRect(pair.beside, &beside);
        EXPECT_LE(first.right, beside.left) << WindowText(pair.first);
        EXPECT_LT(beside.right, frame.right) << WindowText(pair.beside);
        EXPECT_LT(beside.bottom, frame.bottom) << WindowText(pair.beside);
    }
    // The labels in the left margin show whole; the upper pane's sits
    // between the frame and the pane; the lower pane's stays beside its
    // first line wherever the splitter puts it.
    for (forms::Label* label : {&form->lblTypePrefix, &form->lblMemberPrefix, &form->lblProcedures}) {
        RECT client;
        GetClientRect(label->hwnd(), &client);
        EXPECT_LE(CaptionPixels(label->hwnd()), client.right) << WindowText(label->hwnd());
    }
    // The margin labels' text keeps clear of the window's edge, and
    // "Member" of "Declarations" beside it.
    int dpi = int(std::lround(1440.0 / forms::Screen::TwipsPerPixelX()));
    int gap = MulDiv(4, dpi, 96);
    for (forms::Label* label : {&form->lblTypePrefix, &form->lblMemberPrefix, &form->lblProcedures}) {
        RECT r;
        GetWindowRect(label->hwnd(), &r);
        MapWindowPoints(nullptr, form->hwnd(), reinterpret_cast<POINT*>(&r), 2);
        bool right = (GetWindowLongW(label->hwnd(), GWL_STYLE) & SS_TYPEMASK) == SS_RIGHT;
        int inkLeft = right ? r.right - CaptionPixels(label->hwnd()) : r.left;
        EXPECT_GE(inkLeft, gap) << WindowText(label->hwnd());
    }
    RECT member;
    GetWindowRect(form->lblMemberPrefix.hwnd(), &member);
    RECT declarations, upper;
    GetWindowRect(form->lblDeclarations.hwnd(), &declarations);
    EXPECT_GE(declarations.left - (member.left + CaptionPixels(form->lblMemberPrefix.hwnd())), gap);
    // The push buttons are all as high, and Edit keeps clear of the list.
    RECT edit, list;
    GetWindowRect(form->cmd[2].hwnd(), &edit);
    GetWindowRect(form->List1.hwnd(), &list);
    for (int i = 0; i < form->cmd.Count(); ++i) {
        RECT r;
        GetWindowRect(form->cmd[i].hwnd(), &r);
        EXPECT_EQ(r.bottom - r.top, edit.bottom - edit.top) << WindowText(form->cmd[i].hwnd());
    }
    EXPECT_GE(list.top - edit.bottom, gap);
    // Edit keeps clear of the menu bar, as the fields and labels do.
    POINT clientTop = {0, 0};
    ClientToScreen(form->hwnd(), &clientTop);
    EXPECT_GE(edit.top - clientTop.y, 2 * gap);
    GetWindowRect(form->Text2[0].hwnd(), &upper);
    EXPECT_LE(frame.bottom, declarations.top);
    EXPECT_LE(declarations.bottom, upper.top);
    for (int32_t splitter : {1000, 2000}) {
        glSplitter = splitter;
        form->ArrangeControls();
        RECT procedures, lower;
        GetWindowRect(form->lblProcedures.hwnd(), &procedures);
        GetWindowRect(form->Text2[1].hwnd(), &lower);
        EXPECT_GT(procedures.top, lower.top) << splitter;
        EXPECT_LT(procedures.bottom, lower.top + (lower.bottom - lower.top) / 2) << splitter;
    }
    glSplitter = 0;
    ExpectPrefixesShow(form->List1);
    // Names too long for the list end in an ellipsis; every prefix, theirs
    // too, shows whole, in one column.
    AddAsType(L"Scripting.Dictionary", L"dic", gcolAsTypes.Count() + 1, AsTypeKind::Object);
    AddAsType(L"CollectionOfCustomerAddresses1", L"col", gcolAsTypes.Count() + 1, AsTypeKind::Object);  // 30 characters
    FillAsTypeList(form->List1, true);
    ExpectPrefixesShow(form->List1);
    double column = form->List1.TabColumnLeft();
    EXPECT_GT(column, 0);
    RECT client;
    GetClientRect(form->List1.hwnd(), &client);
    EXPECT_LT(column / forms::Screen::TwipsPerPixelX(), client.right);
    form.reset();
    test::ResetSettings();
}

// The type names a user reads and edits in Edit As Type: the defaults and
// the object types most lists hold.
const wchar_t* const kCommonTypes[][2] = {
    {L"Collection", L"col"}, {L"Worksheet", L"ws"},  {L"Dictionary", L"dic"},
    {L"Recordset", L"rs"},   {L"Scripting.Dictionary", L"dic"}, {L"Workbook", L"wb"},
};

// How wide a list line's name is in the list's own font, in pixels.
int NamePixels(HWND list, const std::wstring& line) {
    std::wstring name = line.substr(0, line.find(L'\t'));
    HDC dc = GetDC(list);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)));
    SIZE size = {};
    GetTextExtentPoint32W(dc, name.c_str(), int(name.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(list, dc);
    return size.cx;
}

// Edit As Type is where the names are read and edited: each one shows
// whole, beside its whole prefix.
TEST(Fit, EditAsTypeShowsEveryCommonTypeNameWholeAtEveryResolution) {
    if (test::RerunAtEachDpi({96, 144})) return;
    test::ResetSettings();
    forms::Application::ResetAfterEnd();
    forms::Application::EndHandler = [] {};
    LoadAsTypes();
    for (const auto& type : kCommonTypes) AddAsType(type[0], type[1], gcolAsTypes.Count() + 1, AsTypeKind::Object);
    auto dialog = std::make_unique<frmEditType>();
    dialog->Show();
    test::Pump(50);
    HWND list = dialog->List1.hwnd();
    ASSERT_EQ(test::ListCount(list), 15);
    // A name is drawn from 2 pixels in up to where the prefixes begin.
    int column = int(std::lround(dialog->List1.TabColumnLeft() / forms::Screen::TwipsPerPixelX()));
    for (int i = 0; i < test::ListCount(list); ++i) {
        std::wstring line = test::ListLine(list, i);
        EXPECT_LE(2 + NamePixels(list, line), column) << "cut: " << testing::PrintToString(line);
    }
    SetFocus(dialog->Text3[1].hwnd());  // no focus frame over the lines' ends
    ExpectPrefixesShow(dialog->List1);
    // The list still leaves room for the fields and buttons beside it.
    RECT listRect, typeField;
    GetWindowRect(list, &listRect);
    GetWindowRect(dialog->Text3[1].hwnd(), &typeField);
    EXPECT_LT(listRect.right, typeField.left);
    dialog.reset();
    test::ResetSettings();
}

// The tooltip window of this thread, as EnumThreadWindows hands them over.
BOOL CALLBACK FindTips(HWND window, LPARAM found) {
    if (test::ClassOf(window) == L"tooltips_class32") *reinterpret_cast<HWND*>(found) = window;
    return TRUE;
}

// Where a name is cut in the main window's list, the pointer on its line
// shows the whole name, as lists in Windows do; a whole name shows no tip.
TEST_F(Layout, ACutTypeNameShowsWholeInATipOnItsLine) {
    AddAsType(L"Scripting.DictionaryOfCustomerAddresses", L"dic", gcolAsTypes.Count() + 1, AsTypeKind::Object);
    FillAsTypeList(form->List1, true);
    HWND list = form->List1.hwnd();
    auto tipOn = [&](const std::wstring& type) {
        int index = FindListLine(list, type + L"\t [" + (type == L"Long" ? L"l" : L"dic") + L"]");
        EXPECT_GE(index, 0);
        SendMessageW(list, LB_SETTOPINDEX, WPARAM(index), 0);
        RECT item;
        SendMessageW(list, LB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&item));
        SendMessageW(list, WM_MOUSEMOVE, 0, MAKELPARAM(item.left + 5, (item.top + item.bottom) / 2));
        // The tip a tooltip control holds for the list.
        HWND tips = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), FindTips, reinterpret_cast<LPARAM>(&tips));
        if (!tips) return std::wstring();
        wchar_t text[512] = L"";
        TOOLINFOW info = {};
        info.cbSize = sizeof info;
        info.hwnd = form->hwnd();
        info.uId = reinterpret_cast<UINT_PTR>(list);
        info.lpszText = text;
        SendMessageW(tips, TTM_GETTEXTW, 512, reinterpret_cast<LPARAM>(&info));
        return std::wstring(text);
    };
    EXPECT_EQ(tipOn(L"Scripting.DictionaryOfCustomerAddresses"), L"Scripting.DictionaryOfCustomerAddresses");
    EXPECT_EQ(tipOn(L"Long"), L"");
}

// The access key of a control: from its own caption, or from the label
// just before it in the window's order (as a dialog finds a field's key).
wchar_t AccessKey(const std::wstring& caption) {
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != L'&') continue;
        if (caption[i + 1] == L'&') {
            ++i;
            continue;
        }
        return wchar_t(towlower(caption[i + 1]));
    }
    return 0;
}

// Every control the Tab key reaches has an access key, no two the same, none
// the same as a menu's; a label's key puts the focus into its field; every
// push button is at least as high as the system's.
void ExpectEveryControlReachable(HWND window, const std::vector<std::wstring>& menus,
                                 const std::vector<HWND>& withoutKey = {}) {
    std::map<wchar_t, std::wstring> keys;
    for (const std::wstring& menu : menus) keys[AccessKey(menu)] = L"menu " + menu;
    int dpi = int(std::lround(1440.0 / forms::Screen::TwipsPerPixelX()));
    HWND label = nullptr;
    std::vector<std::pair<wchar_t, HWND>> fields;  // reached through a label
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        std::wstring cls = test::ClassOf(child);
        LONG style = GetWindowLongW(child, GWL_STYLE);
        if (cls == L"Static") {
            label = AccessKey(test::WindowText(child)) ? child : nullptr;
            continue;
        }
        if (!(style & WS_TABSTOP) || !(style & WS_VISIBLE)) continue;
        if (std::find(withoutKey.begin(), withoutKey.end(), child) != withoutKey.end()) continue;
        bool captioned = cls == L"Button";
        std::wstring caption = captioned ? test::WindowText(child) : (label ? test::WindowText(label) : L"");
        wchar_t key = AccessKey(caption);
        EXPECT_NE(key, 0) << "no access key: " << testing::PrintToString(cls + L" " + test::WindowText(child));
        if (key) {
            EXPECT_EQ(keys.count(key), 0u) << "the key " << char(key) << " twice: "
                                           << testing::PrintToString(keys[key] + L" / " + caption);
            keys[key] = caption;
            if (!captioned && !(style & WS_DISABLED)) fields.push_back({key, child});
        }
        label = nullptr;
        if (cls == L"Button" && (style & BS_TYPEMASK) <= BS_DEFPUSHBUTTON) {
            RECT r;
            GetWindowRect(child, &r);
            EXPECT_GE(r.bottom - r.top, MulDiv(23, dpi, 96) - 1) << testing::PrintToString(caption);
        }
    }
    // Alt and the label's key: the focus goes into the field.
    for (const auto& [key, field] : fields) {
        SetFocus(GetWindow(window, GW_CHILD));
        PostMessageW(GetFocus(), WM_SYSCHAR, WPARAM(key), 0x20000001);
        forms::Application::DoEvents();
        EXPECT_EQ(GetFocus(), field) << "Alt+" << char(key);
    }
}

TEST(Keyboard, EveryControlHasItsOwnAccessKeyAtEveryResolution) {
    if (test::RerunAtEachDpi({96, 144})) return;
    test::ResetSettings();
    forms::Application::ResetAfterEnd();
    forms::Application::EndHandler = [] {};
    {
        auto form = std::make_unique<frmQuillora>();
        form->Load();
        form->Show();
        test::Pump(50);
        SendMessageW(form->chk[4].hwnd(), BM_CLICK, 0, 0);  // the Type's name field shows
        ExpectEveryControlReachable(form->hwnd(), {L"&File", L"&Window", L"&Help"});
        // Every field is named for a screen reader by the label just before it.
        std::vector<std::pair<HWND, std::wstring>> named = {
            {form->Text1.hwnd(), L"Property &Name"},   {form->Text3[0].hwnd(), L"&Prefix"},
            {form->Text3[1].hwnd(), L"Mem&ber"},       {form->txtTypeName.hwnd(), L"Na&me"},
            {form->Text2[0].hwnd(), L"Declarat&ions"}, {form->Text2[1].hwnd(), L"Let/&Get"},
            {form->List1.hwnd(), L"As T&ype"}};
        for (const auto& [field, label] : named)
            EXPECT_EQ(test::WindowText(GetWindow(field, GW_HWNDPREV)), label);
        form.reset();
    }
    {
        LoadAsTypes();
        auto dialog = std::make_unique<frmEditType>();
        dialog->Show();
        test::Pump(50);
        ExpectEveryControlReachable(dialog->hwnd(), {L"&Help"});
        dialog.reset();
    }
    test::ResetSettings();
}

}  // namespace
