// Measures the program as users feel it, each figure beside its baseline in
// the same run (the subjects taking turns in an order that rotates from
// round to round, median and quartiles of many rounds), and writes the
// table to docs/performance.md.
//
//   bench.exe <output.md> <folder of the shipped binaries for their sizes> [sections] [row suffix] [fresh]
//
// sections: some of stamp,start,generation,rewrite,types,size, or all (the
// default), for a quicker look at one of them while working on it. The row
// suffix names a run's rows (the flavour, another display driver) so that
// every run's stay in the table. "fresh" starts the table anew: the first
// run of a full measurement.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

const int kRuns = 11;
// Enough rounds that the quartiles stay within one mode where the figures
// fall into two (Wine's timer steps of about 5 ms show in every subject).
const int kGenerationRuns = 31;
const int kStartRuns = 31;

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
    std::wstring token;   // tells this process apart in Z:\proc
    double readyMs = 0;   // CreateProcess to the window shown and painted
};

struct FindWindowData { DWORD pid; const wchar_t* caption; HWND found; };

BOOL CALLBACK FindWindowOfProc(HWND hwnd, LPARAM param) {
    auto* f = reinterpret_cast<FindWindowData*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    wchar_t text[64] = {};
    GetWindowTextW(hwnd, text, 64);
    if (owner == f->pid && IsWindowVisible(hwnd) && wcscmp(text, f->caption) == 0) {
        f->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

HWND FindWindowOf(DWORD pid, const wchar_t* caption) {
    FindWindowData find = {pid, caption, nullptr};
    EnumWindows(FindWindowOfProc, reinterpret_cast<LPARAM>(&find));
    return find.found;
}

// Until a window and its controls have painted what is pending. Painting a
// window of another process is asked of that process, and waited for; but
// a paint the process has already begun on its own is not.
void Paint(HWND window) { RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN); }

// Waits until a window of the process answers, as it does once it has
// finished what it was doing and is waiting for input again.
void WaitAnswer(HWND window) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 600000, &result);
}

// The stamp of every subject: painted, then a message answered after the
// paint, so that a paint the window's thread began on its own is done too.
// It is what the user waits for, and nothing is asked of the program.
void Stamp(HWND window) {
    Paint(window);
    WaitAnswer(window);
}

// From CreateProcess until the window is visible and has painted, the same
// for every program: nothing is asked of the program itself.
Started Start(const std::wstring& exe, const wchar_t* caption, const std::wstring& arguments = L"") {
    static int runs = 0;
    Started s;
    // Each process carries a token of its own on its command line (which
    // none of the programs reads), where Z:\proc shows it.
    s.token = L"bench-run-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++runs);
    std::wstring line = L"\"" + exe + L"\" " + s.token + (arguments.empty() ? L"" : L" " + arguments);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    double begin = Now();
    if (!CreateProcessW(exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        fwprintf(stderr, L"cannot start %ls\n", exe.c_str());
        ExitProcess(1);
    }
    s.process = info.hProcess;
    s.pid = info.dwProcessId;
    CloseHandle(info.hThread);
    while (!(s.window = FindWindowOf(s.pid, caption)) && Now() - begin < 20000) Sleep(1);
    Stamp(s.window);
    s.readyMs = Now() - begin;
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

// Private memory as Linux counts it for the Wine process that runs the
// program the benchmark started: its anonymous resident memory, found
// through Z:\proc by the token on its command line. Wine's own figure for
// private memory reads 0.
double PrivateMb(const std::wstring& token) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(L"Z:\\proc\\*", &found);
    if (search == INVALID_HANDLE_VALUE) return -1;
    std::string wanted = " " + std::string(token.begin(), token.end());
    double result = -1;
    do {
        if (!iswdigit(found.cFileName[0])) continue;
        std::wstring dir = std::wstring(L"Z:\\proc\\") + found.cFileName;
        FILE* file = _wfopen((dir + L"\\cmdline").c_str(), L"rb");
        if (!file) continue;
        std::string commandLine;
        char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) commandLine.append(buffer, got);
        fclose(file);
        commandLine += ' ';
        for (char& c : commandLine)
            if (c == '\0') c = ' ';
        if (commandLine.find(wanted + " ") == std::string::npos) continue;
        file = _wfopen((dir + L"\\status").c_str(), L"rb");
        if (!file) continue;
        char line[256];
        while (fgets(line, sizeof line, file))
            if (strncmp(line, "RssAnon:", 8) == 0) result = atof(line + 8) / 1024.0;
        fclose(file);
        if (result >= 0) break;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return result;
}

std::wstring TextOf(HWND edit) {
    LRESULT length = SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(size_t(length) + 1, L'\0');
    SendMessageW(edit, WM_GETTEXT, WPARAM(length + 1), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(size_t(length));
    return text;
}

// The program, or the fair floor (the same controls' window, whose Enter
// does what the program's does with bare code), driven alike.
struct Generator {
    Started run;
    std::wstring exe;
    HWND name = nullptr, add = nullptr, upper = nullptr, lower = nullptr;
    int properties = 0;

    void Open(const std::wstring& file, const wchar_t* caption = L" VH Quilloras", const std::wstring& arguments = L"") {
        exe = file;
        run = Start(exe, caption, arguments);
        name = Child(run.window, L"Edit", nullptr, 0);
        upper = Child(run.window, L"Edit", nullptr, 3);
        lower = Child(run.window, L"Edit", nullptr, 4);
        add = Child(run.window, L"Button", L"&Add to Clipboard");
    }
    // One generation as a keyboard user makes it, Enter in the name field;
    // the message returns when the command has run.
    // redrawOnly: the earlier stamp, RedrawWindow alone, for the stamp's
    // proof.
    double Generate(bool settle = false, bool redrawOnly = false) {
        SetNextName();
        // At a person's pace: what the last one left the display and the
        // other processes to do is done first.
        if (settle) Sleep(40);
        double begin = Now();
        SendMessageW(name, WM_CHAR, L'\r', 1);
        if (redrawOnly)
            Paint(run.window);
        else
            Stamp(run.window);
        return Now() - begin;
    }
    // The same by a click on the button, which also takes the focus there
    // and back.
    double GenerateByClick() {
        SetNextName();
        double begin = Now();
        SendMessageW(add, BM_CLICK, 0, 0);
        Stamp(run.window);
        return Now() - begin;
    }
    void SetNextName() {
        std::wstring text = L"Property" + std::to_wstring(++properties);
        SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    void FillTo(int count) {
        while (properties < count) Generate();
    }
    // Empties the panes ("&Clear Clipboard") and generates count properties.
    void RefillTo(int count) {
        SendMessageW(Child(run.window, L"Button", L"&Clear Clipboard"), BM_CLICK, 0, 0);
        for (int i = 0; i < count; ++i) Generate();
    }
    double HeldMb() {
        return double((TextOf(upper).size() + TextOf(lower).size()) * sizeof(wchar_t)) / 1048576.0;
    }
    // The old way: both panes rewritten with their own text.
    double RewritePanes() {
        std::wstring a = TextOf(upper), b = TextOf(lower);
        double begin = Now();
        SendMessageW(upper, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(a.c_str()));
        SendMessageW(lower, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(b.c_str()));
        Stamp(run.window);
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

// Median with the quartiles: "12.3 (11.9-13.0)". Where the figures fall
// into two groups (the widest gap between neighbours, with at least a fifth
// of them on each side, wider than either group's own quartile spread and
// than a tenth of the median), each group's median and share follow:
// "12.3 (11.9-17.0; modes 12.0 70% / 17.1 30%)".
std::string Spread(std::vector<double> values, int decimals = 1) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    std::string modes;
    size_t split = 0;
    double widest = 0;
    for (size_t i = (n + 4) / 5; i + (n + 4) / 5 <= n; ++i)
        if (i > 0 && values[i] - values[i - 1] > widest) {
            widest = values[i] - values[i - 1];
            split = i;
        }
    if (split > 0) {
        std::vector<double> low(values.begin(), values.begin() + long(split)), high(values.begin() + long(split), values.end());
        auto iqr = [](const std::vector<double>& v) { return v[(3 * v.size()) / 4] - v[v.size() / 4]; };
        if (widest > iqr(low) && widest > iqr(high) && widest > 0.1 * values[n / 2])
            modes = "; modes " + Fixed(low[low.size() / 2], decimals) + " " + Fixed(100.0 * double(split) / double(n), 0) +
                    "% / " + Fixed(high[high.size() / 2], decimals) + " " +
                    Fixed(100.0 * double(n - split) / double(n), 0) + "%";
    }
    return Fixed(values[n / 2], decimals) + " (" + Fixed(values[n / 4], decimals) + "-" +
           Fixed(values[(3 * n) / 4], decimals) + modes + ")";
}

// Each round's A against the same round's B: the median of the per-round
// ratios with their quartiles, which a drift over the run (both subjects
// slowing together) does not widen.
std::vector<double> Paired(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> ratios;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (b[i] > 0) ratios.push_back(a[i] / b[i]);
    return ratios;
}

// The window's panes and name field where the program has its own, and the
// window as large: both subjects then paint the same areas.
void MatchControls(HWND program, HWND other, const std::vector<std::pair<HWND, HWND>>& controls) {
    RECT window;
    GetWindowRect(program, &window);
    SetWindowPos(other, nullptr, 0, 0, window.right - window.left, window.bottom - window.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (const auto& [mine, theirs] : controls) {
        RECT r;
        GetWindowRect(mine, &r);
        MapWindowPoints(nullptr, program, reinterpret_cast<POINT*>(&r), 2);
        SetWindowPos(theirs, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

bool SameSizes(const std::vector<std::pair<HWND, HWND>>& controls) {
    for (const auto& [mine, theirs] : controls) {
        RECT a, b;
        GetClientRect(mine, &a);
        GetClientRect(theirs, &b);
        if (a.right != b.right || a.bottom != b.bottom) return false;
    }
    return true;
}

// The stored type list of a user with this many types (the built-in nine
// and then "Type10" ... as object types), as the program stores it.
void StoreTypes(int count) {
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Varnholt");
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Varnholt\\VH Quillora", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                    nullptr);
    const wchar_t* builtIn[][2] = {{L"Boolean", L"b"}, {L"Byte", L"c"},   {L"Date", L"d"},
                                   {L"Double", L"f"},  {L"Integer", L"i"}, {L"Long", L"l"},
                                   {L"Single", L"r"},  {L"String", L"s"},  {L"Variant", L"vnt"}};
    auto set = [&](const std::wstring& name, const std::wstring& text) {
        RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       DWORD((text.size() + 1) * sizeof(wchar_t)));
    };
    for (int n = 1; n <= count; ++n) {
        wchar_t number[16];
        swprintf(number, 16, L"%02d", n);
        std::wstring name = std::wstring(L"As Type ") + number;
        set(name, n <= 9 ? builtIn[n - 1][0] : L"Type" + std::to_wstring(n));
        set(name + L" Prefix", n <= 9 ? builtIn[n - 1][1] : L"t" + std::to_wstring(n));
        if (n > 9) set(name + L" Object", L"1");
    }
    RegCloseKey(key);
}

// "&Edit" until the dialog answers; then a new type typed and OK until the
// main window's list shows it (after the list is stored and read again).
struct EditTimes { double open, ok; };
EditTimes EditAsTypeOk(Started& run, int round) {
    EditTimes times = {0, 0};
    HWND edit = Child(run.window, L"Button", L"&Edit");
    HWND list = Child(run.window, L"ListBox", nullptr, 0);
    double begin = Now();
    PostMessageW(edit, BM_CLICK, 0, 0);
    HWND dialog = nullptr;
    while (!dialog && Now() - begin < 600000) {
        dialog = FindWindowOf(run.pid, L" Edit As Type");
        if (!dialog) Sleep(1);
    }
    WaitAnswer(dialog);
    times.open = Now() - begin;
    std::wstring type = L"BenchType" + std::to_wstring(round);
    for (int i = 0; i < 2; ++i)
        SendMessageW(Child(dialog, L"Edit", nullptr, i), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(type.c_str()));
    std::wstring line = type + L"\t [" + type + L"]";
    begin = Now();
    SendMessageW(Child(dialog, L"Button", L"O&K"), BM_CLICK, 0, 0);
    while (SendMessageW(list, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(line.c_str())) == LB_ERR &&
           Now() - begin < 600000)
        Sleep(1);
    WaitAnswer(run.window);
    times.ok = Now() - begin;
    return times;
}

// A row's measure, with the measure above it for an indented one, which
// reads "  program / minimal window" and the like.
std::vector<std::pair<std::string, std::string>> TableRows(const std::string& page) {
    // The page's table only: the sections below it have tables of their own.
    std::string text = page.substr(0, page.find("\n## "));
    std::vector<std::pair<std::string, std::string>> rows;
    std::string parent;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.compare(0, 2, "| ") != 0 || line.compare(0, 9, "| Measure") == 0) continue;
        std::string measure = line.substr(2, line.find(" | ") - 2);
        if (measure.compare(0, 2, "  ") != 0) parent = measure;
        rows.push_back({measure.compare(0, 2, "  ") == 0 ? parent + measure : measure, line + "\n"});
    }
    return rows;
}

// The page's old rows, each replaced by its new measurement; new rows that
// the page did not have go at the end.
std::string MergedTable(const std::string& page, const std::string& table) {
    std::vector<std::pair<std::string, std::string>> old = TableRows(page), fresh = TableRows(table);
    std::string merged;
    std::vector<bool> used(fresh.size(), false);
    for (const auto& row : old) {
        std::string line = row.second;
        for (size_t i = 0; i < fresh.size(); ++i)
            if (!used[i] && fresh[i].first == row.first) {
                line = fresh[i].second;
                used[i] = true;
                break;
            }
        merged += line;
    }
    for (size_t i = 0; i < fresh.size(); ++i)
        if (!used[i]) merged += fresh[i].second;
    return merged;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring output = argc > 1 ? argv[1] : L"performance.md";
    std::wstring shipped = argc > 2 ? argv[2] : ExeDir() + L"\\..\\dist";
    std::wstring dist = ExeDir() + L"\\..\\dist";
    std::wstring sections = argc > 3 && wcscmp(argv[3], L"all") != 0 ? L"," + std::wstring(argv[3]) + L","
                                                                     : L",stamp,start,generation,rewrite,types,size,";
    std::string suffix;
    if (argc > 4)
        for (const wchar_t* c = argv[4]; *c; ++c) suffix += char(*c);
    bool fresh = argc > 5 && wcscmp(argv[5], L"fresh") == 0;
    auto wanted = [&](const wchar_t* section) { return sections.find(L"," + std::wstring(section) + L",") != std::wstring::npos; };
    std::wstring program = dist + L"\\VHQuillora.exe";
    std::wstring minimal = ExeDir() + L"\\MinimalWindow.exe";
    std::wstring sameControls = ExeDir() + L"\\SameControlsWindow.exe";
    // Copies under other names may run beside the first (the single-instance
    // rule goes by the program's name), and are told apart in /proc.
    std::wstring twin = dist + L"\\VHQuilloraBench.exe", rewriter = dist + L"\\VHQuilloraRewrite.exe";
    CopyFileW(program.c_str(), twin.c_str(), FALSE);
    CopyFileW(program.c_str(), rewriter.c_str(), FALSE);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Varnholt");

    std::string table;
    auto row = [&](const std::string& what, const std::string& a, const std::string& b, const std::string& ratio,
                   const std::string& target) {
        table += "| " + what + " | " + a + " | " + b + " | " + ratio + " | " + target + " |\n";
        printf("%-64s %18s %18s %8s  %s\n", what.c_str(), a.c_str(), b.c_str(), ratio.c_str(), target.c_str());
        fflush(stdout);
    };
    auto verdict = [](bool met) { return met ? std::string(" (met)") : std::string(" (missed)"); };

    if (wanted(L"stamp")) {
        // 0. The stamp's proof: a window that paints for 30 ms on its own
        // after each Enter. RedrawWindow alone returns at once whenever the
        // window's thread took up that paint before it; the stamp of every
        // row below waits for it in every round.
        Generator late;
        late.Open(sameControls, L"Same controls window", L"/noclipboard /paintlate");
        std::vector<double> stamped, redrawn;
        for (int i = 0; i < kGenerationRuns; ++i) {
            stamped.push_back(late.Generate(true));
            redrawn.push_back(late.Generate(true, true));
        }
        double least = *std::min_element(stamped.begin(), stamped.end());
        int missed = int(std::count_if(redrawn.begin(), redrawn.end(), [](double t) { return t < 30; }));
        row("The stamp's proof: a window that paints for 30 ms on its own after Enter (ms): painted and answered / "
            "RedrawWindow alone" + suffix,
            Spread(stamped, 2), Spread(redrawn, 2) + ", " + std::to_string(missed) + " of " +
                std::to_string(kGenerationRuns) + " under 30",
            "least " + Fixed(least), ">= 30 in every round" + verdict(least >= 30));
        Stop(late.run);
    }

    if (wanted(L"start")) {
        // 1. Start-up: each program started once unmeasured, then in turn, the
        // order rotating from round to round. Every start pays Wine's start
        // of a process and of an empty window; what a program does beyond
        // that is its own work: each figure less the minimal window's of the
        // same round.
        struct Subject {
            std::wstring exe;
            const wchar_t* caption;
            std::vector<double> whole, beyond, peak, priv;
        } subjects[] = {{program, L" VH Quilloras", {}, {}, {}, {}},
                        {minimal, L"Minimal window", {}, {}, {}, {}},
                        {sameControls, L"Same controls window", {}, {}, {}, {}}};
        // Warm: the files, the prefix's registry and fonts in memory.
        for (int warm = 0; warm < 3; ++warm)
            for (Subject& subject : subjects) {
                Started s = Start(subject.exe, subject.caption);
                Stop(s);
            }
        for (int round = 0; round < kStartRuns; ++round) {
            for (int k = 0; k < 3; ++k) {
                Subject& subject = subjects[(round + k) % 3];
                Started s = Start(subject.exe, subject.caption);
                subject.whole.push_back(s.readyMs);
                Sleep(200);
                subject.peak.push_back(double(PeakWorkingSet(s.process)) / 1048576.0);
                subject.priv.push_back(PrivateMb(s.token));
                Stop(s);
            }
            for (Subject& subject : subjects) subject.beyond.push_back(subject.whole.back() - subjects[1].whole.back());
        }
        Subject &P = subjects[0], &M = subjects[1], &S = subjects[2];
        std::vector<double> beyond = Paired(P.beyond, S.beyond);
        row("Start-up (ms, CreateProcess to the window shown, painted and answering): program / same controls" + suffix,
            Spread(P.whole), Spread(S.whole), Spread(Paired(P.whole, S.whole), 2), "");
        row("  beyond the empty window's start (each less the minimal window's of its round)", Spread(P.beyond),
            Spread(S.beyond), Spread(beyond, 2), "<= 1.1" + verdict(Median(beyond) <= 1.1));
        row("  program / minimal window", Spread(P.whole), Spread(M.whole), Spread(Paired(P.whole, M.whole), 2), "");
        row("Private memory right after start (MB): program / same controls" + suffix, Spread(P.priv, 2),
            Spread(S.priv, 2), "+" + Fixed(Median(P.priv) - Median(S.priv)) + " MB",
            "<= +0.5 MB" + verdict(Median(P.priv) - Median(S.priv) <= 0.5));
        row("  program / minimal window", Spread(P.priv, 2), Spread(M.priv, 2),
            "+" + Fixed(Median(P.priv) - Median(M.priv)) + " MB", "");
        row("Peak working set right after start (MB, with shared libraries): program / same controls" + suffix,
            Spread(P.peak, 2), Spread(S.peak, 2), "+" + Fixed(Median(P.peak) - Median(S.peak)) + " MB", "");
    }

    if (wanted(L"generation")) {
        // 2. One generation as the user waits for it, as the panes fill up:
        // the program against the fair floor, a process of its own with the
        // same controls whose Enter appends the same text with the panes'
        // bracket and hands both panes' text to the clipboard as a bare
        // program would. Both are driven alike (the name set, Enter, painted)
        // and take turns, the order rotating from round to round; each finds
        // the clipboard held by the other.
        // A third, the floor without its clipboard hand-over, is only filled
        // and weighed: what Wine's edits alone keep for the text.
        Generator large, floor, edits;
        large.Open(twin);
        floor.Open(sameControls, L"Same controls window");
        edits.Open(sameControls, L"Same controls window", L"/noclipboard");
        // Side by side: a window covered by another would paint less.
        RECT placed;
        GetWindowRect(large.run.window, &placed);
        SetWindowPos(floor.run.window, nullptr, placed.right + 8, placed.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(edits.run.window, nullptr, placed.left, placed.bottom + 8, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The same window and panes: the program's, wherever its placement
        // put them.
        for (Generator* other : {&floor, &edits})
            MatchControls(large.run.window, other->run.window,
                          {{large.upper, other->upper}, {large.lower, other->lower}, {large.name, other->name}});
        bool samePanes = SameSizes({{large.upper, floor.upper}, {large.lower, floor.lower}}) &&
                         SameSizes({{large.upper, edits.upper}, {large.lower, edits.lower}});
        Stamp(floor.run.window);
        Stamp(edits.run.window);
        Sleep(200);
        double programAtStart = PrivateMb(large.run.token), floorAtStart = PrivateMb(floor.run.token),
               editsAtStart = PrivateMb(edits.run.token);
        struct Growth { int properties; double program, floor, edits, heldMb; };
        std::vector<Growth> growth;
        bool sameText = true;
        for (int count : {10, 1000, 5000}) {
            large.FillTo(count);
            floor.FillTo(count);
            edits.FillTo(count + kGenerationRuns);
            std::vector<double> program, bare;
            for (int i = 0; i < kGenerationRuns; ++i) {
                if (i % 2 == 0) {
                    program.push_back(large.Generate(true));
                    bare.push_back(floor.Generate(true));
                } else {
                    bare.push_back(floor.Generate(true));
                    program.push_back(large.Generate(true));
                }
            }
            // Both wrote the same: the floor does the program's work, no less.
            // And shows the same lines of it.
            auto firstLine = [](HWND pane) { return SendMessageW(pane, EM_GETFIRSTVISIBLELINE, 0, 0); };
            sameText = sameText && TextOf(large.upper) == TextOf(floor.upper) &&
                       TextOf(large.lower) == TextOf(floor.lower) &&
                       firstLine(large.upper) == firstLine(floor.upper) &&
                       firstLine(large.lower) == firstLine(floor.lower);
            std::vector<double> ratios = Paired(program, bare);
            row("One generation as the user waits for it (ms, Enter to painted and answering, the clipboard "
                "filled), " +
                    std::to_string(count) + " properties: program / the fair floor" + suffix,
                Spread(program, 2), Spread(bare, 2), Spread(ratios, 2),
                "<= 1.05" + verdict(Median(ratios) <= 1.05));
            Sleep(200);
            growth.push_back({large.properties, PrivateMb(large.run.token) - programAtStart,
                              PrivateMb(floor.run.token) - floorAtStart, PrivateMb(edits.run.token) - editsAtStart,
                              large.HeldMb()});
        }
        if (!sameText) {
            printf("THE FLOOR WROTE OTHER TEXT THAN THE PROGRAM, OR SHOWS OTHER LINES: its figures do not compare\n");
            row("The fair floor wrote other text than the program, or shows other lines of it: its figures do not "
                "compare" + suffix, "", "", "", "");
        }
        if (!samePanes)
            row("The fair floor's panes are not the program's size: its figures do not compare" + suffix, "", "", "", "");

        // 3. Memory over the session: private growth against the text held
        // and against what Wine's edits alone keep for the same text (the
        // floor without a clipboard); what the filled clipboard adds; and
        // the fair floor with its clipboard, whose heap the clipboard's
        // blocks leave behind as free space now and then.
        for (const Growth& g : growth) {
            double a = g.program / g.heldMb, e = g.edits / g.heldMb, b = g.floor / g.heldMb;
            row("Private growth / text held after " + std::to_string(g.properties) + " generations (text held " +
                    Fixed(g.heldMb) + " MB): program / its edits alone (the floor without clipboard)" + suffix,
                Fixed(a), Fixed(e), Fixed(a / e), g.properties >= 1000 ? "<= 2.5" + verdict(a <= 2.5) : "");
            row("  what the filled clipboard adds (program less the edits alone) / the fair floor's growth, both / "
                "text held",
                Fixed(a - e), Fixed(b), "", "");
        }
        for (size_t i = 2; i < growth.size(); ++i) {
            double held = growth[i].heldMb - growth[i - 1].heldMb;
            double a = (growth[i].program - growth[i - 1].program) / held,
                   e = (growth[i].edits - growth[i - 1].edits) / held;
            row("  from " + std::to_string(growth[i - 1].properties) + " to " + std::to_string(growth[i].properties) +
                    " generations / text added: program / its edits alone",
                Fixed(a), Fixed(e), Fixed(a / e), "<= 2.5, flat" + verdict(a <= 2.5));
        }
        Stop(large.run);
        Stop(floor.run);
        Stop(edits.run);
    }

    if (wanted(L"rewrite")) {
        // 5. The old way, rewriting both panes, on an instance of its own.
        Generator rewrite;
        rewrite.Open(rewriter);
        rewrite.FillTo(1000);
        std::vector<double> generation, rewriting;
        for (int i = 0; i < kRuns; ++i) {
            generation.push_back(rewrite.Generate());
            rewriting.push_back(rewrite.RewritePanes());
        }
        row("One generation against rewriting both panes with WM_SETTEXT (ms), 1000 properties" + suffix,
            Spread(generation, 2), Spread(rewriting, 2), Spread(Paired(generation, rewriting), 2), "");
        Stop(rewrite.run);
        DeleteFileW(twin.c_str());
        DeleteFileW(rewriter.c_str());
    }

    if (wanted(L"types")) {
        // 4. A long type list: start-up (the list loaded), opening Edit As
        // Type and its OK (the list saved and loaded again), with 10,000
        // stored types against 100.
        const int kTypeRuns = 5;
        struct Times { std::vector<double> start, open, ok; } times[2];
        const int counts[2] = {100, 10000};
        // Each list stored once and the program started once unmeasured, as
        // a user's list is there from one start to the next.
        for (int k = 0; k < 2; ++k) {
            StoreTypes(counts[k]);
            Started warm = Start(program, L" VH Quilloras");
            Stop(warm);
            for (int i = 0; i < kTypeRuns; ++i) {
                Started run = Start(program, L" VH Quilloras");
                times[k].start.push_back(run.readyMs);
                EditTimes edit = EditAsTypeOk(run, i);
                times[k].open.push_back(edit.open);
                times[k].ok.push_back(edit.ok);
                Stop(run);
            }
        }
        auto typesRow = [&](const std::string& what, const std::vector<double>& many, const std::vector<double>& few) {
            row(what, Spread(many), Spread(few), Fixed(Median(many) / Median(few)),
                "<= 100" + verdict(Median(many) / Median(few) <= 100));
        };
        typesRow("Start-up with 10000 stored types (ms, to painted and answering) / with 100" + suffix, times[1].start,
                 times[0].start);
        typesRow("  opening Edit As Type (ms, click to answering) with 10000 types / 100", times[1].open,
                 times[0].open);
        typesRow("  Edit As Type OK (ms, click to the list shown again) with 10000 types / 100", times[1].ok,
                 times[0].ok);
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Varnholt");
    }

    if (wanted(L"size")) {
        // 6. Size on disk of the shipped binaries.
        long long exe = FileSize(shipped + L"\\VHQuillora.exe"), dll = FileSize(shipped + L"\\VHQ.dll");
        row("Size on disk (KB): VHQuillora.exe + VHQ.dll, shipped 32-bit build", Fixed(exe / 1024.0, 0),
            Fixed(dll / 1024.0, 0), Fixed((exe + dll) / 1048576.0) + " MB", "< 1.3 MB together");
    }

    // The page's account of where the time goes is written by hand and
    // kept: everything from its heading on. So are the rows of sections not
    // run this time.
    std::string account, page;
    if (FILE* old = _wfopen(output.c_str(), L"rb")) {
        char chunk[4096];
        size_t got;
        while ((got = fread(chunk, 1, sizeof chunk, old)) > 0) page.append(chunk, got);
        fclose(old);
        size_t heading = page.find("\n## ");
        account = heading == std::string::npos ? "" : page.substr(heading + 1);
    }
    if (!fresh) table = MergedTable(page, table);
    FILE* file = _wfopen(output.c_str(), L"wb");
    if (!file) return 1;
    fprintf(file,
            "# Performance\n\n"
            "Measured by the benchmark program under Wine on this project's machines (2 cores).\n"
            "Every figure stands beside its baseline from the same run, the two measured in\n"
            "turns; each is the median of %d rounds (start-up, a generation; %d for the rewrite,\n"
            "5 for the long type list) with its quartiles in brackets, and each group's median\n"
            "where the figures fall into two. A / B is the median of each round's own ratio,\n"
            "with its quartiles; a target is judged on that median.\n"
            "Absolute times on these shared machines are noise; the ratios are what counts.\n\n"
            "Reproduce with:\n\n    scripts/bench.sh\n\n"
            "| Measure | A | B (baseline) | A / B | Target |\n|---|---|---|---|---|\n%s\n%s",
            kGenerationRuns, kRuns, table.c_str(), account.c_str());
    fclose(file);
    return 0;
}
