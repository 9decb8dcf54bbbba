// Shared state of the forms run time; not for use above it.
#pragma once

#include "Forms.h"

namespace forms {
namespace internal {

struct RunTimeState {
    std::vector<Form*> forms;       // loaded forms, in load order
    Form* activeForm = nullptr;     // the program's active form
    bool eventsStopped = false;     // set by End
};

RunTimeState& State();
Form* FormFromWindow(HWND hwnd);

double TwipsPerPixel(int axis);  // LOGPIXELSX or LOGPIXELSY
int ToPixels(double twips, int axis);
int ToTwips(int pixels, int axis);
HFONT UiFont();
// Whether the program runs under Wine, whose controls differ from Windows'
// in a few ways that cost time.
bool RunsOnWine();

// The full path of a module's file (null: the program's).
std::wstring ModuleFilePath(HMODULE module);
// A window's whole text, into a string whose storage is reused.
void ReadWindowText(HWND hwnd, std::wstring& target);

}  // namespace internal
}  // namespace forms
