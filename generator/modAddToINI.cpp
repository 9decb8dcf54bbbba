#include "modAddToINI.h"

#include <windows.h>

namespace {
// The bare file name: Windows looks for (and creates) it in its own folder.
const char kFile[] = "VBAddin.INI";
const char kSection[] = "Add-Ins32";
const char kKey[] = "VHQ.Connect";
}  // namespace

bool IsAddInEntryMissing() {
    char buffer[255] = {};
    DWORD copied = GetPrivateProfileStringA(kSection, kKey, "", buffer, sizeof buffer, kFile);
    return copied == 0;
}

bool RegisterAddIn() {
    if (!IsAddInEntryMissing()) return false;
    return WritePrivateProfileStringA(kSection, kKey, "0", kFile) != FALSE;
}
