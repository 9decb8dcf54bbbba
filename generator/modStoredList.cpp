// Reading what the product key holds: the options of the main window and
// the type list, for the program and for the add-in alike.
#include "modStoredList.h"

#include "modQuillora.h"

#include <cstring>
#include <cwchar>
#include <map>

#include <windows.h>

using forms::Format00;

std::wstring GetCompanyKey() { return L"Software\\Varnholt\\"; }
std::wstring GetProductKey() { return GetCompanyKey() + L"VH Quillora"; }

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

// The styles of the statements: stored as "0" or "1", and the Private
// Type's name as typed; anything else reads as the default.
void StyleSettings(StatementOptions& options, bool bWrite) {
    const wchar_t kPrivateType[] = L"Private Type", kTypeName[] = L"Private Type Name",
                  kChangedEvent[] = L"Raise Changed Event", kFriend[] = L"Friend Setters";
    if (bWrite) {
        SetRegValue(GetProductKey(), kPrivateType, options.bPrivateType ? L"1" : L"0");
        SetRegValue(GetProductKey(), kTypeName, options.sTypeName);
        SetRegValue(GetProductKey(), kChangedEvent, options.bChangedEvent ? L"1" : L"0");
        SetRegValue(GetProductKey(), kFriend, options.bFriendSetters ? L"1" : L"0");
        return;
    }
    auto flag = [](const wchar_t* name) { return GetRegValue(GetProductKey(), name) == L"1"; };
    options.bPrivateType = flag(kPrivateType);
    options.bChangedEvent = flag(kChangedEvent);
    options.bFriendSetters = flag(kFriend);
    std::wstring sName = GetRegValue(GetProductKey(), kTypeName);
    options.sTypeName = !sName.empty() && IdentifierFault(sName).empty() ? sName : L"TClass";
}

// ---------------------------------------------------------------------------
// The stored type list (how it is saved: modQuilloraSettings.cpp).


std::wstring AsTypeValueName(int32_t n) { return kAsTypePrefix + Format00(n); }

// The number of a value named exactly as this program names an entry's
// values ("As Type 07", "As Type 123 Prefix"), or 0.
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

// Which entry and which of its values a value's name stands for.
bool EntryValueOf(const std::wstring& sValueName, int32_t& nNumber, EntryPart& part) {
    // The longer suffixes first: "As Type 01 Prefix" is no type value.
    for (EntryPart candidate : {kPrefixPart, kObjectPart, kTypePart})
        if (int32_t n = AsTypeNumberOf(sValueName, kEntrySuffixes[candidate])) {
            nNumber = n;
            part = candidate;
            return true;
        }
    return false;
}

// A text value as this program writes it: REG_SZ, its text followed by
// nothing but zeros. False for anything else.
bool StoredText(const RegRawValue& value, std::wstring& sText) {
    if (value.nType != REG_SZ || value.data.size() % sizeof(wchar_t) != 0) return false;
    std::wstring text(value.data.size() / sizeof(wchar_t), L'\0');
    if (!text.empty()) memcpy(&text[0], value.data.data(), value.data.size());
    size_t end = text.find(L'\0');
    if (end != std::wstring::npos) {
        if (text.find_first_not_of(L'\0', end) != std::wstring::npos) return false;
        text.resize(end);
    }
    sText = text;
    return true;
}

// A type name or prefix that can be stored and read back.
bool IsStorableText(const std::wstring& sText) {
    return !forms::Trim(sText).empty() && sText.size() <= size_t(kMaxAsTypeField);
}

// The kind flag: -1 not understood, else 0 (value), 1 (object) or 2
// (either).
int ObjectFlagOf(const RegRawValue& value) {
    if (value.nType == REG_DWORD && value.data.size() == 4) {
        uint32_t number = 0;
        memcpy(&number, value.data.data(), 4);
        return number <= 2 ? int(number) : -1;
    }
    std::wstring sText;
    if (!StoredText(value, sText)) return -1;
    std::wstring s = forms::LCase(sText);
    if (s == L"1" || s == L"true") return 1;
    if (s == L"2") return 2;
    if (s.empty() || s == L"0" || s == L"false") return 0;
    return -1;
}

// How a kind is stored: nothing for a value type.
std::wstring KindFlagText(AsTypeKind kind) {
    return kind == AsTypeKind::Object ? L"1" : kind == AsTypeKind::Either ? L"2" : L"";
}

Snapshot gSnapshot;

std::vector<RegRawValue> ProductKeyValues() {
    RegKeyStamp stamp;
    bool bStamped = GetRegKeyStamp(GetProductKey(), stamp);
    if (bStamped && gSnapshot.bValid && stamp == gSnapshot.stamp) return gSnapshot.values;
    // Stamped before reading: a write while we read changes the stamp, and
    // the next look reads again.
    std::vector<RegRawValue> values = GetRegRawValues(GetProductKey());
    gSnapshot = {bStamped, stamp, values};
    return values;
}

// After a save whose every write went through: the values it left.
void RememberSavedValues(const std::vector<RegRawValue>& before, const std::vector<StoredEntry>& entries) {
    Snapshot snapshot;
    for (const RegRawValue& value : before) {
        int32_t n = 0;
        EntryPart part = kTypePart;
        if (!EntryValueOf(value.sName, n, part) && value.sName != kSaving) snapshot.values.push_back(value);
    }
    auto text = [](const std::wstring& sName, const std::wstring& sText) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(sText.c_str());
        return RegRawValue{sName, REG_SZ,
                           std::vector<unsigned char>(bytes, bytes + (sText.size() + 1) * sizeof(wchar_t))};
    };
    int32_t n = 0;
    for (const StoredEntry& entry : entries) {
        std::wstring sName = AsTypeValueName(++n);
        snapshot.values.push_back(text(sName, entry.sAsType));
        snapshot.values.push_back(text(sName + kEntrySuffixes[kPrefixPart], entry.sPrefix));
        if (entry.kind != AsTypeKind::Value)
            snapshot.values.push_back(text(sName + kEntrySuffixes[kObjectPart], KindFlagText(entry.kind)));
    }
    snapshot.bValid = GetRegKeyStamp(GetProductKey(), snapshot.stamp) &&
                      snapshot.stamp.nValues == snapshot.values.size();
    gSnapshot = std::move(snapshot);
}

void ReadStoredList(StoredList& list) {
    list.values = ProductKeyValues();
    std::map<int32_t, StoredValues> byNumber;
    for (const RegRawValue& value : list.values) {
        int32_t n = 0;
        EntryPart part = kTypePart;
        if (EntryValueOf(value.sName, n, part)) byNumber[n].parts[part] = &value;
    }
    list.bAnyEntry = !byNumber.empty();
    for (const auto& numbered : byNumber) {
        const StoredValues& stored = numbered.second;
        StoredEntry entry;
        bool readable = stored.parts[kTypePart] && stored.parts[kPrefixPart] &&
                        StoredText(*stored.parts[kTypePart], entry.sAsType) &&
                        StoredText(*stored.parts[kPrefixPart], entry.sPrefix) && IsStorableText(entry.sAsType) &&
                        IsStorableText(entry.sPrefix);
        if (!readable) {
            for (const RegRawValue* value : stored.parts)
                if (value) list.unreadable.push_back(value);
            continue;
        }
        if (stored.parts[kObjectPart]) {
            int flag = ObjectFlagOf(*stored.parts[kObjectPart]);
            // The type is usable without its flag; the flag is kept aside.
            if (flag < 0) list.unreadable.push_back(stored.parts[kObjectPart]);
            if (flag > 0) entry.kind = AsTypeKind(flag);
        }
        list.entries.push_back(std::move(entry));
    }
}

AsTypeKind StoredKindOf(const std::wstring& sAsType) {
    StoredList stored;
    ReadStoredList(stored);
    std::wstring name = forms::LCase(forms::Trim(sAsType));
    for (const StoredEntry& entry : stored.entries)
        if (forms::LCase(forms::Trim(entry.sAsType)) == name) return entry.kind;
    // A type the list does not know: as Edit As Type would guess it.
    return IsVbValueType(sAsType) ? AsTypeKind::Value : AsTypeKind::Object;
}
