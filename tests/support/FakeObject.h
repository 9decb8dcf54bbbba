// A late-bound automation object whose members are functions found by
// name: a stand-in for a peer's object (the word processor) in tests.
#pragma once

#include <oaidl.h>
#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace test {

// An automation object whose members are functions, found by name.
class FakeObject : public IDispatch {
public:
    using Member = std::function<HRESULT(WORD flags, std::vector<VARIANT*>& args, VARIANT* result)>;
    void Define(const std::wstring& name, DISPID id, Member member);

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++references_); }
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, UINT*) override;

protected:
    virtual ~FakeObject() = default;
    long references_ = 1;

private:
    std::map<std::wstring, DISPID> ids_;
    std::map<DISPID, Member> members_;
};

}  // namespace test
