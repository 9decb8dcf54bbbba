// Where the main window opens: the stored placement, its parsing, the
// bounds of the screen and the Center command.
#include "TestSupport.h"
#include "frmQuillora.h"
#include "modQuillora.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace test;

namespace {

TEST(Placement, LocationTextsAreParsedStrictly) {
    // Accepted texts may have spaces after commas and negative values. A fraction is cut to its
    // integer part (10.5 gives 10). A wrong field count, an empty or non-numeric field, all zeros,
    // a value too large for 32 bits and a place far off to the left are all rejected.
    struct Case { const wchar_t* text; bool ok; int32_t l, t, w, h; } cases[] = {
        {L"2190,2235,7650,6990", true, 2190, 2235, 7650, 6990},
        {L"100, 200, 7650, 6990", true, 100, 200, 7650, 6990},
        {L"-300,0,7650,6990", true, -300, 0, 7650, 6990},
        {L"10.5,0,7650,6990", true, 10, 0, 7650, 6990},
        {L"0,0,0,0", false, 0, 0, 0, 0},
        {L"1,2,3", false, 0, 0, 0, 0},
        {L"1,2,3,4,5", false, 0, 0, 0, 0},
        {L"100,abc,7650,6990", false, 0, 0, 0, 0},
        {L"100,,7650,6990", false, 0, 0, 0, 0},
        {L"2147483647,1,0,0", false, 0, 0, 0, 0},  // the sum leaves the 32-bit range
        {L"99999999999,0,7650,6990", false, 0, 0, 0, 0},
        {L"-8000,0,1000,1000", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int32_t l = 0, t = 0, w = 0, h = 0;
        EXPECT_EQ(ParseLocation(c.text, l, t, w, h), c.ok) << testing::PrintToString(std::wstring(c.text));
        // Values are compared only for accepted texts; what a rejected parse leaves in the outputs
        // is not checked.
        if (c.ok) {
            EXPECT_EQ((std::vector<int32_t>{l, t, w, h}), (std::vector<int32_t>{c.l, c.t, c.w, c.h}));
        }
    }
}

TEST(Placement, WindowStatesHaveTheirNames) {
    EXPECT_EQ(FormatWindowState(0), L"Normal");
    EXPECT_EQ(FormatWindowState(1), L"Minimized");
    EXPECT_EQ(FormatWindowState(2), L"Maximized");
    // A state outside 0 to 2 has no name.
    EXPECT_EQ(FormatWindowState(3), L"");
    struct Case { const wchar_t* text; int16_t state; } cases[] = {
        {L"Normal", 0}, {L"minimized", 1}, {L"MAXIMIZED", 2}, {L"Max", 0}, {L"", 0}, {L" Maximized", 0},
    };
    // Parsing ignores case but needs an exact match, without trimming. Anything else, including
    // "Max" and " Maximized", gives 0.
    for (const Case& c : cases) EXPECT_EQ(ParseWindowState(c.text), c.state);
}

// Two ways to open the window: an in-process form for the direct checks, and a separate Program
// whose stored settings carry over between starts.
class MainWindowPlacement : public ::testing::Test {
protected:
    // Settings are reset before and after each test, so every test begins with nothing stored.
    void SetUp() override { ResetSettings(); }
    void TearDown() override {
        form.reset();
        program.reset();
        ResetSettings();
    }
    void LoadInProcess() {
        forms::Application::ResetAfterEnd();
        // The end handler is replaced with one that does nothing before the form is loaded.
        forms::Application::EndHandler = [] {};
        form = std::make_unique<frmQuillora>();
        form->Load();
        form->Show();
    }
    void StartProgram() {
        // The previous program is released before a new one starts, so at most one runs at a time.
        program.reset();
        program = std::make_unique<Program>();
        ASSERT_TRUE(program->Started());
    }
    void CloseProgram() {
        // The close is posted as the system Close command, and the wait for exit makes sure the
        // settings written at shutdown are in place before they are read.
        PostMessageW(program->Window(), WM_SYSCOMMAND, SC_CLOSE, 0);
        ASSERT_TRUE(program->WaitForExit());
    }
    RECT Rect() {
        RECT r;
        GetWindowRect(program->Window(), &r);
        return r;
    }
    // Converts pixels to twips by the horizontal factor, rounded to the nearest integer.
    static int Twips(int px) { return int(std::lround(px * forms::Screen::TwipsPerPixelX())); }

    std::unique_ptr<frmQuillora> form;
    std::unique_ptr<Program> program;
};

TEST_F(MainWindowPlacement, WithNothingStoredTheWindowIsCentredAtItsDesignSize) {
    LoadInProcess();
    EXPECT_EQ(form->Width(), 7650);
    EXPECT_EQ(form->Height(), 6990);
    EXPECT_EQ(form->WindowState(), forms::vbNormal);
    // The 15-twip tolerance allows for rounding between twips and pixels.
    EXPECT_NEAR(form->Left(), (forms::Screen::Width() - 7650) / 2, 15);
    EXPECT_NEAR(form->Top(), (forms::Screen::Height() - 6990) / 2, 15);
}

TEST_F(MainWindowPlacement, ClampingKeepsTheWindowOnTheScreen) {
    LoadInProcess();
    int sw = forms::Screen::Width(), sh = forms::Screen::Height();
    int w = form->Width(), h = form->Height();
    // ClampToScreen changes the value in place and returns it. A negative value becomes 0, and a
    // left past the screen becomes sw - w. A top that leaves less than 500 twips below the window
    // is raised to sh - h - 500, while one 600 twips up stays.
    struct Case { int32_t value; bool horizontal; int32_t result; } cases[] = {
        {-300, true, 0},
        {-1, false, 0},
        {100, true, 100},
        {sw, true, sw - w},
        {sh - h - 400, false, sh - h - 500},  // 100 twips above the bottom: moved up
        {sh - h - 600, false, sh - h - 600},
    };
    for (const Case& c : cases) {
        int32_t value = c.value;
        EXPECT_EQ(form->ClampToScreen(value, c.horizontal), c.result);
        EXPECT_EQ(value, c.result);
    }
}

TEST_F(MainWindowPlacement, CenterPutsTheWindowInTheMiddleOfTheScreen) {
    LoadInProcess();
    // The second top-level menu's first item is the command sent here as WM_COMMAND.
    HMENU window = GetSubMenu(GetMenu(form->hwnd()), 1);
    auto center = [&] { SendMessageW(form->hwnd(), WM_COMMAND, GetMenuItemID(window, 0), 0); };
    form->Move(0, 0);
    center();
    // The expected place rounds the free space half to even, then halves it and drops the
    // fraction.
    int left = int(std::trunc(forms::RoundHalfEven(forms::Screen::Width() - form->Width()) / 2));
    int top = int(std::trunc(forms::RoundHalfEven(forms::Screen::Height() - form->Height()) / 2));
    EXPECT_NEAR(form->Left(), left, 15);
    EXPECT_NEAR(form->Top(), top, 15);

    // A maximized window stays as it is.
    form->SetWindowState(forms::vbMaximized);
    RECT before, after;
    GetWindowRect(form->hwnd(), &before);
    center();
    GetWindowRect(form->hwnd(), &after);
    EXPECT_TRUE(EqualRect(&before, &after));
    EXPECT_EQ(form->WindowState(), forms::vbMaximized);
}

// The window is placed in pixels and stored in twips as "left,top,width,height". The splitter
// value is written while the program is closed, and the next start sizes the declarations pane to
// about 1500 twips.
TEST_F(MainWindowPlacement, ARestartRestoresSizePlaceAndSplitter) {
    StartProgram();
    SetWindowPos(program->Window(), nullptr, 30, 40, 600, 520, SWP_NOZORDER);
    CloseProgram();
    EXPECT_EQ(ReadRegText(kFormKey, L"Location"),
              std::to_wstring(Twips(30)) + L"," + std::to_wstring(Twips(40)) + L"," + std::to_wstring(Twips(600)) +
                  L"," + std::to_wstring(Twips(520)));
    EXPECT_EQ(ReadRegText(kFormKey, L"State"), L"Normal");
    WriteRegText(kFormKey, L"Splitter", L"1500");

    StartProgram();
    RECT r = Rect();
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.right - r.left, 600);
    EXPECT_EQ(r.bottom - r.top, 520);
    RECT pane;
    GetWindowRect(program->DeclarationsPane(), &pane);
    EXPECT_NEAR(Twips(pane.bottom - pane.top), 1500, 15);
}

// The stored place is the restore position under the maximized window. Closing while maximized
// writes that normal place, not the maximized rectangle. The state is written back in its
// canonical spelling.
TEST_F(MainWindowPlacement, AMaximizedWindowComesBackMaximizedOverItsNormalPlace) {
    WriteRegText(kFormKey, L"Location", std::to_wstring(Twips(50)) + L"," + std::to_wstring(Twips(60)) + L"," +
                                            std::to_wstring(Twips(560)) + L"," + std::to_wstring(Twips(480)));
    WriteRegText(kFormKey, L"State", L"MAXIMIZED");
    StartProgram();
    EXPECT_TRUE(IsZoomed(program->Window()));
    ShowWindow(program->Window(), SW_RESTORE);
    RECT r = Rect();
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.right - r.left, 560);
    ShowWindow(program->Window(), SW_MAXIMIZE);
    CloseProgram();
    EXPECT_EQ(ReadRegText(kFormKey, L"State"), L"Maximized");
    EXPECT_EQ(ReadRegText(kFormKey, L"Location"), std::to_wstring(Twips(50)) + L"," + std::to_wstring(Twips(60)) +
                                                     L"," + std::to_wstring(Twips(560)) + L"," +
                                                     std::to_wstring(Twips(480)));
}

// Closing a first run while maximized stores the state but no Location. Without a Location, the
// next start is neither maximized nor off-centre by more than a pixel.
TEST_F(MainWindowPlacement, AFirstRunClosedMaximizedStartsCentredNext) {
    StartProgram();
    ShowWindow(program->Window(), SW_MAXIMIZE);
    CloseProgram();
    EXPECT_EQ(ReadRegText(kFormKey, L"State"), L"Maximized");
    EXPECT_FALSE(RegValueExists(kFormKey, L"Location"));
    StartProgram();
    EXPECT_FALSE(IsZoomed(program->Window()));
    RECT r = Rect();
    EXPECT_NEAR(r.left, (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2, 1);
}

// A stored Minimized state opens normal, and the off-screen place -300,-20 is brought to 0,0.
TEST_F(MainWindowPlacement, AWindowClosedMinimizedOpensNormalAndOffScreenPlacesAreBrought) {
    WriteRegText(kFormKey, L"Location", L"-300,-20,7650,6990");
    WriteRegText(kFormKey, L"State", L"Minimized");
    StartProgram();
    EXPECT_FALSE(IsIconic(program->Window()));
    RECT r = Rect();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
}

}  // namespace
