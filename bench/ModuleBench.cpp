// Measures the add-in's module commands as their users wait for them: the
// add-in loaded by the stand-in host of the tests (the VBA editor of this
// process's bitness), a command clicked, the time to its end, the host's
// share of it apart, and the host's edit calls. Rows at two sizes show how
// the time grows.
//
//   module_bench.exe <output.md> [rounds] [flavour, such as 64-bit]
//
// It rewrites the page's section "## Module commands" of its flavour and
// keeps the rest.
#include "StandInHost.h"
#include "TestSupport.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace test;

namespace {

int kRounds = 5;
const wchar_t kProgId[] = L"VHQ.Connect";


struct Figures {
    std::vector<double> total, host;
    int edits = 0;
};

double Quartile(std::vector<double> values, int q) {
    std::sort(values.begin(), values.end());
    return values[(values.size() - 1) * size_t(q) / 4];
}

std::string Fixed(double value, int digits = 1) {
    char text[64];
    snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

std::string Spread(const std::vector<double>& values) {
    return Fixed(Quartile(values, 2)) + " (" + Fixed(Quartile(values, 1)) + "-" + Fixed(Quartile(values, 3)) + ")";
}

// Clicks a command, answering its message box, if any; the time to its end.
double Click(StandInHost& host, const std::wstring& command) {
    std::atomic<bool> done{false};
    std::thread watcher([&] {
        while (!done) {
            HWND box = FindWindowW(L"#32770", L"VHQ");
            if (box && IsWindowVisible(box)) {
                PostMessageW(box, WM_COMMAND, IDOK, 0);
                while (IsWindow(box)) Sleep(1);
            }
            Sleep(1);
        }
    });
    double started = NowMs();
    int reached = host.Click(command);
    double took = NowMs() - started;
    if (reached != 1) {
        fprintf(stderr, "The command %ls did not reach the add-in.\n", command.c_str());
        ExitProcess(1);
    }
    done = true;
    watcher.join();
    return took;
}


// Until a window of another thread has painted and answers a message.
void WaitUntilPainted(HWND window) {
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &answer);
}

// The preview of a command as its user waits for it: from the click until
// the preview has painted and answers, then from a field's box cleared (the
// Space key on its line) until the listing has painted again. The preview
// is then cancelled.
struct PreviewTimes {
    double open = 0, toggle = 0;
};
PreviewTimes TimePreview(StandInHost& host, const std::wstring& command, const std::wstring& caption) {
    PreviewTimes times;
    std::atomic<bool> done{false};
    std::atomic<double> started{0};
    std::thread watcher([&] {
        while (!done) {
            HWND dialog = FindWindowW(nullptr, caption.c_str());
            if (dialog && IsWindowVisible(dialog)) {
                WaitUntilPainted(dialog);
                times.open = NowMs() - started;
                HWND units = FindWindowExW(dialog, nullptr, L"ListBox", nullptr);
                double begin = NowMs();
                SendMessageW(units, LB_SETCURSEL, 0, 0);
                SendMessageW(units, WM_CHAR, L' ', 0);
                WaitUntilPainted(dialog);
                times.toggle = NowMs() - begin;
                PostMessageW(dialog, WM_CLOSE, 0, 0);
                while (IsWindow(dialog)) Sleep(1);
            }
            Sleep(1);
        }
    });
    started = NowMs();
    int reached = host.Click(command);
    done = true;
    watcher.join();
    if (reached != 1 || times.open <= 0) {
        fprintf(stderr, "The preview of %ls did not open.\n", command.c_str());
        ExitProcess(1);
    }
    return times;
}

// A class of `lines` lines whose `fields` Public fields are used all through
// its procedures.
std::vector<std::wstring> ClassWithFields(int lines, int fields) {
    std::vector<std::wstring> module = {L"Option Explicit"};
    for (int f = 1; f <= fields; ++f) module.push_back(L"Public Value" + std::to_wstring(f) + L" As Long");
    module.push_back(L"");
    int use = 0;
    for (int p = 1; int(module.size()) < lines; ++p) {
        module.push_back(L"Public Sub Work" + std::to_wstring(p) + L"()");
        for (int k = 0; k < 18; ++k, ++use) {
            std::wstring name = L"Value" + std::to_wstring(use % fields + 1);
            module.push_back(L"    " + name + L" = " + name + L" + " + std::to_wstring(k));
        }
        module.push_back(L"End Sub");
    }
    return module;
}

// A class of `lines` lines whose `fields` Public fields are each used in a
// few of many short procedures, each of which also prints a string.
std::vector<std::wstring> ClassOfShortProcedures(int lines, int fields) {
    std::vector<std::wstring> module;
    for (int f = 0; f < fields; ++f) module.push_back(L"Public Field" + std::to_wstring(f) + L" As Long");
    for (int n = 0; int(module.size()) < lines; ++n) {
        std::wstring number = std::to_wstring(n);
        module.push_back(L"Public Sub Work" + number + L"()");
        module.push_back(L"    Field" + std::to_wstring(n % fields) + L" = Field" +
                         std::to_wstring((n * 7 + 3) % fields) + L" + " + number);
        module.push_back(L"    Debug.Print \"step " + number + L"\"");
        module.push_back(L"End Sub");
        module.push_back(L"");
    }
    return module;
}

// A standard module of `fields` Public fields and `others` modules of 100
// lines reading and assigning them.
std::vector<StandInHost::ProjectModule> ProjectWithFields(int others, int fields) {
    std::vector<StandInHost::ProjectModule> project;
    std::vector<std::wstring> globals = {L"Option Explicit"};
    for (int f = 1; f <= fields; ++f) globals.push_back(L"Public Count" + std::to_wstring(f) + L" As Long");
    project.push_back({L"Globals", 1, globals});
    int use = 0;
    for (int m = 1; m <= others; ++m) {
        std::vector<std::wstring> lines = {L"Option Explicit", L"Public Sub Run" + std::to_wstring(m) + L"()"};
        while (lines.size() < 99) {
            std::wstring name = L"Count" + std::to_wstring(use++ % fields + 1);
            lines.push_back(L"    " + name + L" = " + name + L" + 1");
        }
        lines.push_back(L"End Sub");
        project.push_back({L"Module" + std::to_wstring(m), 1, lines});
    }
    return project;
}

// A standard module with a Public function, and `others` modules of 100
// lines each calling it `uses` times in all.
std::vector<StandInHost::ProjectModule> ProjectUsingOneFunction(int others, int uses) {
    std::vector<StandInHost::ProjectModule> project;
    project.push_back({L"Globals", 1, {L"Option Explicit", L"Public Function Total() As Long", L"End Function"}});
    int perModule = uses / others, left = uses % others;
    for (int m = 1; m <= others; ++m) {
        std::vector<std::wstring> lines = {L"Option Explicit", L"Public Sub Run" + std::to_wstring(m) + L"()"};
        int here = perModule + (m <= left ? 1 : 0);
        for (int u = 0; u < here; ++u) lines.push_back(L"    Debug.Print Total + " + std::to_wstring(u));
        while (lines.size() < 99) lines.push_back(L"    Debug.Print \"nothing\"");
        lines.push_back(L"End Sub");
        project.push_back({L"Module" + std::to_wstring(m), 1, lines});
    }
    return project;
}

// From the click until a dialog of that caption has painted and answers;
// it is then closed.
double TimeDialog(StandInHost& host, const std::wstring& command, const std::wstring& caption) {
    double took = 0;
    std::atomic<bool> done{false};
    std::atomic<double> started{0};
    std::thread watcher([&] {
        while (!done) {
            HWND dialog = FindWindowW(nullptr, caption.c_str());
            if (dialog && IsWindowVisible(dialog)) {
                WaitUntilPainted(dialog);
                took = NowMs() - started;
                PostMessageW(dialog, WM_CLOSE, 0, 0);
                while (IsWindow(dialog)) Sleep(1);
            }
            Sleep(1);
        }
    });
    started = NowMs();
    int reached = host.Click(command);
    done = true;
    watcher.join();
    if (reached != 1 || took <= 0) {
        fprintf(stderr, "The dialog of %ls did not open.\n", command.c_str());
        ExitProcess(1);
    }
    return took;
}

// A class with a Public function, and `others` modules of 100 lines each
// calling it through a variable of the class, `uses` times in all.
std::vector<StandInHost::ProjectModule> ProjectUsingAClassMember(int others, int uses) {
    std::vector<StandInHost::ProjectModule> project;
    project.push_back({L"Account", 2, {L"Option Explicit", L"Public Function Total() As Long", L"End Function"}});
    int perModule = uses / others;
    for (int m = 1; m <= others; ++m) {
        std::vector<std::wstring> lines = {L"Option Explicit", L"Public Sub Run" + std::to_wstring(m) + L"()",
                                           L"    Dim a As New Account"};
        for (int u = 0; u < perModule; ++u) lines.push_back(L"    Debug.Print a.Total + " + std::to_wstring(u));
        while (lines.size() < 99) lines.push_back(L"    Debug.Print \"nothing\"");
        lines.push_back(L"End Sub");
        project.push_back({L"Module" + std::to_wstring(m), 1, lines});
    }
    return project;
}

// Rename from the click to its end: the dialog answered with a new name,
// the change carried out without a preview.
double TimeRename(StandInHost& host, const std::wstring& newName) {
    std::atomic<bool> done{false}, named{false};
    std::thread watcher([&] {
        while (!done) {
            HWND dialog = FindWindowW(nullptr, L"Rename");
            if (!named && dialog && IsWindowVisible(dialog)) {
                named = true;
                HWND field = FindWindowExW(dialog, nullptr, L"Edit", nullptr);
                SetWindowTextW(field, newName.c_str());
                PostMessageW(field, WM_CHAR, L'\r', 0);
            }
            HWND box = FindWindowW(L"#32770", L"VHQ");
            if (box && IsWindowVisible(box)) {
                PostMessageW(box, WM_COMMAND, IDOK, 0);
                while (IsWindow(box)) Sleep(1);
            }
            Sleep(1);
        }
    });
    double started = NowMs();
    int reached = host.Click(L"&Rename...");
    double took = NowMs() - started;
    done = true;
    watcher.join();
    if (reached != 1 || !named) {
        fprintf(stderr, "Rename did not reach the add-in.\n");
        ExitProcess(1);
    }
    return took;
}

// An interface class of `members` functions, and a class implementing it.
std::vector<StandInHost::ProjectModule> InterfaceProject(int members) {
    std::vector<std::wstring> shape;
    for (int k = 1; k <= members; ++k) {
        shape.push_back(L"Public Function Measure" + std::to_wstring(k) + L"(ByVal x As Long) As Double");
        shape.push_back(L"End Function");
    }
    return {{L"Square", 2, {L"Option Explicit", L"Implements IShape"}}, {L"IShape", 2, shape}};
}

// A class of `members` Public functions, for Extract Interface.
std::vector<std::wstring> ClassWithMembers(int members) {
    std::vector<std::wstring> lines = {L"Option Explicit"};
    for (int k = 1; k <= members; ++k) {
        lines.push_back(L"Public Function Measure" + std::to_wstring(k) + L"(ByVal x As Long) As Double");
        lines.push_back(L"    Measure" + std::to_wstring(k) + L" = x * " + std::to_wstring(k));
        lines.push_back(L"End Function");
    }
    return lines;
}

// The generator's code for `count` Long properties, as the clipboard holds it.
std::wstring GeneratedCode(int count) {
    std::wstring declarations, procedures;
    for (int k = 1; k <= count; ++k) {
        std::wstring name = L"lItem" + std::to_wstring(k);
        declarations += L"Private m" + name + L"  As Long\r\n";
        procedures += L"Public Property Let " + name + L"(" + name + L" As Long)\r\n    m" + name + L" = " + name +
                      L"\r\nEnd Property\r\nPublic Property Get " + name + L"() As Long\r\n    " + name + L" = m" +
                      name + L"\r\nEnd Property\r\n\r\n";
    }
    return declarations + procedures;
}

// The least any reader of a module does: its text split into lines, each
// held as a string of its own. Work that is plainly linear, measured in this
// process, as a yardstick for how the commands grow.
double SplitMilliseconds(const std::vector<std::wstring>& module) {
    std::wstring text;
    for (const std::wstring& line : module) text += line + L"\r\n";
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    std::vector<std::wstring> lines;
    for (size_t at = 0; at < text.size();) {
        size_t next = text.find(L"\r\n", at);
        lines.emplace_back(text, at, next - at);
        at = next + 2;
    }
    QueryPerformanceCounter(&end);
    if (lines.size() != module.size()) fprintf(stderr, "The split lost lines.\n");
    return double(end.QuadPart - start.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

struct Scenario {
    std::string what;
    std::wstring command;
    std::function<void(StandInHost&)> prepare;
    std::string target;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring output = argc > 1 ? argv[1] : L"performance.md";
    if (argc > 2) kRounds = std::max(1, _wtoi(argv[2]));
    std::string flavour = sizeof(void*) == 8 ? "64-bit" : "32-bit";
    if (argc > 3) flavour = std::string(argv[3], argv[3] + wcslen(argv[3]));
    CoInitialize(nullptr);
    std::wstring dll = DistDir() + (sizeof(void*) == 8 ? L"\\VHQ64.dll" : L"\\VHQ.dll");
    // Registered for the machine, as the tests register it: Wine's class
    // root does not take in per-user classes, so CoCreateInstance finds the
    // add-in only there.
    if (RunAndWait(L"regsvr32.exe /s \"" + dll + L"\"") != 0) {
        fprintf(stderr, "The add-in could not be registered.\n");
        return 1;
    }
    HostKind kind = sizeof(void*) == 8 ? HostKind::OfficeEditor64 : HostKind::OfficeEditor32;
    // The commands carry out at once but in the preview's own rows.
    WriteRegText(kProductKey, L"Preview before changing", L"0");
    auto active = [](std::vector<std::wstring> lines) {
        return [lines](StandInHost& host) { host.SetProject({{L"Class1", 2, lines}}, 0); };
    };
    auto undoOf = [](std::function<void(StandInHost&)> prepare, std::wstring command) {
        return [prepare, command](StandInHost& host) {
            prepare(host);
            Click(host, command);
        };
    };
    const std::wstring encapsulate = L"&Encapsulate Fields", implement = L"I&mplement Interface",
                       extract = L"E&xtract Interface", insert = L"&Insert Quilloras Code",
                       undo = L"&Undo Quilloras Change";
    std::vector<Scenario> scenarios = {
        {"Encapsulate Fields, a class of 2,000 lines with 100 fields used throughout", encapsulate,
         active(ClassWithFields(2000, 100)), ""},
        {"Encapsulate Fields, a class of 5,000 lines with 200 fields used throughout", encapsulate,
         active(ClassWithFields(5000, 200)), "<= 100 ms"},
        {"Encapsulate Fields, a class of 5,000 lines with 200 fields used in 1,000 short procedures", encapsulate,
         active(ClassOfShortProcedures(5000, 200)), "<= 100 ms"},
        {"Encapsulate Fields, a class of 20,000 lines with 1,000 fields used throughout", encapsulate,
         active(ClassWithFields(20000, 1000)), "<= 1,000 ms"},
        {"Encapsulate Fields, 100 Public fields of a standard module used in 30 modules of 100 lines", encapsulate,
         [](StandInHost& host) { host.SetProject(ProjectWithFields(30, 100), 0); }, ""},
        {"Encapsulate Fields, 1,000 Public fields of a standard module used in 300 modules of 100 lines", encapsulate,
         [](StandInHost& host) { host.SetProject(ProjectWithFields(300, 1000), 0); }, "<= 1,000 ms"},
        {"Undo of Encapsulate Fields, the class of 20,000 lines", undo,
         undoOf(active(ClassWithFields(20000, 1000)), encapsulate), ""},
        {"Implement Interface, 50 members", implement,
         [](StandInHost& host) { host.SetProject(InterfaceProject(50), 0); }, ""},
        {"Implement Interface, 500 members", implement,
         [](StandInHost& host) { host.SetProject(InterfaceProject(500), 0); }, ""},
        {"Extract Interface, a class of 500 members", extract, active(ClassWithMembers(500)), ""},
        {"Insert Quilloras Code, 1,000 properties", insert,
         [](StandInHost& host) {
             host.SetProject({{L"Class1", 2, {L"Option Explicit"}}}, 0);
             PutOnClipboard(GeneratedCode(1000));
         },
         ""},
    };

    std::vector<double> medians, ownMedians;
    std::string table = "| Command | Total (ms) | Host's share (ms) | The add-in's (ms) | Edit calls | Target |\n"
                        "|---|---|---|---|---|---|\n";
    for (const Scenario& scenario : scenarios) {
        Figures figures;
        for (int round = 0; round < kRounds; ++round) {
            StandInHost host(kind);
            LoadedAddIn addIn(kProgId, LoadedAddIn::Via::Extensibility2);
            addIn.Connect(host, 0);
            scenario.prepare(host);
            int editsBefore = host.EditCalls();
            double hostBefore = StandInHost::HostMilliseconds();
            double took = Click(host, scenario.command);
            figures.total.push_back(took);
            figures.host.push_back(StandInHost::HostMilliseconds() - hostBefore);
            figures.edits = host.EditCalls() - editsBefore;
            addIn.Disconnect();
        }
        std::vector<double> own;
        for (size_t k = 0; k < figures.total.size(); ++k) own.push_back(figures.total[k] - figures.host[k]);
        std::string target = scenario.target;
        if (!target.empty()) {
            double limit = target.find("1,000") != std::string::npos ? 1000 : 100;
            target += Quartile(figures.total, 2) <= limit ? " (met)" : " (missed)";
        }
        medians.push_back(Quartile(figures.total, 2));
        ownMedians.push_back(Quartile(own, 2));
        table += "| " + scenario.what + " | " + Spread(figures.total) + " | " + Spread(figures.host) + " | " +
                 Spread(own) + " | " + std::to_string(figures.edits) + " | " + target + " |\n";
        fprintf(stderr, "%s\n", scenario.what.c_str());
    }

    // The preview of each 5,000-line class: opening it, and clearing a box.
    struct PreviewCase {
        std::string what;
        std::vector<std::wstring> lines;
    };
    const PreviewCase previews[] = {
        {"the class of 5,000 lines with 200 fields", ClassWithFields(5000, 200)},
        {"the class of 5,000 lines with 200 fields in 1,000 short procedures", ClassOfShortProcedures(5000, 200)},
    };
    WriteRegText(kProductKey, L"Preview before changing", L"1");
    for (const PreviewCase& c : previews) {
        std::vector<double> open, toggle;
        for (int round = 0; round < kRounds; ++round) {
            StandInHost host(kind);
            LoadedAddIn addIn(kProgId, LoadedAddIn::Via::Extensibility2);
            addIn.Connect(host, 0);
            active(c.lines)(host);
            PreviewTimes times = TimePreview(host, encapsulate, L"Encapsulate Fields - Preview");
            open.push_back(times.open);
            toggle.push_back(times.toggle);
            if (host.EditCalls() != 0) fprintf(stderr, "The cancelled preview changed the module.\n");
            addIn.Disconnect();
        }
        auto verdict = [](const std::vector<double>& v, double limit) {
            return Quartile(v, 2) <= limit ? " (met)" : " (missed)";
        };
        table += "| Preview of Encapsulate Fields, " + c.what + ": click to the preview painted and answering | " +
                 Spread(open) + " |  |  |  | <= 200 ms" + verdict(open, 200) + " |\n";
        table += "| The same preview: a field's box cleared (Space) to the listing painted again | " + Spread(toggle) +
                 " |  |  |  | <= 50 ms" + verdict(toggle, 50) + " |\n";
        fprintf(stderr, "Preview, %s\n", c.what.c_str());
    }
    WriteRegText(kProductKey, L"Preview before changing", L"0");

    // Find References of a function used 10,000 times in 300 modules, and in
    // a tenth of that project, until its list has painted.
    {
        struct Size {
            std::string what;
            int modules, uses;
            std::string target;
        };
        const Size sizes[] = {{"30 modules of 100 lines, 1,000 uses", 30, 1000, ""},
                              {"300 modules of 100 lines, 10,000 uses", 300, 10000, "<= 200 ms"}};
        for (const Size& size : sizes) {
            std::vector<double> open;
            auto project = ProjectUsingOneFunction(size.modules, size.uses);
            for (int round = 0; round < kRounds; ++round) {
                StandInHost host(kind);
                LoadedAddIn addIn(kProgId, LoadedAddIn::Via::Extensibility2);
                addIn.Connect(host, 0);
                host.SetProject(project, 1);
                host.SelectInPane(3, 17, 3, 17);  // on Total
                open.push_back(TimeDialog(host, L"&Find References...", L"Find References"));
                addIn.Disconnect();
            }
            std::string target = size.target;
            if (!target.empty()) target += Quartile(open, 2) <= 200 ? " (met)" : " (missed)";
            table += "| Find References, a Public function of a standard module, " + size.what +
                     ": click to the list painted and answering | " + Spread(open) + " |  |  |  | " + target + " |\n";
            fprintf(stderr, "Find References, %s\n", size.what.c_str());
        }
    }

    // Rename of that function, and of a class's member used through typed
    // variables: the add-in's share, and an edit call per changed line.
    {
        struct Size {
            std::string what;
            std::vector<StandInHost::ProjectModule> project;
            long line, column;
            int changedLines;
        };
        const Size sizes[] = {
            {"a Public function of a standard module used 10,000 times in 300 modules of 100 lines",
             ProjectUsingOneFunction(300, 10000), 3, 17, 10001},
            {"a class's member used 1,000 times through typed variables in 100 modules of 100 lines",
             ProjectUsingAClassMember(100, 1000), 4, 19, 1001},
        };
        for (const Size& size : sizes) {
            Figures figures;
            for (int round = 0; round < kRounds; ++round) {
                StandInHost host(kind);
                LoadedAddIn addIn(kProgId, LoadedAddIn::Via::Extensibility2);
                addIn.Connect(host, 0);
                host.SetProject(size.project, 1, true);
                host.SelectInPane(size.line, size.column, size.line, size.column);
                int editsBefore = host.EditCalls();
                double hostBefore = StandInHost::HostMilliseconds();
                figures.total.push_back(TimeRename(host, L"GrandTotal"));
                figures.host.push_back(StandInHost::HostMilliseconds() - hostBefore);
                figures.edits = host.EditCalls() - editsBefore;
                addIn.Disconnect();
            }
            std::vector<double> own;
            for (size_t k = 0; k < figures.total.size(); ++k) own.push_back(figures.total[k] - figures.host[k]);
            std::string target = "own share <= 1,000 ms, <= " + std::to_string(size.changedLines) + " edit calls";
            target += Quartile(own, 2) <= 1000 && figures.edits <= size.changedLines ? " (met)" : " (missed)";
            table += "| Rename, " + size.what + " | " + Spread(figures.total) + " | " + Spread(figures.host) + " | " +
                     Spread(own) + " | " + std::to_string(figures.edits) + " | " + target + " |\n";
            fprintf(stderr, "Rename, %s\n", size.what.c_str());
        }
    }

    // How the time grows with the size: ten times the lines and fields, ten
    // times the modules and fields; and how the yardstick grows.
    std::vector<double> small, large;
    {
        std::vector<std::wstring> smallClass = ClassWithFields(2000, 100), largeClass = ClassWithFields(20000, 1000);
        for (int round = 0; round < kRounds * 5; ++round) {
            small.push_back(SplitMilliseconds(smallClass));
            large.push_back(SplitMilliseconds(largeClass));
        }
    }
    table += "\nTen times the size takes " + Fixed(medians[3] / medians[0]) + " times as long for a class (" +
             Fixed(ownMedians[3] / ownMedians[0]) +
             " for the add-in's own share; 2,000 lines and 100 fields to 20,000 and 1,000) and " +
             Fixed(medians[5] / medians[4]) + " times as long for a project (" + Fixed(ownMedians[5] / ownMedians[4]) +
             " for the add-in's own share; 30 modules and 100 fields to 300 and 1,000). The yardstick, the class's "
             "text split into lines held as strings in this process, takes " +
             Fixed(Quartile(large, 2) / Quartile(small, 2)) + " times as long at ten times the size (" +
             Fixed(Quartile(small, 2), 2) + " ms for 2,000 lines, " + Fixed(Quartile(large, 2), 2) +
             " ms for 20,000).\n";

    // The section is rewritten; the rest of the page stays as it is.
    std::string page;
    if (FILE* old = _wfopen(output.c_str(), L"rb")) {
        char chunk[4096];
        size_t got;
        while ((got = fread(chunk, 1, sizeof chunk, old)) > 0) page.append(chunk, got);
        fclose(old);
    }
    const std::string heading = "## Module commands, " + flavour + " build";
    std::string section = heading +
                          " (the add-in, through the stand-in VBA editor)\n\n"
                          "Each command clicked in the stand-in host of the tests, the add-in loaded as the editor "
                          "loads it; the median of " +
                          std::to_string(kRounds) +
                          " rounds with its quartiles. The host's share is the time the stand-in spent answering "
                          "the add-in's calls; a real host's share differs, the add-in's does not. Edit calls: "
                          "InsertLines, ReplaceLine and DeleteLines of the command.\n\n" +
                          table + "\n";
    size_t at = page.find(heading);
    // The section as it was named before there was one per flavour.
    if (at == std::string::npos) at = page.find("## Module commands (");
    if (at == std::string::npos) {
        size_t next = page.find("\n## ");
        at = next == std::string::npos ? page.size() : next + 1;
        page.insert(at, section);
    } else {
        size_t next = page.find("\n## ", at + heading.size());
        page.replace(at, (next == std::string::npos ? page.size() : next + 1) - at, section);
    }
    FILE* file = _wfopen(output.c_str(), L"wb");
    if (!file) return 1;
    fwrite(page.data(), 1, page.size(), file);
    fclose(file);
    return 0;
}
