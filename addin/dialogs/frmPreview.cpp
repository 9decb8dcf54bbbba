/*
 * This is a resizable modal preview of a command's plan. The constructor fixes which units start
 * ticked. Form_Load restores the saved placement, fills the check list and shows
 * subject_.everything. Every later tick or untick rebuilds the plan through subject_.plan(ticked_)
 * and redraws the listing. plan_ is always the plan last drawn, and Apply is enabled only while it
 * is not empty, so Run returns true only for a non-empty plan the user saw. Form_Unload stores the
 * placement and the preview setting.
 */
#include "dialogs/frmPreview.h"

#include "modQuillora.h"

#include <algorithm>

namespace {
const int kMargin = 120, kListWidth = 2640, kButtonWidth = 1215, kButtonHeight = 375;
}  // namespace

frmPreview::frmPreview(PreviewSubject subject) : Form(L"frmPreview"), subject_(std::move(subject)) {
    ticked_ = subject_.ticked;
    // With no ticks given, every unit starts ticked; otherwise missing entries start unticked and
    // extra ones are dropped. For example, 3 units and ticked {true} give {true, false, false}.
    ticked_.resize(subject_.units.size(), subject_.ticked.empty());
}

void frmPreview::CreateControls() {
    Window.caption = subject_.command + L" - Preview";
    Window.clientSize = true;
    Window.width = 9600;
    Window.height = 6000;
    Window.centerOwner = true;
    Window.showInTaskbar = false;
    KeyPreview = true;

    // Each label shares its TabIndex with the list its access key focuses.
    lblUnits.Design(kMargin, kMargin, kListWidth, 195, L"&" + subject_.unitKind, true);
    lblUnits.TabIndex = 0;
    lstUnits.Design(kMargin, 360, kListWidth, 4800);
    lstUnits.Style = forms::vbListBoxCheckbox;
    lstUnits.TabIndex = 0;
    lblChanges.Design(2880, kMargin, 3000, 195, L"Changes to the &modules", true);
    lblChanges.TabIndex = 1;
    viewChanges.Design(2880, 360, 6600, 4800);
    viewChanges.TabIndex = 1;
    chkPreview.Design(kMargin, 5400, 3000, 300, L"&Preview before changing", PreviewBeforeChanging() ? 1 : 0);
    chkPreview.TabIndex = 2;
    cmdApply.Design(6900, 5400, kButtonWidth, kButtonHeight, L"&Apply");
    cmdApply.Default = true;  // Enter applies from anywhere but Cancel
    cmdApply.TabIndex = 3;
    cmdCancel.Design(8235, 5400, kButtonWidth, kButtonHeight, L"Cancel");
    cmdCancel.TabIndex = 4;

    lstUnits.ItemCheck = [this](int Index) { lstUnits_ItemCheck(Index); };
    cmdApply.Click = [this] { cmdApply_Click(); };
    cmdCancel.Click = [this] { Unload(); };
}

void frmPreview::Form_Load() {
    // Where the user left the preview last time, if that is still on a
    // screen.
    int16_t nState = forms::vbNormal;
    int32_t nLeft = 0, nTop = 0, nWidth = 0, nHeight = 0;
    // The saved rectangle must have a size and overlap the screen: left -500 with width 400 ends
    // at -100 and fails, so the form stays centred on its owner.
    bool onScreen = RestoreWindowPlacement(*this, nState, nLeft, nTop, nWidth, nHeight) && nWidth > 0 &&
                    nHeight > 0 && nLeft < forms::Screen::Width() && nTop < forms::Screen::Height() &&
                    nLeft + nWidth > 0 && nTop + nHeight > 0;
    if (onScreen) {
        Window.centerOwner = false;
        Move(nLeft, nTop, nWidth, nHeight);
    }
    // A maximized state is restored even when the rectangle was rejected.
    if (nState == forms::vbMaximized) SetWindowState(forms::vbMaximized);
    std::vector<std::pair<std::wstring, int32_t>> items;
    for (const std::wstring& unit : subject_.units) items.push_back({unit, 0});
    lstUnits.AddItems(items);
    // This flag is set around SetChecked, so lstUnits_ItemCheck, if raised, neither copies ticks
    // back nor builds a plan for each box.
    filling_ = true;
    for (int i = 0; i < lstUnits.ListCount(); ++i) lstUnits.SetChecked(i, ticked_[size_t(i)]);
    filling_ = false;
    if (lstUnits.ListCount() > 0) lstUnits.SetListIndex(0);
    ShowPlan(subject_.everything);
}

void frmPreview::Form_Resize() {
    if (WindowState() == forms::vbMinimized) return;
    // The sizes floor at 6000 by 3600 twips. At height 6000 the buttons sit at 6000 - 120 - 375 =
    // 5505 and both lists get 5505 - 120 - 360 = 5025.
    double width = std::max(ScaleWidth(), 6000), height = std::max(ScaleHeight(), 3600);
    double bottom = height - kMargin - kButtonHeight;
    double listHeight = bottom - kMargin - 360;
    lstUnits.Move(kMargin, 360, kListWidth, listHeight);
    double left = kMargin + kListWidth + kMargin;
    lblChanges.SetLeft(left);
    viewChanges.Move(left, 360, width - left - kMargin, listHeight);
    chkPreview.Move(kMargin, bottom + 38, 3000, 300);
    cmdCancel.Move(width - kMargin - kButtonWidth, bottom, kButtonWidth, kButtonHeight);
    cmdApply.Move(width - 2 * kMargin - 2 * kButtonWidth, bottom, kButtonWidth, kButtonHeight);
}

// Enter applies wherever the focus is (Cancel pressed by Enter cancels);
// Escape cancels, on its release, as the other dialogs do. Ctrl+C copies
// the listing wherever the focus is: the preview is there to be read.
void frmPreview::Form_KeyPress(int& KeyAscii) {
    if (KeyAscii == 13) {
        KeyAscii = 0;
        // With nothing ticked Apply is disabled, so Enter does nothing.
        if (cmdApply.Enabled()) cmdApply_Click();
    }
    if (KeyAscii == 3) {
        KeyAscii = 0;
        forms::Clipboard::SetText(viewChanges.Text());
    }
    if (KeyAscii == 27) KeyAscii = 0;
}

void frmPreview::Form_KeyUp(int& KeyCode, int /*Shift*/) {
    if (KeyCode == 27) Unload();
}

void frmPreview::Form_Unload(int& /*Cancel*/) {
    SaveWindowPlacement(*this);
    // The setting goes with the choice the user made here, whichever.
    SetPreviewBeforeChanging(chkPreview.Value() == 1);
}

bool frmPreview::Run(HWND owner) {
    applied_ = false;
    Show(forms::vbModal, owner);
    return applied_;
}

void frmPreview::lstUnits_ItemCheck(int Index) {
    // The index is checked against ticked_, so a stray event cannot write past the units.
    if (filling_ || Index < 0 || size_t(Index) >= ticked_.size()) return;
    ticked_[size_t(Index)] = lstUnits.Checked(Index);
    ShowPlan();
}

void frmPreview::ShowPlan() { ShowPlan(subject_.plan(ticked_)); }

void frmPreview::ShowPlan(CommandPlan plan) {
    plan_ = std::move(plan);
    std::vector<forms::LinesView::Line> lines = PreviewLines(plan_);
    // An empty plan lists no lines, so a note explains the blank view, and Apply is disabled with
    // it.
    if (plan_.Empty()) lines.push_back({forms::LinesView::Note, L"Nothing is ticked: Apply would change nothing."});
    viewChanges.SetLines(std::move(lines));
    cmdApply.SetEnabled(!plan_.Empty());
}

void frmPreview::cmdApply_Click() {
    // This repeats the disabled button's rule for the Enter path and any other caller.
    if (plan_.Empty()) return;
    applied_ = true;
    Unload();
}
