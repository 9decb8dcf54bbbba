// The add-in object the IDE connects: puts "VH &Quilloras" in the Add-Ins
// menu and starts the generator from the add-in's own folder.
#pragma once

#include "Automation.h"

#include <ocidl.h>

#include <functional>

#include "Extensibility.h"
#include "VBIDE.h"
#include "VHQ.h"

class MenuEventSink;
class Connect;

// A subscription to a menu command's Click event, held as long as its event
// source is held.
class MenuSubscription {
public:
    MenuSubscription() = default;
    MenuSubscription(const MenuSubscription&) = delete;
    MenuSubscription& operator=(const MenuSubscription&) = delete;
    ~MenuSubscription() { End(); }
    // Throws RuntimeError when the source offers no events to subscribe to.
    void Subscribe(IDispatch* source, std::function<void()> onClick);
    void End();
    IDispatch* Source() const { return source_.get(); }

private:
    forms::ObjectRef source_;
    MenuEventSink* sink_ = nullptr;
    IConnectionPoint* point_ = nullptr;
    DWORD cookie_ = 0;
};

// The VBA editor's connection interface. Its members have the names of the
// IDE's with other numbers and meanings, so it is answered by an object of
// its own that shares the add-in's identity and hands every call on.
class Extensibility2 final : public IDTExtensibility2 {
public:
    explicit Extensibility2(Connect& owner) : owner_(owner) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IDispatch by the interface's DISPIDs 1 to 5; it has no type library
    // of ours (the interface is the host's).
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
    STDMETHODIMP OnBeginShutdown(SAFEARRAY** custom) override;

private:
    Connect& owner_;
};


class Connect final : public _Connect, public IDTExtensibility {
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

    // IDTExtensibility
    STDMETHODIMP OnConnection(IDispatch* VBInst, LONG ConnectMode, IDispatch* AddInInst, SAFEARRAY** custom) override;
    STDMETHODIMP OnDisconnection(LONG RemoveMode, SAFEARRAY** custom) override;
    STDMETHODIMP OnStartupComplete(SAFEARRAY** custom) override;
    STDMETHODIMP OnAddInsUpdate(SAFEARRAY** custom) override;

    // Called by the menu command's event subscription.
    void MenuHandler_Click();

    // The behaviour behind both connection interfaces. bOfficeHost: the
    // VBA editor's interface, whose modes 2 and 3 start nothing.
    void Connected(IDispatch* host, LONG nConnectMode, bool bOfficeHost);
    void Disconnected();
    void StartupComplete();

private:
    ~Connect();
    forms::ObjectRef AddToAddInCommandBar(const std::wstring& sCaption);
    forms::ObjectRef AddToToolsMenu(const std::wstring& sCaption);
    // The second command: the generator's code into the active module.
    void InsertCode();
    // The second command is enabled while a code pane is active; the hosts
    // tell no one when that changes, so it is looked at twice a second.
    void WatchPanes();
    void StopWatchingPanes();
    void UpdateInsertCommand();
    static void CALLBACK PaneTimer(HWND, UINT, UINT_PTR id, DWORD);
    static bool DisplayOnConnect();

    LONG references_ = 1;
    ITypeInfo* typeInfo_ = nullptr;

    forms::ObjectRef VBInstance;
    forms::ObjectRef m_MenuCommand;
    MenuSubscription menuClick_;  // MenuHandler: the first command's event source
    forms::ObjectRef m_InsertCommand;
    MenuSubscription insertClick_;
    UINT_PTR paneTimer_ = 0;
    int insertEnabled_ = -1;  // as last set: 0 or 1; -1 not yet
    Extensibility2 extensibility2_{*this};
};

// Objects alive and locks held, for DllCanUnloadNow.
extern LONG gServerLocks;
ITypeLib* LoadOwnTypeLib();
