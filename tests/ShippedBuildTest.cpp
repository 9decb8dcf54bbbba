// The files as Windows loads them: every import bound at load time, and the
// test prefix itself, where a crash must end a program, not stop the run.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace test;

namespace {

// The import table of a PE file, read from the file as the loader reads it:
// each DLL with the names it imports.
struct Imports {
    std::map<std::string, std::set<std::string>> byDll;  // DLL names in lower case
    DWORD delayedSize = 0;                                 // the delay-import directory
    bool read = false;
};

Imports ReadImports(const std::wstring& path) {
    Imports result;
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return result;
    bytes.resize(GetFileSize(file, nullptr));
    DWORD got = 0;
    ReadFile(file, &bytes[0], DWORD(bytes.size()), &got, nullptr);
    CloseHandle(file);
    bytes.resize(got);
    if (bytes.size() < sizeof(IMAGE_DOS_HEADER)) return result;
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes.data());
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(bytes.data() + dos->e_lfanew);
    // The test is built like the files it reads: the same bitness.
    if (nt->Signature != IMAGE_NT_SIGNATURE || nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR_MAGIC) return result;
    const IMAGE_SECTION_HEADER* sections = IMAGE_FIRST_SECTION(nt);
    auto at = [&](DWORD rva) -> const char* {
        for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
            const IMAGE_SECTION_HEADER& s = sections[i];
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.SizeOfRawData)
                return bytes.data() + s.PointerToRawData + (rva - s.VirtualAddress);
        }
        return nullptr;
    };
    const IMAGE_DATA_DIRECTORY* dirs = nt->OptionalHeader.DataDirectory;
    result.delayedSize = dirs[IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT].Size;
    auto* descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(at(dirs[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress));
    for (; descriptor && descriptor->Name; ++descriptor) {
        std::string dll = at(descriptor->Name);
        for (char& ch : dll) ch = char(tolower(static_cast<unsigned char>(ch)));
        auto* thunk = reinterpret_cast<const IMAGE_THUNK_DATA*>(
            at(descriptor->OriginalFirstThunk ? descriptor->OriginalFirstThunk : descriptor->FirstThunk));
        for (; thunk && thunk->u1.AddressOfData; ++thunk) {
            if (IMAGE_SNAP_BY_ORDINAL(thunk->u1.Ordinal)) continue;
            auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(at(DWORD(thunk->u1.AddressOfData)));
            result.byDll[dll].insert(reinterpret_cast<const char*>(byName->Name));
        }
    }
    result.read = true;
    return result;
}

// What the program calls of COM, automation and version information (the
// guide's word processor, the About box) is bound when it loads: nothing
// waits behind a delay-load slot that a toolchain may have left empty.
TEST(ShippedFiles, EveryImportIsBoundWhenTheFileLoads) {
    const std::wstring addin = sizeof(void*) == 8 ? L"VHQ64.dll" : L"VHQ.dll";
    for (const std::wstring& name : {std::wstring(L"VHQuillora.exe"), addin}) {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        Imports imports = ReadImports(DistDir() + L"\\" + name);
        ASSERT_TRUE(imports.read);
        EXPECT_EQ(imports.delayedSize, 0u);
        for (const auto& [dll, functions] : imports.byDll) {
            HMODULE module = LoadLibraryA(dll.c_str());
            ASSERT_NE(module, nullptr) << dll;
            for (const std::string& function : functions)
                EXPECT_NE(GetProcAddress(module, function.c_str()), nullptr) << dll << "!" << function;
        }
    }
    Imports program = ReadImports(DistDir() + L"\\VHQuillora.exe");
    EXPECT_EQ(program.byDll["ole32.dll"].count("CoCreateInstance"), 1u);
    EXPECT_EQ(program.byDll["oleaut32.dll"].count("SysAllocStringLen"), 1u);
    EXPECT_EQ(program.byDll["version.dll"].count("GetFileVersionInfoW"), 1u);
}

// A crash under the tests is an exit code seen at once, not Wine's crash
// box waiting for a person while the run stands still.
TEST(TestPrefix, AProgramThatCrashesEndsAtOnceWithItsExitCode) {
    std::wstring line = L"\"" + ExeDir() + L"\\crash_on_purpose.exe\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    DWORD waited = WaitForSingleObject(process.hProcess, 15000);
    if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
    EXPECT_EQ(waited, WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    EXPECT_EQ(code, DWORD(EXCEPTION_ACCESS_VIOLATION));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

}  // namespace
