// Stand-ins for the hosts that load the add-in: the Visual Basic 6 IDE and
// Office's VBA editor, 32- and 64-bit. Their objects answer exactly the
// members of the hosts' published type libraries (hosts/members.tsv: names,
// DISPIDs, kinds and argument counts) and refuse every other call as the
// real host does, failing the test that made it. Clicks arrive the way each
// host raises them; menus and their controls outlive a session that ends
// without disconnecting the add-in, unless they were added as temporary.
#pragma once

#include <ocidl.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace test {

enum class HostKind { VisualBasic6, OfficeEditor32, OfficeEditor64 };
const char* HostName(HostKind kind);

// Which menus a host has: the usual ones; the editor without its Add-Ins
// menu; none for add-ins at all (neither Add-Ins nor Tools); or no right-
// click menu in the code window.
enum class HostMenus { Usual, NoAddInsMenu, None, NoCodeWindow };

// The interfaces a host calls on an add-in, declared as the hosts' type
// libraries have them (the vtable order is the DISPID order).
struct HostIDTExtensibility : IDispatch {  // the IDE's
    virtual HRESULT STDMETHODCALLTYPE OnConnection(IDispatch* VBInst, LONG ConnectMode, IDispatch* AddInInst,
                                                   SAFEARRAY** custom) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnDisconnection(LONG RemoveMode, SAFEARRAY** custom) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnAddInsUpdate(SAFEARRAY** custom) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnStartupComplete(SAFEARRAY** custom) = 0;
};
struct HostIDTExtensibility2 : IDispatch {  // the VBA editor's
    virtual HRESULT STDMETHODCALLTYPE OnConnection(IDispatch* Application, LONG ConnectMode, IDispatch* AddInInst,
                                                   SAFEARRAY** custom) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnDisconnection(LONG RemoveMode, SAFEARRAY** custom) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnAddInsUpdate(SAFEARRAY** custom) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnStartupComplete(SAFEARRAY** custom) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnBeginShutdown(SAFEARRAY** custom) = 0;
};
extern const IID kIID_IDTExtensibility;
extern const IID kIID_IDTExtensibility2;

struct HostWorld;

class StandInHost {
public:
    explicit StandInHost(HostKind kind, HostMenus menus = HostMenus::Usual);
    StandInHost(const StandInHost&) = delete;
    StandInHost& operator=(const StandInHost&) = delete;

    HostKind Kind() const;
    // The root object (VBE) handed to the add-in.
    IDispatch* Object() const;

    // The controls on the host's menus that are not built in, by caption,
    // in menu order (a popup, then what is on it); the same of the code
    // window's right-click menu.
    std::vector<std::wstring> Commands() const;
    std::vector<std::wstring> ContextCommands() const;
    // A bar (by name: "Code Window", "Add-Ins") or popup (by caption) as a
    // user sees it: each control's caption, a tab and its ShortcutText when
    // it shows one, " (disabled)" when it is; "-" where a group begins.
    std::vector<std::wstring> Layout(const std::wstring& name) const;
    // The menu a command is under ("Add-Ins", "Tools"); its Tag; whether it
    // was added as temporary; whether it is enabled.
    std::wstring MenuOf(const std::wstring& caption) const;
    std::wstring TagOf(const std::wstring& caption) const;
    bool IsTemporary(const std::wstring& caption) const;
    bool IsEnabled(const std::wstring& caption) const;
    bool IsEnabledInContextMenu(const std::wstring& caption) const;
    // Chooses a command from the menus (the first with this caption), or
    // from the code window's right-click menu; the number of event
    // handlers the click reached (none for a disabled command).
    int Click(const std::wstring& caption);
    int ClickInContextMenu(const std::wstring& caption);
    // The host's main window (VBE.MainWindow.HWnd).
    HWND MainWindow() const;
    // Event handlers connected to any click event, and how often VBE.Events
    // was asked for.
    int Subscribers() const;
    int EventsRequests() const;

    // The host ends without telling the add-in (a crash, a killed process):
    // event connections are gone, temporary controls with them; the others
    // are kept with the command bars and come back in the next session.
    // temporaryKept: a host that saved its command bars with the temporary
    // controls in them.
    void Crash(bool temporaryKept = false);

    // The active code pane and its module, or none. The module is a class
    // module, alone in its project, unless the project is given.
    void SetActiveModule(const std::vector<std::wstring>& lines, const std::wstring& name = L"Class1");
    // A module of the project: its component kind as VBComponent.Type
    // gives it (1 standard module, 2 class module, 3 form, 100 document).
    struct ProjectModule {
        std::wstring name;
        long kind;
        std::vector<std::wstring> lines;
    };
    // A project whose module number `active` (from 0) is in the active
    // pane; the others can be read, and an edit of them fails the test
    // unless every module is to be editable (as the hosts let every module
    // be edited, for a command that changes several).
    void SetProject(const std::vector<ProjectModule>& modules, size_t active, bool everyModuleEditable = false);
    void ClearActivePane();
    std::vector<std::wstring> ModuleLines() const;
    // The start line and column the add-in selected last.
    std::pair<long, long> Selection() const;
    // What the user selected in the pane (start line, column, end line,
    // column); nothing selected when start and end are the same.
    void SelectInPane(long startLine, long startColumn, long endLine, long endColumn);
    // How many calls changed the module (InsertLines, ReplaceLine, DeleteLines).
    int ModuleEdits() const;
    // The host failing on purpose, counted from the last SetProject: calls
    // nth .. nth + times - 1 of any of these members ("CodeModule.Lines",
    // "VBComponents.Add", "VBComponent.Name(let)" for a property's Let) of
    // any module fail with this error, as the host's own errors do.
    void FailCalls(const std::vector<std::wstring>& members, int nth, int times = 1,
                   const std::wstring& description = L"Out of memory");
    // Before the nth call of a member is answered, an action runs (the
    // user edits the module, the host stalls).
    void BeforeCall(const std::wstring& member, int nth, std::function<void()> action);
    void ClearFaults();
    // How often the add-in called a member since the last SetProject.
    int Calls(const std::wstring& member) const;
    // The code modules' edit members, and how often the add-in called
    // them since the last SetProject, in any module.
    static const std::vector<std::wstring>& EditMembers();
    int EditCalls() const;
    // All the time the stand-ins have spent answering calls, in ms.
    static double HostMilliseconds();
    // The user types over a line of the active module (from 1).
    void UserEditsLine(long line, const std::wstring& text);
    // The project's modules by name, in order, and one module's lines.
    std::vector<std::wstring> ModuleNames() const;
    std::vector<std::wstring> ModuleLinesOf(const std::wstring& name) const;
    // A class module's Instancing, as Properties("Instancing") holds it.
    void SetInstancing(const std::wstring& name, long instancing);
    long InstancingOf(const std::wstring& name) const;
    // What the host keeps beside a module's text: a member's attribute
    // ("Item", "VB_UserMemId", "0"; an empty value removes it) and whether
    // a class is predeclared.
    void SetMemberAttribute(const std::wstring& module, const std::wstring& member, const std::wstring& name,
                            const std::wstring& value);
    void SetPredeclared(const std::wstring& module, bool predeclared);
    // The module as the editor would export it, attributes and all (in
    // Visual Basic 6, as its saved file would hold it).
    std::wstring ExportedFile(const std::wstring& module) const;
    // Visual Basic 6: the module saved into a folder, as the IDE saves it
    // (not dirty until it changes again); the file's path.
    std::wstring SaveModule(const std::wstring& module, const std::wstring& folder);
    // The editor removing modules only once the add-in's command is done,
    // as it may: VBComponents.Remove leaves the module in the project until
    // FinishRemovals.
    void DeferRemovals();
    void FinishRemovals();
    // The module of the active code pane ("" when none is).
    std::wstring ActiveModuleName() const;

private:
    friend class LoadedAddIn;
    HostWorld* world_;  // lives as long as the test program: the add-in may hold its objects longer
};

// The add-in loaded the way a host loads it: the IDE through
// IDTExtensibility, the editors through IDTExtensibility2; any host may
// also call by DISPID through the same interface's IDispatch.
class LoadedAddIn {
public:
    enum class Via { Extensibility, Extensibility2 };
    LoadedAddIn(const wchar_t* progId, Via via);
    // An add-in object made some other way (its DLL's class factory); the
    // object's reference is taken over.
    LoadedAddIn(IDispatch* object, Via via) : via_(via), object_(object), created_(object ? S_OK : E_POINTER) {}
    ~LoadedAddIn();
    LoadedAddIn(const LoadedAddIn&) = delete;
    LoadedAddIn& operator=(const LoadedAddIn&) = delete;

    HRESULT Created() const { return created_; }
    // Through the vtable, or (byDispatch) through IDispatch::Invoke.
    HRESULT Connect(StandInHost& host, long mode, bool byDispatch = false);
    // A connection with whatever a careless caller passes for the host.
    HRESULT ConnectTo(IDispatch* application, long mode, bool byDispatch = false);
    HRESULT Disconnect(long removeMode = 1, bool byDispatch = false);
    HRESULT AddInsUpdate(bool byDispatch = false);
    HRESULT StartupComplete(bool byDispatch = false);
    HRESULT BeginShutdown(bool byDispatch = false);  // IDTExtensibility2 only
    // The host lets go of the add-in without disconnecting it.
    void Drop();
    IDispatch* Object() const { return object_; }

private:
    HRESULT ByDispid(DISPID id, std::vector<VARIANT> args);
    Via via_;
    IDispatch* object_ = nullptr;
    HRESULT created_ = E_FAIL;
};

}  // namespace test
