// "Find References": every place that names what the name at the cursor
// names, and apart the possible uses through Object or Variant; lists that
// draw only the lines in sight, so that ten thousand places open at once. Enter or a
// double-click shows a place in its code pane, the name selected; the list
// stays for the next one. Ctrl+C copies it; Escape closes.
#pragma once

#include "refactor/References.h"

#include "Forms.h"

#include <functional>

class frmReferences : public forms::Form {
public:
    frmReferences(FoundReferences found, std::function<void(const ReferencePlace&)> show);
    // Modal over the host's window.
    void Run(HWND owner);

    forms::Label lblPlaces{*this};
    forms::LinesView lstPlaces{*this};
    forms::Label lblPossible{*this};
    forms::LinesView lstPossible{*this};
    forms::CommandButton cmdShow{*this};
    forms::CommandButton cmdClose{*this};

protected:
    void CreateControls() override;
    void Form_Load() override;
    void Form_Resize() override;
    void Form_KeyPress(int& KeyAscii) override;
    void Form_KeyUp(int& KeyCode, int Shift) override;

private:
    // The place of the line selected in the list that last had the focus.
    void ShowSelected();
    FoundReferences found_;
    std::function<void(const ReferencePlace&)> show_;
    forms::LinesView* current_ = &lstPlaces;
};
