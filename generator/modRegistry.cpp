#include "modRegistry.h"

#include "Forms.h"

#include <windows.h>

namespace {

// The values are ANSI text, readable by any program.
std::string ToAnsi(const std::wstring& text) {
    if (text.empty()) return std::string();
    int size = WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(size_t(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), &result[0], size, nullptr, nullptr);
    return result;
}

std::wstring FromAnsi(const char* bytes, size_t count) {
    if (count == 0) return std::wstring();
    int size = MultiByteToWideChar(CP_ACP, 0, bytes, int(count), nullptr, 0);
    std::wstring result(size_t(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes, int(count), &result[0], size);
    return result;
}

const DWORD kBufferSize = 1024;

}  // namespace

int32_t CreateRegKey(const std::wstring& sKey) {
    SECURITY_ATTRIBUTES security = {};
    security.nLength = sizeof security;
    HKEY handle = nullptr;
    DWORD disposition = 0;
    LONG result = RegCreateKeyExA(HKEY_CURRENT_USER, ToAnsi(sKey).c_str(), 0, const_cast<char*>(""),
                                  REG_OPTION_NON_VOLATILE, KEY_WRITE, &security, &handle, &disposition);
    if (result != ERROR_SUCCESS) return 0;
    RegCloseKey(handle);
    return int32_t(disposition);
}

std::wstring GetRegValue(const std::wstring& sKey, const std::wstring& sValueName) {
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, ToAnsi(sKey).c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return L"";
    char buffer[kBufferSize];
    memset(buffer, ' ', sizeof buffer);
    DWORD count = kBufferSize;
    DWORD type = REG_SZ;  // whatever comes back is read as text
    std::wstring result;
    if (RegQueryValueExA(handle, ToAnsi(sValueName).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer),
                         &count) == ERROR_SUCCESS &&
        count > 0)
        result = FromAnsi(buffer, count - 1);  // without the terminating zero byte
    RegCloseKey(handle);
    return result;
}

bool SetRegValue(const std::wstring& sKey, const std::wstring& sValueName, const std::wstring& sData) {
    std::string key = ToAnsi(sKey);
    std::string name = ToAnsi(sValueName);
    HKEY handle = nullptr;

    if (forms::Trim(sData).empty()) {
        // Deleting never creates the key.
        if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_SET_VALUE, &handle) != ERROR_SUCCESS)
            return false;
        bool deleted = RegDeleteValueA(handle, name.c_str()) == ERROR_SUCCESS;
        RegCloseKey(handle);
        return deleted;
    }

    std::string data = ToAnsi(sData);
    bool created = false;
    for (;;) {
        LONG opened = RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_SET_VALUE, &handle);
        if (opened == ERROR_SUCCESS) break;
        // A missing key is made once, then the write is tried again.
        if ((opened == ERROR_FILE_NOT_FOUND || opened == ERROR_BADKEY) && !created && CreateRegKey(sKey) != 0) {
            created = true;
            continue;
        }
        return false;
    }
    bool written = RegSetValueExA(handle, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                                  DWORD(data.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(handle);
    return written;
}
