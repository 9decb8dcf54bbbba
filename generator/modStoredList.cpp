// Reading what the product key holds: the options of the main window and
// the type list, for the program and for the add-in alike.
#include "modStoredList.h"

#include "modQuillora.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <map>
#include <memory>

#include <windows.h>

using forms::Format00;

std::wstring GetCompanyKey() { return L"Software\\Varnholt\\"; }
std::wstring GetProductKey() { return GetCompanyKey() + L"VH Quillora"; }

// ---------------------------------------------------------------------------
// Declaration options.
//
// A stored option this program does not understand (another program's, a
// later version's, a hand edit) is not replaced at the end of a run: the
// default stands in for it during the run, and only a change the user makes
// to that option is written over it.

namespace {

// A DWORD value: false for any other type or size.
bool StoredNumber(const RegRawValue& value, uint32_t& number) {
    if (value.nType != REG_DWORD || value.data.size() != sizeof number) return false;
    memcpy(&number, value.data.data(), sizeof number);
    return true;
}

// The options read this run whose stored value was not understood: that
// value, and the one used instead.
struct NotUnderstood {
    RegRawValue stored;
    std::wstring sStandIn;
};
std::map<std::wstring, NotUnderstood> gOptionsNotUnderstood;

// A flag as "0" or "1" (or "false"/"true") text, or as a DWORD 0 or 1; -1
// for anything else. An empty text asks for the default, like a missing value.
int FlagOf(const RegRawValue& value, bool bDefault) {
    uint32_t dword = 0;
    if (StoredNumber(value, dword)) return dword <= 1 ? int(dword) : -1;
    std::wstring sText;
    if (!StoredText(value, sText)) return -1;
    std::wstring s = forms::LCase(forms::Trim(sText));
    if (s.empty()) return bDefault ? 1 : 0;
    if (s == L"true") return 1;
    if (s == L"false") return 0;
    // A number as Visual Basic converts text to one: " 1 " and "1.4" are 1.
    int32_t number = 0;
    return forms::TryTextToLong(sText, number) && (number == 0 || number == 1) ? int(number) : -1;
}

bool ReadFlag(const wchar_t* sName, bool bDefault) {
    RegRawValue value;
    if (!GetRegRawValue(GetProductKey(), sName, value)) return bDefault;
    int flag = FlagOf(value, bDefault);
    if (flag >= 0) return flag == 1;
    gOptionsNotUnderstood[sName] = {value, bDefault ? L"1" : L"0"};
    return bDefault;
}

// Writes an option, unless it still holds the stand-in for a value that was
// not understood and that value is still there.
void WriteOption(const wchar_t* sName, const std::wstring& sData) {
    auto found = gOptionsNotUnderstood.find(sName);
    if (found != gOptionsNotUnderstood.end() && found->second.sStandIn == sData) {
        RegRawValue now;
        const RegRawValue& then = found->second.stored;
        if (GetRegRawValue(GetProductKey(), sName, now) && now.nType == then.nType && now.data == then.data) return;
    }
    SetProductValue(sName, sData);
}

}  // namespace

void DeclarationFieldSettings(std::wstring& sPrefix, int16_t& nAddTab, bool bWrite) {
    const wchar_t kPrefix[] = L"Declarations Field Prefix", kTab[] = L"Declarations Field Tab";
    if (bWrite) {
        SetProductValue(kPrefix, sPrefix);
        WriteOption(kTab, std::to_wstring(nAddTab));
        return;
    }
    std::wstring s = GetRegValue(GetProductKey(), kPrefix);
    sPrefix = s.empty() ? L"m" : s;
    nAddTab = ReadFlag(kTab, false) ? 1 : 0;
}

// The styles of the statements: stored as "0" or "1", and the Private
// Type's name as typed.
void StyleSettings(StatementOptions& options, bool bWrite) {
    const wchar_t kPrivateType[] = L"Private Type", kTypeName[] = L"Private Type Name",
                  kChangedEvent[] = L"Raise Changed Event", kFriend[] = L"Friend Setters";
    if (bWrite) {
        WriteOption(kPrivateType, options.bPrivateType ? L"1" : L"0");
        WriteOption(kTypeName, options.sTypeName);
        WriteOption(kChangedEvent, options.bChangedEvent ? L"1" : L"0");
        WriteOption(kFriend, options.bFriendSetters ? L"1" : L"0");
        return;
    }
    options.bPrivateType = ReadFlag(kPrivateType, false);
    options.bChangedEvent = ReadFlag(kChangedEvent, false);
    options.bFriendSetters = ReadFlag(kFriend, false);
    options.sTypeName = L"TClass";
    RegRawValue value;
    std::wstring sName;
    if (GetRegRawValue(GetProductKey(), kTypeName, value)) {
        bool bUsable = StoredText(value, sName) && IdentifierFault(sName).empty() &&
                       forms::LCase(sName) != kBackingName;
        if (bUsable)
            options.sTypeName = sName;
        else if (!forms::Trim(sName).empty() || value.nType != REG_SZ)
            gOptionsNotUnderstood[kTypeName] = {value, options.sTypeName};
    }
}

// Whether the add-in's module commands show what they will do before they
// do it: on unless the user turned it off.
namespace {
const wchar_t kPreviewBeforeChanging[] = L"Preview before changing";
}  // namespace

bool PreviewBeforeChanging() { return ReadFlag(kPreviewBeforeChanging, true); }

void SetPreviewBeforeChanging(bool bPreview) { WriteOption(kPreviewBeforeChanging, bPreview ? L"1" : L"0"); }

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
    uint32_t dword = 0;
    if (StoredNumber(value, dword)) return dword <= 2 ? int(dword) : -1;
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

namespace {

int gnFullReads = 0;

}  // namespace

int ProductKeyFullReads() { return gnFullReads; }

bool SetProductValue(const std::wstring& sName, const std::wstring& sData) {
    RegKeyStamp before;
    bool bKnown = gSnapshot.bValid && GetRegKeyStamp(GetProductKey(), before) && before == gSnapshot.stamp;
    bool bWritten = SetRegValue(GetProductKey(), sName, sData);
    if (!bKnown) {
        gSnapshot = Snapshot();
        return bWritten;
    }
    // What the key holds now: the values known, this one changed.
    auto& values = gSnapshot.values;
    auto same = std::find_if(values.begin(), values.end(),
                             [&](const RegRawValue& value) { return _wcsicmp(value.sName.c_str(), sName.c_str()) == 0; });
    bool bBlank = forms::Trim(sData).empty();
    if (bBlank && same != values.end()) values.erase(same);
    if (!bBlank) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(sData.c_str());
        RegRawValue value{sName, REG_SZ, std::vector<unsigned char>(bytes, bytes + (sData.size() + 1) * sizeof(wchar_t))};
        if (same != values.end())
            *same = value;
        else
            values.push_back(value);
    }
    RegKeyStamp after;
    gSnapshot.bValid = bWritten && GetRegKeyStamp(GetProductKey(), after) && after.nValues == values.size();
    gSnapshot.stamp = after;
    return bWritten;
}

std::vector<RegRawValue> ProductKeyValues(bool bFromKey) {
    RegKeyStamp stamp;
    bool bStamped = GetRegKeyStamp(GetProductKey(), stamp);
    if (!bFromKey && bStamped && gSnapshot.bValid && stamp == gSnapshot.stamp) return gSnapshot.values;
    // Stamped before reading: a write while we read changes the stamp, and
    // the next look reads again.
    ++gnFullReads;
    std::vector<RegRawValue> values = GetRegRawValues(GetProductKey());
    gSnapshot = {bStamped && stamp.nValues == values.size(), stamp, values};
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

void ReadStoredList(StoredList& list, bool bFromKey) {
    list.values = ProductKeyValues(bFromKey);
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
                        IsStorableText(entry.sPrefix) && AsTypeNameFault(entry.sAsType).empty();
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

const std::vector<DefaultAsType>& DefaultAsTypes() {
    static const std::vector<DefaultAsType> types = {
        {L"Boolean", L"b"}, {L"Byte", L"c"},   {L"Date", L"d"},   {L"Double", L"f"},    {L"Integer", L"i"},
        {L"Long", L"l"},    {L"Single", L"r"}, {L"String", L"s"}, {L"Variant", L"vnt"},
    };
    return types;
}

std::function<AsTypeKind(const std::wstring& sAsType)> StoredKinds() {
    StoredList stored;
    ReadStoredList(stored);
    auto kinds = std::make_shared<std::map<std::wstring, AsTypeKind>>();
    for (const StoredEntry& entry : stored.entries) kinds->emplace(forms::LCase(forms::Trim(entry.sAsType)), entry.kind);
    return [kinds](const std::wstring& sAsType) {
        auto known = kinds->find(forms::LCase(forms::Trim(sAsType)));
        if (known != kinds->end()) return AssignedKind(sAsType, known->second);
        // A type the list does not know: as Edit As Type would guess it.
        return IsVbValueType(sAsType) || IsArrayType(sAsType) ? AsTypeKind::Value : AsTypeKind::Object;
    };
}
