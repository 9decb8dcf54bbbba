// Where a window was left and in which state, kept between runs under the
// window's own key: the program's main window and the add-in's preview.
#include "modQuillora.h"
#include "modRegistry.h"

#include <cstdint>
#include <limits>

// Each form's values live under the product key, in a subkey named after the form.
std::wstring GetFormKey(const forms::Form& frm) { return GetProductKey() + L"\\" + frm.Name(); }

std::wstring FormatLocation(forms::Form& frm) {
    return std::to_wstring(frm.Left()) + L"," + std::to_wstring(frm.Top()) + L"," + std::to_wstring(frm.Width()) +
           L"," + std::to_wstring(frm.Height());
}

// Takes exactly four comma-separated whole numbers: "100,200,9600,8400" gives left 100, top 200,
// width 9600 and height 8400.
bool ParseLocation(const std::wstring& sText, int32_t& nLeft, int32_t& nTop, int32_t& nWidth, int32_t& nHeight) {
    size_t commas = 0;
    for (wchar_t c : sText) commas += c == L',';
    if (commas != 3) return false;
    int32_t* fields[] = {&nLeft, &nTop, &nWidth, &nHeight};
    size_t start = 0;
    int64_t sum = 0;
    for (int32_t* field : fields) {
        size_t comma = sText.find(L',', start);
        // After the third comma, find returns npos, so the last part runs to the end of the text.
        std::wstring part = sText.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
        if (!forms::TryTextToLong(part, *field)) return false;
        sum += *field;
        start = comma + 1;
    }
    // The four values must add up to more than zero and no more than the largest 32-bit int, so
    // "0,0,0,0" is refused.
    return sum > 0 && sum <= std::numeric_limits<int32_t>::max();
}

std::wstring FormatWindowState(int16_t nState) {
    switch (nState) {
    case forms::vbNormal: return L"Normal";
    case forms::vbMinimized: return L"Minimized";
    case forms::vbMaximized: return L"Maximized";
    }
    // Any other state is stored as empty text, which ParseWindowState reads back as normal.
    return L"";
}

// Case is ignored; empty or unknown text gives the normal state.
int16_t ParseWindowState(const std::wstring& sText) {
    std::wstring s = forms::LCase(sText);
    if (s == L"minimized") return forms::vbMinimized;
    if (s == L"maximized") return forms::vbMaximized;
    return forms::vbNormal;
}

bool RestoreWindowPlacement(forms::Form& frm, int16_t& nState, int32_t& nLeft, int32_t& nTop, int32_t& nWidth,
                            int32_t& nHeight) {
    std::wstring sKey = GetFormKey(frm);
    std::wstring sLocation = GetRegValue(sKey, L"Location");
    bool bValid = false;
    int32_t l = 0, t = 0, w = 0, h = 0;
    // The out fields change only when the stored text parses, so callers keep their own defaults
    // otherwise; the state is read either way.
    if (!sLocation.empty() && ParseLocation(sLocation, l, t, w, h)) {
        nLeft = l;
        nTop = t;
        nWidth = w;
        nHeight = h;
        bValid = true;
    }
    nState = ParseWindowState(GetRegValue(sKey, L"State"));
    return bValid;
}

bool SaveWindowPlacement(forms::Form& frm) {
    int16_t nState = int16_t(frm.WindowState());
    std::wstring sKey = GetFormKey(frm);
    SetRegValue(sKey, L"State", FormatWindowState(nState));
    // Position and size are stored only for a normal window, so a minimized or maximized one keeps
    // the last stored normal bounds.
    if (nState == forms::vbNormal) SetRegValue(sKey, L"Location", FormatLocation(frm));
    return true;
}
