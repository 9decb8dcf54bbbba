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
ObjectRef Connect::AddCommand(const std::wstring& sCaption, const wchar_t* tag) {
    try {
        ObjectRef controls = CommandMenuControls();
        if (!controls) return ObjectRef();
        Variant control = forms::CallByName(
            controls.get(), L"Add", forms::vbMethod,
            {Variant(kButtonControl), Variant::Missing(), Variant::Missing(), Variant::Missing(), Variant(true)});
        if (!control.Object()) return ObjectRef();
        ObjectRef added(control.Object());
        // A control the host gave us is ours to delete if it cannot be made ours.
        try {
            forms::CallByName(added.get(), L"Caption", forms::vbLet, {Variant(sCaption)});
            if (tag) forms::CallByName(added.get(), L"Tag", forms::vbLet, {Variant(tag)});
        } catch (const RuntimeError&) {
            forms::ResumeNext([&] { forms::CallByName(added.get(), L"Delete", forms::vbMethod); });
            return ObjectRef();
        }
        return added;
    } catch (const RuntimeError&) {
        return ObjectRef();
    }
}

// A host that ended without disconnecting us (a crash, a killed process)
// may have kept our controls: dead ones, since no one listens to them.
void Connect::DeleteLeftovers() {
    std::vector<const MenuCommand*> commands = {&show_, &undo_};
    for (const ModuleCommand& entry : ModuleCommands()) commands.push_back(entry.command);
    for (const MenuCommand* command : commands) {
        try {
            Variant bars = forms::CallByName(VBInstance.get(), L"CommandBars", forms::vbGet);
            // Bounded: a host that keeps finding a control it cannot delete
            // must not hold the connection forever.
            for (int i = 0; i < 100; ++i) {
                Variant found = forms::CallByName(bars.Object(), L"FindControl", forms::vbMethod,
                                                  {Variant::Missing(), Variant::Missing(), Variant(command->tag)});
                if (!found.Object()) break;
                forms::CallByName(found.Object(), L"Delete", forms::vbMethod);
            }
        } catch (const RuntimeError&) {
        }
    }
}

void Connect::SubscribeClick(MenuCommand& command, std::function<void()> onClick) {
    if (host_ == HostKind::VisualBasicIde) {
        // Asked even for a control that could not be added: the IDE's answer
        // then says what went wrong.
        Variant events = forms::CallByName(VBInstance.get(), L"Events", forms::vbGet);
        Variant source = forms::CallByName(events.Object(), L"CommandBarEvents", forms::vbGet,
                                           {Variant(command.control.get())});
        command.click.Subscribe(source.Object(), {kIdeCommandBarEvents}, std::move(onClick));
    } else {
        if (!command.control)
            throw RuntimeError(5, L"The VBA editor has no Add-Ins or Tools menu to put the command \"" +
                                      std::wstring(command.caption) + L"\" in.");
        command.click.Subscribe(command.control.get(), {kCommandBarButtonEvents}, std::move(onClick));
    }
}

std::vector<Connect::ModuleCommand> Connect::ModuleCommands() {
    return {{&insert_, &Connect::InsertCode},          {&encapsulate_, &Connect::EncapsulateFields},
            {&implement_, &Connect::ImplementInterface}, {&extract_, &Connect::ExtractInterface},
            {&default_, &Connect::SetDefaultMember},     {&description_, &Connect::SetDescription},
            {&collection_, &Connect::NewCollectionClass}, {&factory_, &Connect::MakeFactory},
            {&findReferences_, &Connect::FindReferences}, {&rename_, &Connect::RenameName}};
}

void Connect::AddCommands() {
    commandsPending_ = false;
    DeleteLeftovers();
    show_.control = AddCommand(show_.caption, show_.tag);
    SubscribeClick(show_, [this] { MenuHandler_Click(); });
    // The module commands beside the first; a host that refuses the first
    // of them keeps the generator's command alone.
    for (const ModuleCommand& entry : ModuleCommands()) {
        MenuCommand& command = *entry.command;
        command.control = AddCommand(command.caption, command.tag);
        if (!command.control) {
            if (&command == &insert_) return;
            continue;
        }
        void (Connect::*run)() = entry.run;
        SubscribeClick(command, [this, run] { RunModuleCommand([this, run] { (this->*run)(); }); });
    }
    undo_.control = AddCommand(undo_.caption, undo_.tag);
    if (undo_.control) {
        SubscribeClick(undo_, [this] { RunModuleCommand([this] { UndoChange(); }); });
        ForgetChange();  // nothing to undo yet
    }
    WatchPanes();
}

void Connect::RemoveCommand(MenuCommand& command) {
    command.click.End();
    forms::ResumeNext([&] { forms::CallByName(command.control.get(), L"Delete", forms::vbMethod); });
    command.control = ObjectRef();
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
    lastChange_ = Change();
    RemoveCommand(undo_);
    std::vector<ModuleCommand> commands = ModuleCommands();
    for (auto entry = commands.rbegin(); entry != commands.rend(); ++entry) RemoveCommand(*entry->command);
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
