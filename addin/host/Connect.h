// The add-in object the hosts connect: puts "VH &Quilloras" in the host's
// menu with a menu of ours beside it for the module commands (which also
// stand in the code window's right-click menu and answer their keys), and
// starts the generator from the add-in's own folder.
#pragma once

#include "refactor/AttributeCode.h"
#include "refactor/Encapsulate.h"
#include "host/ModuleAttributes.h"
#include "host/ModuleTransaction.h"
#include "refactor/Preview.h"

#include "Automation.h"
#include "Forms.h"

#include <ocidl.h>

#include <array>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "Extensibility.h"
#include "VBIDE.h"
#include "VHQ.h"

class MenuEventSink;
class Connect;

// The title of the add-in's messages.
inline constexpr wchar_t kAppTitle[] = L"VHQ";

// The two kinds of host, told apart by their object model: the Visual Basic
// 5/6 IDE (Office 8 command bars, clicks through VBE.Events) and Office's
// VBA editor (clicks from the buttons themselves).
enum class HostKind { VisualBasicIde, OfficeEditor };

// A subscription to a menu command's Click event: the event source, the
// sink, its connection point and cookie, all held until End.
class MenuSubscription {
public:
    MenuSubscription() = default;
    MenuSubscription(const MenuSubscription&) = delete;
    MenuSubscription& operator=(const MenuSubscription&) = delete;
    ~MenuSubscription() { End(); }
    // Subscribes through the first of the given event interfaces the source
    // has a connection point for. Throws RuntimeError when it has none.
    void Subscribe(IDispatch* source, std::initializer_list<IID> events, std::function<void()> onClick);
    void End();
    IDispatch* Source() const { return source_.get(); }

private:
    forms::ObjectRef source_;
    MenuEventSink* sink_ = nullptr;
    IConnectionPoint* point_ = nullptr;
    DWORD cookie_ = 0;
};

// One command of the add-in in the host's menus: in the menu of ours (or
// the host's own), and for a command at the cursor also in the code
// window's right-click menu.
struct MenuCommand {
    const wchar_t* caption;
    // Marks the control as ours, so that a copy left behind by a session
    // that ended without disconnecting can be found and deleted. One per
    // control: the editor raises Click on every control with the clicked
    // control's Tag, so the right-click entry has this Tag and ".CodeWindow".
    const wchar_t* tag;
    forms::ObjectRef control;
    MenuSubscription click;
    forms::ObjectRef contextControl;
    MenuSubscription contextClick;
    std::wstring ContextTag() const { return std::wstring(tag) + L".CodeWindow"; }
};

// A connection interface the hosts call: IDTExtensibility (the IDE) or
// IDTExtensibility2 (the VBA editor, which the IDE may use too). Both are
// dual, so each is a face of its own whose IDispatch answers the
// interface's DISPIDs (1 OnConnection, 2 OnDisconnection, 3 OnAddInsUpdate,
// 4 OnStartupComplete, 5 OnBeginShutdown), sharing the add-in's identity.
template <class Interface>
class ConnectionFace final : public Interface {
public:
    // guess: the host a call through this interface most likely comes from,
    // for a host object that does not say.
    ConnectionFace(Connect& owner, HostKind guess) : owner_(owner), guess_(guess) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // The interfaces are the hosts'; no type library of ours describes them.
    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, UINT* badArgument) override;

    STDMETHODIMP OnConnection(IDispatch* Application, LONG ConnectMode, IDispatch* AddInInst,
                              SAFEARRAY** custom) override;
    STDMETHODIMP OnDisconnection(LONG RemoveMode, SAFEARRAY** custom) override;
    STDMETHODIMP OnAddInsUpdate(SAFEARRAY** custom) override;
    STDMETHODIMP OnStartupComplete(SAFEARRAY** custom) override;
    // IDTExtensibility2 only; nothing to do.
    STDMETHODIMP OnBeginShutdown(SAFEARRAY** custom);

private:
    // How many members the interface has: 4, or 5 with OnBeginShutdown.
    static UINT MemberCount();
    Connect& owner_;
    HostKind guess_;
};

class Connect final : public _Connect {
public:
    Connect();

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IDispatch, answered from the type library for _Connect.
    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, UINT* badArgument) override;

    // _Connect
    STDMETHODIMP get_VBInstance(IDispatch** result) override;
    STDMETHODIMP putref_VBInstance(IDispatch* value) override;
    STDMETHODIMP get_MenuHandler(IDispatch** result) override;
    STDMETHODIMP putref_MenuHandler(IDispatch* value) override;
    STDMETHODIMP Show() override;
    STDMETHODIMP AddToAddInCommandBar(BSTR* sCaption, IDispatch** result) override;

    // Called by the first command's event subscription.
    void MenuHandler_Click();

    // The behaviour behind both connection interfaces. E_INVALIDARG for a
    // host object that is none.
    HRESULT Connected(IDispatch* host, LONG nConnectMode, HostKind guess);
    void Disconnected();
    void StartupComplete();

private:
    ~Connect();
    // Every command and menu of ours, after deleting any copies a crashed
    // session left, and the keys.
    void AddCommands();
    // The commands that work on the active code pane (and Undo), in menu
    // order, each with what it runs: where a group begins, whether it acts
    // at the cursor (and so stands in the code window's menu too), the name
    // its key is stored under and the key it has until the user sets one.
    // Every menu, right-click entry and key is made from this one list.
    struct ModuleCommand {
        MenuCommand* command;
        void (Connect::*run)();
        bool beginsGroup;
        bool atCursor;
        const wchar_t* keyName;
        const wchar_t* defaultKey;
    };
    std::vector<ModuleCommand> ModuleCommands();
    void DeleteLeftovers();
    // A temporary button (or popup) with the caption and tag at the end of
    // the controls, or before the control at `before` (from 1); empty when
    // the host refuses it.
    static forms::ObjectRef AddControl(IDispatch* controls, const std::wstring& caption, const std::wstring& tag,
                                       bool popup = false, long before = 0);
    // A temporary button with the caption (and tag) at the end of the
    // host's menu for add-ins; empty when there is none.
    forms::ObjectRef AddCommand(const std::wstring& sCaption, const wchar_t* tag);
    forms::ObjectRef CommandMenuControls();
    forms::ObjectRef EditorMenu(long id);
    // The module commands in our menu (in the host's own when it takes no
    // menu of ours), then the shortcut keys' dialog.
    void AddModuleCommands(IDispatch* controls);
    // The commands at the cursor in a menu of ours in the code window's
    // right-click menu; a host without that menu, or one that refuses a
    // step, keeps none of it.
    void AddCodeWindowCommands();
    // The code window's right-click menu: by name in the VBA editor, by its
    // index in the IDE (whose names are in its language); the place of the
    // host's "List Properties/Methods" in it (0 when it has none).
    forms::ObjectRef CodeWindowMenu(long& listMembersAt);
    // Subscribes to a control's Click the way the host raises it.
    void SubscribeClick(MenuCommand& command, std::function<void()> onClick);
    void SubscribeClick(const forms::ObjectRef& control, MenuSubscription& click, const wchar_t* caption,
                        std::function<void()> onClick);
    void RemoveCommand(MenuCommand& command);
    void RemoveCommands();
    // A module command as a click or its key runs it: not while it is
    // disabled, and one at a time.
    void RunCommand(const ModuleCommand& entry);
    void SetCommandEnabled(MenuCommand& command, bool enabled);
    // The keys: read from the user's settings, shown beside the commands,
    // bound to the host's main window while it is active.
    std::vector<forms::ShortcutKey> StoredKeys(std::wstring& unreadable);
    void BindKeys();
    void ShowKeys(const std::vector<forms::ShortcutKey>& keys);
    void KeyPressed(size_t index);
    void KeysTaken(const std::vector<size_t>& indexes);
    // "Shortcut Keys...": the keys changed in a dialog and stored.
    void ChangeKeys();
    // The second command: the generator's code into the active module.
    void InsertCode();
    // The third: the fields of the active module made properties.
    void EncapsulateFields();
    // The fourth: the members of the interfaces the active class names in
    // its Implements lines.
    void ImplementInterface();
    // And the interface of the active class made from its Public members.
    void ExtractInterface();
    // What VB keeps beside the text: the member at the cursor made the
    // class's default member, or given a description; a new typed
    // collection class with its default member and enumerator.
    void SetDefaultMember();
    void SetDescription();
    void NewCollectionClass();
    // The active class made predeclared, with a Create function taking its
    // settable properties and a Self getter.
    void MakeFactory();
    // The name at the cursor and the whole project, as Find References and
    // Rename read them: the pane, its module, every module in the
    // project's order (`active` the pane's) and the cursor's line and
    // column (0-based; the line past the end when the cursor is in none).
    struct CursorInProject {
        forms::Variant pane, module, components;
        std::vector<ProjectModule> project;
        size_t active = 0, line = 0, column = 0;
    };
    // False when no code pane is active (after the message saying so).
    bool ReadCursorInProject(CursorInProject& at);
    // Every place of the project that names what the name at the cursor
    // names, listed; a place chosen there shown in its code pane.
    void FindReferences();
    // The name at the cursor given a new one wherever it is used.
    void RenameName();
    // The active pane, its code module and component, the module's name
    // and kind (VBComponent.Type); false, after the message, when no pane
    // is active.
    struct ActiveModule {
        forms::Variant pane, module, component;
        std::wstring moduleName;
        long kind = 0;
    };
    bool ReadActiveModule(ActiveModule& active);
    // The member at the cursor of the active pane, for the two commands
    // above; false, after a message saying why, when there is none.
    struct CursorMember : ActiveModule {
        std::vector<std::wstring> lines;
        MemberAtLine member;
    };
    bool ReadCursorMember(CursorMember& at, const wchar_t* command);
    // Carries out a change of a module's attributes and remembers it for
    // Undo; false, after the message, when it could not be.
    bool CommitAttributes(AttributeTransaction& transaction);
    bool Editor() const { return host_ == HostKind::OfficeEditor; }
    // The last: the module a command changed last put back as it was,
    // while no one else has changed it since.
    void UndoChange();
    // One module command at a time: a click while one runs, or while its
    // message is open, does nothing.
    void RunModuleCommand(const std::function<void()>& command);
    // Carries a command's plan out; false, after a message saying what
    // failed and what became of the modules, when it could not.
    bool Commit(ModuleTransaction& transaction);
    // A change of one module carried out and remembered for Undo; false,
    // after the message, when it could not be.
    bool CommitChange(IDispatch* module, const std::wstring& name, const std::vector<std::wstring>& before,
                      const std::vector<std::wstring>& after);
    // Shows what the command will do, unless the user turned that off
    // (Shift held with the click shows it all the same). False when he
    // cancelled; otherwise the plan to carry out, every unit or those he
    // left ticked, and whether it was shown.
    bool Preview(const PreviewSubject& subject, CommandPlan& plan, bool& shown);
    // Remembers a module as a command found and left it, for UndoChange.
    void RememberChange(IDispatch* module, const std::wstring& name, std::vector<std::wstring> before,
                        std::vector<std::wstring> after);
    void ForgetChange();
    // The Undo command enabled while there is a change to undo.
    void UpdateUndo();
    // A module's name and kind (VBComponent.Type) as its component has them.
    static std::wstring ModuleName(IDispatch* codeModule);
    static long ComponentKind(IDispatch* codeModule);
    // The lines a command works on: those of the pane's selection, where a
    // selection that ends at the start of a line leaves that line out (its
    // last column then 0). Nothing selected: none.
    struct SelectedLines {
        bool any = false;
        long firstLine = 0, firstColumn = 0, lastLine = 0, lastColumn = 0;
    };
    static SelectedLines PaneSelection(IDispatch* pane);
    // The active module's kind and the project's other modules.
    static ModuleContext ReadModuleContext(IDispatch* codeModule);
    // Every module of the project, in its order, and which is this one
    // (its lines left unread unless asked for: the caller has them).
    static std::vector<ProjectModule> ReadProject(IDispatch* codeModule, size_t& active, bool readActive = true);
    // The active code pane; without one, a message says what to do and the
    // result holds Nothing.
    forms::Variant ActiveCodePane();
    // The second and third commands are enabled while a code pane is
    // active; the hosts tell no one when that changes, so it is looked at
    // four times a second.
    void WatchPanes();
    void StopWatchingPanes();
    void UpdatePaneCommands();
    static void CALLBACK PaneTimer(HWND, UINT, UINT_PTR id, DWORD);
    static bool DisplayOnConnect();

    LONG references_ = 1;
    ITypeInfo* typeInfo_ = nullptr;

    forms::ObjectRef VBInstance;
    HostKind host_ = HostKind::VisualBasicIde;
    bool connected_ = false;
    // Connected at the host's start-up: its menus are complete, and the
    // commands built, when start-up is.
    bool commandsPending_ = false;
    MenuCommand show_{L"VH &Quilloras", L"VHQ.Connect.Show", {}, {}, {}, {}};  // m_MenuCommand and MenuHandler
    // The menu of ours beside it, and its sibling in the code window's
    // right-click menu: "C" is free in the IDE's Add-Ins menu and the
    // editor's Tools and Add-Ins menus, "M" in the code window's menu
    // (whose "C" is Copy).
    MenuCommand commandsMenu_{L"VH Quilloras &Commands", L"VHQ.Connect.Commands", {}, {}, {}, {}};
    MenuCommand codeWindowMenu_{L"VH Quilloras Co&mmands", L"VHQ.Connect.CodeWindowMenu", {}, {}, {}, {}};
    MenuCommand keysCommand_{L"Shortcut &Keys...", L"VHQ.Connect.Keys", {}, {}, {}, {}};
    std::unique_ptr<forms::HotKeys> hotKeys_;
    std::vector<forms::ShortcutKey> keys_;  // by module command
    // Set while a command runs from a key that holds Shift, which then does
    // not ask for the preview as a Shift-click does.
    bool keyHoldsShift_ = false;
    // The module commands stand in menus of ours, so each caption's access
    // key need only differ from the others'.
    MenuCommand insert_{L"&Insert Quilloras Code", L"VHQ.Connect.Insert", {}, {}, {}, {}};
    MenuCommand rename_{L"&Rename...", L"VHQ.Connect.Rename", {}, {}, {}, {}};
    MenuCommand findReferences_{L"&Find References...", L"VHQ.Connect.References", {}, {}, {}, {}};
    MenuCommand encapsulate_{L"&Encapsulate Fields", L"VHQ.Connect.Encapsulate", {}, {}, {}, {}};
    MenuCommand implement_{L"I&mplement Interface", L"VHQ.Connect.Implement", {}, {}, {}, {}};
    MenuCommand extract_{L"E&xtract Interface", L"VHQ.Connect.Extract", {}, {}, {}, {}};
    MenuCommand default_{L"Set &Default Member", L"VHQ.Connect.Default", {}, {}, {}, {}};
    MenuCommand description_{L"Set Descri&ption", L"VHQ.Connect.Description", {}, {}, {}, {}};
    MenuCommand collection_{L"New &Collection Class", L"VHQ.Connect.Collection", {}, {}, {}, {}};
    MenuCommand factory_{L"Make Predeclared Factor&y", L"VHQ.Connect.Factory", {}, {}, {}, {}};
    MenuCommand undo_{L"&Undo Quilloras Change", L"VHQ.Connect.Undo", {}, {}, {}, {}};
    bool commandRunning_ = false;
    struct Change {
        forms::ObjectRef module;
        std::wstring name;
        std::vector<std::wstring> before, after;
        // A module the command made, and its text as it left it.
        forms::ObjectRef created;
        std::wstring createdName;
        std::vector<std::wstring> createdLines;
        // A change of a module's attributes, as carried out.
        std::shared_ptr<AttributeTransaction> attributes;
        // The other modules a change of several touched, and a module
        // renamed (its component, and its name before and after).
        struct Edited {
            forms::ObjectRef module;
            std::wstring name;
            std::vector<std::wstring> before, after;
        };
        std::vector<Edited> more;
        // Modules changed together with what VB keeps beside them: the
        // changes that take them back.
        std::vector<std::shared_ptr<AttributeTransaction>> undoAttributes;
        forms::ObjectRef renamed;
        std::wstring renamedFrom, renamedTo;
    } lastChange_;
    UINT_PTR paneTimer_ = 0;
    int paneCommandsEnabled_ = -1;  // as last set: 0 or 1; -1 not yet
    ConnectionFace<IDTExtensibility> extensibility_{*this, HostKind::VisualBasicIde};
    ConnectionFace<IDTExtensibility2> extensibility2_{*this, HostKind::OfficeEditor};
};

// Objects of this DLL alive (add-ins, event sinks, references to the class
// factory), for DllCanUnloadNow; locks are counted apart.
extern LONG gLiveObjects;
ITypeLib* LoadOwnTypeLib();
