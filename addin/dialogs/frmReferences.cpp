/*
 * This is a modal, resizable view of reference places in two LinesViews, certain places above and
 * possible uses below, both filled from found_. current_ records which list last had the focus or
 * a double-click. ShowSelected passes the selected place from the matching vector to show_ without
 * closing the dialog. Form_Load pads each entry so the code texts align, and Form_Resize splits
 * the height between the two lists. Run returns nothing because the dialog only shows places.
 */
#include "dialogs/frmReferences.h"

#include <algorithm>

namespace {
const int kMargin = 120, kButtonWidth = 1215, kButtonHeight = 375, kLabelHeight = 195;
}  // namespace

frmReferences::frmReferences(FoundReferences found, std::function<void(const ReferencePlace&)> show)
    : Form(L"frmReferences"), found_(std::move(found)), show_(std::move(show)) {}

void frmReferences::CreateControls() {
    Window.caption = L"Find References";
    Window.clientSize = true;
    Window.width = 8400;
    Window.height = 5400;
    Window.centerOwner = true;
    Window.showInTaskbar = false;
    KeyPreview = true;
    // Only the certain places are counted in the caption: 1 gives "(1 place):", 2 gives "(2
    // places):".
    size_t count = found_.certain.size();
    lblPlaces.Design(kMargin, kMargin, 8160, kLabelHeight,
                     L"&References to " + found_.what + L" (" + std::to_wstring(count) +
                         (count == 1 ? L" place):" : L" places):"),
                     true);
    lblPlaces.TabIndex = 0;
    lstPlaces.Design(kMargin, 360, 8160, 2880);
    lstPlaces.Selectable = true;
    lstPlaces.TabIndex = 0;
    lblPossible.Design(kMargin, 3360, 8160, kLabelHeight,
                       L"&Possible uses, through Object or Variant (" + std::to_wstring(found_.possible.size()) +
                           L"):",
                       true);
    lblPossible.TabIndex = 1;
    lstPossible.Design(kMargin, 3600, 8160, 1200);
    lstPossible.Selectable = true;
    lstPossible.TabIndex = 1;
    cmdShow.Design(8400 - 2 * kMargin - 2 * kButtonWidth, 4920, kButtonWidth, kButtonHeight, L"&Show");
    cmdShow.Default = true;
    cmdShow.TabIndex = 2;
    cmdClose.Design(8400 - kMargin - kButtonWidth, 4920, kButtonWidth, kButtonHeight, L"Close");
    cmdClose.TabIndex = 3;

    // Focus and double-click both set current_, so Show and Enter act on the list used last; it
    // starts as lstPlaces.
    lstPlaces.GotFocus = [this] { current_ = &lstPlaces; };
    lstPossible.GotFocus = [this] { current_ = &lstPossible; };
    lstPlaces.DblClick = [this] {
        current_ = &lstPlaces;
        ShowSelected();
    };
    lstPossible.DblClick = [this] {
        current_ = &lstPossible;
        ShowSelected();
    };
    cmdShow.Click = [this] { ShowSelected(); };
    cmdClose.Click = [this] { Unload(); };
}

// Each place as "Module (line, column)", padded so that the lines' texts
// line up in the fixed-pitch font, then the line.
void frmReferences::Form_Load() {
    // One width is taken over both lists so they align alike: names of 12 and 9 characters get 2
    // and 5 blanks before the text.
    size_t width = 0;
    for (const auto* places : {&found_.certain, &found_.possible})
        for (const ReferencePlace& place : *places) width = std::max(width, PlaceName(place).size());
    auto lines = [&](const std::vector<ReferencePlace>& places) {
        std::vector<forms::LinesView::Line> shown;
        shown.reserve(places.size());
        for (const ReferencePlace& place : places) {
            std::wstring at = PlaceName(place);
            shown.push_back({forms::LinesView::Kept, at + std::wstring(width - at.size() + 2, L' ') + place.text});
        }
        return shown;
    };
    lstPlaces.SetLines(lines(found_.certain));
    lstPossible.SetLines(lines(found_.possible));
    // The first certain place starts selected; the possible list is disabled when it has nothing.
    if (!found_.certain.empty()) lstPlaces.SetListIndex(0);
    lstPossible.SetEnabled(!found_.possible.empty());
}

void frmReferences::Form_Resize() {
    if (WindowState() == forms::vbMinimized) return;
    double width = std::max(ScaleWidth(), 4800), height = std::max(ScaleHeight(), 3600);
    double inner = width - 2 * kMargin;
    double bottom = height - kMargin - kButtonHeight;
    // The possible uses take a third of the room below the first label.
    double room = bottom - kMargin - 360 - (kMargin + kLabelHeight + 45);
    double possible = std::max(600.0, room / 3), places = std::max(600.0, room - possible);
    lstPlaces.Move(kMargin, 360, inner, places);
    lblPossible.Move(kMargin, 360 + places + kMargin, inner, kLabelHeight);
    lstPossible.Move(kMargin, 360 + places + kMargin + kLabelHeight + 45, inner, possible);
    cmdClose.Move(width - kMargin - kButtonWidth, bottom, kButtonWidth, kButtonHeight);
    cmdShow.Move(width - 2 * kMargin - 2 * kButtonWidth, bottom, kButtonWidth, kButtonHeight);
}

// Enter shows the selected place (Close pressed by Enter closes); Ctrl+C
// copies the whole list; Escape closes, on its release, as the other
// dialogs do.
void frmReferences::Form_KeyPress(int& KeyAscii) {
    if (KeyAscii == 13) {
        KeyAscii = 0;
        // The dialog stays open after showing a place, so Enter can show the next one.
        ShowSelected();
    }
    if (KeyAscii == 3) {
        KeyAscii = 0;
        // Copies ReferencesListing(found_), not the lines drawn in either view.
        forms::Clipboard::SetText(ReferencesListing(found_));
    }
    if (KeyAscii == 27) KeyAscii = 0;
}

void frmReferences::Form_KeyUp(int& KeyCode, int /*Shift*/) {
    if (KeyCode == 27) Unload();
}

void frmReferences::Run(HWND owner) { Show(forms::vbModal, owner); }

void frmReferences::ShowSelected() {
    // A list with no selection does nothing; the index is also checked against the vector, and an
    // empty show_ is skipped.
    int index = current_->ListIndex();
    if (index < 0) return;
    const std::vector<ReferencePlace>& places = current_ == &lstPlaces ? found_.certain : found_.possible;
    if (size_t(index) < places.size() && show_) show_(places[size_t(index)]);
}
