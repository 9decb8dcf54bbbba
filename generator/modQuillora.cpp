// The As-Type catalogue and how list boxes show it.
#include "modQuillora.h"
#include "modStoredList.h"

#include "frmEditType.h"

#include <algorithm>
#include <memory>

AsTypeCollection gcolAsTypes;

namespace {

void SelectLineWithKey(forms::ListBox& lst, const std::wstring& sKey) {
    for (int i = 0; i < lst.ListCount(); ++i)
        if (std::to_wstring(lst.ItemData(i)) == sKey) lst.SetSelected(i, true);
}

}  // namespace

// A line leads to its entry only through its item data: the entry's key.
clsAsType* GetSelectedAsTypeEntry(forms::ListBox& lst) {
    int index = lst.ListIndex();
    if (index < 0) return nullptr;
    return gcolAsTypes.Item(std::to_wstring(lst.ItemData(index)));
}

// The stored list is read in LoadStoredAsTypes (with the rest of what is
// stored); without one the defaults are taken, and stored when nothing of
// a list is there: entries that could not be read stay as they are until
// the user saves a list.
void LoadAsTypes() {
    gcolAsTypes = AsTypeCollection();
    bool bAnyStored = false;
    if (LoadStoredAsTypes(bAnyStored)) return;
    int32_t n = 0;
    for (const DefaultAsType& entry : DefaultAsTypes()) AddAsType(entry.sAsType, entry.sPrefix, ++n);
    if (!bAnyStored) SaveAsTypes();
}

void AddAsType(const std::wstring& sAsType, const std::wstring& sPrefix, int32_t nNumber, AsTypeKind kind) {
    auto entry = std::make_shared<clsAsType>();
    entry->sAsType = sAsType;
    entry->sAsTypePrefix = sPrefix;
    entry->sKey = std::to_wstring(nNumber);
    entry->kind = kind;
    gcolAsTypes.Add(entry);
}

void FillAsTypeList(forms::ListBox& lst, bool bListAll) {
    lst.Clear();
    std::vector<std::pair<std::wstring, int32_t>> lines;
    lines.reserve(size_t(gcolAsTypes.Count()));
    for (const auto& entry : gcolAsTypes) {
        if (!bListAll && entry->bDeleted) continue;
        lines.push_back({MakeAsTypeListText(*entry), int32_t(std::stol(entry->sKey))});
    }
    lst.AddItems(lines);
    lst.FitTabStop();
}

std::wstring MakeAsTypeListText(const clsAsType& entry) {
    return entry.sAsType + L"\t [" + entry.sAsTypePrefix + L"]";
}

std::wstring GetSelectedAsType(forms::ListBox& lst) {
    clsAsType* entry = GetSelectedAsTypeEntry(lst);
    return entry ? entry->sAsType : std::wstring();
}

void GetSelectedPrefix(forms::ListBox& lst, forms::TextBox& txt) {
    if (clsAsType* entry = GetSelectedAsTypeEntry(lst)) txt.SetText(entry->sAsTypePrefix);
}

bool IsNewAsType(const std::wstring& sCandidate) {
    for (const auto& entry : gcolAsTypes)
        if (!entry->bDeleted && forms::LCase(entry->sAsType) == sCandidate) return false;
    return true;
}

void AddNewAsType(forms::ListBox& lst, const std::wstring& sPrefix, const std::wstring& sAsType, AsTypeKind kind) {
    auto entry = std::make_shared<clsAsType>();
    entry->sAsType = sAsType;
    entry->sAsTypePrefix = sPrefix;
    entry->kind = kind;
    entry->sKey = std::to_wstring(gcolAsTypes.Count() + 1);
    lst.AddItem(MakeAsTypeListText(*entry));
    lst.SetItemData(lst.NewIndex(), int32_t(std::stol(entry->sKey)));
    gcolAsTypes.Add(entry);
    lst.FitTabStop();
    SelectLineWithKey(lst, entry->sKey);
}

void DeleteAsType(forms::ListBox& lst) {
    clsAsType* entry = GetSelectedAsTypeEntry(lst);
    if (!entry) return;
    // The neighbour takes the deleted line's place: the next one, or the
    // one before at the end of the list.
    int index = lst.ListIndex();
    entry->bDeleted = true;
    FillAsTypeList(lst, false);
    if (lst.ListCount() > 0) lst.SetListIndex(std::min(std::max(index, 0), lst.ListCount() - 1));
}

void UpdateAsType(forms::ListBox& lst, const std::wstring& sPrefix, const std::wstring& sAsType, AsTypeKind kind) {
    clsAsType* entry = GetSelectedAsTypeEntry(lst);
    if (!entry) return;
    entry->sAsType = sAsType;
    entry->sAsTypePrefix = sPrefix;
    entry->kind = kind;
    FillAsTypeList(lst, false);
    SelectLineWithKey(lst, entry->sKey);
}

void EditAsTypes(forms::Form& frm, forms::ListBox& lst) {
    const clsAsType* selected = GetSelectedAsTypeEntry(lst);
    std::wstring sSelectedKey = selected ? selected->sKey : std::wstring();
    // A fresh dialog every time, so that it loads afresh.
    auto dialog = std::make_unique<frmEditType>();
    dialog->Show(forms::vbModal, &frm);
    forms::Application::DoEvents();
    if (dialog->gbOKPressed) {
        // The type the user had stays selected, under its new name if he
        // renamed it, unless he deleted it.
        std::wstring sSelected;
        if (const clsAsType* entry = sSelectedKey.empty() ? nullptr : gcolAsTypes.Item(sSelectedKey))
            if (!entry->bDeleted) sSelected = entry->sAsType;
        if (SaveAsTypes()) {
            LoadAsTypes();
            FillAsTypeList(lst, true);
        } else {
            // The edits stay for this run; the stored list is untouched.
            forms::MsgBox(L"The type list was not saved: types it cannot read could not be set aside in "
                          L"HKEY_CURRENT_USER\\" + GetProductKey() + L"\\Unreadable. The stored list is as it was.",
                          forms::vbExclamation);
            FillAsTypeList(lst, false);
        }
        int index = 0;
        for (int i = 0; i < lst.ListCount(); ++i) {
            const clsAsType* entry = gcolAsTypes.Item(std::to_wstring(lst.ItemData(i)));
            if (entry && !sSelected.empty() && entry->sAsType == sSelected) index = i;
        }
        if (lst.ListCount() > 0) {
            lst.SetListIndex(index);
            lst.SetSelected(index, true);
        }
    }
    dialog->Unload();
}
