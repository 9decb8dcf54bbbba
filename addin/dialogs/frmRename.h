// "Rename": the new name for the name at the cursor. OK takes it only when
// it can be taken; otherwise the reason is said and the dialog stays, with
// the name to correct.
#pragma once

#include "dialogs/frmAttributes.h"

#include <functional>

class frmRename : public AskingForm {
public:
    // take: why a new name cannot be taken, or "" when it is taken.
    frmRename(std::wstring name, std::function<std::wstring(const std::wstring&)> take);

    forms::Label lblName{*this};
    forms::TextBox txtName{*this};
    forms::CommandButton cmdOK{*this};
    forms::CommandButton cmdCancel{*this};

protected:
    void CreateControls() override;
    void Form_Load() override;
    void cmdOK_Click() override;

private:
    std::wstring name_;
    std::function<std::wstring(const std::wstring&)> take_;
};
