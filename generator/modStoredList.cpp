// Reading what the product key holds: the options of the main window and
// the type list, for the program and for the add-in alike.
#include "modStoredList.h"

#include "modQuillora.h"

#include <algorithm>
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
        SetProductValue(L"Declarations Field Prefix", sPrefix);
        SetProductValue(L"Declarations Field Tab", std::to_wstring(nAddTab));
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
        SetProductValue(kPrivateType, options.bPrivateType ? L"1" : L"0");
        SetProductValue(kTypeName, options.sTypeName);
        SetProductValue(kChangedEvent, options.bChangedEvent ? L"1" : L"0");
        SetProductValue(kFriend, options.bFriendSetters ? L"1" : L"0");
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

// ---------------------------------------------------------------------------
// The values of a long list kept for the next start: one value of the
// subkey "Cache", with the product key's stamp (last write and number of
// values) they were read under. A start that finds the key's stamp the same
// takes them from there in one read instead of one read a value; any other
// writer changes the stamp, and the key is read again. The program's own
// writes keep the cache current.

namespace {

const wchar_t kCacheKey[] = L"Cache";
const wchar_t kCacheValue[] = L"Product Key Values";
const uint32_t kCacheMagic = 0x31514856;  // "VHQ1"
// Below this many values a key is read fast enough without.
const unsigned long kCacheFrom = 3000;
int gnFullReads = 0;

std::wstring CacheKey() { return GetProductKey() + L"\\" + kCacheKey; }

void Put32(std::vector<unsigned char>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back((unsigned char)(value >> (8 * i)));
}

std::vector<unsigned char> Serialized(const Snapshot& snapshot) {
    std::vector<unsigned char> out;
    Put32(out, kCacheMagic);
    Put32(out, uint32_t(snapshot.stamp.nLastWrite));
    Put32(out, uint32_t(snapshot.stamp.nLastWrite >> 32));
    Put32(out, uint32_t(snapshot.stamp.nValues));
    for (const RegRawValue& value : snapshot.values) {
        Put32(out, uint32_t(value.sName.size()));
        const auto* name = reinterpret_cast<const unsigned char*>(value.sName.data());
        out.insert(out.end(), name, name + value.sName.size() * sizeof(wchar_t));
        Put32(out, uint32_t(value.nType));
        Put32(out, uint32_t(value.data.size()));
        out.insert(out.end(), value.data.begin(), value.data.end());
    }
    return out;
}

// False for anything that is not exactly what Serialized writes.
bool Deserialized(const std::vector<unsigned char>& in, Snapshot& snapshot) {
    size_t at = 0;
    auto get32 = [&](uint32_t& value) {
        if (in.size() - at < 4) return false;
        value = uint32_t(in[at]) | uint32_t(in[at + 1]) << 8 | uint32_t(in[at + 2]) << 16 | uint32_t(in[at + 3]) << 24;
        at += 4;
        return true;
    };
    uint32_t magic = 0, low = 0, high = 0, count = 0;
    if (!get32(magic) || magic != kCacheMagic || !get32(low) || !get32(high) || !get32(count)) return false;
    snapshot = Snapshot();
    snapshot.stamp.nLastWrite = (unsigned long long)high << 32 | low;
    snapshot.stamp.nValues = count;
    while (at < in.size()) {
        RegRawValue value;
        uint32_t nameLength = 0, type = 0, dataLength = 0;
        if (!get32(nameLength) || (in.size() - at) / sizeof(wchar_t) < nameLength) return false;
        value.sName.resize(nameLength);
        memcpy(&value.sName[0], in.data() + at, nameLength * sizeof(wchar_t));
        at += nameLength * sizeof(wchar_t);
        if (!get32(type) || !get32(dataLength) || in.size() - at < dataLength) return false;
        value.nType = type;
        value.data.assign(in.begin() + long(at), in.begin() + long(at + dataLength));
        at += dataLength;
        snapshot.values.push_back(std::move(value));
    }
    if (snapshot.values.size() != count) return false;
    snapshot.bValid = true;
    return true;
}

bool LoadCache(Snapshot& snapshot) {
    for (const RegRawValue& value : GetRegRawValues(CacheKey()))
        if (_wcsicmp(value.sName.c_str(), kCacheValue) == 0 && value.nType == REG_BINARY)
            return Deserialized(value.data, snapshot);
    return false;
}

}  // namespace

void KeepStoredValuesForNextStart() {
    if (!gSnapshot.bValid || gSnapshot.stamp.nValues < kCacheFrom) return;
    RegKeyStamp now;
    if (!GetRegKeyStamp(GetProductKey(), now) || !(now == gSnapshot.stamp)) return;
    Snapshot cached;
    if (LoadCache(cached) && cached.stamp == now) return;  // current already
    SetRegRawValue(CacheKey(), {kCacheValue, REG_BINARY, Serialized(gSnapshot)});
    // Making the subkey the first time is a write to the product key: the
    // values are the same, the stamp is new.
    RegKeyStamp after;
    if (GetRegKeyStamp(GetProductKey(), after) && !(after == now) && after.nValues == now.nValues) {
        gSnapshot.stamp = after;
        SetRegRawValue(CacheKey(), {kCacheValue, REG_BINARY, Serialized(gSnapshot)});
    }
}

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

std::vector<RegRawValue> ProductKeyValues() {
    RegKeyStamp stamp;
    bool bStamped = GetRegKeyStamp(GetProductKey(), stamp);
    if (bStamped && gSnapshot.bValid && stamp == gSnapshot.stamp) return gSnapshot.values;
    if (bStamped && stamp.nValues >= kCacheFrom) {
        Snapshot cached;
        if (LoadCache(cached) && cached.stamp == stamp) {
            gSnapshot = std::move(cached);
            return gSnapshot.values;
        }
    }
    // Stamped before reading: a write while we read changes the stamp, and
    // the next look reads again.
    ++gnFullReads;
    std::vector<RegRawValue> values = GetRegRawValues(GetProductKey());
    gSnapshot = {bStamped && stamp.nValues == values.size(), stamp, values};
    KeepStoredValuesForNextStart();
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
    KeepStoredValuesForNextStart();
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

AsTypeKind StoredKindOf(const std::wstring& sAsType) {
    StoredList stored;
    ReadStoredList(stored);
    std::wstring name = forms::LCase(forms::Trim(sAsType));
    for (const StoredEntry& entry : stored.entries)
        if (forms::LCase(forms::Trim(entry.sAsType)) == name) return AssignedKind(sAsType, entry.kind);
    // A type the list does not know: as Edit As Type would guess it.
    return IsVbValueType(sAsType) || IsArrayType(sAsType) ? AsTypeKind::Value : AsTypeKind::Object;
}
