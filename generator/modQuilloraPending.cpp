// Operations whose real versions come with the type editor and the help:
// for now each does what the defaults say.
#include "modQuillora.h"

void EditAsTypes(forms::Form&, forms::ListBox&) {}
void ShowReadme(forms::Form&) {}
void ShowInformation(forms::Form& frm) { ShowReadme(frm); }
void ShowAbout(forms::Form&) {}
std::wstring GetVersionText() { return L""; }
