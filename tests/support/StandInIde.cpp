#include "StandInIde.h"

#include <olectl.h>

#include <algorithm>

namespace test {

namespace {

// The stand-in's event interface: an identifier of its own, so that the
// add-in is seen to subscribe without knowing the real one.
const IID kStandInEvents = {0x5a1e7d20, 0x3c4b, 0x4d8e, {0x9f, 0x10, 0x2b, 0x6c, 0x7a, 0x11, 0x42, 0x90}};

HRESULT Fail(EXCEPINFO* exception, const wchar_t* description) {
    if (exception) {
        *exception = {};
        exception->scode = E_INVALIDARG;
        exception->bstrDescription = SysAllocString(description);
        exception->bstrSource = SysAllocString(L"VBIDE");
    }
    return DISP_E_EXCEPTION;
}

void ReturnObject(VARIANT* result, IDispatch* object) {
    if (!result) return;
    VariantInit(result);
    result->vt = VT_DISPATCH;
    result->pdispVal = object;
    if (object) object->AddRef();
}

}  // namespace

void FakeObject::Define(const std::wstring& name, DISPID id, Member member) {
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
    for (UINT i = params ? params->cArgs : 0; i > 0; --i) args.push_back(&params->rgvarg[i - 1]);
    if (result) VariantInit(result);
    HRESULT hr = found->second(flags, args, result);
    if (hr == DISP_E_EXCEPTION) return Fail(exception, L"Invalid procedure call or argument");
    return hr;
}

// ---------------------------------------------------------------------------
// The event source of one menu control.

class EventSource : public FakeObject, public IConnectionPointContainer, public IConnectionPoint {
public:
    explicit EventSource(IDispatch* control) : control_(control) { control_->AddRef(); }

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IConnectionPointContainer) {
            *object = static_cast<IConnectionPointContainer*>(this);
        } else if (riid == IID_IConnectionPoint) {
            *object = static_cast<IConnectionPoint*>(this);
        } else {
            return FakeObject::QueryInterface(riid, object);
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return FakeObject::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return FakeObject::Release(); }

    // IConnectionPointContainer
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** points) override;
    STDMETHODIMP FindConnectionPoint(REFIID riid, IConnectionPoint** point) override {
        if (riid != kStandInEvents) return CONNECT_E_NOCONNECTION;
        *point = this;
        AddRef();
        return S_OK;
    }
    // IConnectionPoint
    STDMETHODIMP GetConnectionInterface(IID* iid) override {
        *iid = kStandInEvents;
        return S_OK;
    }
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** container) override {
        *container = this;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override {
        IDispatch* events = nullptr;
        if (FAILED(sink->QueryInterface(kStandInEvents, reinterpret_cast<void**>(&events))))
            return CONNECT_E_CANNOTCONNECT;
        sinks_.push_back(events);
        *cookie = DWORD(sinks_.size());
        return S_OK;
    }
    STDMETHODIMP Unadvise(DWORD cookie) override {
        if (cookie == 0 || cookie > sinks_.size() || !sinks_[cookie - 1]) return CONNECT_E_NOCONNECTION;
        sinks_[cookie - 1]->Release();
        sinks_[cookie - 1] = nullptr;
        return S_OK;
    }
    STDMETHODIMP EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

    int Fire() {
        int reached = 0;
        for (IDispatch* sink : sinks_) {
            if (!sink) continue;
            VARIANT_BOOL handled = VARIANT_FALSE, cancel = VARIANT_FALSE;
            VARIANT args[3];
            VariantInit(&args[0]);
            args[0].vt = VT_BOOL | VT_BYREF;
            args[0].pboolVal = &cancel;
            VariantInit(&args[1]);
            args[1].vt = VT_BOOL | VT_BYREF;
            args[1].pboolVal = &handled;
            VariantInit(&args[2]);
            args[2].vt = VT_DISPATCH;
            args[2].pdispVal = control_;
            DISPPARAMS params = {args, nullptr, 3, 0};
            sink->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
            ++reached;
        }
        return reached;
    }
    int Subscribers() const {
        return int(std::count_if(sinks_.begin(), sinks_.end(), [](IDispatch* s) { return s != nullptr; }));
    }
    IDispatch* control() const { return control_; }

protected:
    ~EventSource() override {
        for (IDispatch* sink : sinks_)
            if (sink) sink->Release();
        control_->Release();
    }

private:
    IDispatch* control_;
    std::vector<IDispatch*> sinks_;
};

class PointEnumerator final : public IEnumConnectionPoints {
public:
    explicit PointEnumerator(IConnectionPoint* point) : point_(point) { point_->AddRef(); }
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IEnumConnectionPoints) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++references_); }
    STDMETHODIMP_(ULONG) Release() override {
        long left = --references_;
        if (left == 0) {
            point_->Release();
            delete this;
        }
        return ULONG(left);
    }
    STDMETHODIMP Next(ULONG count, IConnectionPoint** points, ULONG* fetched) override {
        ULONG given = 0;
        if (count > 0 && !done_) {
            points[0] = point_;
            point_->AddRef();
            given = 1;
            done_ = true;
        }
        if (fetched) *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP Reset() override {
        done_ = false;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumConnectionPoints**) override { return E_NOTIMPL; }

private:
    long references_ = 1;
    IConnectionPoint* point_;
    bool done_ = false;
};

STDMETHODIMP EventSource::EnumConnectionPoints(IEnumConnectionPoints** points) {
    *points = new PointEnumerator(this);
    return S_OK;
}

// ---------------------------------------------------------------------------

StandInIde::StandInIde(bool hasAddInsBar) {
    ide_ = new FakeObject();
    auto* bars = new FakeObject();
    auto* bar = new FakeObject();
    auto* controls = new FakeObject();
    auto* events = new FakeObject();

    controls->Define(L"Add", 1, [this](WORD, std::vector<VARIANT*>& args, VARIANT* result) -> HRESULT {
        std::wstring call;
        for (VARIANT* arg : args)
            call += std::to_wstring(arg->vt == VT_I2 ? arg->iVal : -1) + (arg->vt == VT_I2 ? L" (VT_I2)" : L" (?)");
        addCalls_.push_back(call);
        auto* control = new FakeObject();
        auto caption = std::make_shared<std::wstring>();
        control->Define(L"Caption", 1, [caption](WORD flags, std::vector<VARIANT*>& a, VARIANT* r) -> HRESULT {
            if (flags & DISPATCH_PROPERTYPUT) {
                if (a.empty() || a[0]->vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
                *caption = a[0]->bstrVal;
                return S_OK;
            }
            r->vt = VT_BSTR;
            r->bstrVal = SysAllocString(caption->c_str());
            return S_OK;
        });
        control->Define(L"Delete", 2, [this, control](WORD, std::vector<VARIANT*>&, VARIANT*) -> HRESULT {
            auto it = std::find(controls_.begin(), controls_.end(), control);
            if (it == controls_.end()) return DISP_E_EXCEPTION;
            controls_.erase(it);
            control->Release();
            return S_OK;
        });
        controls_.push_back(control);  // the menu holds it
        ReturnObject(result, control);
        return S_OK;
    });
    bar->Define(L"Controls", 1, [controls](WORD, std::vector<VARIANT*>&, VARIANT* r) {
        ReturnObject(r, controls);
        return S_OK;
    });
    bars->Define(L"Item", DISPID_VALUE, [bar, hasAddInsBar](WORD, std::vector<VARIANT*>& a, VARIANT* r) -> HRESULT {
        if (a.size() != 1 || a[0]->vt != VT_BSTR) return DISP_E_BADPARAMCOUNT;
        bool addIns = std::wstring(a[0]->bstrVal) == L"Add-Ins";
        ReturnObject(r, addIns && hasAddInsBar ? bar : nullptr);
        return S_OK;
    });
    events->Define(L"CommandBarEvents", 1, [this](WORD, std::vector<VARIANT*>& a, VARIANT* r) -> HRESULT {
        if (a.size() != 1 || a[0]->vt != VT_DISPATCH || !a[0]->pdispVal) return DISP_E_EXCEPTION;
        auto* source = new EventSource(a[0]->pdispVal);
        sources_.push_back(source);
        ReturnObject(r, static_cast<FakeObject*>(source));
        return S_OK;
    });
    ide_->Define(L"CommandBars", 1, [bars](WORD, std::vector<VARIANT*>&, VARIANT* r) {
        ReturnObject(r, bars);
        return S_OK;
    });
    ide_->Define(L"Events", 2, [events](WORD, std::vector<VARIANT*>&, VARIANT* r) {
        ReturnObject(r, events);
        return S_OK;
    });
    // The stand-in lives as long as the test; these few objects are not freed.
}

StandInIde::~StandInIde() {
    for (FakeObject* control : controls_) control->Release();
    for (EventSource* source : sources_) static_cast<FakeObject*>(source)->Release();
    ide_->Release();
}

std::vector<std::wstring> StandInIde::MenuCaptions() const {
    std::vector<std::wstring> captions;
    for (FakeObject* control : controls_) {
        VARIANT value;
        VariantInit(&value);
        DISPPARAMS none = {};
        control->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr);
        captions.push_back(value.vt == VT_BSTR ? value.bstrVal : L"?");
        VariantClear(&value);
    }
    return captions;
}

int StandInIde::ClickMenu(int index) {
    if (index < 0 || index >= int(controls_.size())) return 0;
    int reached = 0;
    for (EventSource* source : sources_)
        if (source->control() == controls_[size_t(index)]) reached += source->Fire();
    return reached;
}

int StandInIde::Subscribers() const {
    int count = 0;
    for (EventSource* source : sources_) count += source->Subscribers();
    return count;
}

}  // namespace test
