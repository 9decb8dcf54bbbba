/*
 * Builds the read-only guide window: a rich text box that fills the client area and is loaded from
 * a file. The window is centred on the screen when shown, and Escape closes it through the form's
 * key preview.
 */
#include "frmReadme.h"

#include "resource.h"

#include <algorithm>

frmReadme::frmReadme() : Form(L"frmReadme") {}

void frmReadme::CreateControls() {
    Window.caption = L"Readme - VH Quilloras";
    Window.width = 9600;
    Window.height = 8400;
    Window.iconResource = IDI_QUILLORA;
    KeyPreview = true;
    rtfText.Design(0, 0, 9000, 7000);
}

void frmReadme::ShowDocument(const std::wstring& path) {
    Load();
    rtfText.LoadFile(path);
    SetCaption(L"Readme - VH Quilloras (read-only)");
    // Once the file is loaded, nothing is placed or shown if the form is no longer loaded.
    if (!IsLoaded()) return;
    // Centred on the screen, comfortably large.
    Move(std::max(0.0, (forms::Screen::Width() - Width()) / 2.0), std::max(0.0, (forms::Screen::Height() - Height()) / 2.0));
    Show();
}

void frmReadme::Form_Resize() {
    if (WindowState() == forms::vbMinimized) return;
    rtfText.Move(0, 0, ScaleWidth(), ScaleHeight());
}

void frmReadme::Form_KeyPress(int& KeyAscii) {
    if (KeyAscii == 27) {
        KeyAscii = 0;
        Unload();
    }
}
