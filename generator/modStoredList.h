// What the product key holds, read the same way by the program and the
// add-in: the type list's values and the options of the main window.
#pragma once

#include "modRegistry.h"
#include "modStatements.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr wchar_t kAsTypePrefix[] = L"As Type ";
inline constexpr wchar_t kSaving[] = L"As Type List Being Saved";
inline constexpr wchar_t kUnreadableKey[] = L"Unreadable";
enum EntryPart { kTypePart, kPrefixPart, kObjectPart };
inline constexpr const wchar_t* kEntrySuffixes[] = {L"", L" Prefix", L" Object"};

std::wstring AsTypeValueName(int32_t n);
// The number of a value named exactly as this program names an entry's
// values ("As Type 07", "As Type 123 Prefix"), or 0.
int32_t AsTypeNumberOf(const std::wstring& sValueName, const std::wstring& sSuffix);
// Which entry and which of its values a value's name stands for.
bool EntryValueOf(const std::wstring& sValueName, int32_t& nNumber, EntryPart& part);
// A text value as this program writes it; false for anything else.
bool StoredText(const RegRawValue& value, std::wstring& sText);
// A type name or prefix that can be stored and read back.
bool IsStorableText(const std::wstring& sText);
// The kind flag: -1 not understood, else 0, 1 or 2.
int ObjectFlagOf(const RegRawValue& value);
// How a kind is stored: nothing for a value type.
std::wstring KindFlagText(AsTypeKind kind);

struct StoredValues {
    const RegRawValue* parts[3] = {nullptr, nullptr, nullptr};
};

// The list a new user has: each type and its prefix, in order.
struct DefaultAsType {
    const wchar_t* sAsType;
    const wchar_t* sPrefix;
};
const std::vector<DefaultAsType>& DefaultAsTypes();

struct StoredEntry {
    std::wstring sAsType, sPrefix;
    AsTypeKind kind = AsTypeKind::Value;
};

// What the product key holds of the list: the entries that can be read, in
// number order, and the values that cannot, to be kept aside.
struct StoredList {
    std::vector<RegRawValue> values;  // every value of the key
    std::vector<StoredEntry> entries;
    std::vector<const RegRawValue*> unreadable;
    bool bAnyEntry = false;  // a value of some entry, readable or not
};

// The product key's values as this program's own load or save last saw
// them, with the key's stamp of that moment, so that the reload after a save
// and a save after a load need not read a long key again. Only this process
// keeps it; the key's stamp tells whether anything else wrote since.
struct Snapshot {
    bool bValid = false;
    RegKeyStamp stamp;
    std::vector<RegRawValue> values;
};
extern Snapshot gSnapshot;

// The values, from the snapshot while it is current; bFromKey: read from the
// key itself, as a save does before it deletes or renumbers anything.
std::vector<RegRawValue> ProductKeyValues(bool bFromKey = false);
// Writes a value of the product key (blank: deletes it), keeping what is
// known of the key current.
bool SetProductValue(const std::wstring& sName, const std::wstring& sData);
// For tests: how many times the product key was read value by value.
int ProductKeyFullReads();
// Remembers what a save left in the key, for the next read.
void RememberSavedValues(const std::vector<RegRawValue>& before, const std::vector<StoredEntry>& entries);
// The list's readable entries in number order, and what cannot be read.
void ReadStoredList(StoredList& list, bool bFromKey = false);
