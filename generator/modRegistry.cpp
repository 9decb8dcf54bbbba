/*
 * Reads and writes values below HKEY_CURRENT_USER as texts, lists of texts, raw typed bytes, value
 * names and key stamps. Every read opens its key through OpenForReading and releases it through
 * DoneReading. While a RegKeysHeldOpen object is alive, each key is opened once and its handle is
 * shared by later reads until that object is destroyed. Writes open the key for writing and create
 * it when it is missing, and writing blank text deletes the value instead. Every write and delete
 * first asks MayWrite, which counts against the limit set by LimitRegWrites. RegValueWriter keeps
 * one handle open across many Set calls on a single key.
 */
#include "modRegistry.h"

#include "Forms.h"

#include <windows.h>

namespace {

// 1023 characters and the terminating zero: what a stored text may hold.
const DWORD kBufferChars = 1024;

// The number of writes MayWrite still allows. Any negative value, the start value included, means
// no limit. After LimitRegWrites(2) the first two writes pass and every later one is refused
// without touching the registry.
long gnWritesLeft = -1;

// Counts a write or deletion against the test limit; false once it is used up.
bool MayWrite() {
    if (gnWritesLeft < 0) return true;
    if (gnWritesLeft == 0) return false;
    --gnWritesLeft;
    return true;
}

// Failure of any kind gives nullptr, not an error code; the path is relative to HKEY_CURRENT_USER.
HKEY OpenKey(const std::wstring& sKey, REGSAM access) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, sKey.c_str(), 0, access, &handle) != ERROR_SUCCESS) return nullptr;
    return handle;
}

// The keys a RegKeysHeldOpen keeps open for reading, each opened once.
struct HeldKey {
    std::wstring sKey;
    HKEY handle;
};
// Null whenever no RegKeysHeldOpen exists; only the outermost one creates and deletes it.
std::vector<HeldKey>* gHeldKeys = nullptr;

// A key to read from: the held handle while reads are held, else one of
// its own that DoneReading closes.
HKEY OpenForReading(const std::wstring& sKey) {
    if (!gHeldKeys) return OpenKey(sKey, KEY_READ);
    for (const HeldKey& held : *gHeldKeys)
        if (_wcsicmp(held.sKey.c_str(), sKey.c_str()) == 0) return held.handle;
    // A missing key is not remembered: it may be written while held.
    HKEY handle = OpenKey(sKey, KEY_READ);
    if (handle) gHeldKeys->push_back({sKey, handle});
    return handle;
}

// Every OpenForReading needs a matching DoneReading. A held handle is left open for the owning
// RegKeysHeldOpen to close, and any other handle is closed here.
void DoneReading(HKEY handle) {
    if (gHeldKeys)
        for (const HeldKey& held : *gHeldKeys)
            if (held.handle == handle) return;
    RegCloseKey(handle);
}

// Opens the key for writing, creating it (and its parents) once when missing.
HKEY OpenKeyForWriting(const std::wstring& sKey) {
    bool created = false;
    for (;;) {
        HKEY handle = nullptr;
        LONG opened = RegOpenKeyExW(HKEY_CURRENT_USER, sKey.c_str(), 0, KEY_SET_VALUE, &handle);
        if (opened == ERROR_SUCCESS) return handle;
        // The key is created at most once. If it still cannot be opened afterwards, the function
        // returns null instead of looping. CreateRegKey returns 0 on failure.
        if ((opened == ERROR_FILE_NOT_FOUND || opened == ERROR_BADKEY) && !created && CreateRegKey(sKey) != 0) {
            created = true;
            continue;
        }
        return nullptr;
    }
}

bool DeleteValue(const std::wstring& sKey, const std::wstring& sValueName) {
    // Deleting never creates the key.
    HKEY handle = OpenKey(sKey, KEY_SET_VALUE);
    if (!handle) return false;
    // MayWrite is asked first, so a spent limit leaves the value in place and the call reports
    // false. A missing value also reports false.
    bool deleted = MayWrite() && RegDeleteValueW(handle, sValueName.c_str()) == ERROR_SUCCESS;
    RegCloseKey(handle);
    return deleted;
}

}  // namespace

void LimitRegWrites(long nWrites) { gnWritesLeft = nWrites; }

// Nested instances find the list already there and do not own it, so only the outermost destructor
// closes the handles.
RegKeysHeldOpen::RegKeysHeldOpen() {
    if (!gHeldKeys) {
        gHeldKeys = new std::vector<HeldKey>();
        owner_ = true;
    }
}

RegKeysHeldOpen::~RegKeysHeldOpen() {
    if (!owner_) return;
    for (const HeldKey& held : *gHeldKeys) RegCloseKey(held.handle);
    delete gHeldKeys;
    gHeldKeys = nullptr;
}

int32_t CreateRegKey(const std::wstring& sKey) {
    // Only the size is set; the null security descriptor gives the key default security and a
    // handle that cannot be inherited.
    SECURITY_ATTRIBUTES security = {};
    security.nLength = sizeof security;
    HKEY handle = nullptr;
    DWORD disposition = 0;
    // Creating a key is not counted by MayWrite.
    LONG result = RegCreateKeyExW(HKEY_CURRENT_USER, sKey.c_str(), 0, const_cast<wchar_t*>(L""),
                                  REG_OPTION_NON_VOLATILE, KEY_WRITE, &security, &handle, &disposition);
    if (result != ERROR_SUCCESS) return 0;
    RegCloseKey(handle);
    // On success the disposition says whether the key was new or already existed, and both are
    // nonzero. 0 therefore means failure.
    return int32_t(disposition);
}

std::wstring GetRegValue(const std::wstring& sKey, const std::wstring& sValueName) {
    HKEY handle = OpenForReading(sKey);
    if (!handle) return L"";
    // A value longer than 1023 characters does not fit and reads as "".
    wchar_t buffer[kBufferChars];
    DWORD bytes = sizeof buffer;
    DWORD type = REG_SZ;  // whatever comes back is read as text
    std::wstring result;
    if (RegQueryValueExW(handle, sValueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes) ==
        ERROR_SUCCESS) {
        // A text ends at its first zero: a list of texts or a number stored
        // under the name must not run into what follows it.
        size_t count = bytes / sizeof(wchar_t);
        // "a\0b\0\0" stored as a list gives "a". With no zero inside the returned bytes, every
        // whole character is kept, and an odd byte count drops the last byte.
        size_t length = 0;
        while (length < count && buffer[length] != L'\0') ++length;
        result.assign(buffer, length);
    }
    DoneReading(handle);
    return result;
}

bool SetRegValue(const std::wstring& sKey, const std::wstring& sValueName, const std::wstring& sData) {
    // Text that is empty or only blanks deletes the value, so "  " removes it rather than storing
    // it.
    if (forms::Trim(sData).empty()) return DeleteValue(sKey, sValueName);
    HKEY handle = OpenKeyForWriting(sKey);
    if (!handle) return false;
    // The size includes the terminating zero, so "ab" is written as 6 bytes.
    bool written = MayWrite() && RegSetValueExW(handle, sValueName.c_str(), 0, REG_SZ,
                                                reinterpret_cast<const BYTE*>(sData.c_str()),
                                                DWORD((sData.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    RegCloseKey(handle);
    return written;
}

std::vector<std::wstring> GetRegValueNames(const std::wstring& sKey) {
    std::vector<std::wstring> names;
    HKEY handle = OpenForReading(sKey);
    if (!handle) return names;
    DWORD count = 0, longest = 0;
    if (RegQueryInfoKeyW(handle, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &longest, nullptr,
                         nullptr, nullptr) == ERROR_SUCCESS) {
        names.reserve(count);
        // The longest name is reported in characters without its terminating zero, hence the extra
        // one.
        std::wstring name(size_t(longest) + 1, L'\0');
        for (DWORD i = 0;; ++i) {
            DWORD length = DWORD(name.size());
            LONG result = RegEnumValueW(handle, i, &name[0], &length, nullptr, nullptr, nullptr, nullptr);
            if (result == ERROR_MORE_DATA) {
                // A value was added while we read: make room and read it again.
                name.resize(name.size() * 2);
                // Undoes the loop's increment so the same index is read again with the larger
                // buffer.
                --i;
                continue;
            }
            if (result != ERROR_SUCCESS) break;
            names.emplace_back(name.c_str(), length);
        }
    }
    DoneReading(handle);
    return names;
}

bool GetRegTextList(const std::wstring& sKey, const std::wstring& sValueName, std::vector<std::wstring>& texts) {
    texts.clear();
    HKEY handle = OpenForReading(sKey);
    if (!handle) return false;
    DWORD type = 0, bytes = 0;
    std::wstring data;
    // A first query asks only for the size and type. A value of any type other than a list, such
    // as a plain text of the same name, makes the function return false.
    bool ok = RegQueryValueExW(handle, sValueName.c_str(), nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
              type == REG_MULTI_SZ;
    if (ok) {
        // The buffer is one character longer than the reported bytes, and afterwards it is cut to
        // what the second query returned.
        data.resize(bytes / sizeof(wchar_t) + 1, L'\0');
        ok = RegQueryValueExW(handle, sValueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&data[0]),
                              &bytes) == ERROR_SUCCESS &&
             type == REG_MULTI_SZ;
        data.resize(bytes / sizeof(wchar_t));
    }
    DoneReading(handle);
    if (!ok) return false;
    // Texts end at a zero each; an empty text (two zeros) ends the list.
    size_t start = 0;
    // "a\0b\0\0" gives {"a", "b"}. A lone "\0" gives an empty list and still true. A last text
    // with no zero after it runs to the end of the data.
    while (start < data.size()) {
        size_t end = data.find(L'\0', start);
        if (end == std::wstring::npos) end = data.size();
        if (end == start) break;
        texts.push_back(data.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

bool SetRegTextList(const std::wstring& sKey, const std::wstring& sValueName, const std::vector<std::wstring>& texts) {
    std::wstring data;
    for (const std::wstring& text : texts) {
        data += text;
        data += L'\0';
    }
    // An empty list is one zero: a list all the same, not a missing value.
    if (!texts.empty()) data += L'\0';
    HKEY handle = OpenKeyForWriting(sKey);
    if (!handle) return false;
    bool written = MayWrite() && RegSetValueExW(handle, sValueName.c_str(), 0, REG_MULTI_SZ,
                                                reinterpret_cast<const BYTE*>(data.data()),
                                                DWORD(data.size() * sizeof(wchar_t))) == ERROR_SUCCESS;
    RegCloseKey(handle);
    return written;
}

bool GetRegRawValue(const std::wstring& sKey, const std::wstring& sValueName, RegRawValue& value) {
    HKEY handle = OpenForReading(sKey);
    if (!handle) return false;
    DWORD type = 0, bytes = 0;
    bool read = false;
    if (RegQueryValueExW(handle, sValueName.c_str(), nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS) {
        // The value is read in two steps: its size first, then its data. A zero-length value
        // passes a null buffer and yields empty data.
        std::vector<unsigned char> data(bytes);
        if (RegQueryValueExW(handle, sValueName.c_str(), nullptr, &type, data.empty() ? nullptr : data.data(),
                             &bytes) == ERROR_SUCCESS) {
            // The value may shrink between the two queries, so only the bytes actually returned
            // are kept.
            data.resize(bytes);
            value = {sValueName, type, std::move(data)};
            read = true;
        }
    }
    DoneReading(handle);
    return read;
}

std::vector<RegRawValue> GetRegRawValues(const std::wstring& sKey) {
    std::vector<RegRawValue> values;
    HKEY handle = OpenForReading(sKey);
    if (!handle) return values;
    DWORD count = 0, longestName = 0, longestData = 0;
    if (RegQueryInfoKeyW(handle, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &longestName,
                         &longestData, nullptr, nullptr) == ERROR_SUCCESS) {
        values.reserve(count);
        std::wstring name(size_t(longestName) + 1, L'\0');
        // Two spare bytes above the reported longest data.
        std::vector<BYTE> data(size_t(longestData) + 2);
        for (DWORD i = 0;; ++i) {
            DWORD nameLength = DWORD(name.size()), bytes = DWORD(data.size()), type = 0;
            LONG result = RegEnumValueW(handle, i, &name[0], &nameLength, nullptr, &type, data.data(), &bytes);
            if (result == ERROR_MORE_DATA) {
                // A value grew while we read: make room and read it again.
                name.resize(name.size() * 2);
                // The data buffer grows to twice its size plus the size just reported, so a value
                // that grew is read again with room to spare.
                data.resize(data.size() * 2 + bytes);
                --i;
                continue;
            }
            if (result != ERROR_SUCCESS) break;
            // Only the bytes returned for this value are copied, not the whole buffer.
            values.push_back({std::wstring(name.c_str(), nameLength), type,
                              std::vector<unsigned char>(data.begin(), data.begin() + bytes)});
        }
    }
    DoneReading(handle);
    return values;
}

bool DeleteRegSubkey(const std::wstring& sKey) {
    // Removes the key with all its subkeys and values. A key that is already missing counts as
    // success, and the deletion is not counted by MayWrite.
    LONG result = RegDeleteTreeW(HKEY_CURRENT_USER, sKey.c_str());
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

bool SetRegRawValue(const std::wstring& sKey, const RegRawValue& value) {
    HKEY handle = OpenKeyForWriting(sKey);
    if (!handle) return false;
    // The stored type and bytes are written back unchanged, so GetRegRawValue followed by this
    // call copies a value exactly.
    bool written = MayWrite() && RegSetValueExW(handle, value.sName.c_str(), 0, value.nType, value.data.data(),
                                                DWORD(value.data.size())) == ERROR_SUCCESS;
    RegCloseKey(handle);
    return written;
}

// handle_ is opened by the first Set and closed only here.
RegValueWriter::~RegValueWriter() {
    if (handle_) RegCloseKey(static_cast<HKEY>(handle_));
}

bool RegValueWriter::Set(const std::wstring& sValueName, const std::wstring& sData) {
    if (!handle_) {
        bool blank = forms::Trim(sData).empty();
        // Deleting never creates the key.
        handle_ = blank ? OpenKey(key_, KEY_SET_VALUE) : OpenKeyForWriting(key_);
        if (!handle_) return false;
    }
    HKEY handle = static_cast<HKEY>(handle_);
    // Same rules as SetRegValue and DeleteValue, on the shared handle: blank deletes, anything
    // else is written as text with its terminating zero.
    if (forms::Trim(sData).empty())
        return MayWrite() && RegDeleteValueW(handle, sValueName.c_str()) == ERROR_SUCCESS;
    return MayWrite() && RegSetValueExW(handle, sValueName.c_str(), 0, REG_SZ,
                                        reinterpret_cast<const BYTE*>(sData.c_str()),
                                        DWORD((sData.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool GetRegKeyStamp(const std::wstring& sKey, RegKeyStamp& stamp) {
    HKEY handle = OpenForReading(sKey);
    if (!handle) return false;
    DWORD values = 0;
    FILETIME written = {};
    bool ok = RegQueryInfoKeyW(handle, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, &written) == ERROR_SUCCESS;
    DoneReading(handle);
    // The two halves of the last-write time are joined into one 64-bit count. When the query
    // fails, the stamp still receives zeros and the function returns false.
    stamp.nLastWrite = (unsigned long long)written.dwHighDateTime << 32 | written.dwLowDateTime;
    stamp.nValues = values;
    return ok;
}
