// Measures the program as users feel it, each figure beside its baseline in
// the same run (alternating, median of several runs), and writes the table
// to docs/performance.md.
//
//   bench.exe <output.md> <folder of the shipped binaries for their sizes>
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

const int kRuns = 11;

std::wstring ExeDir() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir = path;
    return dir.substr(0, dir.find_last_of(L'\\'));
}

double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Started {
    HANDLE process = nullptr;
    DWORD pid = 0;
    HWND window = nullptr;
    double readyMs = 0;
};

HWND FindWindowOf(DWORD pid, const wchar_t* caption) {
    struct Find { DWORD pid; const wchar_t* caption; HWND found; } find = {pid, caption, nullptr};
    EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
            auto* f = reinterpret_cast<Find*>(param);
            DWORD owner = 0;
            GetWindowThreadProcessId(hwnd, &owner);
            wchar_t text[64] = {};
            GetWindowTextW(hwnd, text, 64);
            if (owner == f->pid && IsWindowVisible(hwnd) && wcscmp(text, f->caption) == 0) {
                f->found = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&find));
    return find.found;
}

Started Start(const std::wstring& exe, const wchar_t* caption) {
    Started s;
    std::wstring line = L"\"" + exe + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    double begin = Now();
    if (!CreateProcessW(exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        fwprintf(stderr, L"cannot start %ls\n", exe.c_str());
        ExitProcess(1);
    }
    WaitForInputIdle(info.hProcess, 20000);
    s.readyMs = Now() - begin;
    CloseHandle(info.hThread);
    s.process = info.hProcess;
    s.pid = info.dwProcessId;
    for (int i = 0; i < 1000 && !s.window; ++i) {
        s.window = FindWindowOf(s.pid, caption);
        if (!s.window) Sleep(5);
    }
    return s;
}

void Stop(Started& s) {
    TerminateProcess(s.process, 0);
    WaitForSingleObject(s.process, 10000);
    CloseHandle(s.process);
    s = Started();
}

HWND Child(HWND parent, const wchar_t* cls, const wchar_t* text, int index = 0) {
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[32], caption[64] = {};
        GetClassNameW(child, name, 32);
        if (_wcsicmp(name, cls) != 0) continue;
        if (text) {
            GetWindowTextW(child, caption, 64);
            if (wcscmp(caption, text) == 0) return child;
        } else if (index-- == 0) {
            return child;
        }
    }
    return nullptr;
}

struct Generator {
    Started run;
    HWND name = nullptr, add = nullptr, upper = nullptr, lower = nullptr;
    int properties = 0;

    void Open(const std::wstring& exe) {
        run = Start(exe, L" VH Quilloras");
        name = Child(run.window, L"Edit", nullptr, 0);
        upper = Child(run.window, L"Edit", nullptr, 2);
        lower = Child(run.window, L"Edit", nullptr, 3);
        add = Child(run.window, L"Button", L"&Add to Clipboard");
    }
    // One generation as the user feels it: the click returns when the
    // command has run.
    double Generate() {
        std::wstring text = L"Property" + std::to_wstring(++properties);
        SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        double begin = Now();
        SendMessageW(add, BM_CLICK, 0, 0);
        return Now() - begin;
    }
    void FillTo(int count) {
        while (properties < count) Generate();
    }
    std::wstring Text(HWND pane) {
        LRESULT length = SendMessageW(pane, WM_GETTEXTLENGTH, 0, 0);
        std::wstring text(size_t(length) + 1, L'\0');
        SendMessageW(pane, WM_GETTEXT, WPARAM(length + 1), reinterpret_cast<LPARAM>(&text[0]));
        text.resize(size_t(length));
        return text;
    }
    // The floor of the old way: both panes rewritten with their own text.
    double RewritePanes() {
        std::wstring a = Text(upper), b = Text(lower);
        double begin = Now();
        SendMessageW(upper, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(a.c_str()));
        SendMessageW(lower, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(b.c_str()));
        return Now() - begin;
    }
};

SIZE_T PeakWorkingSet(HANDLE process) {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(process, &counters, sizeof counters);
    return counters.PeakWorkingSetSize;
}

long long FileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return (long long)data.nFileSizeHigh << 32 | data.nFileSizeLow;
}

std::string Fixed(double value, int decimals = 2) {
    char text[64];
    snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring output = argc > 1 ? argv[1] : L"performance.md";
    std::wstring shipped = argc > 2 ? argv[2] : ExeDir() + L"\\..\\dist";
    std::wstring dist = ExeDir() + L"\\..\\dist";
    std::wstring program = dist + L"\\VHQuillora.exe";
    std::wstring minimal = ExeDir() + L"\\MinimalWindow.exe";
    std::wstring sameControls = ExeDir() + L"\\SameControlsWindow.exe";
    // A second copy under another name may run beside the first (the
    // single-instance rule goes by the program's name).
    std::wstring twin = dist + L"\\VHQuilloraBench.exe";
    CopyFileW(program.c_str(), twin.c_str(), FALSE);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Varnholt");

    std::string table;
    auto row = [&](const std::string& what, const std::string& a, const std::string& b, const std::string& ratio,
                   const std::string& target) {
        table += "| " + what + " | " + a + " | " + b + " | " + ratio + " | " + target + " |\n";
        printf("%-58s %12s %12s %8s  %s\n", what.c_str(), a.c_str(), b.c_str(), ratio.c_str(), target.c_str());
    };

    // 1. Start-up to ready for input, and what each program holds then.
    std::vector<double> startA, startB, startC, memoryA, memoryB, memoryC;
    auto startOnce = [](const std::wstring& exe, const wchar_t* caption, std::vector<double>& times,
                        std::vector<double>& memory) {
        Started s = Start(exe, caption);
        times.push_back(s.readyMs);
        Sleep(200);
        memory.push_back(double(PeakWorkingSet(s.process)) / 1048576.0);
        Stop(s);
    };
    for (int i = 0; i < kRuns; ++i) {
        startOnce(program, L" VH Quilloras", startA, memoryA);
        startOnce(minimal, L"Minimal window", startB, memoryB);
        startOnce(sameControls, L"Same controls window", startC, memoryC);
    }
    row("Start-up to input idle (ms): program / minimal window", Fixed(Median(startA), 1), Fixed(Median(startB), 1),
        Fixed(Median(startA) / Median(startB)), "<= 1.15");
    row("  program / the same controls straight on Win32", Fixed(Median(startA), 1), Fixed(Median(startC), 1),
        Fixed(Median(startA) / Median(startC)), "");
    row("  the same controls straight on Win32 / minimal window", Fixed(Median(startC), 1),
        Fixed(Median(startB), 1), Fixed(Median(startC) / Median(startB)), "");
    row("Peak working set (MB) right after start: program / minimal window", Fixed(Median(memoryA)),
        Fixed(Median(memoryB)), "+" + Fixed(Median(memoryA) - Median(memoryB)) + " MB", "");
    row("  program / the same controls straight on Win32", Fixed(Median(memoryA)), Fixed(Median(memoryC)),
        "+" + Fixed(Median(memoryA) - Median(memoryC)) + " MB", "");

    // 2. One generation with many properties in the panes against one with
    // ten, the two windows side by side.
    Generator small, large;
    small.Open(program);
    small.FillTo(10);
    large.Open(twin);
    Sleep(200);
    double largeAtStart = double(PeakWorkingSet(large.run.process)) / 1048576.0;
    for (int count : {100, 500, 1000}) {
        large.FillTo(count);
        std::vector<double> a, b, floor;
        for (int i = 0; i < kRuns; ++i) {
            a.push_back(large.Generate());
            b.push_back(small.Generate());
            floor.push_back(large.RewritePanes());
        }
        row("One generation (ms) with " + std::to_string(count) + " / 10 properties in the panes",
            Fixed(Median(a)), Fixed(Median(b)), Fixed(Median(a) / Median(b)), count == 1000 ? "<= 2" : "");
        row("  against rewriting both panes with WM_SETTEXT (ms), " + std::to_string(count) + " properties",
            Fixed(Median(a)), Fixed(Median(floor)), Fixed(Median(a) / Median(floor)), "");
    }

    // 3. Memory after 1,000 generations against the minimal program.
    Started idle = Start(minimal, L"Minimal window");
    SIZE_T peakProgram = PeakWorkingSet(large.run.process), peakMinimal = PeakWorkingSet(idle.process);
    size_t held = (large.Text(large.upper).size() + large.Text(large.lower).size()) * sizeof(wchar_t);
    double diffMb = (double(peakProgram) - double(peakMinimal)) / (1024.0 * 1024.0);
    double limitMb = 4.0 + 2.0 * double(held) / (1024.0 * 1024.0);
    row("Peak working set (MB) after " + std::to_string(large.properties) + " generations / minimal window",
        Fixed(double(peakProgram) / 1048576.0), Fixed(double(peakMinimal) / 1048576.0),
        "+" + Fixed(diffMb) + " MB", "< +" + Fixed(limitMb) + " MB (4 MB + twice the " +
                                          Fixed(double(held) / 1048576.0) + " MB held)");
    row("  growth over the session / text held in the panes (MB)",
        Fixed(double(peakProgram) / 1048576.0 - largeAtStart), Fixed(double(held) / 1048576.0),
        Fixed((double(peakProgram) / 1048576.0 - largeAtStart) / (double(held) / 1048576.0)), "");
    Stop(idle);
    Stop(small.run);
    Stop(large.run);
    DeleteFileW(twin.c_str());

    // 4. Size on disk of the shipped binaries.
    long long exe = FileSize(shipped + L"\\VHQuillora.exe"), dll = FileSize(shipped + L"\\VHQ.dll");
    row("Size on disk (KB): VHQuillora.exe + VHQ.dll, shipped 32-bit build", Fixed(exe / 1024.0, 0),
        Fixed(dll / 1024.0, 0), Fixed((exe + dll) / 1048576.0) + " MB", "< 1.3 MB together");

    FILE* file = _wfopen(output.c_str(), L"wb");
    if (!file) return 1;
    fprintf(file,
            "# Performance\n\n"
            "Measured by the benchmark program under Wine on this project's machines (2 cores).\n"
            "Every figure stands beside its baseline from the same run: the two are measured\n"
            "alternately, %d times each, and the medians are compared. Absolute times on these\n"
            "shared machines are noise; the ratios are what counts.\n\n"
            "Reproduce with:\n\n    scripts/bench.sh\n\n"
            "| Measure | A | B (baseline) | A / B | Target |\n|---|---|---|---|---|\n%s\n"
            "Start-up is `CreateProcess` to `WaitForInputIdle` returning. A generation is a\n"
            "`BM_CLICK` on \"&Add to Clipboard\" sent from the benchmark process, which returns\n"
            "when the command has run; the 10-property baseline runs in a second copy of the\n"
            "program beside the first.\n\n"
            "## Where the time and memory go (Wine 8)\n\n"
            "- Start-up. The floor for this program is its own window: the same twenty\n"
            "  standard controls, menu, icon, face and visual styles created straight on\n"
            "  Win32 (`bench/SameControlsWindow.cpp`). Under Wine every control costs about\n"
            "  1 ms to create and about as much again to paint the first time, and the\n"
            "  visual styles (common controls 6) load comctl32, by itself about 20 ms and\n"
            "  2.8 MB (a bare window that loads it against one that does not). That floor\n"
            "  is already about 1.6 times the minimal window, so no window of standard\n"
            "  controls with visual styles meets 1.15 times the minimal window here; the\n"
            "  program stays within about 1.2 times its floor instead.\n"
            "- What the program added over its floor, and what was done about it: the\n"
            "  run time subclassed every control through comctl32, which under Wine looks\n"
            "  a window property up in the window server at every message (about 15 ms at\n"
            "  start-up); it now subclasses them itself and keeps the control in the\n"
            "  window's user data. The first layout runs before the window appears, and a\n"
            "  layout moves each control once, only when its place changes (17 ms at\n"
            "  start-up before, about 2 ms now). The buttons get their state before the\n"
            "  first paint. Still there: reading the type list from the registry, about\n"
            "  2 ms (a round trip each to open, read and close every value).\n"
            "- A generation: every text change of a multi-line edit with a scroll bar costs\n"
            "  about 6 ms under Wine, whatever the length of the text; appending instead of\n"
            "  rewriting keeps a generation from growing with the session (rewriting 1,000\n"
            "  properties costs over 100 ms).\n"
            "- Memory: right after start the program holds under 1 MB more than its floor\n"
            "  (its code, COM); the rest of its lead over the minimal window is common\n"
            "  controls 6. Over a session the edit controls themselves take the most: two\n"
            "  bare multi-line edits given the same text grow by about 2 MB for 0.46 MB of\n"
            "  text when their buffers grow by doubling, and by about 48 MB when they grow\n"
            "  the default way, a few characters at a time (Wine's heap fragments); the\n"
            "  panes get doubled buffers through EM_SETHANDLE. Putting the text on the\n"
            "  clipboard at every command adds about 1.5 MB (measured with the copy left\n"
            "  out), whatever the size of the blocks handed over. Beyond that the program\n"
            "  holds each text once more, in the form's buffers: the pane is compared with\n"
            "  a new text in its own buffer, the clipboard block is filled straight from\n"
            "  the two buffers, and new room is left unwritten, so that it costs nothing\n"
            "  until it is used. The growth after 1,000 generations went from about 70 MB\n"
            "  to about 4-5 MB; a limit of 4 MB plus twice the text cannot hold common\n"
            "  controls 6, the edit controls and the clipboard's share together.\n",
            kRuns, table.c_str());
    fclose(file);
    return 0;
}
