// What the program remembers between runs: the declaration options, the
// type list, the last type, the window placement and the splitter.
#include "modQuillora.h"
#include "modRegistry.h"
#include "modStoredList.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <cstring>
#include <limits>
#include <map>

#include <windows.h>

using forms::Format00;

int32_t glSplitter = 0;

// ---------------------------------------------------------------------------
// The stored type list: "As Type 01", "As Type 01 Prefix" and, for an object
// type, "As Type 01 Object" = "1" ("2" for a type that holds either); and so
// on.
//
// A save rewrites many values, and the program may be stopped between any
// two of them. So the whole new list is first written into one value of its
// own, in one step; from then on that value is the list. Then the numbered
// values are rewritten and the extra value deleted. A load that finds it
// takes the list from it and finishes the save. Programs that know only the
// numbered values never look at it.
//
// A stored entry this program cannot read (a value too long, of another
// type, empty, without its partner) or a flag it does not understand is
// never lost: before a save rewrites the numbered values, such values are
// copied, unchanged, into the key "Unreadable" below the product key.

namespace {

// Copies values aside, each once: a copy already there is not made again;
// another value of the same name is kept beside it under a numbered name.
// False when a copy could not be written.
bool SetAside(const std::vector<const RegRawValue*>& values) {
    if (values.empty()) return true;
    std::wstring sKey = GetProductKey() + L"\\" + kUnreadableKey;
    std::vector<RegRawValue> kept = GetRegRawValues(sKey);
    auto find = [&kept](const std::wstring& sName) -> const RegRawValue* {
        for (const RegRawValue& value : kept)
            if (forms::LCase(value.sName) == forms::LCase(sName)) return &value;
        return nullptr;
    };
    for (const RegRawValue* value : values) {
        RegRawValue copy = *value;
        bool already = false;
        for (int n = 2;; ++n) {
            const RegRawValue* there = find(copy.sName);
            if (!there) break;
            if (there->nType == copy.nType && there->data == copy.data) {
                already = true;
                break;
            }
            copy.sName = value->sName + L" (" + std::to_wstring(n) + L")";
        }
        if (already) continue;
        if (!SetRegRawValue(sKey, copy)) return false;
        kept.push_back(copy);
    }
    return true;
}

// Only entries with a name and a prefix that can be read back are stored.
std::vector<StoredEntry> StorableEntries() {
    std::vector<StoredEntry> entries;
    for (const auto& entry : gcolAsTypes) {
        if (entry->bDeleted || !IsStorableText(entry->sAsType) || !IsStorableText(entry->sAsTypePrefix)) continue;
        entries.push_back({entry->sAsType, entry->sAsTypePrefix, entry->kind});
    }
    return entries;
}

// Rewrites the numbered values; a value that holds what it should already
// is left as it is, so a long list with few changes costs few writes.
bool WriteNumberedAsTypes(const std::vector<StoredEntry>& entries, const std::vector<RegRawValue>& before) {
    std::map<std::wstring, const RegRawValue*> stored;
    for (const RegRawValue& value : before) stored[value.sName] = &value;
    RegValueWriter writer(GetProductKey());
    bool bAllWritten = true;
    auto write = [&](const std::wstring& sName, const std::wstring& sData) {
        auto there = stored.find(sName);
        std::wstring sText;
        if (sData.empty()) {
            if (there == stored.end()) return;
        } else if (there != stored.end() && StoredText(*there->second, sText) && sText == sData &&
                   there->second->data.size() == (sData.size() + 1) * sizeof(wchar_t)) {
            return;
        }
        bAllWritten &= writer.Set(sName, sData);
    };
    int32_t n = 0;
    for (const StoredEntry& entry : entries) {
        std::wstring sName = AsTypeValueName(++n);
        write(sName, entry.sAsType);
        write(sName + kEntrySuffixes[kPrefixPart], entry.sPrefix);
        write(sName + kEntrySuffixes[kObjectPart], KindFlagText(entry.kind));
    }
    // Whatever an earlier, longer list left behind goes, at any number.
    for (const RegRawValue& value : before) {
        int32_t number = 0;
        EntryPart part = kTypePart;
        if (EntryValueOf(value.sName, number, part) && number > n) bAllWritten &= writer.Set(value.sName, L"");
    }
    return bAllWritten;
}

// False when the save could not begin: what it would delete could not be
// set aside first, and the key is left as it was.
bool SaveEntries(const std::vector<StoredEntry>& entries, bool bSetAside) {
    // What is deleted or renumbered is what the key itself holds now.
    StoredList stored;
    ReadStoredList(stored, true);
    if (bSetAside && !SetAside(stored.unreadable)) return false;
    // Earlier versions kept a copy of a long list's values in the subkey
    // "Cache"; nothing reads it any more.
    DeleteRegSubkey(GetProductKey() + L"\\Cache");
    std::vector<std::wstring> list;
    list.reserve(entries.size() * 3);
    for (const StoredEntry& entry : entries) {
        list.push_back(entry.sAsType);
        list.push_back(entry.sPrefix);
        list.push_back(std::to_wstring(int(entry.kind)));
    }
    bool bAllWritten = SetRegTextList(GetProductKey(), kSaving, list);
    bAllWritten = WriteNumberedAsTypes(entries, stored.values) && bAllWritten;
    bAllWritten = SetRegValue(GetProductKey(), kSaving, L"") && bAllWritten;
    if (bAllWritten)
        RememberSavedValues(stored.values, entries);
    else
        gSnapshot = Snapshot();
    return true;
}

}  // namespace

bool LoadStoredAsTypes(bool& bAnyStored) {
    std::vector<std::wstring> saving;
    if (GetRegTextList(GetProductKey(), kSaving, saving) && saving.size() % 3 == 0) {
        // A save was stopped half-way: its list is the one that counts. What
        // had to be set aside was set aside before it began.
        std::vector<StoredEntry> entries;
        for (size_t i = 0; i < saving.size(); i += 3)
            entries.push_back({saving[i], saving[i + 1],
                               saving[i + 2] == L"2"   ? AsTypeKind::Either
                               : saving[i + 2] == L"1" ? AsTypeKind::Object
                                                       : AsTypeKind::Value});
        SaveEntries(entries, false);
    }
    // Every readable entry, in number order; a missing or unreadable number
    // is passed over, not taken for the end of the list.
    StoredList stored;
    ReadStoredList(stored);
    int32_t n = 0;
    for (const StoredEntry& entry : stored.entries) AddAsType(entry.sAsType, entry.sPrefix, ++n, entry.kind);
    bAnyStored = stored.bAnyEntry;
    return n > 0;
}

bool SaveAsTypes() { return SaveEntries(StorableEntries(), true); }

// ---------------------------------------------------------------------------
// The last type.

bool ReadWriteLastAsType(std::wstring& sAsType, bool bWrite) {
    if (bWrite) {
        SetProductValue(L"Last As Type", sAsType);
        return false;
    }
    sAsType = GetRegValue(GetProductKey(), L"Last As Type");
    return !sAsType.empty();
}

void SaveLastAsType(forms::ListBox& lst) {
    std::wstring sAsType = GetSelectedAsType(lst);
    ReadWriteLastAsType(sAsType, true);
}

// The line of the type of that name; only when there is none, the first
// line that contains the name (as earlier versions chose). A type the list
// no longer has leaves the first line selected, as a first start does, so
// that a type is always chosen; what is stored changes only when the user
// closes with OK.
void SelectLastAsType(forms::ListBox& lst) {
    std::wstring sAsType;
    if (ReadWriteLastAsType(sAsType, false)) {
        for (int i = 0; i < lst.ListCount(); ++i) {
            const clsAsType* entry = gcolAsTypes.Item(std::to_wstring(lst.ItemData(i)));
            if (entry && entry->sAsType == sAsType) {
                lst.SetListIndex(i);
                return;
            }
        }
        if (SelectListItemContaining(lst, sAsType)) return;
    }
    if (lst.ListCount() > 0) lst.SetListIndex(0);
}

bool SelectListItemContaining(forms::ListBox& lst, const std::wstring& sText) {
    for (int i = 0; i < lst.ListCount(); ++i)
        if (lst.List(i).find(sText) != std::wstring::npos) {
            lst.SetListIndex(i);
            return true;
        }
    return false;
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

