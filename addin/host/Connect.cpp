#include "host/Connect.h"

#include "Forms.h"

#include <ocidl.h>

#include <functional>
#include <type_traits>

using forms::ObjectRef;
using forms::RuntimeError;
using forms::Variant;

namespace {

const short kButtonControl = 1;
const short kPopupControl = 10;  // msoControlPopup
// The VBA editor's menus by their built-in Ids, the same in every language:
// the Add-Ins menu where the editor has one, else Tools.
const long kAddInsMenuId = 30038;
const long kToolsMenuId = 30007;

// The Click events of a menu command. The IDE raises them from
// VBE.Events.CommandBarEvents(control); so does the 32-bit VBA editor, under
// another interface, but its 64-bit sibling crashes when VBE.Events is
// touched, so in the editor the button's own events are used.
const IID kIdeCommandBarEvents = {0x0002E198, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID kEditorCommandBarEvents = {0x0002E131, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID kCommandBarButtonEvents = {0x000C0351, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Which host an IDE object belongs to: the two object models number
// VBE.Addins differently (200 in the IDE's library, 209 in the editor's).
// False for an object that has no add-ins, which is no host.
bool KindOfHost(IDispatch* host, HostKind guess, HostKind& kind) {
    if (!host) return false;
    LPOLESTR name = const_cast<LPOLESTR>(L"Addins");
    DISPID id = DISPID_UNKNOWN;
    if (FAILED(host->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id))) return false;
    kind = id == 200 ? HostKind::VisualBasicIde : id == 209 ? HostKind::OfficeEditor : guess;
    return true;
}

}  // namespace

// The subscription to a menu command's Click event. Click is DISPID 1 in
// every host's event interface: (CommandBarControl, handled, CancelDefault)
// or the button's (Ctrl, CancelDefault); the flags are left as they came.

class MenuEventSink final : public IDispatch {
public:
    MenuEventSink(std::function<void()> onClick, const IID& events) : onClick_(std::move(onClick)), events_(events) {
        InterlockedIncrement(&gLiveObjects);
    }
    ~MenuEventSink() { InterlockedDecrement(&gLiveObjects); }
    void Detach() { onClick_ = nullptr; }

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == events_) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(InterlockedIncrement(&references_)); }
    STDMETHODIMP_(ULONG) Release() override {
        LONG left = InterlockedDecrement(&references_);
        if (left == 0) delete this;
        return ULONG(left);
    }
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        if (id == 1 && onClick_) {
            std::function<void()> onClick = onClick_;  // the handler may end the subscription
            // Nothing may be thrown back into the host.
            try {
                onClick();
            } catch (...) {
            }
        }
        return S_OK;
    }

private:
    LONG references_ = 1;
    std::function<void()> onClick_;
    IID events_;
};

void MenuSubscription::Subscribe(IDispatch* source, std::initializer_list<IID> events, std::function<void()> onClick) {
    End();
    source_ = ObjectRef(source);
    if (!source) return;
    const RuntimeError noEvents(459, L"Object or class does not support the set of events");
    IConnectionPointContainer* container = nullptr;
    if (FAILED(source->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) ||
        !container)
        throw noEvents;
    IConnectionPoint* point = nullptr;
    IID found = IID_NULL;
    for (const IID& iid : events) {
        if (SUCCEEDED(container->FindConnectionPoint(iid, &point)) && point) {
            found = iid;
            break;
        }
        point = nullptr;
    }
    container->Release();
    if (!point) throw noEvents;
    auto* sink = new MenuEventSink(std::move(onClick), found);
    HRESULT hr = point->Advise(sink, &cookie_);
    if (FAILED(hr)) {
        sink->Release();
        point->Release();
        throw RuntimeError(hr, L"Cannot subscribe to the menu command's events: " + forms::SystemErrorText(hr));
    }
    sink_ = sink;
    point_ = point;
}

void MenuSubscription::End() {
    if (point_) {
        point_->Unadvise(cookie_);
        point_->Release();
        point_ = nullptr;
    }
    if (sink_) {
        sink_->Detach();
        sink_->Release();
        sink_ = nullptr;
    }
    source_ = ObjectRef();
}

// ---------------------------------------------------------------------------

Connect::Connect() {
    InterlockedIncrement(&gLiveObjects);
    if (ITypeLib* library = LoadOwnTypeLib()) {
        library->GetTypeInfoOfGuid(IID__Connect, &typeInfo_);
        library->Release();
    }
}

Connect::~Connect() {
    StopWatchingPanes();
    show_.click.End();
    insert_.click.End();
    if (typeInfo_) typeInfo_->Release();
    InterlockedDecrement(&gLiveObjects);
}

STDMETHODIMP Connect::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID__Connect)
        *object = static_cast<_Connect*>(this);
    else if (riid == IID_IDTExtensibility)
        *object = static_cast<IDTExtensibility*>(&extensibility_);
    else if (riid == IID_IDTExtensibility2)
        *object = static_cast<IDTExtensibility2*>(&extensibility2_);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) Connect::AddRef() { return ULONG(InterlockedIncrement(&references_)); }

STDMETHODIMP_(ULONG) Connect::Release() {
    LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return ULONG(left);
}

// Every entry point checks what a careless caller may hand it: the host's
// process must never go down because of us.

STDMETHODIMP Connect::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = typeInfo_ ? 1 : 0;
    return S_OK;
}

STDMETHODIMP Connect::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0 || !typeInfo_) return DISP_E_BADINDEX;
    typeInfo_->AddRef();
    *info = typeInfo_;
    return S_OK;
}

STDMETHODIMP Connect::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    if (count > 0 && (!names || !ids)) return E_POINTER;
    for (UINT i = 0; i < count; ++i)
        if (!names[i]) return E_POINTER;
    if (!typeInfo_) return E_FAIL;
    return DispGetIDsOfNames(typeInfo_, names, count, ids);
}

namespace {

// How many arguments a member takes, by its DISPID and the kind of call;
// -1 for a member this object does not have.
int ExpectedArguments(DISPID id, WORD flags) {
    switch (id) {
    case 0x68030000:  // MenuHandler
    case 0x68030001:  // VBInstance
        return (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) ? 1 : 0;
    case 0x60030000:  // Show
        return 0;
    case 0x60030001:  // AddToAddInCommandBar
        return 1;
    }
    return -1;
}

}  // namespace

STDMETHODIMP Connect::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                             EXCEPINFO* exception, UINT* badArgument) {
    if (!params || (params->cArgs > 0 && !params->rgvarg) || (params->cNamedArgs > 0 && !params->rgdispidNamedArgs))
        return E_POINTER;
    if (params->cNamedArgs > params->cArgs) return DISP_E_BADPARAMCOUNT;
    int expected = ExpectedArguments(id, flags);
    if (expected < 0) return DISP_E_MEMBERNOTFOUND;
    // The automation library trusts the count it is given; a wrong one would
    // make it read or write past what the caller passed.
    if (params->cArgs != UINT(expected)) return DISP_E_BADPARAMCOUNT;
    if (!typeInfo_) return E_FAIL;
    return DispInvoke(static_cast<_Connect*>(this), typeInfo_, id, flags, params, result, exception, badArgument);
}

// ---------------------------------------------------------------------------
// _Connect

STDMETHODIMP Connect::get_VBInstance(IDispatch** result) {
    if (!result) return E_POINTER;
    *result = VBInstance.get();
    if (*result) (*result)->AddRef();
    return S_OK;
}

STDMETHODIMP Connect::putref_VBInstance(IDispatch* value) {
    VBInstance = ObjectRef(value);
    return S_OK;
}

STDMETHODIMP Connect::get_MenuHandler(IDispatch** result) {
    if (!result) return E_POINTER;
    *result = show_.click.Source();
    if (*result) (*result)->AddRef();
    return S_OK;
}

// Holding the event source subscribes to its Click; replacing or dropping
// it ends the subscription.
STDMETHODIMP Connect::putref_MenuHandler(IDispatch* value) {
    try {
        // Any host's Click: the source may come from either object model.
        show_.click.Subscribe(value, {kIdeCommandBarEvents, kEditorCommandBarEvents, kCommandBarButtonEvents},
                              [this] { MenuHandler_Click(); });
    } catch (const RuntimeError& error) {
        return error.Number < 0 ? HRESULT(error.Number) : E_FAIL;
    }
    return S_OK;
}

STDMETHODIMP Connect::Show() {
    // Always the generator beside this DLL: the path is ours alone.
    std::wstring folder = forms::ModuleFolder();
    if (folder.empty() || folder.back() != L'\\') folder += L'\\';
    forms::ResumeNext([&] { forms::Shell(folder + L"VHQuillora.exe", SW_SHOWNORMAL); });
    return S_OK;
}

STDMETHODIMP Connect::AddToAddInCommandBar(BSTR* sCaption, IDispatch** result) {
    if (!result) return E_POINTER;
    *result = nullptr;
    std::wstring caption = (sCaption && *sCaption) ? std::wstring(*sCaption, SysStringLen(*sCaption)) : L"";
    ObjectRef control = AddCommand(caption, nullptr);
    *result = control.get();
    if (*result) (*result)->AddRef();
    return S_OK;
}

// The IDE's Add-Ins menu is the command bar "Add-Ins"; the VBA editor's
// menus are found by Id, their captions being in the host's language.
ObjectRef Connect::CommandMenuControls() {
    ObjectRef menu;
    if (host_ == HostKind::VisualBasicIde) {
        forms::ResumeNext([&] {
            Variant bars = forms::CallByName(VBInstance.get(), L"CommandBars", forms::vbGet);
            menu = ObjectRef(forms::CallDefault(bars.Object(), {Variant(L"Add-Ins")}).Object());
        });
    } else {
        menu = EditorMenu(kAddInsMenuId);
        if (!menu) menu = EditorMenu(kToolsMenuId);
    }
    if (!menu) return ObjectRef();
    return ObjectRef(forms::CallByName(menu.get(), L"Controls", forms::vbGet).Object());
}

ObjectRef Connect::EditorMenu(long id) {
    try {
        Variant bars = forms::CallByName(VBInstance.get(), L"CommandBars", forms::vbGet);
        Variant menuBar = forms::CallByName(bars.Object(), L"ActiveMenuBar", forms::vbGet);
        Variant menus = forms::CallByName(menuBar.Object(), L"Controls", forms::vbGet);
        long count = forms::CallByName(menus.Object(), L"Count", forms::vbGet).Long();
        for (long i = 1; i <= count; ++i) {
            Variant menu = forms::CallByName(menus.Object(), L"Item", forms::vbGet, {Variant(i)});
            if (forms::CallByName(menu.Object(), L"Id", forms::vbGet).Long() == id) return ObjectRef(menu.Object());
        }
    } catch (const RuntimeError&) {
    }
    return ObjectRef();
}

// Temporary: the host forgets the control when it ends, also when it ends
// without disconnecting us.
ObjectRef Connect::AddControl(IDispatch* controls, const std::wstring& caption, const std::wstring& tag, bool popup,
                              long before) {
    if (!controls) return ObjectRef();
    try {
        Variant control = forms::CallByName(controls, L"Add", forms::vbMethod,
                                            {Variant(popup ? kPopupControl : kButtonControl), Variant::Missing(),
                                             Variant::Missing(), before > 0 ? Variant(before) : Variant::Missing(),
                                             Variant(true)});
        if (!control.Object()) return ObjectRef();
        ObjectRef added(control.Object());
        // A control the host gave us is ours to delete if it cannot be made ours.
        try {
            forms::CallByName(added.get(), L"Caption", forms::vbLet, {Variant(caption)});
            if (!tag.empty()) forms::CallByName(added.get(), L"Tag", forms::vbLet, {Variant(tag)});
        } catch (const RuntimeError&) {
            forms::ResumeNext([&] { forms::CallByName(added.get(), L"Delete", forms::vbMethod); });
            return ObjectRef();
        }
        return added;
    } catch (const RuntimeError&) {
        return ObjectRef();
    }
}

ObjectRef Connect::AddCommand(const std::wstring& sCaption, const wchar_t* tag) {
    try {
        ObjectRef controls = CommandMenuControls();
        return AddControl(controls.get(), sCaption, tag ? tag : L"");
    } catch (const RuntimeError&) {
        return ObjectRef();
    }
}

namespace {

// A separator above the control; a host that draws none loses nothing.
void BeginGroup(IDispatch* control) {
    forms::ResumeNext([&] { forms::CallByName(control, L"BeginGroup", forms::vbLet, {Variant(true)}); });
}

ObjectRef ControlsOf(IDispatch* popup) {
    ObjectRef controls;
    forms::ResumeNext([&] { controls = ObjectRef(forms::CallByName(popup, L"Controls", forms::vbGet).Object()); });
    return controls;
}

}  // namespace

// A host that ended without disconnecting us (a crash, a killed process)
// may have kept our controls: dead ones, since no one listens to them.
// Menus first: deleting one takes its entries with it.
void Connect::DeleteLeftovers() {
    std::vector<std::wstring> tags = {commandsMenu_.tag, codeWindowMenu_.tag, show_.tag, keysCommand_.tag};
    for (const ModuleCommand& entry : ModuleCommands()) {
        tags.push_back(entry.command->tag);
        tags.push_back(entry.command->ContextTag());
    }
    for (const std::wstring& tag : tags) {
        try {
            Variant bars = forms::CallByName(VBInstance.get(), L"CommandBars", forms::vbGet);
            // Bounded: a host that keeps finding a control it cannot delete
            // must not hold the connection forever.
            for (int i = 0; i < 100; ++i) {
                Variant found = forms::CallByName(bars.Object(), L"FindControl", forms::vbMethod,
                                                  {Variant::Missing(), Variant::Missing(), Variant(tag)});
                if (!found.Object()) break;
                forms::CallByName(found.Object(), L"Delete", forms::vbMethod);
            }
        } catch (const RuntimeError&) {
        }
    }
}

void Connect::SubscribeClick(MenuCommand& command, std::function<void()> onClick) {
    SubscribeClick(command.control, command.click, command.caption, std::move(onClick));
}

void Connect::SubscribeClick(const ObjectRef& control, MenuSubscription& click, const wchar_t* caption,
                             std::function<void()> onClick) {
    if (host_ == HostKind::VisualBasicIde) {
        // Asked even for a control that could not be added: the IDE's answer
        // then says what went wrong.
        Variant events = forms::CallByName(VBInstance.get(), L"Events", forms::vbGet);
        Variant source =
            forms::CallByName(events.Object(), L"CommandBarEvents", forms::vbGet, {Variant(control.get())});
        click.Subscribe(source.Object(), {kIdeCommandBarEvents}, std::move(onClick));
    } else {
        if (!control)
            throw RuntimeError(5, L"The VBA editor has no Add-Ins or Tools menu to put the command \"" +
                                      std::wstring(caption) + L"\" in.");
        click.Subscribe(control.get(), {kCommandBarButtonEvents}, std::move(onClick));
    }
}

// In the order a user reaches for them: code in; the refactorings; what VB
// keeps beside the text; Undo.
std::vector<Connect::ModuleCommand> Connect::ModuleCommands() {
    return {
        {&insert_, &Connect::InsertCode, false, true, L"Insert", L""},
        {&rename_, &Connect::RenameName, true, true, L"Rename", L"Ctrl+Shift+R"},
        {&findReferences_, &Connect::FindReferences, false, true, L"FindReferences", L"Ctrl+Shift+F"},
        {&encapsulate_, &Connect::EncapsulateFields, false, true, L"Encapsulate", L""},
        {&implement_, &Connect::ImplementInterface, false, true, L"Implement", L""},
        {&extract_, &Connect::ExtractInterface, false, true, L"Extract", L""},
        {&default_, &Connect::SetDefaultMember, true, true, L"DefaultMember", L""},
        {&description_, &Connect::SetDescription, false, true, L"Description", L""},
        {&collection_, &Connect::NewCollectionClass, false, false, L"Collection", L""},
        {&factory_, &Connect::MakeFactory, false, true, L"Factory", L""},
        {&undo_, &Connect::UndoChange, true, true, L"Undo", L""},
    };
}

void Connect::AddCommands() {
    commandsPending_ = false;
    DeleteLeftovers();
    show_.control = AddCommand(show_.caption, show_.tag);
    SubscribeClick(show_, [this] { MenuHandler_Click(); });
    // The module commands in a menu of ours beside the first; a host that
    // takes no menu of ours gets them in its own.
    ObjectRef hostMenu = CommandMenuControls();
    commandsMenu_.control = AddControl(hostMenu.get(), commandsMenu_.caption, commandsMenu_.tag, true);
    ObjectRef ours = commandsMenu_.control ? ControlsOf(commandsMenu_.control.get()) : ObjectRef();
    if (commandsMenu_.control && !ours) RemoveCommand(commandsMenu_);
    AddModuleCommands(ours ? ours.get() : hostMenu.get());
    if (insert_.control) AddCodeWindowCommands();
    ForgetChange();  // nothing to undo yet
    BindKeys();
    WatchPanes();
}

void Connect::AddModuleCommands(IDispatch* controls) {
    for (const ModuleCommand& entry : ModuleCommands()) {
        MenuCommand& command = *entry.command;
        command.control = AddControl(controls, command.caption, command.tag);
        // A host that refuses the first keeps the generator's command alone.
        if (!command.control) {
            if (&command == &insert_) return;
            continue;
        }
        if (entry.beginsGroup) BeginGroup(command.control.get());
        SubscribeClick(command, [this, entry] { RunCommand(entry); });
    }
    keysCommand_.control = AddControl(controls, keysCommand_.caption, keysCommand_.tag);
    if (keysCommand_.control) {
        BeginGroup(keysCommand_.control.get());
        SubscribeClick(keysCommand_, [this] {
            if (!commandRunning_) ChangeKeys();
        });
    }
}

ObjectRef Connect::CodeWindowMenu(long& listMembersAt) {
    const long kListMembersId = 2529;  // "List Properties/Methods"
    const long kIdeCodeWindowIndex = 15;
    listMembersAt = 0;
    try {
        Variant bars = forms::CallByName(VBInstance.get(), L"CommandBars", forms::vbGet);
        Variant bar;
        forms::ResumeNext([&] {
            bar = forms::CallDefault(bars.Object(), {host_ == HostKind::VisualBasicIde ? Variant(kIdeCodeWindowIndex)
                                                                                   : Variant(L"Code Window")});
        });
        if (!bar.Object()) return ObjectRef();
        ObjectRef controls(forms::CallByName(bar.Object(), L"Controls", forms::vbGet).Object());
        long count = forms::CallByName(controls.get(), L"Count", forms::vbGet).Long();
        for (long i = 1; i <= count && !listMembersAt; ++i) {
            Variant control = forms::CallDefault(controls.get(), {Variant(i)});
            if (forms::CallByName(control.Object(), L"Id", forms::vbGet).Long() == kListMembersId) listMembersAt = i;
        }
        // The IDE's bar by index is the code window's only when it holds the
        // code window's own command.
        if (host_ == HostKind::VisualBasicIde && !listMembersAt) return ObjectRef();
        return controls;
    } catch (const RuntimeError&) {
        return ObjectRef();
    }
}

void Connect::AddCodeWindowCommands() {
    long before = 0;
    ObjectRef bar = CodeWindowMenu(before);
    if (!bar) return;
    codeWindowMenu_.control = AddControl(bar.get(), codeWindowMenu_.caption, codeWindowMenu_.tag, true, before);
    if (!codeWindowMenu_.control) return;
    BeginGroup(codeWindowMenu_.control.get());
    bool complete = true;
    try {
        ObjectRef controls = ControlsOf(codeWindowMenu_.control.get());
        bool first = true;
        for (const ModuleCommand& entry : ModuleCommands()) {
            if (!entry.atCursor) continue;
            MenuCommand& command = *entry.command;
            command.contextControl = AddControl(controls.get(), command.caption, command.ContextTag());
            if (!command.contextControl) {
                complete = false;
                break;
            }
            if (entry.beginsGroup && !first) BeginGroup(command.contextControl.get());
            first = false;
            SubscribeClick(command.contextControl, command.contextClick, command.caption,
                           [this, entry] { RunCommand(entry); });
        }
    } catch (const RuntimeError&) {
        complete = false;
    }
    if (complete) return;
    // All of it or nothing: the menu goes with every entry in it.
    for (const ModuleCommand& entry : ModuleCommands()) {
        entry.command->contextClick.End();
        entry.command->contextControl = ObjectRef();
    }
    RemoveCommand(codeWindowMenu_);
}

void Connect::RunCommand(const ModuleCommand& entry) {
    void (Connect::*run)() = entry.run;
    RunModuleCommand([this, run] { (this->*run)(); });
}

void Connect::SetCommandEnabled(MenuCommand& command, bool enabled) {
    for (IDispatch* control : {command.control.get(), command.contextControl.get()})
        if (control)
            forms::ResumeNext([&] { forms::CallByName(control, L"Enabled", forms::vbLet, {Variant(enabled)}); });
}

void Connect::RemoveCommand(MenuCommand& command) {
    command.click.End();
    command.contextClick.End();
    for (ObjectRef* control : {&command.contextControl, &command.control}) {
        forms::ResumeNext([&] { forms::CallByName(control->get(), L"Delete", forms::vbMethod); });
        *control = ObjectRef();
    }
}

// ---------------------------------------------------------------------------
// The connection, through either interface.

bool Connect::DisplayOnConnect() { return forms::GetSetting(kAppTitle, L"Settings", L"DisplayOnConnect", L"0") == L"1"; }

HRESULT Connect::Connected(IDispatch* host, LONG nConnectMode, HostKind guess) {
    HostKind kind = guess;
    // Nothing to show a box about: the caller is no host.
    if (!KindOfHost(host, guess, kind)) return E_INVALIDARG;
    // Connected again without a disconnection: one set of commands.
    if (connected_) RemoveCommands();
    connected_ = true;
    try {
        VBInstance = ObjectRef(host);
        host_ = kind;
        // External (2) and command-line (3) loads get no menu; the IDE's
        // external start shows the generator.
        if (nConnectMode == 2 || nConnectMode == 3) {
            if (nConnectMode == 2 && host_ == HostKind::VisualBasicIde) Show();
        } else if (nConnectMode == 1) {
            commandsPending_ = true;
        } else {
            AddCommands();
        }
        if (nConnectMode == 0 && DisplayOnConnect()) Show();
    } catch (const RuntimeError& error) {
        forms::MsgBox(error.Description, forms::vbOKOnly, kAppTitle);
    }
    return S_OK;
}

void Connect::RemoveCommands() {
    commandsPending_ = false;
    StopWatchingPanes();
    hotKeys_.reset();
    lastChange_ = Change();
    RemoveCommand(keysCommand_);
    std::vector<ModuleCommand> commands = ModuleCommands();
    for (auto entry = commands.rbegin(); entry != commands.rend(); ++entry) RemoveCommand(*entry->command);
    RemoveCommand(codeWindowMenu_);
    RemoveCommand(commandsMenu_);
    RemoveCommand(show_);
}

void Connect::Disconnected() {
    connected_ = false;
    RemoveCommands();
    forms::ResumeNext([&] { forms::SaveSetting(kAppTitle, L"Settings", L"DisplayOnConnect", L"0"); });
}

void Connect::StartupComplete() {
    if (commandsPending_) {
        try {
            AddCommands();
        } catch (const RuntimeError& error) {
            forms::MsgBox(error.Description, forms::vbOKOnly, kAppTitle);
        }
    }
    if (DisplayOnConnect()) Show();
}

void Connect::MenuHandler_Click() { Show(); }

// ---------------------------------------------------------------------------
// The connection interfaces.

namespace {

struct ConnectionMember {
    const wchar_t* name;
    DISPID id;
    UINT arguments;
};
const ConnectionMember kConnectionMembers[] = {
    {L"OnConnection", 1, 4},      {L"OnDisconnection", 2, 2},   {L"OnAddInsUpdate", 3, 1},
    {L"OnStartupComplete", 4, 1}, {L"OnBeginShutdown", 5, 1},
};

// An argument as the type the member declares; hosts pass what they have.
bool ArgumentAs(VARIANTARG& argument, VARTYPE type, VARIANT& converted) {
    VariantInit(&converted);
    return SUCCEEDED(VariantChangeType(&converted, &argument, 0, type));
}

}  // namespace

template <class Interface>
UINT ConnectionFace<Interface>::MemberCount() {
    return std::is_same<Interface, IDTExtensibility2>::value ? 5 : 4;
}

template <class Interface>
STDMETHODIMP ConnectionFace<Interface>::QueryInterface(REFIID riid, void** object) {
    return owner_.QueryInterface(riid, object);
}
template <class Interface>
STDMETHODIMP_(ULONG) ConnectionFace<Interface>::AddRef() {
    return owner_.AddRef();
}
template <class Interface>
STDMETHODIMP_(ULONG) ConnectionFace<Interface>::Release() {
    return owner_.Release();
}

template <class Interface>
STDMETHODIMP ConnectionFace<Interface>::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

template <class Interface>
STDMETHODIMP ConnectionFace<Interface>::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (!info) return E_POINTER;
    *info = nullptr;
    return DISP_E_BADINDEX;
}

template <class Interface>
STDMETHODIMP ConnectionFace<Interface>::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    if (count > 0 && (!names || !ids)) return E_POINTER;
    HRESULT result = S_OK;
    for (UINT i = 0; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
        if (!names[i]) return E_POINTER;
        // Only the member's own name: no host asks for these members'
        // arguments by name.
        for (UINT m = 0; i == 0 && m < MemberCount(); ++m)
            if (lstrcmpiW(names[i], kConnectionMembers[m].name) == 0) ids[i] = kConnectionMembers[m].id;
        if (ids[i] == DISPID_UNKNOWN) result = DISP_E_UNKNOWNNAME;
    }
    return result;
}

template <class Interface>
STDMETHODIMP ConnectionFace<Interface>::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                               VARIANT* result, EXCEPINFO*, UINT* badArgument) {
    if (!params || (params->cArgs > 0 && !params->rgvarg) || (params->cNamedArgs > 0 && !params->rgdispidNamedArgs))
        return E_POINTER;
    if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    if (id < 1 || UINT(id) > MemberCount()) return DISP_E_MEMBERNOTFOUND;
    if (params->cNamedArgs > 0) return DISP_E_NONAMEDARGS;
    if (params->cArgs != kConnectionMembers[id - 1].arguments) return DISP_E_BADPARAMCOUNT;
    if (result) VariantInit(result);
    // The arguments come last first; "custom" is never read.
    VARIANTARG* args = params->rgvarg;
    switch (id) {
    case 1: {
        VARIANT application, mode;
        if (!ArgumentAs(args[3], VT_DISPATCH, application)) {
            if (badArgument) *badArgument = 0;
            return DISP_E_TYPEMISMATCH;
        }
        if (!ArgumentAs(args[2], VT_I4, mode)) {
            VariantClear(&application);
            if (badArgument) *badArgument = 1;
            return DISP_E_TYPEMISMATCH;
        }
        HRESULT hr = OnConnection(V_DISPATCH(&application), V_I4(&mode), nullptr, nullptr);
        VariantClear(&application);
        return hr;
    }
    case 2: {
        VARIANT mode;
        if (!ArgumentAs(args[1], VT_I4, mode)) {
            if (badArgument) *badArgument = 0;
            return DISP_E_TYPEMISMATCH;
        }
        return OnDisconnection(V_I4(&mode), nullptr);
    }
    case 3:
        return OnAddInsUpdate(nullptr);
    case 4:
        return OnStartupComplete(nullptr);
    default:
        return OnBeginShutdown(nullptr);
    }
}

template <class Interface>
STDMETHODIMP ConnectionFace<Interface>::OnConnection(IDispatch* Application, LONG ConnectMode,
                                                     IDispatch* /*AddInInst*/, SAFEARRAY** /*custom*/) {
    return owner_.Connected(Application, ConnectMode, guess_);
}

template <class Interface>
STDMETHODIMP ConnectionFace<Interface>::OnDisconnection(LONG /*RemoveMode*/, SAFEARRAY** /*custom*/) {
    owner_.Disconnected();
    return S_OK;
}

// The list of loaded add-ins changed: nothing of ours.
template <class Interface>
STDMETHODIMP ConnectionFace<Interface>::OnAddInsUpdate(SAFEARRAY** /*custom*/) {
    return S_OK;
}

template <class Interface>
STDMETHODIMP ConnectionFace<Interface>::OnStartupComplete(SAFEARRAY** /*custom*/) {
    owner_.StartupComplete();
    return S_OK;
}

template <class Interface>
STDMETHODIMP ConnectionFace<Interface>::OnBeginShutdown(SAFEARRAY** /*custom*/) {
    return S_OK;
}

template class ConnectionFace<IDTExtensibility>;
template class ConnectionFace<IDTExtensibility2>;
