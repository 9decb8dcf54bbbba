/*
 * Implements the add-in object that the Visual Basic IDE and the VBA editor connect to, and the
 * Click subscriptions behind its menu commands. Both hosts' connection calls end in Connected,
 * Disconnected and StartupComplete. The IDE reaches them through IDTExtensibility on Connect, the
 * VBA editor through the Extensibility2 member, which shares Connect's reference count. Connected
 * adds the commands and subscribes a MenuSubscription to each; each subscription advises a
 * MenuEventSink on its source's first connection point, and the sink calls back into Connect on
 * Click. The _Connect dispatch members are served from the type library loaded in the constructor.
 */
#include "Connect.h"

#include "Forms.h"

#include <ocidl.h>

#include <functional>

using forms::ObjectRef;
using forms::RuntimeError;
using forms::Variant;

namespace {

// Used both as the settings' application name and as the title of the message boxes.
const wchar_t kAppTitle[] = L"VHQ";
const short kButtonControl = 1;
// The built-in Id of the menu bar's Tools menu: the same in every language.
const long kToolsMenuId = 30007;
// "I" is taken in the VBA editor's Tools menu (Properties), "Q" by our own
// first command.
const wchar_t kInsertCaption[] = L"Insert Quilloras Cod&e";

}  // namespace

// The subscription to a menu command's Click event. The event interface
// differs between hosts, so the sink answers to whatever interface the
// event source's connection point names.

class MenuEventSink final : public IDispatch {
public:
    // Starts with one reference, the creator's, which Subscribe keeps in sink_ once Advise
    // succeeds.
    MenuEventSink(std::function<void()> onClick, const IID& events) : onClick_(std::move(onClick)), events_(events) {}
    // Clears the handler so that a Click still arriving after End does nothing.
    void Detach() { onClick_ = nullptr; }

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        // The events interface found at run time is answered too, because the connection point
        // asks the sink for that interface when Advise is called.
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
        // Click(CommandBarControl, handled, CancelDefault) is the event's
        // first member; the two flags are left as they came.
        if (id == 1 && onClick_) {
            std::function<void()> onClick = onClick_;  // the handler may end the subscription
            onClick();
        }
        return S_OK;
    }

private:
    LONG references_ = 1;
    std::function<void()> onClick_;
    IID events_;
};

// Always ends the current subscription first, so a null source leaves none at all. Only the first
// connection point the source lists is used, and its interface becomes the one the sink answers
// to. A source with no container, no point or no interface throws RuntimeError.
void MenuSubscription::Subscribe(IDispatch* source, std::function<void()> onClick) {
    End();
    source_ = ObjectRef(source);
    if (!source) return;
    IConnectionPointContainer* container = nullptr;
    if (FAILED(source->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))))
        throw RuntimeError(459, L"Object or class does not support the set of events");
    IEnumConnectionPoints* points = nullptr;
    IConnectionPoint* point = nullptr;
    if (SUCCEEDED(container->EnumConnectionPoints(&points))) {
        ULONG fetched = 0;
        points->Next(1, &point, &fetched);
        points->Release();
    }
    container->Release();
    IID events = IID_NULL;
    if (!point || FAILED(point->GetConnectionInterface(&events))) {
        if (point) point->Release();
        throw RuntimeError(459, L"Object or class does not support the set of events");
    }
    auto* sink = new MenuEventSink(std::move(onClick), events);
    // On success the connection point holds its own reference to the sink. On failure the
    // creator's reference is released, which deletes the sink.
    HRESULT hr = point->Advise(sink, &cookie_);
    if (FAILED(hr)) {
        sink->Release();
        point->Release();
        throw RuntimeError(hr, L"Cannot subscribe to the menu command's events: " + forms::SystemErrorText(hr));
    }
    sink_ = sink;
    point_ = point;
}

// Unadvise comes before the sink is detached and released, so the source stops calling before the
// handler goes. source_ is dropped last, and Source() then returns null.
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
    // Counted for DllCanUnloadNow until the destructor takes it back. Without the type library,
    // typeInfo_ stays null: GetTypeInfoCount answers 0 and the dispatch calls answer E_FAIL.
    InterlockedIncrement(&gServerLocks);
    if (ITypeLib* library = LoadOwnTypeLib()) {
        library->GetTypeInfoOfGuid(IID__Connect, &typeInfo_);
        library->Release();
    }
}

Connect::~Connect() {
    StopWatchingPanes();
    menuClick_.End();
    insertClick_.End();
    if (typeInfo_) typeInfo_->Release();
    InterlockedDecrement(&gServerLocks);
}

STDMETHODIMP Connect::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID__Connect)
        *object = static_cast<_Connect*>(this);
    else if (riid == IID_IDTExtensibility)
        *object = static_cast<IDTExtensibility*>(this);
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
    // The destructor is private, so this is the only path that deletes a Connect.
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
    // Every name is checked before the library is asked, so a null entry gives E_POINTER. With
    // count 0, null arrays are allowed.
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
        // These properties take an argument only when set: a put or putref of VBInstance takes 1,
        // a get takes 0.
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
    // For example, a putref of MenuHandler with no argument, or a Show with one, returns
    // DISP_E_BADPARAMCOUNT before DispInvoke sees it.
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
    // A null value drops the host held so far.
    VBInstance = ObjectRef(value);
    return S_OK;
}

STDMETHODIMP Connect::get_MenuHandler(IDispatch** result) {
    if (!result) return E_POINTER;
    *result = menuClick_.Source();
    if (*result) (*result)->AddRef();
    return S_OK;
}

// Holding the event source subscribes to its Click; replacing or dropping
// it ends the subscription.
STDMETHODIMP Connect::putref_MenuHandler(IDispatch* value) {
    // A null value ends the subscription without making a new one. A negative error Number already
    // is an HRESULT and goes back unchanged, as for a failed Advise; a positive one, as in the
    // missing-events case, becomes E_FAIL.
    try {
        menuClick_.Subscribe(value, [this] { MenuHandler_Click(); });
    } catch (const RuntimeError& error) {
        return error.Number < 0 ? HRESULT(error.Number) : E_FAIL;
    }
    return S_OK;
}

STDMETHODIMP Connect::Show() {
    // Always the generator beside this DLL: the path is ours alone.
    std::wstring folder = forms::ModuleFolder();
    // The folder gets a trailing backslash if it lacks one, before the file name is appended.
    if (folder.empty() || folder.back() != L'\\') folder += L'\\';
    forms::ResumeNext([&] { forms::Shell(folder + L"VHQuillora.exe", SW_SHOWNORMAL); });
    return S_OK;
}

STDMETHODIMP Connect::AddToAddInCommandBar(BSTR* sCaption, IDispatch** result) {
    if (!result) return E_POINTER;
    *result = nullptr;
    // A null pointer or a null BSTR gives an empty caption. The length comes from SysStringLen, so
    // the caption is not cut at an embedded null.
    std::wstring caption = (sCaption && *sCaption) ? std::wstring(*sCaption, SysStringLen(*sCaption)) : L"";
    ObjectRef control = AddToAddInCommandBar(caption);
    *result = control.get();
    // The caller gets a reference of its own, added here.
    if (*result) (*result)->AddRef();
    return S_OK;
}

ObjectRef Connect::AddToAddInCommandBar(const std::wstring& sCaption) {
    Variant bar;
    try {
        Variant bars = forms::CallByName(VBInstance.get(), L"CommandBars", forms::vbGet);
        // Any error on the way to the Add-Ins bar is swallowed, so the check below sends the
        // command to the Tools menu instead.
        bar = forms::CallDefault(bars.Object(), {Variant(L"Add-Ins")});
    } catch (const RuntimeError&) {
    }
    // The VBA editor has no Add-Ins bar: its Tools menu takes the command.
    if (!bar.Object()) return AddToToolsMenu(sCaption);
    // Once the bar is found, a failure to add or caption the button gives an empty reference; the
    // Tools menu is not tried then.
    try {
        Variant controls = forms::CallByName(bar.Object(), L"Controls", forms::vbGet);
        Variant control = forms::CallByName(controls.Object(), L"Add", forms::vbMethod, {Variant(kButtonControl)});
        forms::CallByName(control.Object(), L"Caption", forms::vbLet, {Variant(sCaption)});
        return ObjectRef(control.Object());
    } catch (const RuntimeError&) {
        return ObjectRef();
    }
}

// The menu bar's Tools menu, found by its built-in Id, not by its caption,
// which is in the language of the host.
ObjectRef Connect::AddToToolsMenu(const std::wstring& sCaption) {
    try {
        Variant bars = forms::CallByName(VBInstance.get(), L"CommandBars", forms::vbGet);
        Variant menuBar = forms::CallByName(bars.Object(), L"ActiveMenuBar", forms::vbGet);
        Variant menus = forms::CallByName(menuBar.Object(), L"Controls", forms::vbGet);
        long count = forms::CallByName(menus.Object(), L"Count", forms::vbGet).Long();
        // Controls are numbered from 1, and the first menu whose Id matches takes the button. No
        // match, or any error on the way, gives an empty reference.
        for (long i = 1; i <= count; ++i) {
            Variant menu = forms::CallByName(menus.Object(), L"Item", forms::vbGet, {Variant(long(i))});
            if (forms::CallByName(menu.Object(), L"Id", forms::vbGet).Long() != kToolsMenuId) continue;
            Variant controls = forms::CallByName(menu.Object(), L"Controls", forms::vbGet);
            Variant control =
                forms::CallByName(controls.Object(), L"Add", forms::vbMethod, {Variant(kButtonControl)});
            forms::CallByName(control.Object(), L"Caption", forms::vbLet, {Variant(sCaption)});
            return ObjectRef(control.Object());
        }
    } catch (const RuntimeError&) {
    }
    return ObjectRef();
}

// ---------------------------------------------------------------------------
// The connection, through either interface.

bool Connect::DisplayOnConnect() { return forms::GetSetting(kAppTitle, L"Settings", L"DisplayOnConnect", L"0") == L"1"; }

void Connect::Connected(IDispatch* host, LONG nConnectMode, bool bOfficeHost) {
    try {
        VBInstance = ObjectRef(host);
        // The IDE's external start shows the generator; the VBA editor's
        // external and command-line loads start nothing of their own.
        bool bExternal = nConnectMode == 2 || (bOfficeHost && nConnectMode == 3);
        // For example: the IDE with mode 2 shows the generator, the VBA editor with mode 2 or 3
        // does nothing here, and the IDE with mode 3 adds the commands like any other mode.
        if (bExternal) {
            if (!bOfficeHost) Show();
        } else {
            // Kept so that Disconnected can delete it. A subscription failure below throws to the
            // message box, leaving this command in place and the second one unadded.
            m_MenuCommand = AddToAddInCommandBar(L"VH &Quilloras");
            Variant events = forms::CallByName(VBInstance.get(), L"Events", forms::vbGet);
            Variant source = forms::CallByName(events.Object(), L"CommandBarEvents", forms::vbGet,
                                               {Variant(m_MenuCommand.get())});
            menuClick_.Subscribe(source.Object(), [this] { MenuHandler_Click(); });
            // The second command, beside the first; a host that refuses it
            // keeps the first.
            m_InsertCommand = AddToAddInCommandBar(kInsertCaption);
            if (m_InsertCommand) {
                source = forms::CallByName(events.Object(), L"CommandBarEvents", forms::vbGet,
                                           {Variant(m_InsertCommand.get())});
                insertClick_.Subscribe(source.Object(), [this] { InsertCode(); });
                // Watching starts only when the second command exists, because the watch serves
                // that command's Enabled state.
                WatchPanes();
            }
        }
        // This does not depend on the branch above: with mode 0, the generator opens when the
        // DisplayOnConnect setting is "1".
        if (nConnectMode == 0 && DisplayOnConnect()) Show();
    } catch (const RuntimeError& error) {
        // Any error during connection ends here, so the host's call still returns S_OK. Commands
        // added before the error stay.
        forms::MsgBox(error.Description, forms::vbOKOnly, kAppTitle);
    }
}

void Connect::Disconnected() {
    StopWatchingPanes();
    insertClick_.End();
    // Each deletion runs on its own under ResumeNext, so a command that is missing does not stop
    // the steps after it.
    forms::ResumeNext([&] { forms::CallByName(m_MenuCommand.get(), L"Delete", forms::vbMethod); });
    forms::ResumeNext([&] { forms::CallByName(m_InsertCommand.get(), L"Delete", forms::vbMethod); });
    m_InsertCommand = ObjectRef();
    // Reset on each disconnection, so neither StartupComplete nor a mode 0 connection shows the
    // generator next time unless the setting is made "1" again.
    forms::ResumeNext([&] { forms::SaveSetting(kAppTitle, L"Settings", L"DisplayOnConnect", L"0"); });
}

void Connect::StartupComplete() {
    if (DisplayOnConnect()) Show();
}

void Connect::MenuHandler_Click() { Show(); }

// ---------------------------------------------------------------------------
// IDTExtensibility, the Visual Basic IDE's interface.

STDMETHODIMP Connect::OnConnection(IDispatch* VBInst, LONG ConnectMode, IDispatch* /*AddInInst*/,
                                   SAFEARRAY** /*custom*/) {
    Connected(VBInst, ConnectMode, false);
    return S_OK;
}

STDMETHODIMP Connect::OnDisconnection(LONG /*RemoveMode*/, SAFEARRAY** /*custom*/) {
    Disconnected();
    return S_OK;
}

STDMETHODIMP Connect::OnStartupComplete(SAFEARRAY** /*custom*/) {
    StartupComplete();
    return S_OK;
}

STDMETHODIMP Connect::OnAddInsUpdate(SAFEARRAY** /*custom*/) { return S_OK; }

// ---------------------------------------------------------------------------
// IDTExtensibility2, the VBA editor's interface.

STDMETHODIMP Extensibility2::QueryInterface(REFIID riid, void** object) { return owner_.QueryInterface(riid, object); }
STDMETHODIMP_(ULONG) Extensibility2::AddRef() { return owner_.AddRef(); }
STDMETHODIMP_(ULONG) Extensibility2::Release() { return owner_.Release(); }

STDMETHODIMP Extensibility2::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

STDMETHODIMP Extensibility2::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (!info) return E_POINTER;
    *info = nullptr;
    return DISP_E_BADINDEX;
}

namespace {

struct Extensibility2Member {
    const wchar_t* name;
    DISPID id;
    UINT arguments;
};
// Dispatch ids 1 to 5, each with the exact argument count that Invoke demands for it.
const Extensibility2Member kExtensibility2Members[] = {
    {L"OnConnection", 1, 4},      {L"OnDisconnection", 2, 2},   {L"OnAddInsUpdate", 3, 1},
    {L"OnStartupComplete", 4, 1}, {L"OnBeginShutdown", 5, 1},
};

// An argument as the type the member declares; hosts pass what they have.
bool ArgumentAs(VARIANTARG& argument, VARTYPE type, VARIANT& converted) {
    // The converted copy owns what it holds (an added reference for VT_DISPATCH), so the caller
    // must VariantClear it after a success. A mode passed as VT_I2 2 becomes VT_I4 2; a value that
    // cannot be converted gives false.
    VariantInit(&converted);
    return SUCCEEDED(VariantChangeType(&converted, &argument, 0, type));
}

}  // namespace

STDMETHODIMP Extensibility2::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    if (count > 0 && (!names || !ids)) return E_POINTER;
    HRESULT result = S_OK;
    for (UINT i = 0; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
        if (!names[i]) return E_POINTER;
        // Only the member's own name: this interface's members have no named
        // arguments a host would ask for.
        for (const Extensibility2Member& member : kExtensibility2Members)
            if (i == 0 && lstrcmpiW(names[i], member.name) == 0) ids[i] = member.id;
        // Matching ignores case. When a call also names arguments, every name after the first
        // stays DISPID_UNKNOWN and the call returns DISP_E_UNKNOWNNAME, while ids[0] still holds
        // the member's id.
        if (ids[i] == DISPID_UNKNOWN) result = DISP_E_UNKNOWNNAME;
    }
    return result;
}

STDMETHODIMP Extensibility2::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                    EXCEPINFO*, UINT* badArgument) {
    if (!params || (params->cArgs > 0 && !params->rgvarg) || (params->cNamedArgs > 0 && !params->rgdispidNamedArgs))
        return E_POINTER;
    // Only method calls are served: a property get of OnConnection gets DISP_E_MEMBERNOTFOUND.
    if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    const Extensibility2Member* member = nullptr;
    for (const Extensibility2Member& candidate : kExtensibility2Members)
        if (candidate.id == id) member = &candidate;
    if (!member) return DISP_E_MEMBERNOTFOUND;
    if (params->cNamedArgs > 0) return DISP_E_NONAMEDARGS;
    // For example, OnConnection needs exactly 4 arguments and OnStartupComplete exactly 1.
    if (params->cArgs != member->arguments) return DISP_E_BADPARAMCOUNT;
    // The result is left VT_EMPTY because none of these members returns a value.
    if (result) VariantInit(result);
    // The arguments come last first; "custom" is never read.
    VARIANTARG* args = params->rgvarg;
    switch (id) {
    case 1: {
        VARIANT application, mode;
        // rgvarg is in reverse order, so of OnConnection's four arguments, args[3] is Application
        // and args[2] is ConnectMode. AddInInst is not passed on either.
        if (!ArgumentAs(args[3], VT_DISPATCH, application)) {
            if (badArgument) *badArgument = 0;
            return DISP_E_TYPEMISMATCH;
        }
        if (!ArgumentAs(args[2], VT_I4, mode)) {
            // The converted application holds a reference of its own, released on both the failure
            // and the success path.
            VariantClear(&application);
            if (badArgument) *badArgument = 1;
            return DISP_E_TYPEMISMATCH;
        }
        HRESULT hr = OnConnection(V_DISPATCH(&application), V_I4(&mode), nullptr, nullptr);
        VariantClear(&application);
        return hr;
    }
    case 2:
        return OnDisconnection(0, nullptr);
    case 3:
        return OnAddInsUpdate(nullptr);
    case 4:
        return OnStartupComplete(nullptr);
    // Only id 5 can reach here, since the lookup above refused every id outside the table.
    default:
        return OnBeginShutdown(nullptr);
    }
}

STDMETHODIMP Extensibility2::OnConnection(IDispatch* Application, LONG ConnectMode, IDispatch* /*AddInInst*/,
                                          SAFEARRAY** /*custom*/) {
    // The true flag is what keeps modes 2 and 3 from starting anything on this host.
    owner_.Connected(Application, ConnectMode, true);
    return S_OK;
}

STDMETHODIMP Extensibility2::OnDisconnection(LONG /*RemoveMode*/, SAFEARRAY** /*custom*/) {
    owner_.Disconnected();
    return S_OK;
}

STDMETHODIMP Extensibility2::OnAddInsUpdate(SAFEARRAY** /*custom*/) { return S_OK; }

STDMETHODIMP Extensibility2::OnStartupComplete(SAFEARRAY** /*custom*/) {
    owner_.StartupComplete();
    return S_OK;
}

STDMETHODIMP Extensibility2::OnBeginShutdown(SAFEARRAY** /*custom*/) { return S_OK; }
