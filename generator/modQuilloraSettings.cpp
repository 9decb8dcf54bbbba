// What the program remembers between runs: the declaration options, the
// type list, the last type, the window placement and the splitter.
#include "modQuillora.h"
#include "modRegistry.h"

#include <cmath>
#include <limits>

using forms::Format00;

int32_t glSplitter = 0;

std::wstring GetCompanyKey() { return L"Software\\Varnholt\\"; }
std::wstring GetProductKey() { return GetCompanyKey() + L"VH Quillora"; }
std::wstring GetFormKey(const forms::Form& frm) { return GetProductKey() + L"\\" + frm.Name(); }

// ---------------------------------------------------------------------------
// Declaration options.

void DeclarationFieldSettings(std::wstring& sPrefix, int16_t& nAddTab, bool bWrite) {
    if (bWrite) {
        SetRegValue(GetProductKey(), L"Declarations Field Prefix", sPrefix);
        SetRegValue(GetProductKey(), L"Declarations Field Tab", std::to_wstring(nAddTab));
        return;
    }
    std::wstring s = GetRegValue(GetProductKey(), L"Declarations Field Prefix");
    std::wstring t = GetRegValue(GetProductKey(), L"Declarations Field Tab");
    sPrefix = s.empty() ? L"m" : s;
    int32_t value = 0;
    nAddTab = (forms::TryTextToLong(t, value) && (value == 0 || value == 1)) ? int16_t(value) : 0;
}

// ---------------------------------------------------------------------------
// The stored type list: "As Type 01" and "As Type 01 Prefix", and so on.

namespace {
std::wstring AsTypeValueName(int n) { return L"As Type " + Format00(n); }
}  // namespace

bool ReadWriteAsType(int nNumber, std::wstring& sAsType, std::wstring& sPrefix, bool bWrite) {
    std::wstring sTypeName = AsTypeValueName(nNumber);
    std::wstring sPrefixName = sTypeName + L" Prefix";
    if (bWrite) {
        SetRegValue(GetProductKey(), sTypeName, sAsType);
        SetRegValue(GetProductKey(), sPrefixName, sPrefix);
        return false;
    }
    sAsType = GetRegValue(GetProductKey(), sTypeName);
    sPrefix = GetRegValue(GetProductKey(), sPrefixName);
    return !sAsType.empty() && !sPrefix.empty();
}

void ClearAsTypeValues() {
    std::wstring sEmpty1, sEmpty2;
    for (int n = 1; n <= 99; ++n) ReadWriteAsType(n, sEmpty1, sEmpty2, true);
    // A longer list saved before leaves numbers above 99: remove them too,
    // as long as they run on.
    for (int n = 100;; ++n) {
        std::wstring sAsType, sPrefix;
        ReadWriteAsType(n, sAsType, sPrefix, false);
        if (sAsType.empty() && sPrefix.empty()) break;
        sEmpty1.clear();
        sEmpty2.clear();
        ReadWriteAsType(n, sEmpty1, sEmpty2, true);
    }
}

void SaveAsTypes() {
    ClearAsTypeValues();
    int n = 0;
    for (const auto& entry : gcolAsTypes) {
        if (entry->bDeleted) continue;
        std::wstring sAsType = entry->sAsType, sPrefix = entry->sAsTypePrefix;
        ReadWriteAsType(++n, sAsType, sPrefix, true);
    }
}

// ---------------------------------------------------------------------------
// The last type.

bool ReadWriteLastAsType(std::wstring& sAsType, bool bWrite) {
    if (bWrite) {
        SetRegValue(GetProductKey(), L"Last As Type", sAsType);
        return false;
    }
    sAsType = GetRegValue(GetProductKey(), L"Last As Type");
    return !sAsType.empty();
}

void SaveLastAsType(forms::Form& /*frm*/, forms::ListBox& lst) {
    std::wstring sAsType = GetSelectedAsType(lst);
    ReadWriteLastAsType(sAsType, true);
}

void SelectLastAsType(forms::Form& /*frm*/, forms::ListBox& lst) {
    std::wstring sAsType;
    if (ReadWriteLastAsType(sAsType, false))
        SelectListItemContaining(lst, sAsType);
    else if (lst.ListCount() > 0)
        lst.SetListIndex(0);
}

void SelectListItemContaining(forms::ListBox& lst, const std::wstring& sText) {
    for (int i = 0; i < lst.ListCount(); ++i)
        if (lst.List(i).find(sText) != std::wstring::npos) {
            lst.SetListIndex(i);
            return;
        }
}

// ---------------------------------------------------------------------------
// Window placement and splitter.

int32_t SplitterSetting(forms::Form& frm, int32_t nValue, bool bWrite) {
    if (bWrite) {
        SetRegValue(GetFormKey(frm), L"Splitter", std::to_wstring(nValue));
        return 0;
    }
    std::wstring s = GetRegValue(GetFormKey(frm), L"Splitter");
    if (s.empty()) return 0;
    double value = forms::RoundHalfEven(forms::LeadingNumber(s));
    // A number outside the 32-bit range is as unusable as no number.
    if (value < double(std::numeric_limits<int32_t>::min()) || value > double(std::numeric_limits<int32_t>::max()))
        return 0;
    return int32_t(value);
}

std::wstring FormatLocation(forms::Form& frm) {
    return std::to_wstring(frm.Left()) + L"," + std::to_wstring(frm.Top()) + L"," + std::to_wstring(frm.Width()) +
           L"," + std::to_wstring(frm.Height());
}

bool ParseLocation(const std::wstring& sText, int32_t& nLeft, int32_t& nTop, int32_t& nWidth, int32_t& nHeight) {
    size_t commas = 0;
    for (wchar_t c : sText) commas += c == L',';
    if (commas != 3) return false;
    int32_t* fields[] = {&nLeft, &nTop, &nWidth, &nHeight};
    size_t start = 0;
    int64_t sum = 0;
    for (int32_t* field : fields) {
        size_t comma = sText.find(L',', start);
        std::wstring part = sText.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
        if (!forms::TryTextToLong(part, *field)) return false;
        sum += *field;
        start = comma + 1;
    }
    return sum > 0 && sum <= std::numeric_limits<int32_t>::max();
}

std::wstring FormatWindowState(int16_t nState) {
    switch (nState) {
    case forms::vbNormal: return L"Normal";
    case forms::vbMinimized: return L"Minimized";
    case forms::vbMaximized: return L"Maximized";
    }
    return L"";
}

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
    if (nState == forms::vbNormal) SetRegValue(sKey, L"Location", FormatLocation(frm));
    return true;
}
