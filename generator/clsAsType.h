// One type of the As-Type list: its name, the prefix for property names of
// that type, and its key in the catalogue.
#pragma once

#include "modStatements.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class clsAsType {
public:
    std::wstring sKey;
    std::wstring sAsType;
    std::wstring sAsTypePrefix;
    bool bDeleted = false;
    // What the type's values are: values get a Property Let, object
    // references a Property Set, either (a Variant) both.
    AsTypeKind kind = AsTypeKind::Value;
};

// The catalogue: entries in insertion order, each found by its key's text.
// Nothing is ever removed; a deleted entry is only marked.
class AsTypeCollection {
public:
    void Add(std::shared_ptr<clsAsType> entry) {
        index_[entry->sKey] = entries_.size();
        entries_.push_back(std::move(entry));
    }
    int Count() const { return int(entries_.size()); }
    // The entry with this key, or nullptr.
    clsAsType* Item(const std::wstring& key) const {
        auto found = index_.find(key);
        return found == index_.end() ? nullptr : entries_[found->second].get();
    }
    std::vector<std::shared_ptr<clsAsType>>::const_iterator begin() const { return entries_.begin(); }
    std::vector<std::shared_ptr<clsAsType>>::const_iterator end() const { return entries_.end(); }

private:
    std::vector<std::shared_ptr<clsAsType>> entries_;
    std::unordered_map<std::wstring, size_t> index_;  // a long list is searched at every click
};

extern AsTypeCollection gcolAsTypes;
