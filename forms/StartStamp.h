// The moment a program's own code begins, for a benchmark that asks for it:
// the benchmark names a shared block in the environment variable
// VHQ_START_STAMP, and the program writes its performance counter there
// first thing. Without the variable nothing happens.
#pragma once

#include <windows.h>

inline void ReportStartStamp() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    wchar_t name[128];
    DWORD length = GetEnvironmentVariableW(L"VHQ_START_STAMP", name, 128);
    if (length == 0 || length >= 128) return;
    HANDLE block = OpenFileMappingW(FILE_MAP_WRITE, FALSE, name);
    if (!block) return;
    if (void* view = MapViewOfFile(block, FILE_MAP_WRITE, 0, 0, sizeof now)) {
        *static_cast<LONGLONG*>(view) = now.QuadPart;
        UnmapViewOfFile(view);
    }
    CloseHandle(block);
}
