// Shows the user guide read-only when no word processor is at hand.
#pragma once

#include "Forms.h"

class frmReadme : public forms::Form {
public:
    frmReadme();
    // Loads the document and shows the window in front; throws RuntimeError
    // when the document cannot be read.
    void ShowDocument(const std::wstring& path);

    forms::RichTextBox rtfText{*this};

protected:
    void CreateControls() override;
    void Form_Resize() override;
    void Form_KeyPress(int& KeyAscii) override;
};
