// What the program remembers between runs: the declaration options, the
// type list, the last type, the window placement and the splitter.
#include "modQuillora.h"
#include "modRegistry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cwchar>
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
// The stored type list: "As Type 01", "As Type 01 Prefix" and, for an object
// type, "As Type 01 Object" = "1"; and so on.
//
// A save rewrites many values, and the program may be stopped between any
// two of them. So the whole new list is first written into one value of its
// own, in one step; from then on that value is the list. Then the numbered
// values are rewritten and the extra value deleted. A load that finds it
// takes the list from it and finishes the save. Programs that know only the
// numbered values never look at it.

namespace {

const wchar_t kAsTypePrefix[] = L"As Type ";
const wchar_t kSaving[] = L"As Type List Being Saved";
const wchar_t* const kEntrySuffixes[] = {L"", L" Prefix", L" Object"};

std::wstring AsTypeValueName(int32_t n) { return kAsTypePrefix + Format00(n); }

// The number of a value named exactly as this program names an entry's
// type value ("As Type 07", "As Type 123"), or 0.
int32_t AsTypeNumberOf(const std::wstring& sValueName, const std::wstring& sSuffix) {
    size_t lead = wcslen(kAsTypePrefix);
    if (sValueName.size() <= lead + sSuffix.size()) return 0;
    if (forms::LCase(sValueName.substr(0, lead)) != forms::LCase(kAsTypePrefix)) return 0;
    if (forms::LCase(sValueName.substr(sValueName.size() - sSuffix.size())) != forms::LCase(sSuffix)) return 0;
    std::wstring digits = sValueName.substr(lead, sValueName.size() - lead - sSuffix.size());
    int64_t n = 0;
    for (wchar_t c : digits) {
        if (c < L'0' || c > L'9') return 0;
        n = n * 10 + (c - L'0');
        if (n > INT32_MAX) return 0;
    }
    // "As Type 7" or "As Type 007" is some other program's value.
    if (n < 1 || Format00(long(n)) != digits) return 0;
    return int32_t(n);
}

struct StoredEntry {
    std::wstring sAsType, sPrefix;
    bool bObject = false;
};

// Only entries with a name and a prefix can be stored and read back.
std::vector<StoredEntry> StorableEntries() {
    std::vector<StoredEntry> entries;
    for (const auto& entry : gcolAsTypes) {
        if (entry->bDeleted || forms::Trim(entry->sAsType).empty() || forms::Trim(entry->sAsTypePrefix).empty())
            continue;
        entries.push_back({entry->sAsType, entry->sAsTypePrefix, entry->bObject});
    }
    return entries;
}

void WriteNumberedAsTypes(std::vector<StoredEntry> entries) {
    int32_t n = 0;
    for (StoredEntry& entry : entries) ReadWriteAsType(++n, entry.sAsType, entry.sPrefix, entry.bObject, true);
    // Whatever an earlier, longer list left behind goes, at any number.
    std::wstring sKey = GetProductKey();
    for (const std::wstring& sName : GetRegValueNames(sKey))
        for (const wchar_t* sSuffix : kEntrySuffixes) {
            int32_t number = AsTypeNumberOf(sName, sSuffix);
            if (number > n) SetRegValue(sKey, sName, L"");
        }
}

}  // namespace

bool ReadWriteAsType(int32_t nNumber, std::wstring& sAsType, std::wstring& sPrefix, bool& bObject, bool bWrite) {
    std::wstring sTypeName = AsTypeValueName(nNumber);
    std::wstring sPrefixName = sTypeName + L" Prefix";
    std::wstring sObjectName = sTypeName + L" Object";
    if (bWrite) {
        SetRegValue(GetProductKey(), sTypeName, sAsType);
        SetRegValue(GetProductKey(), sPrefixName, sPrefix);
        SetRegValue(GetProductKey(), sObjectName, bObject ? L"1" : L"");
        return false;
    }
    sAsType = GetRegValue(GetProductKey(), sTypeName);
    sPrefix = GetRegValue(GetProductKey(), sPrefixName);
    bObject = GetRegValue(GetProductKey(), sObjectName) == L"1";
    return !sAsType.empty() && !sPrefix.empty();
}

std::vector<int32_t> StoredAsTypeNumbers() {
    std::vector<int32_t> numbers;
    for (const std::wstring& sName : GetRegValueNames(GetProductKey()))
        if (int32_t n = AsTypeNumberOf(sName, L"")) numbers.push_back(n);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

bool LoadStoredAsTypes() {
    std::vector<std::wstring> saving;
    if (GetRegTextList(GetProductKey(), kSaving, saving) && !saving.empty() && saving.size() % 3 == 0) {
        // A save was stopped half-way: its list is the one that counts.
        int32_t n = 0;
        for (size_t i = 0; i < saving.size(); i += 3)
            AddAsType(saving[i], saving[i + 1], ++n, saving[i + 2] == L"1");
        SaveAsTypes();
        return true;
    }
    // Every readable entry, in number order; a missing or unreadable number
    // is passed over, not taken for the end of the list.
    int32_t n = 0;
    for (int32_t number : StoredAsTypeNumbers()) {
        std::wstring sAsType, sPrefix;
        bool bObject = false;
        if (ReadWriteAsType(number, sAsType, sPrefix, bObject, false)) AddAsType(sAsType, sPrefix, ++n, bObject);
    }
    return n > 0;
}

void SaveAsTypes() {
    std::vector<StoredEntry> entries = StorableEntries();
    std::vector<std::wstring> list;
    list.reserve(entries.size() * 3);
    for (const StoredEntry& entry : entries) {
        list.push_back(entry.sAsType);
        list.push_back(entry.sPrefix);
        list.push_back(entry.bObject ? L"1" : L"0");
    }
    SetRegTextList(GetProductKey(), kSaving, list);
    WriteNumberedAsTypes(std::move(entries));
    SetRegTextList(GetProductKey(), kSaving, {});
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

void SaveLastAsType(forms::ListBox& lst) {
    std::wstring sAsType = GetSelectedAsType(lst);
    ReadWriteLastAsType(sAsType, true);
}

void SelectLastAsType(forms::ListBox& lst) {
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
