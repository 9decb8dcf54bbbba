// String values under HKEY_CURRENT_USER. Every call opens the key, does one
// thing and closes it again; failures are never reported.
#pragma once

#include <cstdint>
#include <string>

// Creates the key and its missing parents; 1 created, 2 opened, 0 failed.
int32_t CreateRegKey(const std::wstring& sKey);
// The value's text, or "" when the key or value cannot be read (a value of
// more than 1023 characters included).
std::wstring GetRegValue(const std::wstring& sKey, const std::wstring& sValueName);
// Writes the text as REG_SZ, creating the key when missing; a blank text
// deletes the value instead (and never creates the key).
bool SetRegValue(const std::wstring& sKey, const std::wstring& sValueName, const std::wstring& sData);
