#include "dialogs/frmRename.h"

namespace {
const int kMargin = 120, kButtonWidth = 1215, kButtonHeight = 375;
}  // namespace

frmRename::frmRename(std::wstring name, std::function<std::wstring(const std::wstring&)> take)
    : AskingForm(L"frmRename"), name_(std::move(name)), take_(std::move(take)) {}

void frmRename::CreateControls() {
    DesignWindow(L"Rename", 5400, 1500);
    lblName.Design(kMargin, kMargin, 5160, 195, L"&New name for " + name_ + L":", true);
    lblName.TabIndex = 0;
    txtName.Design(kMargin, 360, 5160, 315, name_);
    txtName.MaxLength = 255;  // the longest identifier Visual Basic takes
    txtName.TabIndex = 0;
    cmdOK.Design(5400 - 2 * kMargin - 2 * kButtonWidth, 1005, kButtonWidth, kButtonHeight, L"OK");
    cmdOK.Default = true;
    cmdOK.TabIndex = 1;
    cmdCancel.Design(5400 - kMargin - kButtonWidth, 1005, kButtonWidth, kButtonHeight, L"Cancel");
    cmdCancel.TabIndex = 2;
    cmdOK.Click = [this] { cmdOK_Click(); };
    cmdCancel.Click = [this] { Unload(); };
}

void frmRename::Form_Load() { txtName.SelectWhole(); }

// A name that cannot be taken is said, with the places concerned; the
// field keeps the focus, its text selected.
void frmRename::cmdOK_Click() {
    std::wstring refusal = take_(txtName.Text());
    if (!refusal.empty()) {
        forms::MsgBox(refusal, forms::vbInformation, L"VHQ");
        txtName.SetFocus();
        txtName.SelectWhole();
        return;
    }
    Chosen();
}
