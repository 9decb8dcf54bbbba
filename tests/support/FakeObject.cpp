/*
 * Implements a minimal IDispatch whose members are callbacks registered under a name and a DISPID.
 * GetIDsOfNames maps the first name asked for to its DISPID, and Invoke hands the registered
 * function the call flags, the arguments in written order and the result slot. A member that
 * returns DISP_E_EXCEPTION has that failure filled in as an automation error the caller can read.
 * The object starts with one reference and deletes itself when the last one is released.
 */
#include "FakeObject.h"

namespace test {

namespace {

// Fills the caller's EXCEPINFO, when one is given, with E_INVALIDARG and the description, and
// returns DISP_E_EXCEPTION so the caller knows to read it.
HRESULT Fail(EXCEPINFO* exception, const wchar_t* description) {
    if (exception) {
        *exception = {};
        exception->scode = E_INVALIDARG;
        exception->bstrDescription = SysAllocString(description);
        exception->bstrSource = SysAllocString(L"Stand-in");
    }
    return DISP_E_EXCEPTION;
}

}  // namespace

void FakeObject::Define(const std::wstring& name, DISPID id, Member member) {
    // An empty name registers a member that is reachable only by its DISPID.
    if (!name.empty()) ids_[name] = id;
    members_[id] = std::move(member);
}

STDMETHODIMP FakeObject::QueryInterface(REFIID riid, void** object) {
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) FakeObject::Release() {
    long left = --references_;
    if (left == 0) delete this;
    return ULONG(left);
}

STDMETHODIMP FakeObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    auto found = ids_.find(names[0]);
    if (found == ids_.end()) return DISP_E_UNKNOWNNAME;
    ids[0] = found->second;
    return S_OK;
}

STDMETHODIMP FakeObject::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                EXCEPINFO* exception, UINT*) {
    auto found = members_.find(id);
    if (found == members_.end()) return DISP_E_MEMBERNOTFOUND;
    std::vector<VARIANT*> args;  // in written order
    // rgvarg holds the last argument first, so walking it backwards gives the arguments in written
    // order.
    for (UINT i = params ? params->cArgs : 0; i > 0; --i) args.push_back(&params->rgvarg[i - 1]);
    if (result) VariantInit(result);
    HRESULT hr = found->second(flags, args, result);
    if (hr == DISP_E_EXCEPTION) return Fail(exception, L"Invalid procedure call or argument");
    return hr;
}

}  // namespace test
