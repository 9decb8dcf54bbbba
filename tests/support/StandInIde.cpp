#include "StandInIde.h"

#include <olectl.h>

#include <algorithm>

namespace test {

namespace {

// The stand-in's event interface: an identifier of its own, so that the
// add-in is seen to subscribe without knowing the real one.
const IID kStandInEvents = {0x5a1e7d20, 0x3c4b, 0x4d8e, {0x9f, 0x10, 0x2b, 0x6c, 0x7a, 0x11, 0x42, 0x90}};
// The VBA editor's command bar events, as its connection point names them.
const IID kEditorEvents = {0x0002E131, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Fills the EXCEPINFO as the host's own runtime errors look, with scode E_INVALIDARG and source
// VBIDE; the strings belong to the caller, and DISP_E_EXCEPTION is returned even when no EXCEPINFO
// was passed.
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
    // An empty name makes a member reachable only by DISPID; defining a name or DISPID again
    // replaces the earlier entry.
    if (!name.empty()) ids_[name] = id;
    members_[id] = std::move(member);
}

STDMETHODIMP FakeObject::QueryInterface(REFIID riid, void** object) {
    // Only IUnknown and IDispatch; EventSource answers its own interfaces before falling back
    // here.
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
    // The object deletes itself when the last reference goes; the count after the decrement is
    // returned.
    if (left == 0) delete this;
    return ULONG(left);
}

STDMETHODIMP FakeObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    // Only the first name, the member, is looked up; named arguments always get DISPID_UNKNOWN,
    // and an unknown member fails the whole call.
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    auto found = ids_.find(names[0]);
    if (found == ids_.end()) return DISP_E_UNKNOWNNAME;
    ids[0] = found->second;
    return S_OK;
}

STDMETHODIMP FakeObject::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                EXCEPINFO* exception, UINT*) {
    auto found = members_.find(id);
    // A DISPID this object never defined is refused, as a host refuses members it lacks.
    if (found == members_.end()) return DISP_E_MEMBERNOTFOUND;
    std::vector<VARIANT*> args;  // in written order
    // rgvarg holds arguments last first, so walking from cArgs down gives written order: for
    // Lines(5, 2), rgvarg[1] holds 5 and becomes args[0]. Named arguments are not told apart.
    for (UINT i = params ? params->cArgs : 0; i > 0; --i) args.push_back(&params->rgvarg[i - 1]);
    if (result) VariantInit(result);
    HRESULT hr = found->second(flags, args, result);
    // Member lambdas report a host error only by returning DISP_E_EXCEPTION; the EXCEPINFO is
    // filled here, so no lambda touches it.
    if (hr == DISP_E_EXCEPTION) return Fail(exception, L"Invalid procedure call or argument");
    return hr;
}

// ---------------------------------------------------------------------------
// The event source of one menu control.

class EventSource : public FakeObject, public IConnectionPointContainer, public IConnectionPoint {
public:
    // The control is held so Fire can pass it to sinks and ClickMenu can match it; the destructor
    // releases it.
    EventSource(IDispatch* control, const IID& events) : control_(control), events_(events) { control_->AddRef(); }

    // One object is its own container and its single connection point; anything else goes to
    // FakeObject.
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
    // Forwarding joins the three bases' IUnknown methods onto FakeObject's one count.
    STDMETHODIMP_(ULONG) AddRef() override { return FakeObject::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return FakeObject::Release(); }

    // IConnectionPointContainer
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** points) override;
    STDMETHODIMP FindConnectionPoint(REFIID riid, IConnectionPoint** point) override {
        // Only the event interface this source was made with is found; any other IID gets
        // CONNECT_E_NOCONNECTION.
        if (riid != events_) return CONNECT_E_NOCONNECTION;
        *point = this;
        AddRef();
        return S_OK;
    }
    // IConnectionPoint
    STDMETHODIMP GetConnectionInterface(IID* iid) override {
        *iid = events_;
        return S_OK;
    }
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** container) override {
        *container = this;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override {
        IDispatch* events = nullptr;
        // The sink must answer QueryInterface for the event IID itself, and the reference from
        // that call is the one kept. Cookies are 1-based positions in sinks_, never reused: two
        // Advise calls give 1 and 2.
        if (FAILED(sink->QueryInterface(events_, reinterpret_cast<void**>(&events))))
            return CONNECT_E_CANNOTCONNECT;
        sinks_.push_back(events);
        *cookie = DWORD(sinks_.size());
        return S_OK;
    }
    STDMETHODIMP Unadvise(DWORD cookie) override {
        // A zero, out-of-range or already released cookie fails, so a second Unadvise of one
        // cookie returns CONNECT_E_NOCONNECTION; the slot stays null so later cookies keep their
        // positions.
        if (cookie == 0 || cookie > sinks_.size() || !sinks_[cookie - 1]) return CONNECT_E_NOCONNECTION;
        sinks_[cookie - 1]->Release();
        sinks_[cookie - 1] = nullptr;
        return S_OK;
    }
    STDMETHODIMP EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

    // Calls DISPID 1 on each live sink; as rgvarg runs last first, args[2], the control, is the
    // first written argument, then the by-reference handled and cancel. The sinks' results are
    // ignored and the count is of sinks called.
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
        // Slots emptied by Unadvise are not counted.
        return int(std::count_if(sinks_.begin(), sinks_.end(), [](IDispatch* s) { return s != nullptr; }));
    }
    IDispatch* control() const { return control_; }

protected:
    // Protected so the object ends only through Release.
    ~EventSource() override {
        for (IDispatch* sink : sinks_)
            if (sink) sink->Release();
        control_->Release();
    }

private:
    IDispatch* control_;
    IID events_;
    std::vector<IDispatch*> sinks_;
};

// Enumerates one connection point, the source itself, once until Reset.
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
        // Asking for more than is left returns S_FALSE: Next(2) gives one point and S_FALSE, and a
        // later Next(1) gives none and S_FALSE.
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

StandInIde::StandInIde(bool hasMenu, bool vbaEditor) {
    ide_ = new FakeObject();
    auto* bars = new FakeObject();
    auto* bar = new FakeObject();
    auto* events = new FakeObject();

    // A menu's Controls collection; Add appends a button control.
    auto makeControls = [this](const std::wstring& menu) {
        auto* controls = new FakeObject();
        // Records which menu Add was called on and its arguments, a VT_I2 argument as its number
        // with " (VT_I2)" and any other as "-1 (?)", with no separator between them; Add with a
        // VT_I2 of 1 records "1 (VT_I2)".
        controls->Define(L"Add", 1, [this, menu](WORD, std::vector<VARIANT*>& args, VARIANT* result) -> HRESULT {
            lastMenu_ = menu;
            std::wstring call;
            for (VARIANT* arg : args)
                call += std::to_wstring(arg->vt == VT_I2 ? arg->iVal : -1) + (arg->vt == VT_I2 ? L" (VT_I2)" : L" (?)");
            addCalls_.push_back(call);
            auto* control = new FakeObject();
            // Caption and Enabled live behind shared pointers held by the property lambdas;
            // enabled_ keeps each flag in Add order for MenuEnabled.
            auto caption = std::make_shared<std::wstring>();
            auto enabled = std::make_shared<bool>(true);
            enabled_.push_back(enabled);
            control->Define(L"Enabled", 3, [enabled](WORD flags, std::vector<VARIANT*>& a, VARIANT* r) -> HRESULT {
                // A put accepts only VT_BOOL, with no coercion; every other call is answered as a
                // get.
                if (flags & DISPATCH_PROPERTYPUT) {
                    if (a.empty() || a[0]->vt != VT_BOOL) return DISP_E_TYPEMISMATCH;
                    *enabled = a[0]->boolVal != VARIANT_FALSE;
                    return S_OK;
                }
                r->vt = VT_BOOL;
                r->boolVal = *enabled ? VARIANT_TRUE : VARIANT_FALSE;
                return S_OK;
            });
            control->Define(L"Caption", 1, [caption](WORD flags, std::vector<VARIANT*>& a, VARIANT* r) -> HRESULT {
                if (flags & DISPATCH_PROPERTYPUT) {
                    // As with Enabled, only a VT_BSTR is accepted for a put.
                    if (a.empty() || a[0]->vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
                    *caption = a[0]->bstrVal;
                    return S_OK;
                }
                r->vt = VT_BSTR;
                r->bstrVal = SysAllocString(caption->c_str());
                return S_OK;
            });
            // Removes the control from controls_ and drops the menu's reference; a second Delete
            // of the same control finds nothing and raises the host error. Its entry in enabled_
            // stays.
            control->Define(L"Delete", 2, [this, control](WORD, std::vector<VARIANT*>&, VARIANT*) -> HRESULT {
                auto it = std::find(controls_.begin(), controls_.end(), control);
                if (it == controls_.end()) return DISP_E_EXCEPTION;
                controls_.erase(it);
                control->Release();
                return S_OK;
            });
            // controls_ owns the reference from new; ReturnObject adds the add-in's.
            controls_.push_back(control);  // the menu holds it
            ReturnObject(result, control);
            return S_OK;
        });
        return controls;
    };
    // Every Controls collection made by makeControls shares controls_ and enabled_, so
    // MenuCaptions and ClickMenu index the controls of all menus together, in Add order.
    FakeObject* controls = makeControls(L"Add-Ins");

    // The menu bar: File, Edit, Tools and Help, each with its built-in Id.
    auto* menuBar = new FakeObject();
    auto* menus = new FakeObject();
    std::vector<FakeObject*> menuList;
    for (long id : {30002L, 30003L, 30007L, 30010L}) {
        auto* menu = new FakeObject();
        // Only the menu with Id 30007 records its Add calls as "Tools"; the rest record "other".
        FakeObject* menuControls = makeControls(id == 30007 ? L"Tools" : L"other");
        menu->Define(L"Id", 1, [id](WORD, std::vector<VARIANT*>&, VARIANT* r) {
            r->vt = VT_I4;
            r->lVal = id;
            return S_OK;
        });
        menu->Define(L"Controls", 2, [menuControls](WORD, std::vector<VARIANT*>&, VARIANT* r) {
            ReturnObject(r, menuControls);
            return S_OK;
        });
        menuList.push_back(menu);
    }
    menus->Define(L"Count", 1, [menuList](WORD, std::vector<VARIANT*>&, VARIANT* r) {
        r->vt = VT_I4;
        r->lVal = long(menuList.size());
        return S_OK;
    });
    menus->Define(L"Item", 2, [menuList](WORD, std::vector<VARIANT*>& a, VARIANT* r) -> HRESULT {
        VARIANT index;
        VariantInit(&index);
        // The index is coerced to VT_I4 and counts from 1; 0 or past Count raises the host error,
        // and Item(3) gives the menu with Id 30007.
        if (a.size() != 1 || FAILED(VariantChangeType(&index, a[0], 0, VT_I4))) return DISP_E_TYPEMISMATCH;
        if (index.lVal < 1 || index.lVal > long(menuList.size())) return DISP_E_EXCEPTION;
        ReturnObject(r, menuList[size_t(index.lVal - 1)]);
        return S_OK;
    });
    menuBar->Define(L"Controls", 1, [menus](WORD, std::vector<VARIANT*>&, VARIANT* r) {
        ReturnObject(r, menus);
        return S_OK;
    });
    // Without both conditions ActiveMenuBar is not defined, and Invoke answers
    // DISP_E_MEMBERNOTFOUND.
    if (vbaEditor && hasMenu) {
        bars->Define(L"ActiveMenuBar", 2, [menuBar](WORD, std::vector<VARIANT*>&, VARIANT* r) {
            ReturnObject(r, menuBar);
            return S_OK;
        });
    }
    bar->Define(L"Controls", 1, [controls](WORD, std::vector<VARIANT*>&, VARIANT* r) {
        ReturnObject(r, controls);
        return S_OK;
    });
    // Item is the default member, so CommandBars("Add-Ins") reaches it; a missing or non-string
    // argument gives DISP_E_BADPARAMCOUNT. For the IDE, "Add-Ins" returns the bar when hasMenu and
    // any other name returns Nothing; with vbaEditor set, every name raises the host error.
    bars->Define(L"Item", DISPID_VALUE,
                 [bar, hasMenu, vbaEditor](WORD, std::vector<VARIANT*>& a, VARIANT* r) -> HRESULT {
        if (a.size() != 1 || a[0]->vt != VT_BSTR) return DISP_E_BADPARAMCOUNT;
        bool addIns = std::wstring(a[0]->bstrVal) == L"Add-Ins";
        // Office refuses a name it has no bar for.
        if (vbaEditor) return DISP_E_EXCEPTION;
        ReturnObject(r, addIns && hasMenu ? bar : nullptr);
        return S_OK;
    });
    const IID eventInterface = vbaEditor ? kEditorEvents : kStandInEvents;
    events->Define(L"CommandBarEvents", 1, [this, eventInterface](WORD, std::vector<VARIANT*>& a, VARIANT* r) -> HRESULT {
        // Each call with a non-null object makes a new source kept in sources_, so one control can
        // have several sources and a click fires them all.
        if (a.size() != 1 || a[0]->vt != VT_DISPATCH || !a[0]->pdispVal) return DISP_E_EXCEPTION;
        auto* source = new EventSource(a[0]->pdispVal, eventInterface);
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
    ide_->Define(L"ActiveCodePane", 3, [this](WORD, std::vector<VARIANT*>&, VARIANT* r) {
        // Answers whatever activePane_ holds at that moment, Nothing after ClearActivePane.
        ReturnObject(r, activePane_);
        return S_OK;
    });
    // The stand-in lives as long as the test; these few objects are not freed.
}

namespace {

// A value that cannot become a VT_I4 gives -1, which the range checks of Lines and InsertLines
// then refuse.
long Number(VARIANT* value) {
    VARIANT converted;
    VariantInit(&converted);
    if (FAILED(VariantChangeType(&converted, value, 0, VT_I4))) return -1;
    return converted.lVal;
}

void ReturnNumber(VARIANT* result, long value) {
    result->vt = VT_I4;
    result->lVal = value;
}

// Skips spaces and tabs from at, returns the next word in lower case up to a space, tab or "(",
// and leaves at just past it; "" once the line runs out. From 0 in "Private Sub Foo()" it returns
// "private" with at at 7.
std::wstring LowerWord(const std::wstring& line, size_t& at) {
    at = line.find_first_not_of(L" \t", at);
    if (at == std::wstring::npos) return L"";
    size_t end = line.find_first_of(L" \t(", at);
    std::wstring word = line.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at);
    at = end == std::wstring::npos ? line.size() : end;
    for (wchar_t& c : word) c = wchar_t(towlower(c));
    return word;
}

// Where a procedure begins: [Public|Private|Friend|Static] Sub, Function or Property.
bool BeginsProcedure(const std::wstring& line) {
    // "Public Static Function F()" passes through public and static to function and is true; "End
    // Sub" stops at end and is false.
    size_t at = 0;
    std::wstring word = LowerWord(line, at);
    while (word == L"public" || word == L"private" || word == L"friend" || word == L"static")
        word = LowerWord(line, at);
    return word == L"sub" || word == L"function" || word == L"property";
}

bool IsBlankOrComment(const std::wstring& line) {
    // A line that is empty, only spaces and tabs, or whose first visible character is an
    // apostrophe.
    size_t at = line.find_first_not_of(L" \t");
    return at == std::wstring::npos || line[at] == L'\'';
}

}  // namespace

// Every member captures a copy of the pointer moduleLines_, not this, so an earlier pane the
// add-in still holds reads and edits the same lines as the new one.
void StandInIde::SetActiveModule(const std::vector<std::wstring>& lines) {
    *moduleLines_ = lines;
    *selection_ = {0, 0};
    auto moduleLines = moduleLines_;
    auto* module = new FakeObject();
    module->Define(L"CountOfLines", 1, [moduleLines](WORD, std::vector<VARIANT*>&, VARIANT* r) {
        ReturnNumber(r, long(moduleLines->size()));
        return S_OK;
    });
    // The declarations section ends before the first procedure, without the
    // blank lines and comments just above it (they go with the procedure).
    module->Define(L"CountOfDeclarationLines", 2, [moduleLines](WORD, std::vector<VARIANT*>&, VARIANT* r) {
        // For "Option Explicit", "", "' note", "Sub A()" the scan stops at 3 and steps back over
        // the comment and blank line, giving 1; with no procedure only trailing blank lines are
        // dropped.
        size_t end = 0;
        while (end < moduleLines->size() && !BeginsProcedure((*moduleLines)[end])) ++end;
        bool beforeProcedure = end < moduleLines->size();
        while (end > 0 && (beforeProcedure ? IsBlankOrComment((*moduleLines)[end - 1])
                                           : (*moduleLines)[end - 1].find_first_not_of(L" \t") == std::wstring::npos))
            --end;
        ReturnNumber(r, long(end));
        return S_OK;
    });
    module->Define(L"Lines", 3, [moduleLines](WORD, std::vector<VARIANT*>& a, VARIANT* r) -> HRESULT {
        if (a.size() != 2) return DISP_E_BADPARAMCOUNT;
        long start = Number(a[0]), count = Number(a[1]);
        // start counts from 1 and the range must lie inside the module; a count of 0 gives "".
        // With three lines Lines(3, 1) works and Lines(3, 2) raises the error; lines are joined by
        // CRLF with none after the last.
        if (start < 1 || count < 0 || start - 1 + count > long(moduleLines->size())) return DISP_E_EXCEPTION;
        std::wstring text;
        for (long i = start; i < start + count; ++i) text += (i > start ? L"\r\n" : L"") + (*moduleLines)[size_t(i - 1)];
        r->vt = VT_BSTR;
        r->bstrVal = SysAllocString(text.c_str());
        return S_OK;
    });
    // The text's lines go in before the given line; a line past the end appends.
    module->Define(L"InsertLines", 4, [moduleLines](WORD, std::vector<VARIANT*>& a, VARIANT*) -> HRESULT {
        // The line may run from 1 to the line count plus 1, which appends. The text splits only on
        // CRLF: "a\r\nb" inserts two lines, a trailing CRLF inserts an extra empty line, and a
        // lone LF stays inside its line.
        if (a.size() != 2 || a[1]->vt != VT_BSTR) return DISP_E_BADPARAMCOUNT;
        long line = Number(a[0]);
        if (line < 1 || line > long(moduleLines->size()) + 1) return DISP_E_EXCEPTION;
        std::wstring text = a[1]->bstrVal;
        std::vector<std::wstring> inserted;
        size_t start = 0;
        for (;;) {
            size_t end = text.find(L"\r\n", start);
            inserted.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
            if (end == std::wstring::npos) break;
            start = end + 2;
        }
        moduleLines->insert(moduleLines->begin() + (line - 1), inserted.begin(), inserted.end());
        return S_OK;
    });
    auto* pane = new FakeObject();
    pane->Define(L"CodeModule", 1, [module](WORD, std::vector<VARIANT*>&, VARIANT* r) {
        ReturnObject(r, module);
        return S_OK;
    });
    auto selection = selection_;
    pane->Define(L"SetSelection", 2, [selection](WORD, std::vector<VARIANT*>& a, VARIANT*) -> HRESULT {
        // All four arguments are required, but only the start line and column are kept.
        if (a.size() != 4) return DISP_E_BADPARAMCOUNT;
        *selection = {Number(a[0]), Number(a[1])};
        return S_OK;
    });
    // The old pane is released before the new one's starting reference passes to activePane_.
    ClearActivePane();
    activePane_ = pane;
}

void StandInIde::ClearActivePane() {
    if (activePane_) activePane_->Release();
    activePane_ = nullptr;
}

bool StandInIde::MenuEnabled(int index) const {
    // An index out of range gives false.
    return index >= 0 && index < int(enabled_.size()) && *enabled_[size_t(index)];
}

StandInIde::~StandInIde() {
    ClearActivePane();
    for (FakeObject* control : controls_) control->Release();
    for (EventSource* source : sources_) static_cast<FakeObject*>(source)->Release();
    ide_->Release();
}

std::vector<std::wstring> StandInIde::MenuCaptions() const {
    std::vector<std::wstring> captions;
    // Captions are read through Invoke with DISPID 1, as the add-in reads them; anything but a
    // string shows as "?".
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
    // Enabled is not consulted here; an index out of range, or a control with no source, reaches 0
    // handlers.
    if (index < 0 || index >= int(controls_.size())) return 0;
    int reached = 0;
    for (EventSource* source : sources_)
        if (source->control() == controls_[size_t(index)]) reached += source->Fire();
    return reached;
}

int StandInIde::Subscribers() const {
    int count = 0;
    // The total over every source, counting only sinks still advised.
    for (EventSource* source : sources_) count += source->Subscribers();
    return count;
}

}  // namespace test
