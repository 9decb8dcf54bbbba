// The preview of a module command: each module it will touch (or add) and
// its change line by line, and a box for each unit of the command; what is
// applied is exactly the plan shown.
#pragma once

#include "refactor/Preview.h"

#include "Forms.h"

class frmPreview : public forms::Form {
public:
    explicit frmPreview(PreviewSubject subject);

    // Shows the preview modal over the host's window; true when the user
    // chose Apply, with Plan() then what was shown.
    bool Run(HWND owner);
    const CommandPlan& Plan() const { return plan_; }

    forms::Label lblUnits{*this};
    forms::ListBox lstUnits{*this};  // a box for each unit, all ticked at first
    forms::Label lblChanges{*this};
    forms::LinesView viewChanges{*this};
    forms::CheckBox chkPreview{*this};  // "Preview before changing", as stored
    forms::CommandButton cmdApply{*this};
    forms::CommandButton cmdCancel{*this};

protected:
    void CreateControls() override;
    void Form_Load() override;
    void Form_Resize() override;
    void Form_KeyPress(int& KeyAscii) override;
    void Form_KeyUp(int& KeyCode, int Shift) override;
    void Form_Unload(int& Cancel) override;

private:
    void lstUnits_ItemCheck(int Index);
    void cmdApply_Click();
    // The plan of the ticked units, and its listing.
    void ShowPlan();
    void ShowPlan(CommandPlan plan);

    PreviewSubject subject_;
    std::vector<bool> ticked_;
    CommandPlan plan_;
    bool applied_ = false;
    bool filling_ = false;  // the boxes ticked as the list fills: no plan each time
};
