// String values under HKEY_CURRENT_USER. Every call opens the key, does one
// thing and closes it again (unless reads are held, below); failures are
// never reported.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Creates the key and its missing parents; 1 created, 2 opened, 0 failed.
int32_t CreateRegKey(const std::wstring& sKey);
// The value's text up to its first zero character, or "" when the key or
// value cannot be read (a value of more than 1023 characters included).
// A value of another type is read as text the same way.
std::wstring GetRegValue(const std::wstring& sKey, const std::wstring& sValueName);
// Writes the text as REG_SZ, creating the key when missing; a blank text
// deletes the value instead (and never creates the key).
bool SetRegValue(const std::wstring& sKey, const std::wstring& sValueName, const std::wstring& sData);

// The names of all values of a key (none when it cannot be read).
std::vector<std::wstring> GetRegValueNames(const std::wstring& sKey);
// A list of texts kept in one value (REG_MULTI_SZ): written in one step, so
// a reader sees either all of it or none. Reading gives false when the
// value is missing or is no such list.
bool GetRegTextList(const std::wstring& sKey, const std::wstring& sValueName, std::vector<std::wstring>& texts);
bool SetRegTextList(const std::wstring& sKey, const std::wstring& sValueName, const std::vector<std::wstring>& texts);

// A value as it is stored, whatever its type: for values the program does
// not understand and must keep as they are.
struct RegRawValue {
    std::wstring sName;
    unsigned long nType = 0;
    std::vector<unsigned char> data;
};
// One value as it is stored; false when it is missing or cannot be read.
bool GetRegRawValue(const std::wstring& sKey, const std::wstring& sValueName, RegRawValue& value);
// Every value of a key, read in one pass (none when it cannot be read).
std::vector<RegRawValue> GetRegRawValues(const std::wstring& sKey);
// Writes a value unchanged, creating the key when missing.
bool SetRegRawValue(const std::wstring& sKey, const RegRawValue& value);
// Deletes a key with everything below it; a missing key is no failure.
bool DeleteRegSubkey(const std::wstring& sKey);

// What tells whether a key changed: the time of its last write and the
// number of its values.
struct RegKeyStamp {
    unsigned long long nLastWrite = 0;
    unsigned long nValues = 0;
    bool operator==(const RegKeyStamp& other) const {
        return nLastWrite == other.nLastWrite && nValues == other.nValues;
    }
};
bool GetRegKeyStamp(const std::wstring& sKey, RegKeyStamp& stamp);

// Writes and deletes many values of one key through one handle: a long
// list is saved in proportion to its length. The key is created on the
// first write.
class RegValueWriter {
public:
    explicit RegValueWriter(std::wstring sKey) : key_(std::move(sKey)) {}
    ~RegValueWriter();
    RegValueWriter(const RegValueWriter&) = delete;
    RegValueWriter& operator=(const RegValueWriter&) = delete;
    // As SetRegValue: a blank text deletes the value.
    bool Set(const std::wstring& sValueName, const std::wstring& sData);

private:
    std::wstring key_;
    void* handle_ = nullptr;
};

// While one lives, every key read from is opened once and kept open until
// it ends: start-up reads many values of a few keys. Writes open keys of
// their own as always. Nested holds share the outermost one.
class RegKeysHeldOpen {
public:
    RegKeysHeldOpen();
    ~RegKeysHeldOpen();
    RegKeysHeldOpen(const RegKeysHeldOpen&) = delete;
    RegKeysHeldOpen& operator=(const RegKeysHeldOpen&) = delete;

private:
    bool owner_ = false;
};

// For tests: after this many more writes or deletions every further one
// fails, as if the program had been stopped right there; -1 lifts the limit.
void LimitRegWrites(long nWrites);
