// Operations whose real versions come with the help:
// for now each does what the defaults say.
#include "modQuillora.h"

void ShowReadme(forms::Form&) {}
void ShowInformation(forms::Form& frm) { ShowReadme(frm); }
void ShowAbout(forms::Form&) {}
std::wstring GetVersionText() { return L""; }
