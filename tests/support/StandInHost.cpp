/*
 * Models the automation objects of the Visual Basic 6 IDE and of the VBA editor for tests of an
 * add-in. Every object is a TableObject that answers only the members its interface lists in the
 * member table, runs the handlers the host state registers, and fails the test on any call that
 * the table or the handlers do not allow. HostWorld holds the command bars, their controls, the
 * event sources and the active code pane, while SetProject builds a project whose components share
 * ProjectState's parallel vectors. Tests act for the user (clicks, edits, faults, crashes) through
 * StandInHost and read the results back, and LoadedAddIn creates the add-in and calls its
 * IDTExtensibility methods either through the vtable or by DISPID.
 */
#include "StandInHost.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <olectl.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

// The member table text, made of tab-separated rows; ParseTable reads it once.
extern const char kHostMembersTable[];

namespace test {

// The interfaces the add-in is created under; LoadedAddIn picks one by its Via.
const IID kIID_IDTExtensibility = {0x0002E151, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID kIID_IDTExtensibility2 = {0xB65AD801, 0xABAF, 0x11D0, {0xBB, 0x8B, 0x00, 0xA0, 0xC9, 0x0F, 0x27, 0x44}};

// Any kind other than the two named here reports the 64-bit editor.
const char* HostName(HostKind kind) {
    switch (kind) {
    case HostKind::VisualBasic6: return "Visual Basic 6 IDE";
    case HostKind::OfficeEditor32: return "VBA editor, 32-bit";
    default: return "VBA editor, 64-bit";
    }
}

namespace {

// The hosts' click events: VBE.Events.CommandBarEvents(control) in the IDE
// and (under another interface) in the editor; the editor's buttons' own.
const IID kIdeCommandBarEvents = {0x0002E198, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID kEditorCommandBarEvents = {0x0002E131, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID kCommandBarButtonEvents = {0x000C0351, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Control types as Controls.Add and FindControl take them; only these two types are modelled.
const long msoControlButton = 1;
const long msoControlPopup = 10;

// Casts each wide character to char; used for failure messages only.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// ---------------------------------------------------------------------------
// The member table.

struct Member {
    // The member's name as automation looks it up, matched without regard to case.
    std::wstring name;
    DISPID id;
    // G is a property get, P a property let or set, M a method.
    wchar_t kind;  // G, P or M
    // The declared argument count, which does not include the value of a let.
    UINT arguments;
};

// Reads rows of five tab-separated fields: interface, member name, DISPID, kind letter and
// argument count. Blank lines, lines starting with # and rows with any other number of fields are
// skipped. Rows are grouped by interface and kept in table order.
std::map<std::wstring, std::vector<Member>> ParseTable() {
    std::map<std::wstring, std::vector<Member>> table;
    std::istringstream lines(kHostMembersTable);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::istringstream parts(line);
        std::string field;
        while (std::getline(parts, field, '\t')) fields.push_back(field);
        if (fields.size() != 5) continue;
        std::wstring interfaceName(fields[0].begin(), fields[0].end());
        // Only the first character of the kind field is kept.
        table[interfaceName].push_back({std::wstring(fields[1].begin(), fields[1].end()), DISPID(std::stol(fields[2])),
                                        wchar_t(fields[3][0]), UINT(std::stoul(fields[4]))});
    }
    return table;
}

// An interface's members; an empty name is an object without members of
// its own (an event source).
const std::vector<Member>& MembersOf(const std::wstring& interfaceName) {
    // Parsed on the first call and kept for the life of the program, so a TableObject may hold a
    // reference into it.
    static const std::map<std::wstring, std::vector<Member>> table = ParseTable();
    static const std::vector<Member> none;
    if (interfaceName.empty()) return none;
    auto found = table.find(interfaceName);
    if (found == table.end()) {
        // An interface the table lacks fails the test but yields no members, so every later call
        // on that object fails as well.
        ADD_FAILURE() << "The member table has no interface " << Narrow(interfaceName);
        return none;
    }
    return found->second;
}

// ---------------------------------------------------------------------------
// Values

bool IsMissing(const VARIANT* value) {
    // An omitted optional argument arrives as VT_ERROR holding DISP_E_PARAMNOTFOUND; a VT_EMPTY
    // value and a null pointer also count as omitted.
    return !value || (value->vt == VT_ERROR && value->scode == DISP_E_PARAMNOTFOUND) || value->vt == VT_EMPTY;
}

// Unwraps one level of a VARIANT passed by reference, which is how a caller's Variant variable
// arrives; any other type is returned unchanged.
const VARIANT* Deref(const VARIANT* value) {
    if (value && value->vt == (VT_VARIANT | VT_BYREF)) return value->pvarVal;
    return value;
}

// Converts with VariantChangeType after unwrapping, so a string "12" or a double 12.0 both give
// 12. A value that will not convert returns false and leaves number untouched. A VT_I4 holds
// nothing that needs clearing.
bool AsLong(const VARIANT* value, long& number) {
    VARIANT converted;
    VariantInit(&converted);
    if (FAILED(VariantChangeType(&converted, const_cast<VARIANT*>(Deref(value)), 0, VT_I4))) return false;
    number = converted.lVal;
    return true;
}

// A null BSTR converts to an empty string; the converted copy is freed before returning.
bool AsText(const VARIANT* value, std::wstring& text) {
    VARIANT converted;
    VariantInit(&converted);
    if (FAILED(VariantChangeType(&converted, const_cast<VARIANT*>(Deref(value)), 0, VT_BSTR))) return false;
    text.assign(converted.bstrVal ? converted.bstrVal : L"", converted.bstrVal ? SysStringLen(converted.bstrVal) : 0);
    VariantClear(&converted);
    return true;
}

// Any nonzero VARIANT_BOOL reads as true.
bool AsBool(const VARIANT* value, bool& flag) {
    VARIANT converted;
    VariantInit(&converted);
    if (FAILED(VariantChangeType(&converted, const_cast<VARIANT*>(Deref(value)), 0, VT_BOOL))) return false;
    flag = converted.boolVal != VARIANT_FALSE;
    return true;
}

// Borrows the object without an AddRef. An object passed by reference yields what it points to;
// any other type yields null.
IDispatch* AsObject(const VARIANT* value) {
    value = Deref(value);
    if (value->vt == VT_DISPATCH) return value->pdispVal;
    if (value->vt == (VT_DISPATCH | VT_BYREF) && value->ppdispVal) return *value->ppdispVal;
    return nullptr;
}

// Each Return helper does nothing when the caller wants no result. ReturnObject adds the reference
// that the caller will release, and a null object comes back as Nothing.
HRESULT ReturnObject(VARIANT* result, IDispatch* object) {
    if (!result) return S_OK;
    result->vt = VT_DISPATCH;
    result->pdispVal = object;
    if (object) object->AddRef();
    return S_OK;
}

HRESULT ReturnLong(VARIANT* result, long value) {
    if (!result) return S_OK;
    result->vt = VT_I4;
    result->lVal = value;
    return S_OK;
}

HRESULT ReturnText(VARIANT* result, const std::wstring& text) {
    if (!result) return S_OK;
    result->vt = VT_BSTR;
    // The caller owns the new BSTR.
    result->bstrVal = SysAllocStringLen(text.data(), UINT(text.size()));
    return S_OK;
}

HRESULT ReturnBool(VARIANT* result, bool value) {
    if (!result) return S_OK;
    result->vt = VT_BOOL;
    result->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// ---------------------------------------------------------------------------
// A connection point: the sinks of one event interface.

class ConnectionPoint final : public IConnectionPoint {
public:
    // The container pointer is borrowed: the point lives inside its container and holds no
    // reference to it.
    ConnectionPoint(IConnectionPointContainer* container, const IID& events) : container_(container), events_(events) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IConnectionPoint) {
            *object = static_cast<IConnectionPoint*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++references_); }
    STDMETHODIMP_(ULONG) Release() override { return ULONG(--references_); }  // owned by its container
    STDMETHODIMP GetConnectionInterface(IID* iid) override {
        *iid = events_;
        return S_OK;
    }
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** container) override {
        *container = container_;
        container_->AddRef();
        return S_OK;
    }
    // The host hands the sink events of its interface only.
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override {
        if (!sink || !cookie) return E_POINTER;
        IDispatch* events = nullptr;
        // The reference gained by this QueryInterface is the one kept for the sink. A sink that
        // lacks the event interface is refused.
        if (FAILED(sink->QueryInterface(events_, reinterpret_cast<void**>(&events))) || !events)
            return CONNECT_E_CANNOTCONNECT;
        // Cookies count up from 1 and are never reused, not even after Unadvise.
        sinks_.push_back({++lastCookie_, events});
        *cookie = lastCookie_;
        return S_OK;
    }
    STDMETHODIMP Unadvise(DWORD cookie) override {
        // A cookie that is unknown or already unadvised gives CONNECT_E_NOCONNECTION.
        for (auto it = sinks_.begin(); it != sinks_.end(); ++it)
            if (it->first == cookie) {
                it->second->Release();
                sinks_.erase(it);
                return S_OK;
            }
        return CONNECT_E_NOCONNECTION;
    }
    STDMETHODIMP EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

    const IID& Events() const { return events_; }
    int Count() const { return int(sinks_.size()); }
    // Click, DISPID 1, to every sink; the arguments in written order.
    int Fire(std::vector<VARIANT> args) {
        // Takes a snapshot with a reference on each sink. A sink that unadvises, or whose source
        // is dropped, during its own Invoke therefore neither disturbs the loop nor is freed in
        // the middle of its call.
        std::vector<IDispatch*> sinks;
        for (auto& sink : sinks_) {
            sink.second->AddRef();
            sinks.push_back(sink.second);
        }
        // args is a copy. Reversing it puts the last argument first, as DISPPARAMS needs:
        // (control, handled, cancel) becomes (cancel, handled, control).
        std::reverse(args.begin(), args.end());
        for (IDispatch* sink : sinks) {
            DISPPARAMS params = {args.data(), nullptr, UINT(args.size()), 0};
            // The sink's HRESULT is ignored; every sink in the snapshot is called and counted.
            sink->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
            sink->Release();
        }
        return int(sinks.size());
    }
    // The host is gone: so are its connections.
    void DropAll() {
        // Releases the reference Advise kept for each sink; cookies handed out before this now
        // find no connection.
        for (auto& sink : sinks_) sink.second->Release();
        sinks_.clear();
    }

private:
    long references_ = 1;
    IConnectionPointContainer* container_;
    IID events_;
    DWORD lastCookie_ = 0;
    std::vector<std::pair<DWORD, IDispatch*>> sinks_;
};

class PointEnumerator final : public IEnumConnectionPoints {
public:
    // Holds the points without references of its own; Next adds one reference to each point it
    // hands out.
    explicit PointEnumerator(std::vector<IConnectionPoint*> points) : points_(std::move(points)) {}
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
        if (left == 0) delete this;
        return ULONG(left);
    }
    STDMETHODIMP Next(ULONG count, IConnectionPoint** points, ULONG* fetched) override {
        ULONG given = 0;
        // Hands out up to count points from the cursor. Getting fewer than asked returns S_FALSE,
        // and fetched tells how many were given.
        while (given < count && next_ < points_.size()) {
            points[given] = points_[next_++];
            points[given++]->AddRef();
        }
        if (fetched) *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG count) override {
        // Moves the cursor even past the end, after which Next gives nothing.
        next_ += count;
        return next_ <= points_.size() ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() override {
        next_ = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumConnectionPoints**) override { return E_NOTIMPL; }

private:
    long references_ = 1;
    std::vector<IConnectionPoint*> points_;
    size_t next_ = 0;
};

// ---------------------------------------------------------------------------
// An object of the hosts' type libraries: it answers the members of its
// interface in the table, with the behaviour the stand-in gives them, and
// fails the test for every call the real object would refuse.

// Faults a test asks for: the Nth call of any of some members (counted
// since the project was set) fails with the host's error, or an action runs
// first (the user edits the module, the host stalls).
struct HostFault {
    std::vector<std::wstring> members;  // "CodeModule.InsertLines", "VBComponent.Name(let)"
    int nth = 1, times = 1;             // the calls nth .. nth + times - 1
    // Matching calls counted so far; the window is checked against this count after each
    // increment.
    int seen = 0;
    std::wstring description;           // "" : no failure, only the action
    // Runs before a call in the window, whether or not that call then fails.
    std::function<void()> before;
};
// Shared by every TableObject; SetProject and ClearFaults empty it.
std::vector<HostFault>& Faults() {
    static std::vector<HostFault> faults;
    return faults;
}
// Counts calls per key, such as "CodeModule.InsertLines", summed over every object of that
// interface. SetProject empties it.
std::map<std::wstring, int>& CallCounts() {
    static std::map<std::wstring, int> counts;
    return counts;
}
// Time spent answering the add-in's calls, for a benchmark that reports
// the host's share apart.
double& HostTime() {
    // Accumulates over every call and is not reset here.
    static double milliseconds = 0;
    return milliseconds;
}

class TableObject;
// Defined after TableObject; it hands a newly made object to the caller together with the
// reference it was created with.
HRESULT ReturnNewObject(VARIANT* result, TableObject* object);

// Both base interfaces share one reference count, and QueryInterface casts to whichever interface
// is asked for.
class TableObject final : public IDispatch, public IConnectionPointContainer {
public:
    using Handler = std::function<HRESULT(std::vector<VARIANT*>& args, VARIANT* result)>;

    // members_ refers into the parsed table, which outlives every object.
    explicit TableObject(std::wstring interfaceName)
        : interface_(std::move(interfaceName)), members_(MembersOf(interface_)) {}

    // Handlers are keyed by DISPID and kind because a property's get and let can share one DISPID.
    // The name must appear in the table with that kind; otherwise the test fails and nothing is
    // registered. A later On for the same pair replaces the earlier handler.
    void On(const std::wstring& name, wchar_t kind, Handler handler) {
        for (const Member& member : members_)
            if (member.name == name && member.kind == kind) {
                handlers_[{member.id, kind}] = std::move(handler);
                return;
            }
        ADD_FAILURE() << "The stand-in gives " << Narrow(interface_) << " a member " << Narrow(name) << " ("
                      << char(kind) << ") its type library does not have";
    }
    // Events this object raises; a host's objects offer other connection
    // points besides (listed first here), so the one wanted is asked for.
    ConnectionPoint* OfferEvents(const IID& events) {
        // The first call also puts an IPropertyNotifySink point ahead of the wanted one. An add-in
        // that takes the first point it enumerates therefore gets the wrong events. Later calls
        // only append.
        if (points_.empty())
            points_.push_back(new ConnectionPoint(this, IID_IPropertyNotifySink));
        points_.push_back(new ConnectionPoint(this, events));
        return points_.back();
    }

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        // IConnectionPointContainer is offered only once OfferEvents has run; before that the
        // object has no points to offer.
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            *object = static_cast<IDispatch*>(this);
        } else if (riid == IID_IConnectionPointContainer && !points_.empty()) {
            *object = static_cast<IConnectionPointContainer*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++references_); }
    // The host's objects live as long as the test program.
    STDMETHODIMP_(ULONG) Release() override { return ULONG(references_ > 1 ? --references_ : 1); }

    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Names compare as automation compares them, without regard to case.
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        // Every slot is set to DISPID_UNKNOWN first, so a failed lookup leaves no stale ids
        // behind.
        for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
        // More than one name means named arguments are being resolved, which is refused here.
        if (count != 1) {
            ADD_FAILURE() << "Named arguments asked of " << Narrow(interface_) << " by the add-in";
            return DISP_E_UNKNOWNNAME;
        }
        // lstrcmpiW matches "countoflines" to "CountOfLines". The first table row with that name
        // gives the DISPID, whatever its kind.
        for (const Member& member : members_)
            if (lstrcmpiW(member.name.c_str(), names[0]) == 0) {
                ids[0] = member.id;
                return S_OK;
            }
        ADD_FAILURE() << Narrow(interface_.empty() ? L"An event source" : interface_) << " has no member "
                      << Narrow(names[0]);
        return DISP_E_UNKNOWNNAME;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, UINT*) override {
        // A put or putref looks only for a let row. Any other call tries a method row before a get
        // row, each only when its flag is set. So DISPATCH_METHOD together with
        // DISPATCH_PROPERTYGET picks the method when the interface has one.
        bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
        const Member* member = nullptr;
        for (wchar_t kind : put ? std::wstring(L"P") : std::wstring(L"MG")) {
            if (kind == L'M' && !(flags & DISPATCH_METHOD)) continue;
            if (kind == L'G' && !(flags & DISPATCH_PROPERTYGET)) continue;
            // The first matching row of each kind is kept, and a match from an earlier kind is
            // never replaced.
            for (const Member& candidate : members_)
                if (candidate.id == id && candidate.kind == kind && !member) member = &candidate;
        }
        if (!member) {
            ADD_FAILURE() << Narrow(interface_) << " has no member with DISPID " << id << " for call type " << flags;
            return DISP_E_MEMBERNOTFOUND;
        }
        std::string what = Narrow(interface_ + L"." + member->name);
        UINT named = params ? params->cNamedArgs : 0, count = params ? params->cArgs : 0;
        // A put must carry exactly one named argument, DISPID_PROPERTYPUT, which is its value; any
        // other call may carry no named arguments at all.
        if (named > (put ? 1u : 0u) || (put && (named != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT))) {
            ADD_FAILURE() << what << " called with named arguments";
            return DISP_E_NONAMEDARGS;
        }
        // A put carries exactly the declared arguments plus its value. Other calls may leave out
        // trailing optional arguments but may not pass more than declared. For example, a member
        // declaring two arguments takes 0 to 2, while a let declaring none takes exactly 1.
        if (put ? count != member->arguments + 1 : count > member->arguments) {
            ADD_FAILURE() << what << " called with " << count << " arguments; it declares " << member->arguments;
            return DISP_E_BADPARAMCOUNT;
        }
        auto handler = handlers_.find({member->id, member->kind});
        if (handler == handlers_.end()) {
            ADD_FAILURE() << what << " is not modelled by the stand-in";
            return E_NOTIMPL;
        }
        std::vector<VARIANT*> args;  // in written order
        // rgvarg holds the last argument first, so walking it backwards gives written order, and a
        // let's value ends up last.
        for (UINT i = count; i > 0; --i) args.push_back(&params->rgvarg[i - 1]);
        if (result) VariantInit(result);
        // The key drops the library prefix: "VBA VBIDE CodeModule" gives "CodeModule.InsertLines".
        // A name without a space is kept whole, since npos + 1 is 0. Puts get "(let)" appended.
        std::wstring key = interface_.substr(interface_.rfind(L' ') + 1) + L"." + member->name + (put ? L"(let)" : L"");
        // The call is counted before any fault is checked, so a failed call still counts.
        ++CallCounts()[key];
        // Each fault counts only calls whose key it lists. The first fault whose window holds the
        // call and that has a description ends the call with the host's error, and faults listed
        // after it never see that call. A fault with only an action runs the action and lets the
        // call go on.
        for (HostFault& fault : Faults()) {
            if (std::find(fault.members.begin(), fault.members.end(), key) == fault.members.end()) continue;
            ++fault.seen;
            // The window runs from nth to nth + times - 1: nth 2 with times 2 fails the second and
            // third matching calls.
            if (fault.seen < fault.nth || fault.seen >= fault.nth + fault.times) continue;
            if (fault.before) fault.before();
            if (fault.description.empty()) continue;
            if (exception) {
                *exception = {};
                exception->scode = E_FAIL;
                exception->bstrDescription = SysAllocString(fault.description.c_str());
                exception->bstrSource = SysAllocString(L"Office");
            }
            return DISP_E_EXCEPTION;
        }
        // Only the handler's own time goes into HostTime; argument checks and faults are not
        // timed.
        double started = NowMs();
        HRESULT hr = handler->second(args, result);
        HostTime() += NowMs() - started;
        // Handlers return DISP_E_EXCEPTION for the host's runtime error. The EXCEPINFO is filled
        // here so the add-in sees a description and a source.
        if (hr == DISP_E_EXCEPTION && exception) {
            *exception = {};
            exception->scode = E_INVALIDARG;
            exception->bstrDescription = SysAllocString(L"Invalid procedure call or argument");
            exception->bstrSource = SysAllocString(L"Office");
        }
        return hr;
    }

    // IConnectionPointContainer
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** points) override {
        *points = new PointEnumerator(std::vector<IConnectionPoint*>(points_.begin(), points_.end()));
        // The new enumerator starts with one reference, which goes to the caller.
        return S_OK;
    }
    STDMETHODIMP FindConnectionPoint(REFIID riid, IConnectionPoint** point) override {
        *point = nullptr;
        // Matches on the event interface only; the reference added belongs to the caller.
        for (ConnectionPoint* candidate : points_)
            if (candidate->Events() == riid) {
                candidate->AddRef();
                *point = candidate;
                return S_OK;
            }
        return CONNECT_E_NOCONNECTION;
    }

private:
    // Starts at 1 and never falls below it, so no TableObject is ever deleted.
    long references_ = 1;
    std::wstring interface_;
    // A reference into MembersOf's static table.
    const std::vector<Member>& members_;
    std::map<std::pair<DISPID, wchar_t>, Handler> handlers_;
    // Made by OfferEvents and never freed, just like the object itself.
    std::vector<ConnectionPoint*> points_;
};

// An object made for the call, handed over with the reference it was made with.
HRESULT ReturnNewObject(VARIANT* result, TableObject* object) {
    // ReturnObject adds the caller's reference; dropping the creation reference then leaves the
    // caller as the only owner.
    HRESULT hr = ReturnObject(result, object);
    object->Release();
    return hr;
}

}  // namespace

// ---------------------------------------------------------------------------
// The host's state.

struct HostBar;

// A control on a command bar: a button, or a popup (a menu) with a bar of
// its own.
struct HostControl {
    std::wstring caption, tag, shortcutText;
    // Built-in controls carry the host's Id; controls added through Controls.Add keep 1.
    long id = 1;
    long type = msoControlButton;
    // deleted marks a control taken off its bar whose object still exists but refuses every call.
    bool builtIn = false, temporary = false, enabled = true, deleted = false, beginGroup = false;
    HostBar* bar = nullptr;       // the bar it stands on
    HostBar* own = nullptr;       // a popup's bar
    // The control's automation object: what Controls.Item, FindControl and Click events hand out.
    TableObject* object = nullptr;
    ConnectionPoint* clicks = nullptr;  // the editor's buttons raise their own Click
};

// A command bar: the menu bar, a menu's bar, a toolbar or the code window's
// right-click menu.
struct HostBar {
    std::wstring name;
    // The CommandBar object and its Controls collection, both answering from items.
    TableObject* bar = nullptr;
    TableObject* controls = nullptr;
    // Kept in display order; Before inserts into it.
    std::vector<HostControl*> items;
    HostControl* popup = nullptr;  // whose bar this is, for a popup's
};

// What a host keeps of a module beside its text: its members' attributes
// ({member, name, value} as an exported file writes them), whether a class
// is predeclared, and, in Visual Basic 6, the file it was saved to.
struct ModuleExtras {
    std::vector<std::array<std::wstring, 3>> attributes;
    bool predeclared = false;
    std::wstring savedFile;
    // Starts true. Saving and Reload clear it; edits of the text and Member changes set it.
    bool dirty = true;
};

// The project's modules as the stand-in keeps them: components in order,
// their names, and the lines of the modules the add-in made.
struct ProjectState {
    // Parallel vectors, one entry per component at the same index; Erase removes that index from
    // all of them together.
    std::vector<TableObject*> parts;
    std::vector<std::wstring> names;
    std::vector<long> kinds;
    std::vector<std::shared_ptr<std::vector<std::wstring>>> lines;  // every module's text
    // A class module's Instancing (1 Private, 2 PublicNotCreatable; in
    // Visual Basic 6 also 3 to 6, the creatable kinds); 0 for other modules.
    std::vector<long> instancing;
    // Shared with the component's handlers, which keep it alive after Erase.
    std::vector<std::shared_ptr<ModuleExtras>> extras;
    std::vector<TableObject*> codeModules;
    // Returns parts.size() for a component no longer in the project, which handlers read as
    // removed.
    size_t IndexOf(const IDispatch* component) const {
        for (size_t k = 0; k < parts.size(); ++k)
            if (parts[k] == component) return k;
        return parts.size();
    }
    // Compares without regard to case and returns names.size() when no name matches.
    size_t IndexOfName(const std::wstring& name) const {
        for (size_t k = 0; k < names.size(); ++k)
            if (lstrcmpiW(names[k].c_str(), name.c_str()) == 0) return k;
        return names.size();
    }
    void Erase(size_t k) {
        parts.erase(parts.begin() + long(k));
        names.erase(names.begin() + long(k));
        kinds.erase(kinds.begin() + long(k));
        instancing.erase(instancing.begin() + long(k));
        lines.erase(lines.begin() + long(k));
        extras.erase(extras.begin() + long(k));
        codeModules.erase(codeModules.begin() + long(k));
    }
};

// Everything one StandInHost models; handlers reach it through a captured raw pointer.
struct HostWorld {
    // Replaced by each SetProject; objects of earlier projects keep their own state alive through
    // shared pointers.
    std::shared_ptr<ProjectState> project;
    HostKind kind;
    std::wstring vbide, office;  // the libraries' names in the member table
    TableObject* vbe = nullptr;
    TableObject* commandBars = nullptr;
    TableObject* events = nullptr;
    TableObject* addInObject = nullptr;
    TableObject* mainWindowObject = nullptr;
    // A real window, so that keys sent to it reach whatever the add-in binds there.
    HWND mainWindow = nullptr;
    // CommandBars in their order (the menus' bars among them); menuBar and
    // codeWindow are two of them.
    std::vector<HostBar*> bars;
    // Both point to entries of bars and are not owned apart from it.
    HostBar* menuBar = nullptr;
    HostBar* codeWindow = nullptr;
    // VBE.Events.CommandBarEvents(control): one source per request.
    std::vector<std::pair<HostControl*, ConnectionPoint*>> eventSources;
    // Counts VBE.Events requests, including refused ones.
    int eventsRequests = 0;
    // The pane ActiveCodePane returns; null when no pane is active.
    TableObject* activePane = nullptr;
    // The active module's lines as SetProject set them; activeText refers to this vector until a
    // Show moves it elsewhere.
    std::vector<std::wstring> moduleLines;
    // The text of the active pane's module: moduleLines, or a module the
    // add-in showed.
    std::shared_ptr<std::vector<std::wstring>> activeText;
    // When set, Remove only queues the component until FinishRemovals runs.
    bool deferRemovals = false;
    std::vector<TableObject*> pendingRemovals;
    // The line and column from the last SetSelection.
    std::pair<long, long> selection{0, 0};
    // What GetSelection reports: start line, start column, end line and end column, as
    // SelectInPane sets them.
    long paneSelection[4] = {1, 1, 1, 1};
    // Counts edits of the active module made through its CodeModule.
    int moduleEdits = 0;

    // Both VBA editor kinds count as the editor.
    bool Editor() const { return kind != HostKind::VisualBasic6; }
    HostBar* AddBar(const std::wstring& name, bool listed = true);
    HostControl* AddControl(HostBar* bar, const std::wstring& caption, long type, bool builtIn, bool temporary,
                            long before, long id = 1);
    // Every control of the bars that stand on their own (not a popup's),
    // depth first through popups, in CommandBars order.
    void ForEachControl(const std::function<void(HostControl*)>& visit) const;
    HostControl* ControlOf(IDispatch* object) const;
    // The first control with this caption under a bar (all: the menus).
    HostControl* Find(const std::wstring& caption, const HostBar* under = nullptr) const;
    void DeleteControl(HostControl* control);
    void SetModule(const std::vector<std::wstring>& lines);
};

namespace {

// The hosts' own menus: built-in Ids (the editor's from its menus, the
// IDE's for the stand-in's own use) and a few of their built-in commands.
struct MenuOfHost {
    const wchar_t* name;
    long id;
    std::vector<std::wstring> builtIns;
};

// Walks a copy of items, so a visit that changes the bar does not break the walk. Each popup's bar
// is walked right after the popup itself.
void VisitBar(const HostBar* bar, const std::function<void(HostControl*)>& visit) {
    for (HostControl* control : std::vector<HostControl*>(bar->items)) {
        visit(control);
        if (control->own) VisitBar(control->own, visit);
    }
}

}  // namespace

// Each bar gets a CommandBar object and a Controls collection, both reading the bar's live state.
// An unlisted bar, such as a popup's own, is not in CommandBars unless the caller adds it.
HostBar* HostWorld::AddBar(const std::wstring& name, bool listed) {
    auto* bar = new HostBar;
    bar->name = name;
    bar->bar = new TableObject(office + L" CommandBar");
    bar->controls = new TableObject(office + L" Controls");
    if (listed) bars.push_back(bar);
    bar->bar->On(L"Name", L'G', [bar](std::vector<VARIANT*>&, VARIANT* r) { return ReturnText(r, bar->name); });
    bar->bar->On(L"Controls", L'G', [bar](std::vector<VARIANT*>&, VARIANT* r) { return ReturnObject(r, bar->controls); });
    bar->controls->On(L"Count", L'G', [bar](std::vector<VARIANT*>&, VARIANT* r) {
        return ReturnLong(r, long(bar->items.size()));
    });
    bar->controls->On(L"Item", L'G', [bar](std::vector<VARIANT*>& a, VARIANT* r) -> HRESULT {
        // Controls.Item counts from 1; a missing, non-numeric or out-of-range index is the host's
        // error.
        long index = 0;
        if (a.size() != 1 || !AsLong(a[0], index) || index < 1 || index > long(bar->items.size()))
            return DISP_E_EXCEPTION;
        return ReturnObject(r, bar->items[size_t(index - 1)]->object);
    });
    // Add(Type, Id, Parameter, Before, Temporary): a button or a popup, at
    // the end unless Before says where.
    bar->controls->On(L"Add", L'M', [this, bar](std::vector<VARIANT*>& a, VARIANT* r) -> HRESULT {
        // Id (argument 1) and Parameter (argument 2) are accepted and ignored; the new control
        // gets an empty caption and Id 1.
        long type = msoControlButton, before = 0;
        bool temporary = false;
        if (a.size() > 0 && !IsMissing(a[0]) && !AsLong(a[0], type)) return DISP_E_TYPEMISMATCH;
        if (type != msoControlButton && type != msoControlPopup) return DISP_E_EXCEPTION;  // others not modelled
        if (a.size() > 3 && !IsMissing(a[3]) && !AsLong(a[3], before)) return DISP_E_TYPEMISMATCH;
        if (a.size() > 4 && !IsMissing(a[4]) && !AsBool(a[4], temporary)) return DISP_E_TYPEMISMATCH;
        // A Before of 0, as when it is omitted, or one past the end appends the control.
        return ReturnObject(r, AddControl(bar, L"", type, false, temporary, before)->object);
    });
    return bar;
}

HostControl* HostWorld::AddControl(HostBar* bar, const std::wstring& caption, long type, bool builtIn,
                                   bool temporary, long before, long id) {
    // Makes the control and its object. A popup gets its own unlisted bar named after its caption,
    // and a button in the editor gets its own Click connection point.
    auto* control = new HostControl;
    control->caption = caption;
    control->type = type;
    control->builtIn = builtIn;
    control->temporary = temporary;
    control->id = id;
    control->bar = bar;
    bool popup = type == msoControlPopup;
    control->object = new TableObject(office + (popup ? L" Popup" : L" Button"));
    if (popup) {
        control->own = AddBar(caption, false);
        control->own->popup = control;
    } else if (Editor()) {
        control->clicks = control->object->OfferEvents(kCommandBarButtonEvents);
    }
    // Before counts from 1, so 1 puts the control first; 0 or a value past the end appends it.
    if (before >= 1 && before <= long(bar->items.size()))
        bar->items.insert(bar->items.begin() + (before - 1), control);
    else
        bar->items.push_back(control);

    TableObject* object = control->object;
    // A deleted control's object refuses everything, as the host's does.
    auto alive = [control](const std::function<HRESULT()>& then) -> HRESULT {
        return control->deleted ? DISP_E_EXCEPTION : then();
    };
    // Registers a get and a let for a string field through a pointer to member; the let's new
    // value is the last argument.
    auto text = [=](const wchar_t* name, std::wstring HostControl::*field) {
        object->On(name, L'G', [=](std::vector<VARIANT*>&, VARIANT* r) {
            return alive([&] { return ReturnText(r, control->*field); });
        });
        object->On(name, L'P', [=](std::vector<VARIANT*>& a, VARIANT*) {
            return alive([&] { return AsText(a.back(), control->*field) ? S_OK : DISP_E_TYPEMISMATCH; });
        });
    };
    auto flag = [=](const wchar_t* name, bool HostControl::*field) {
        object->On(name, L'G', [=](std::vector<VARIANT*>&, VARIANT* r) {
            return alive([&] { return ReturnBool(r, control->*field); });
        });
        object->On(name, L'P', [=](std::vector<VARIANT*>& a, VARIANT*) {
            return alive([&] { return AsBool(a.back(), control->*field) ? S_OK : DISP_E_TYPEMISMATCH; });
        });
    };
    text(L"Caption", &HostControl::caption);
    text(L"Tag", &HostControl::tag);
    flag(L"Enabled", &HostControl::enabled);
    flag(L"BeginGroup", &HostControl::beginGroup);
    // Only a button shows a key; a popup has no ShortcutText.
    if (!popup) text(L"ShortcutText", &HostControl::shortcutText);
    object->On(L"Id", L'G', [=](std::vector<VARIANT*>&, VARIANT* r) {
        return alive([&] { return ReturnLong(r, control->id); });
    });
    object->On(L"Type", L'G', [=](std::vector<VARIANT*>&, VARIANT* r) {
        return alive([&] { return ReturnLong(r, control->type); });
    });
    object->On(L"BuiltIn", L'G', [=](std::vector<VARIANT*>&, VARIANT* r) {
        return alive([&] { return ReturnBool(r, control->builtIn); });
    });
    // Only a popup answers Controls and CommandBar, both of which reach its own bar.
    if (popup) {
        object->On(L"Controls", L'G', [=](std::vector<VARIANT*>&, VARIANT* r) {
            return alive([&] { return ReturnObject(r, control->own->controls); });
        });
        object->On(L"CommandBar", L'G', [=](std::vector<VARIANT*>&, VARIANT* r) {
            return alive([&] { return ReturnObject(r, control->own->bar); });
        });
    }
    // Delete(Temporary): the argument is about customisation files only.
    // A popup goes with everything on it.
    object->On(L"Delete", L'M', [=](std::vector<VARIANT*>&, VARIANT*) {
        // The control leaves its bar first; then it, and everything under it for a popup, is
        // marked deleted.
        return alive([&] {
            auto& items = control->bar->items;
            items.erase(std::find(items.begin(), items.end(), control));
            DeleteControl(control);
            return S_OK;
        });
    });
    return control;
}

// Marks the control deleted and, depth first, a popup's children too, drops a button's Click sinks
// and empties the popup's bar. Taking the control off its own bar is left to the caller.
void HostWorld::DeleteControl(HostControl* control) {
    control->deleted = true;
    if (control->clicks) control->clicks->DropAll();
    if (!control->own) return;
    for (HostControl* child : control->own->items) DeleteControl(child);
    control->own->items.clear();
}

// Popups' bars, even when listed, are reached only through their popup, so no control is visited
// twice.
void HostWorld::ForEachControl(const std::function<void(HostControl*)>& visit) const {
    for (HostBar* bar : bars)
        if (!bar->popup) VisitBar(bar, visit);
}

// Finds only controls still on a bar, so a deleted control's object maps to none.
HostControl* HostWorld::ControlOf(IDispatch* object) const {
    HostControl* found = nullptr;
    ForEachControl([&](HostControl* control) {
        if (!found && static_cast<IDispatch*>(control->object) == object) found = control;
    });
    return found;
}

// Captions match exactly, accelerator ampersand included: "&Tools" matches, "Tools" does not.
HostControl* HostWorld::Find(const std::wstring& caption, const HostBar* under) const {
    HostControl* found = nullptr;
    VisitBar(under ? under : menuBar, [&](HostControl* control) {
        if (!found && control->caption == caption) found = control;
    });
    return found;
}

// ---------------------------------------------------------------------------
// The IDE object and its collections.

StandInHost::StandInHost(HostKind kind, HostMenus menus) : world_(new HostWorld) {
    HostWorld& w = *world_;
    w.kind = kind;
    // The library prefix chooses which interface rows of the member table each object answers.
    w.vbide = w.Editor() ? L"VBA VBIDE" : L"VB6 VBIDE";
    w.office = w.Editor() ? L"Office (VBA editor) CommandBars" : L"Office 8 (VB6 IDE) CommandBars";
    w.vbe = new TableObject(w.vbide + L" VBE");
    w.commandBars = new TableObject(w.office + L" CommandBars");
    w.events = new TableObject(w.vbide + L" Events");
    w.addInObject = new TableObject(w.vbide + L" AddIn");
    w.mainWindowObject = new TableObject(w.vbide + L" Window");
    // The host's main window: a real one, for the keys bound to it.
    w.mainWindow = CreateWindowExW(0, L"STATIC", w.Editor() ? L"Microsoft Visual Basic for Applications"
                                                           : L"Project1 - Microsoft Visual Basic [design]",
                                   WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);

    // The menus in menu-bar order. In the editor, HostMenus::None drops the Tools and Add-Ins
    // menus and NoAddInsMenu drops only Add-Ins; the IDE always has Tools.
    std::vector<MenuOfHost> menuList;
    if (w.Editor()) {
        menuList = {{L"File", 30002, {L"&Save"}}, {L"Edit", 30003, {L"&Undo"}}, {L"View", 30004, {L"&Code"}},
                    {L"Insert", 30005, {L"&Module"}}};
        if (menus != HostMenus::None)
            menuList.push_back({L"Tools", 30007, {L"&References...", L"Additional Co&ntrols...", L"&Macros...",
                                                  L"&Options...", L"VBAProject Propert&ies...",
                                                  L"&Digital Signature..."}});
        if (menus != HostMenus::NoAddInsMenu && menus != HostMenus::None)
            menuList.push_back({L"Add-Ins", 30038, {L"&Add-In Manager..."}});
        menuList.push_back({L"Window", 30009, {L"&Cascade"}});
        menuList.push_back({L"Help", 30010, {L"&Microsoft Visual Basic Help"}});
    } else {
        menuList = {{L"File", 30002, {L"&Save Project"}}, {L"Edit", 30003, {L"&Undo"}},
                    {L"Tools", 30007, {L"&Options..."}}};
        if (menus != HostMenus::NoAddInsMenu && menus != HostMenus::None)
            menuList.push_back({L"Add-Ins", 30038, {L"&Visual Data Manager...", L"&Add-In Manager..."}});
        menuList.push_back({L"Help", 30010, {L"&Contents"}});
    }
    w.menuBar = w.AddBar(L"Menu Bar");
    for (const MenuOfHost& menu : menuList) {
        // A menu is a built-in popup captioned with an accelerator, "&File" for File, and carries
        // the host's menu Id. Its bar takes the plain name, so CommandBars("File") finds it.
        HostControl* popup = w.AddControl(w.menuBar, L"&" + std::wstring(menu.name), msoControlPopup, true, false, 0,
                                          menu.id);
        popup->own->name = menu.name;
        w.bars.push_back(popup->own);  // CommandBars("Add-Ins") and the like
        // Built-in commands under each menu get Ids from 1000 upward.
        long id = 1000;
        for (const std::wstring& caption : menu.builtIns)
            w.AddControl(popup->own, caption, msoControlButton, true, false, 0, id++);
    }
    // The toolbars up to the code window's right-click menu, which is the
    // IDE's 15th bar (its names are in its language) and stands elsewhere
    // in the editor, found there by name; the break-mode one beside it.
    for (const wchar_t* toolbar : {L"Standard", L"Edit", L"Debug", L"UserForm"}) w.AddBar(toolbar);
    while (!w.Editor() && w.bars.size() < 14) w.AddBar(L"Toolbar " + std::to_wstring(w.bars.size() + 1));
    // In the IDE with every menu, the menu bar, five menus and four toolbars make 10 bars; padding
    // then adds "Toolbar 11" through "Toolbar 14", so "Code Window" is the 15th. With NoCodeWindow
    // neither right-click bar exists and codeWindow stays null, which ContextCommands and
    // context-menu clicks treat as an empty menu.
    if (menus != HostMenus::NoCodeWindow) {
        for (const wchar_t* name : {L"Code Window", L"Code Window (Break)"}) {
            HostBar* bar = w.AddBar(name);
            // codeWindow is the first of the two bars, the one that is not for break mode.
            if (!w.codeWindow) w.codeWindow = bar;
            struct Entry {
                const wchar_t* caption;
                long id;
                bool beginGroup;
            };
            for (const Entry& entry : {Entry{L"Cu&t", 21, false}, Entry{L"&Copy", 19, false},
                                       Entry{L"&Paste", 22, false}, Entry{L"List Properties/Meth&ods", 2529, true},
                                       Entry{L"List Co&nstants", 2530, false}, Entry{L"&Quick Info", 2531, false},
                                       Entry{L"P&arameter Info", 2532, false}, Entry{L"Complete &Word", 2533, false},
                                       Entry{L"Object &Browser", 473, true}, Entry{L"Add &Watch...", 2537, false},
                                       Entry{L"&Definition", 2538, false}, Entry{L"&Last Position", 2539, false},
                                       Entry{L"&Hide", 2540, true}})
                w.AddControl(bar, entry.caption, msoControlButton, true, false, 0, entry.id)->beginGroup =
                    entry.beginGroup;
        }
    }

    // Handlers capture this raw HostWorld pointer.
    HostWorld* world = world_;
    // CommandBars(index or name): in their order, the menu bar first; a
    // name the host has no bar for is an error.
    w.commandBars->On(L"Item", L'G', [world](std::vector<VARIANT*>& a, VARIANT* r) -> HRESULT {
        if (a.size() != 1) return DISP_E_BADPARAMCOUNT;
        long index = 0;
        std::wstring name;
        // A string is always read as a name, even "3". Any other value that converts to a Long is
        // an index from 1.
        if (Deref(a[0])->vt != VT_BSTR && AsLong(a[0], index)) {
            if (index < 1 || index > long(world->bars.size())) return DISP_E_EXCEPTION;
            return ReturnObject(r, world->bars[size_t(index - 1)]->bar);
        }
        if (!AsText(a[0], name)) return DISP_E_TYPEMISMATCH;
        for (HostBar* bar : world->bars)
            if (lstrcmpiW(name.c_str(), bar->name.c_str()) == 0) return ReturnObject(r, bar->bar);
        // An unknown name is the host's error, not Nothing.
        return DISP_E_EXCEPTION;
    });
    w.commandBars->On(L"Count", L'G', [world](std::vector<VARIANT*>&, VARIANT* r) {
        return ReturnLong(r, long(world->bars.size()));
    });
    w.commandBars->On(L"ActiveMenuBar", L'G', [world](std::vector<VARIANT*>&, VARIANT* r) {
        return ReturnObject(r, world->menuBar->bar);
    });
    // FindControl(Type, Id, Tag, Visible): the first control on any bar,
    // popups' included, that matches every criterion given, or Nothing.
    w.commandBars->On(L"FindControl", L'M', [world](std::vector<VARIANT*>& a, VARIANT* r) -> HRESULT {
        // Visible, the fourth argument, is accepted and ignored. For example, Type 1 with Tag "x"
        // finds the first button tagged "x", walking depth first in CommandBars order.
        long type = 0, id = 0;
        std::wstring tag;
        bool byType = a.size() > 0 && !IsMissing(a[0]), byId = a.size() > 1 && !IsMissing(a[1]),
             byTag = a.size() > 2 && !IsMissing(a[2]);
        if ((byType && !AsLong(a[0], type)) || (byId && !AsLong(a[1], id)) || (byTag && !AsText(a[2], tag)))
            return DISP_E_TYPEMISMATCH;
        HostControl* found = nullptr;
        world->ForEachControl([&](HostControl* control) {
            if (!found && (!byType || type == control->type) && (!byId || id == control->id) &&
                (!byTag || tag == control->tag))
                found = control;
        });
        // No match returns Nothing, a VT_DISPATCH holding null.
        return ReturnObject(r, found ? found->object : nullptr);
    });

    w.vbe->On(L"CommandBars", L'G', [world](std::vector<VARIANT*>&, VARIANT* r) {
        return ReturnObject(r, world->commandBars);
    });
    w.vbe->On(L"MainWindow", L'G', [world](std::vector<VARIANT*>&, VARIANT* r) {
        return ReturnObject(r, world->mainWindowObject);
    });
    // Window.HWnd is a Long in both libraries.
    w.mainWindowObject->On(L"HWnd", L'G', [world](std::vector<VARIANT*>&, VARIANT* r) {
        // The handle is narrowed to a Long to fit the property's type.
        return ReturnLong(r, long(LONG_PTR(world->mainWindow)));
    });
    w.vbe->On(L"Events", L'G', [world](std::vector<VARIANT*>&, VARIANT* r) -> HRESULT {
        ++world->eventsRequests;
        // The request has already been counted when the 64-bit editor refuses it.
        if (world->kind == HostKind::OfficeEditor64) {
            ADD_FAILURE() << "VBE.Events asked of the 64-bit VBA editor, which goes down when it is touched";
            return RPC_E_SERVERFAULT;
        }
        return ReturnObject(r, world->events);
    });
    w.vbe->On(L"ActiveCodePane", L'G', [world](std::vector<VARIANT*>&, VARIANT* r) {
        return ReturnObject(r, world->activePane);
    });
    // CommandBarEvents(control): an event source for that control's clicks.
    w.events->On(L"CommandBarEvents", L'G', [world](std::vector<VARIANT*>& a, VARIANT* r) -> HRESULT {
        // The argument must be a control still on a bar; anything else is the host's error.
        IDispatch* object = a.size() == 1 ? AsObject(a[0]) : nullptr;
        HostControl* control = object ? world->ControlOf(object) : nullptr;
        if (!control) return DISP_E_EXCEPTION;
        // Each call makes a new source, even for the same control, and every such source receives
        // that control's clicks.
        auto* source = new TableObject(L"");
        ConnectionPoint* point = source->OfferEvents(world->Editor() ? kEditorCommandBarEvents : kIdeCommandBarEvents);
        world->eventSources.push_back({control, point});
        return ReturnObject(r, source);
    });
}

HostKind StandInHost::Kind() const { return world_->kind; }
IDispatch* StandInHost::Object() const { return world_->vbe; }

// The captions of the non-built-in controls anywhere under the menu bar, in walk order.
std::vector<std::wstring> StandInHost::Commands() const {
    std::vector<std::wstring> captions;
    VisitBar(world_->menuBar, [&](HostControl* control) {
        if (!control->builtIn) captions.push_back(control->caption);
    });
    return captions;
}

// Empty when the host has no code-window menu.
std::vector<std::wstring> StandInHost::ContextCommands() const {
    std::vector<std::wstring> captions;
    if (world_->codeWindow)
        VisitBar(world_->codeWindow, [&](HostControl* control) {
            if (!control->builtIn) captions.push_back(control->caption);
        });
    return captions;
}

// A name is looked up first among the listed bars by exact name, then as a popup caption under the
// menu bar, and then under the code-window menu.
std::vector<std::wstring> StandInHost::Layout(const std::wstring& name) const {
    const HostBar* bar = nullptr;
    for (HostBar* candidate : world_->bars)
        if (candidate->name == name && !bar) bar = candidate;
    if (!bar) {
        HostControl* popup = world_->Find(name);
        if (!popup && world_->codeWindow) popup = world_->Find(name, world_->codeWindow);
        if (popup) bar = popup->own;
    }
    std::vector<std::wstring> lines;
    if (!bar) return {L"<no such menu>"};
    for (HostControl* control : bar->items) {
        // A "-" marks the start of a group but is never the first line, as in Cu&t, &Copy, &Paste,
        // -, List Properties/Meth&ods.
        if (control->beginGroup && !lines.empty()) lines.push_back(L"-");
        // Shortcut text follows a tab, and a disabled control ends with " (disabled)".
        lines.push_back(control->caption + (control->shortcutText.empty() ? L"" : L"\t" + control->shortcutText) +
                        (control->enabled ? L"" : L" (disabled)"));
    }
    return lines;
}

// Walks up through popups until it reaches a bar that stands directly on the menu bar, so a
// command two levels under Tools gives "Tools". A control standing on the menu bar itself gives
// "Menu Bar".
std::wstring StandInHost::MenuOf(const std::wstring& caption) const {
    HostControl* control = world_->Find(caption);
    if (!control) return L"<none>";
    HostBar* bar = control->bar;
    while (bar->popup && bar->popup->bar != world_->menuBar) bar = bar->popup->bar;
    return bar->name;
}

std::wstring StandInHost::TagOf(const std::wstring& caption) const {
    HostControl* control = world_->Find(caption);
    return control ? control->tag : L"<none>";
}

// These checks look under the menu bar only and read a caption they cannot find as false.
bool StandInHost::IsTemporary(const std::wstring& caption) const {
    HostControl* control = world_->Find(caption);
    return control && control->temporary;
}

bool StandInHost::IsEnabled(const std::wstring& caption) const {
    HostControl* control = world_->Find(caption);
    return control && control->enabled;
}

bool StandInHost::IsEnabledInContextMenu(const std::wstring& caption) const {
    HostControl* control = world_->codeWindow ? world_->Find(caption, world_->codeWindow) : nullptr;
    return control && control->enabled;
}

namespace {

// Returns how many sink calls the click made; a missing or deleted control raises nothing.
int ClickControl(HostWorld& world, HostControl* clicked) {
    if (!clicked || clicked->deleted) return 0;
    // A user waits for a disabled command to come alive (the add-in looks
    // at the panes four times a second), then gives up: the host raises nothing
    // for a disabled command.
    for (DWORD start = GetTickCount(); !clicked->enabled && GetTickCount() - start < 1500;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(10);
    }
    // A control still disabled after about 1.5 seconds raises nothing.
    if (!clicked->enabled) return 0;
    int reached = 0;
    // The same handled and cancel flags go by reference to every sink, so each sink sees what
    // earlier sinks set; both start as False.
    VARIANT_BOOL handled = VARIANT_FALSE, cancel = VARIANT_FALSE;
    VARIANT control, handledArg, cancelArg;
    VariantInit(&control);
    control.vt = VT_DISPATCH;
    control.pdispVal = clicked->object;
    VariantInit(&handledArg);
    handledArg.vt = VT_BOOL | VT_BYREF;
    handledArg.pboolVal = &handled;
    VariantInit(&cancelArg);
    cancelArg.vt = VT_BOOL | VT_BYREF;
    cancelArg.pboolVal = &cancel;
    // Click(CommandBarControl, handled, CancelDefault) to the sources asked
    // for this control.
    auto sources = world.eventSources;
    // Walks a copy of the sources, so a sink that asks for a new source during the click does not
    // disturb the loop.
    for (auto& source : sources)
        if (source.first == clicked) reached += source.second->Fire({control, handledArg, cancelArg});
    // The editor's buttons: Click(Ctrl, CancelDefault) to the clicked one,
    // and to every other control that carries its Tag.
    if (world.Editor()) {
        // The buttons are collected first and then fired, so a sink's changes to the bars do not
        // change which buttons are raised. An empty Tag matches only the clicked button.
        std::vector<HostControl*> raised;
        world.ForEachControl([&](HostControl* other) {
            if (other->clicks && (other == clicked || (!clicked->tag.empty() && other->tag == clicked->tag)))
                raised.push_back(other);
        });
        for (HostControl* other : raised) reached += other->clicks->Fire({control, cancelArg});
    }
    return reached;
}

}  // namespace

int StandInHost::Click(const std::wstring& caption) { return ClickControl(*world_, world_->Find(caption)); }

int StandInHost::ClickInContextMenu(const std::wstring& caption) {
    return world_->codeWindow ? ClickControl(*world_, world_->Find(caption, world_->codeWindow)) : 0;
}

// Counts the connected sinks over every CommandBarEvents source and every editor button still on a
// bar.
int StandInHost::Subscribers() const {
    int count = 0;
    for (auto& source : world_->eventSources) count += source.second->Count();
    world_->ForEachControl([&](HostControl* control) {
        if (control->clicks) count += control->clicks->Count();
    });
    return count;
}

int StandInHost::EventsRequests() const { return world_->eventsRequests; }

HWND StandInHost::MainWindow() const { return world_->mainWindow; }

// Drops every connection and forgets the CommandBarEvents sources. Temporary controls are deleted
// unless temporaryKept; every other control stays as it was. The active pane is cleared.
void StandInHost::Crash(bool temporaryKept) {
    for (auto& source : world_->eventSources) source.second->DropAll();
    world_->eventSources.clear();
    std::function<void(HostBar*)> crash = [&](HostBar* bar) {
        std::vector<HostControl*> kept;
        for (HostControl* control : bar->items) {
            if (control->clicks) control->clicks->DropAll();
            // A deleted temporary popup takes its children with it, so its bar is not walked.
            if (control->temporary && !temporaryKept) {
                world_->DeleteControl(control);
                continue;
            }
            kept.push_back(control);
            if (control->own) crash(control->own);
        }
        bar->items = kept;
    };
    // Popups' bars are reached through their popups only.
    for (HostBar* bar : world_->bars)
        if (!bar->popup) crash(bar);
    ClearActivePane();
}

// ---------------------------------------------------------------------------
// The code pane and its module.

namespace {

// Skips blanks from at and returns the next word in lower case, ending at a blank, a tab or "(";
// at is left just past the word. At the end of the line it returns "". For example, "Public Sub
// Foo()" yields "public", then "sub", then "foo".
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
    size_t at = 0;
    std::wstring word = LowerWord(line, at);
    // Any run of modifiers is skipped, so "Private Static Function X" begins a procedure and "End
    // Sub" does not.
    while (word == L"public" || word == L"private" || word == L"friend" || word == L"static")
        word = LowerWord(line, at);
    return word == L"sub" || word == L"function" || word == L"property";
}

// What a line declares, as the hosts read it: a member's name as written,
// its vbext_MemberType (1 method, 2 property, 3 variable, 4 event; 0 when
// the line declares no member) and whether it is a Property Get.
struct Declared {
    std::wstring name;
    long type = 0;
    bool get = false;
};
// For example, "Public Property Get Value()" gives Value, type 2, get; "Private count As Long"
// gives count, type 3. "Private Const X = 1", "Private Declare ..." and "x = 1" declare nothing.
Declared DeclaredBy(const std::wstring& line) {
    size_t at = 0;
    std::wstring word = LowerWord(line, at);
    bool modified = false;
    while (word == L"public" || word == L"private" || word == L"friend" || word == L"static" || word == L"dim" ||
           word == L"global" || word == L"withevents") {
        modified = true;
        word = LowerWord(line, at);
    }
    Declared declared;
    size_t from = at;
    if (word == L"sub" || word == L"function") {
        declared.type = 1;
    } else if (word == L"property") {
        declared.type = 2;
        // The word after Property (Get, Let or Set) is consumed, so the name is read after it.
        declared.get = LowerWord(line, at) == L"get";
        from = at;
    } else if (word == L"event") {
        declared.type = 4;
    } else if (modified && !word.empty() && word != L"const" && word != L"declare" && word != L"type" &&
               word != L"enum" && word != L"implements") {
        // A variable needs a modifier such as Dim or Private, and the word just read is its name.
        declared.type = 3;
        // at stands just past the word, so stepping back by its length finds where it starts, even
        // in "Dim arr(5)".
        from = at - word.size();  // the word itself is the name
    } else {
        return {};
    }
    from = line.find_first_not_of(L" \t", from);
    // The name is the run of letters, digits and underscores from the first non-blank character;
    // an empty run declares nothing.
    size_t end = from == std::wstring::npos ? 0 : from;
    while (from != std::wstring::npos && end < line.size() && (iswalnum(line[end]) || line[end] == L'_')) ++end;
    if (from == std::wstring::npos || end == from) return {};
    declared.name = line.substr(from, end - from);
    return declared;
}

// The line a member's attributes belong to, as the hosts keep them: its
// Property Get, else its first procedure or its declaration (0-based), or
// npos when the text has no such member.
size_t AnchorOf(const std::vector<std::wstring>& lines, const std::wstring& member) {
    size_t first = std::wstring::npos;
    for (size_t i = 0; i < lines.size(); ++i) {
        Declared declared = DeclaredBy(lines[i]);
        if (declared.type == 0 || declared.type == 4 || lstrcmpiW(declared.name.c_str(), member.c_str()) != 0) continue;
        // A Property Get anywhere wins over an earlier Let or Set: a Let at index 3 and a Get at 7
        // give 7. Events never carry attributes.
        if (declared.get) return i;
        if (first == std::wstring::npos) first = i;
    }
    return first;
}

// A pane edit of the line a member's attributes belong to drops them, as
// the hosts drop them.
void DropAttributesAt(const std::vector<std::wstring>& lines, ModuleExtras* extras, size_t from, size_t count) {
    // Called before the text changes, so anchors are found on the old lines; any attribute whose
    // anchor falls in from to from + count - 1 is removed.
    if (!extras) return;
    auto& attributes = extras->attributes;
    attributes.erase(std::remove_if(attributes.begin(), attributes.end(),
                                    [&](const std::array<std::wstring, 3>& a) {
                                        size_t anchor = AnchorOf(lines, a[0]);
                                        return anchor != std::wstring::npos && anchor >= from && anchor < from + count;
                                    }),
                     attributes.end());
}

// Only apostrophe comments count here; a Rem line does not.
bool IsBlankOrComment(const std::wstring& line) {
    size_t at = line.find_first_not_of(L" \t");
    return at == std::wstring::npos || line[at] == L'\'';
}

}  // namespace

namespace {

// A code module's text as the hosts' CodeModule answers for it: its lines,
// and (where it may be changed) InsertLines, ReplaceLine and DeleteLines,
// each counted in `edits` when given. An edit of a module the add-in was
// not asked to change fails the test.
void AnswerModuleText(TableObject* code, std::shared_ptr<std::vector<std::wstring>> text, int* edits, bool editable,
                      const std::wstring& name, std::shared_ptr<ModuleExtras> extras) {
    // text is shared with the component and, for the active module, with the world, so every
    // reader sees an edit at once.
    code->On(L"CountOfLines", L'G', [text](std::vector<VARIANT*>&, VARIANT* r) { return ReturnLong(r, long(text->size())); });
    code->On(L"Lines", L'G', [text](std::vector<VARIANT*>& a, VARIANT* r) -> HRESULT {
        long start = 0, count = 0;
        if (a.size() != 2 || !AsLong(a[0], start) || !AsLong(a[1], count)) return DISP_E_BADPARAMCOUNT;
        // start counts from 1 and count 0 returns "". The span must end within the text, so start
        // 2 with count 3 needs at least 4 lines.
        if (start < 1 || count < 0 || start - 1 + count > long(text->size())) return DISP_E_EXCEPTION;
        std::wstring joined;
        // Lines are joined with CRLF, with none after the last line.
        for (long i = start; i < start + count; ++i) joined += (i > start ? L"\r\n" : L"") + (*text)[size_t(i - 1)];
        return ReturnText(r, joined);
    });
    if (!editable) {
        // Each edit of a module that may not change fails the test, changes nothing and reports
        // success.
        for (const wchar_t* edit : {L"InsertLines", L"ReplaceLine", L"DeleteLines"})
            code->On(edit, L'M', [name](std::vector<VARIANT*>&, VARIANT*) -> HRESULT {
                ADD_FAILURE() << "The add-in changed " << Narrow(name) << ", a module it was not asked to";
                return S_OK;
            });
        return;
    }
    // The text's lines go in before the given line; a line past the end appends.
    code->On(L"InsertLines", L'M', [text, edits, extras](std::vector<VARIANT*>& a, VARIANT*) -> HRESULT {
        long line = 0;
        std::wstring added;
        if (a.size() != 2 || !AsLong(a[0], line) || !AsText(a[1], added)) return DISP_E_BADPARAMCOUNT;
        // line may be one past the end, which appends.
        if (line < 1 || line > long(text->size()) + 1) return DISP_E_EXCEPTION;
        std::vector<std::wstring> inserted;
        size_t start = 0;
        // Splits on CRLF, so a trailing CRLF adds a final empty line: "a", CRLF, "b", CRLF inserts
        // three lines.
        for (;;) {
            size_t end = added.find(L"\r\n", start);
            inserted.push_back(added.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
            if (end == std::wstring::npos) break;
            start = end + 2;
        }
        // Inserting does not drop attributes; their anchors are found again by name.
        text->insert(text->begin() + (line - 1), inserted.begin(), inserted.end());
        if (extras) extras->dirty = true;
        if (edits) ++*edits;
        return S_OK;
    });
    code->On(L"ReplaceLine", L'M', [text, edits, extras](std::vector<VARIANT*>& a, VARIANT*) -> HRESULT {
        long line = 0;
        std::wstring replacement;
        if (a.size() != 2 || !AsLong(a[0], line) || !AsText(a[1], replacement)) return DISP_E_BADPARAMCOUNT;
        if (line < 1 || line > long(text->size())) return DISP_E_EXCEPTION;
        // Rewriting a line with the same text keeps its attributes; any change drops the
        // attributes anchored at that line.
        if ((*text)[size_t(line - 1)] != replacement) DropAttributesAt(*text, extras.get(), size_t(line - 1), 1);
        if (extras) extras->dirty = true;
        (*text)[size_t(line - 1)] = replacement;
        if (edits) ++*edits;
        return S_OK;
    });
    // Count is optional (1).
    code->On(L"DeleteLines", L'M', [text, edits, extras](std::vector<VARIANT*>& a, VARIANT*) -> HRESULT {
        long line = 0, count = 1;
        if (a.empty() || a.size() > 2 || !AsLong(a[0], line) || (a.size() == 2 && !AsLong(a[1], count)))
            return DISP_E_BADPARAMCOUNT;
        // count may be 0, which deletes nothing but still counts as an edit.
        if (line < 1 || count < 0 || line - 1 + count > long(text->size())) return DISP_E_EXCEPTION;
        DropAttributesAt(*text, extras.get(), size_t(line - 1), size_t(count));
        if (extras) extras->dirty = true;
        text->erase(text->begin() + (line - 1), text->begin() + (line - 1 + count));
        if (edits) ++*edits;
        return S_OK;
    });
}

}  // namespace

// A project of one: the active module alone, as component kind 2.
void StandInHost::SetActiveModule(const std::vector<std::wstring>& lines, const std::wstring& name) {
    SetProject({{name, 2, lines}}, 0);
}

namespace {

// Text in the ANSI code page, as the editor writes and reads its files;
// what the code page cannot hold comes out as "?", as it does there.
bool WriteAnsiFile(const std::wstring& path, const std::wstring& text) {
    // Characters the ANSI code page lacks become its default character.
    int size = WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size_t(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), bytes.data(), size, nullptr, nullptr);
    // CREATE_ALWAYS replaces any existing file.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
    CloseHandle(file);
    return ok;
}

// Returns false when the file cannot be opened or is read short; whatever bytes were read are
// still converted into text.
bool ReadAnsiFile(const std::wstring& path, std::wstring& text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::string bytes(size_t(GetFileSize(file, nullptr)), '\0');
    DWORD read = 0;
    bool ok = ReadFile(file, bytes.data(), DWORD(bytes.size()), &read, nullptr) && read == bytes.size();
    CloseHandle(file);
    int size = MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    text.assign(size_t(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), text.data(), size);
    return ok;
}

std::wstring TrueOrFalse(bool value) { return value ? L"True" : L"False"; }

// The module as the editor exports it: a class's VERSION and BEGIN block
// and its attributes, a standard module's name, then the code with each
// member's attributes on the line after the line they belong to.
std::wstring ExportedText(const std::wstring& name, long kind, long instancing, const ModuleExtras& extras,
                          const std::vector<std::wstring>& lines) {
    // Kind 3 writes a form's header and any kind other than 1 a class's header; a standard module
    // (kind 1) starts directly with VB_Name.
    std::wstring text;
    auto add = [&](const std::wstring& line) { text += line + L"\r\n"; };
    if (kind == 3) {
        add(L"VERSION 5.00");
        add(L"Begin {C62A69F0-16DC-11CE-9E98-00AA00574A4F} " + name);
        add(L"   Caption         =   \"" + name + L"\"");
        add(L"   OleObjectBlob   =   \"" + name + L".frx\":0000");
        add(L"End");
    } else if (kind != 1) {
        add(L"VERSION 1.0 CLASS");
        add(L"BEGIN");
        add(L"  MultiUse = -1  'True");
        add(L"END");
    }
    add(L"Attribute VB_Name = \"" + name + L"\"");
    if (kind != 1) {
        add(L"Attribute VB_GlobalNameSpace = False");
        add(L"Attribute VB_Creatable = False");
        add(L"Attribute VB_PredeclaredId = " + TrueOrFalse(extras.predeclared));
        // VB_Exposed is True only for instancing 2, PublicNotCreatable, and VB_Creatable is always
        // False.
        add(L"Attribute VB_Exposed = " + TrueOrFalse(instancing == 2));
    }
    // Attributes are grouped by their anchor line; an attribute whose member the text lacks is not
    // written.
    std::map<size_t, std::vector<const std::array<std::wstring, 3>*>> after;
    for (const auto& a : extras.attributes) {
        size_t anchor = AnchorOf(lines, a[0]);
        if (anchor != std::wstring::npos) after[anchor].push_back(&a);
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        add(lines[i]);
        // For example, {Value, VB_UserMemId, 0} anchored at index 7 is written after the eighth
        // line as "Attribute Value.VB_UserMemId = 0".
        for (const auto* a : after[i]) add(L"Attribute " + (*a)[0] + L"." + (*a)[1] + L" = " + (*a)[2]);
    }
    return text;
}

// CompareStringW returns 2, CSTR_EQUAL, when the prefixes match without regard to case.
bool StartsWithNoCase(const std::wstring& text, const std::wstring& start) {
    return text.size() >= start.size() && CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, text.c_str(),
                                                         int(start.size()), start.c_str(), int(start.size())) == 2;
}

std::wstring TrimBlanks(const std::wstring& text) {
    size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos) return L"";
    return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

// An exported file read as the editor imports it.
struct ImportedFile {
    long kind = 1;
    std::wstring name;
    bool exposed = false;
    ModuleExtras extras;
    std::vector<std::wstring> lines;
};

// Splits on CRLF. A final CRLF adds no empty line, and a lone LF stays inside its line.
ImportedFile ReadExported(const std::wstring& text) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L"\r\n", start);
        if (end == std::wstring::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    ImportedFile file;
    size_t i = 0;
    if (!lines.empty() && StartsWithNoCase(lines[0], L"VERSION ")) {
        // "VERSION 1.0 CLASS" is a class (2), any other VERSION header is a form (3), and a file
        // without a header is a standard module (1).
        file.kind = StartsWithNoCase(lines[0], L"VERSION 1.0 CLASS") ? 2 : 3;
        // The header ends at the End that closes its outermost Begin, matched without regard to
        // case; nested Begin blocks raise the depth.
        int depth = 0;
        for (i = 1; i < lines.size(); ++i) {
            std::wstring t = TrimBlanks(lines[i]);
            if (StartsWithNoCase(t, L"Begin")) ++depth;
            if (lstrcmpiW(t.c_str(), L"End") == 0 && --depth == 0) {
                ++i;
                break;
            }
        }
    }
    for (; i < lines.size(); ++i) {
        const std::wstring& line = lines[i];
        size_t equals = line.find(L'=');
        // A line not of the form "Attribute name = value" is code. Every Attribute line is taken
        // out of the code wherever it stands.
        if (!StartsWithNoCase(line, L"Attribute ") || equals == std::wstring::npos) {
            file.lines.push_back(line);
            continue;
        }
        // Ten characters is the length of "Attribute ".
        std::wstring name = TrimBlanks(line.substr(10, equals - 10)), value = TrimBlanks(line.substr(equals + 1));
        size_t dot = name.find(L'.');
        // A dotted name is a member's attribute. Of the rest, only VB_Name, VB_PredeclaredId and
        // VB_Exposed are read; others are dropped.
        if (dot != std::wstring::npos) {
            file.extras.attributes.push_back({name.substr(0, dot), name.substr(dot + 1), value});
        } else if (lstrcmpiW(name.c_str(), L"VB_Name") == 0) {
            // The first and last characters of a quoted module name are stripped.
            file.name = value.size() >= 2 && value.front() == L'"' ? value.substr(1, value.size() - 2) : value;
        } else if (lstrcmpiW(name.c_str(), L"VB_PredeclaredId") == 0) {
            file.extras.predeclared = lstrcmpiW(value.c_str(), L"True") == 0;
        } else if (lstrcmpiW(name.c_str(), L"VB_Exposed") == 0) {
            file.exposed = lstrcmpiW(value.c_str(), L"True") == 0;
        }
    }
    // Attributes of members the code does not have are not kept.
    auto& attributes = file.extras.attributes;
    attributes.erase(std::remove_if(attributes.begin(), attributes.end(),
                                    [&](const std::array<std::wstring, 3>& a) {
                                        return AnchorOf(file.lines, a[0]) == std::wstring::npos;
                                    }),
                     attributes.end());
    return file;
}

// The names of a module's members, in order, each once, and each one's
// vbext_MemberType (1 method, 2 property, 3 variable, 4 event).
std::vector<std::pair<std::wstring, long>> MembersOfText(const std::vector<std::wstring>& lines) {
    // A name declared again, such as a Property Let after its Get, keeps the type and position of
    // its first line; names compare without regard to case.
    std::vector<std::pair<std::wstring, long>> members;
    for (const std::wstring& line : lines) {
        Declared declared = DeclaredBy(line);
        if (declared.type == 0) continue;
        bool known = false;
        for (auto& member : members) known |= lstrcmpiW(member.first.c_str(), declared.name.c_str()) == 0;
        if (!known) members.push_back({declared.name, declared.type});
    }
    return members;
}

// The pointer is into attributes and stays valid only until that vector next changes.
std::wstring* AttributeOf(ModuleExtras& extras, const std::wstring& member, const std::wstring& name) {
    for (auto& a : extras.attributes)
        if (lstrcmpiW(a[0].c_str(), member.c_str()) == 0 && lstrcmpiW(a[1].c_str(), name.c_str()) == 0) return &a[2];
    return nullptr;
}

// Replaces any earlier value for the same member and attribute name; an empty value only removes.
void SetAttribute(ModuleExtras& extras, const std::wstring& member, const std::wstring& name,
                  const std::wstring& value) {
    auto& attributes = extras.attributes;
    attributes.erase(std::remove_if(attributes.begin(), attributes.end(),
                                    [&](const std::array<std::wstring, 3>& a) {
                                        return lstrcmpiW(a[0].c_str(), member.c_str()) == 0 &&
                                               lstrcmpiW(a[1].c_str(), name.c_str()) == 0;
                                    }),
                     attributes.end());
    if (!value.empty()) attributes.push_back({member, name, value});
}

// Visual Basic 6's Member over a module's attributes: StandardMethod is
// VB_UserMemId (0 the default member, -4 the enumerator; a member without
// one gives its own DISPID), Hidden is VB_MemberFlags "40", Description
// is VB_Description. A second default member or enumerator is refused.
TableObject* MemberObject(const std::wstring& vbide, std::shared_ptr<ModuleExtras> extras,
                          std::shared_ptr<std::vector<std::wstring>> text, std::wstring name, long type,
                          long position) {
    // A new object per request. It reads and writes the shared extras, so changes show in the
    // exported text and in every other Member object.
    auto* member = new TableObject(vbide + L" Member");
    member->On(L"Name", L'G', [name](std::vector<VARIANT*>&, VARIANT* r) { return ReturnText(r, name); });
    member->On(L"Type", L'G', [type](std::vector<VARIANT*>&, VARIANT* r) { return ReturnLong(r, type); });
    member->On(L"StandardMethod", L'G', [extras, name, position](std::vector<VARIANT*>&, VARIANT* r) {
        std::wstring* id = AttributeOf(*extras, name, L"VB_UserMemId");
        // Without VB_UserMemId the value is a fixed base plus the member's position counted from
        // 1.
        return ReturnLong(r, id ? std::stol(*id) : 0x60030000L + position);
    });
    member->On(L"StandardMethod", L'P', [extras, name](std::vector<VARIANT*>& a, VARIANT*) -> HRESULT {
        long value = 0;
        if (!AsLong(a.back(), value)) return DISP_E_TYPEMISMATCH;
        // Only 0 and -4 are stored; any other value clears VB_UserMemId. If another member already
        // holds the same value, that is the host's error.
        bool standard = value == 0 || value == -4;
        if (standard)
            for (auto& other : extras->attributes)
                if (lstrcmpiW(other[0].c_str(), name.c_str()) != 0 && lstrcmpiW(other[1].c_str(), L"VB_UserMemId") == 0 &&
                    other[2] == std::to_wstring(value))
                    return DISP_E_EXCEPTION;
        SetAttribute(*extras, name, L"VB_UserMemId", standard ? std::to_wstring(value) : L"");
        extras->dirty = true;
        return S_OK;
    });
    member->On(L"Hidden", L'G', [extras, name](std::vector<VARIANT*>&, VARIANT* r) {
        std::wstring* flags = AttributeOf(*extras, name, L"VB_MemberFlags");
        // VB_MemberFlags is stored with its quotes.
        return ReturnBool(r, flags && *flags == L"\"40\"");
    });
    member->On(L"Hidden", L'P', [extras, name](std::vector<VARIANT*>& a, VARIANT*) -> HRESULT {
        bool hidden = false;
        if (!AsBool(a.back(), hidden)) return DISP_E_TYPEMISMATCH;
        SetAttribute(*extras, name, L"VB_MemberFlags", hidden ? L"\"40\"" : L"");
        extras->dirty = true;
        return S_OK;
    });
    member->On(L"Description", L'G', [extras, name](std::vector<VARIANT*>&, VARIANT* r) {
        std::wstring* quoted = AttributeOf(*extras, name, L"VB_Description");
        std::wstring text;
        // The stored value is quoted with inner quotes doubled; this strips the outer pair and
        // undoes the doubling.
        if (quoted && quoted->size() >= 2)
            for (size_t i = 1; i + 1 < quoted->size(); ++i) {
                text += (*quoted)[i];
                if ((*quoted)[i] == L'"') ++i;
            }
        return ReturnText(r, text);
    });
    member->On(L"Description", L'P', [extras, name](std::vector<VARIANT*>& a, VARIANT*) -> HRESULT {
        std::wstring text, quoted = L"\"";
        if (!AsText(a.back(), text)) return DISP_E_TYPEMISMATCH;
        // For example, He said "hi" is stored as "He said ""hi"""; an empty description removes
        // the attribute.
        for (wchar_t c : text) quoted += c == L'"' ? std::wstring(L"\"\"") : std::wstring(1, c);
        SetAttribute(*extras, name, L"VB_Description", text.empty() ? L"" : quoted + L"\"");
        extras->dirty = true;
        return S_OK;
    });
    return member;
}

}  // namespace

// Each call builds a new project with new objects; objects handed out earlier keep answering from
// the state they captured.
void StandInHost::SetProject(const std::vector<ProjectModule>& modules, size_t active, bool everyModuleEditable) {
    HostWorld* world = world_;
    world->selection = {0, 0};
    world->moduleEdits = 0;
    // Faults and call counts restart with each project, so fault windows count calls from here.
    Faults().clear();
    CallCounts().clear();
    for (long& value : world->paneSelection) value = 1;
    world->moduleLines = modules.at(active).lines;
    // The deleter does nothing: the shared pointer only refers to moduleLines, which the world
    // owns.
    world->activeText = std::shared_ptr<std::vector<std::wstring>>(&world->moduleLines, [](auto*) {});

    // The project: each module's component and code module; the components
    // and the project.
    auto* project = new TableObject(world->vbide + L" VBProject");
    auto* components = new TableObject(world->vbide + L" VBComponents");
    auto state = std::make_shared<ProjectState>();
    world->project = state;
    std::wstring vbide = world->vbide;
    bool editor = world->Editor();

    // A code pane over a code module: the active one's selection is the
    // host's; Show makes it the active pane.
    auto makePane = [world, vbide](TableObject* code, std::shared_ptr<std::vector<std::wstring>> text) {
        auto* pane = new TableObject(vbide + L" CodePane");
        pane->On(L"CodeModule", L'G', [code](std::vector<VARIANT*>&, VARIANT* r) { return ReturnObject(r, code); });
        // Its four arguments are Longs passed by reference, which it fills.
        pane->On(L"GetSelection", L'M', [world](std::vector<VARIANT*>& a, VARIANT*) -> HRESULT {
            // All four arguments must be Longs passed by reference; they are filled with the start
            // line, start column, end line and end column.
            if (a.size() != 4) return DISP_E_BADPARAMCOUNT;
            for (VARIANT* argument : a)
                if (argument->vt != (VT_I4 | VT_BYREF) || !argument->plVal) return DISP_E_TYPEMISMATCH;
            for (size_t i = 0; i < 4; ++i) *a[i]->plVal = world->paneSelection[i];
            return S_OK;
        });
        pane->On(L"SetSelection", L'M', [world](std::vector<VARIANT*>& a, VARIANT*) -> HRESULT {
            long line = 0, column = 0;
            // Only the start line and column are kept; the end arguments just have to be present.
            if (a.size() != 4 || !AsLong(a[0], line) || !AsLong(a[1], column)) return DISP_E_BADPARAMCOUNT;
            world->selection = {line, column};
            return S_OK;
        });
        // Show moves the active text as well, so ModuleLines and UserEditsLine follow the module
        // just shown.
        pane->On(L"Show", L'M', [world, pane, text](std::vector<VARIANT*>&, VARIANT*) {
            world->activePane = pane;
            world->activeText = text;
            return S_OK;
        });
        return pane;
    };

    // A component over `text` and, unless given, a code module of its own;
    // editable only where the add-in made the module.
    std::function<TableObject*(const std::wstring&, long, std::shared_ptr<std::vector<std::wstring>>, TableObject*,
                               bool, std::shared_ptr<ModuleExtras>)>
        makeComponent;
    // Registers the component's handlers and appends its entry to every ProjectState vector, so
    // its index equals its position in the project.
    makeComponent = [state, components, vbide, editor, world, makePane](
                        const std::wstring& componentName, long kind, std::shared_ptr<std::vector<std::wstring>> text,
                        TableObject* code, bool editable, std::shared_ptr<ModuleExtras> extras) {
        auto* component = new TableObject(vbide + L" VBComponent");
        // When a code module is given (the active one), its text, Name and CodePane handlers are
        // left to the caller.
        if (!code) {
            code = new TableObject(vbide + L" CodeModule");
            // Edits through this code module are not counted in moduleEdits.
            AnswerModuleText(code, text, nullptr, editable, componentName, extras);
            code->On(L"Name", L'G', [state, component](std::vector<VARIANT*>&, VARIANT* r) {
                size_t k = state->IndexOf(component);
                return ReturnText(r, k < state->names.size() ? state->names[k] : L"");
            });
            TableObject* pane = nullptr;
            // The pane is made on the first request, and the same pane is returned afterwards.
            code->On(L"CodePane", L'G', [makePane, code, text, pane](std::vector<VARIANT*>&, VARIANT* r) mutable {
                if (!pane) pane = makePane(code, text);
                return ReturnObject(r, pane);
            });
        }
        // Only Visual Basic 6 answers CodeModule.Members; the member list is read from the text
        // afresh on every call.
        if (!editor)
            code->On(L"Members", L'G', [vbide, extras, text](std::vector<VARIANT*>&, VARIANT* r) {
                auto* members = new TableObject(vbide + L" Members");
                members->On(L"Count", L'G', [text](std::vector<VARIANT*>&, VARIANT* r) {
                    return ReturnLong(r, long(MembersOfText(*text).size()));
                });
                // By name or by number from 1.
                members->On(L"Item", L'M', [vbide, extras, text](std::vector<VARIANT*>& a, VARIANT* r) -> HRESULT {
                    if (a.size() != 1) return DISP_E_BADPARAMCOUNT;
                    auto list = MembersOfText(*text);
                    const VARIANT* index = Deref(a[0]);
                    long number = 0;
                    // A name that matches no member leaves number at 0, which the range check
                    // turns into the host's error.
                    if (index->vt == VT_BSTR) {
                        for (size_t k = 0; k < list.size(); ++k)
                            if (lstrcmpiW(list[k].first.c_str(), index->bstrVal) == 0) number = long(k) + 1;
                    } else if (!AsLong(a[0], number)) {
                        return DISP_E_TYPEMISMATCH;
                    }
                    if (number < 1 || number > long(list.size())) return DISP_E_EXCEPTION;
                    const auto& found = list[size_t(number - 1)];
                    TableObject* member = MemberObject(vbide, extras, text, found.first, found.second, number);
                    return ReturnNewObject(r, member);
                });
                return ReturnNewObject(r, members);
            });
        code->On(L"Parent", L'G', [component](std::vector<VARIANT*>&, VARIANT* r) { return ReturnObject(r, component); });
        component->On(L"Name", L'G', [state, component](std::vector<VARIANT*>&, VARIANT* r) {
            size_t k = state->IndexOf(component);
            return ReturnText(r, k < state->names.size() ? state->names[k] : L"");
        });
        // A name another module of the project has is refused, as the IDE
        // does; so is a removed component.
        component->On(L"Name", L'P', [state, component](std::vector<VARIANT*>& a, VARIANT*) -> HRESULT {
            std::wstring name;
            if (a.size() != 1 || !AsText(a[0], name)) return DISP_E_BADPARAMCOUNT;
            size_t k = state->IndexOf(component), other = state->IndexOfName(name);
            // Renaming a component to its own name, in any case, is allowed, since the match found
            // is the component itself.
            if (k == state->parts.size() || (other != state->names.size() && other != k)) return DISP_E_EXCEPTION;
            state->names[k] = name;
            return S_OK;
        });
        component->On(L"Type", L'G', [kind](std::vector<VARIANT*>&, VARIANT* r) { return ReturnLong(r, kind); });
        // Properties("Instancing") of a class module; a standard module has
        // none. The editor knows only Private and PublicNotCreatable.
        component->On(L"Properties", L'G', [state, component, vbide, editor](std::vector<VARIANT*>&, VARIANT* r) {
            auto* properties = new TableObject(vbide + L" Properties");
            properties->On(L"Item", L'M', [state, component, vbide, editor](std::vector<VARIANT*>& a, VARIANT* r) -> HRESULT {
                std::wstring name;
                if (a.size() != 1 || !AsText(a[0], name)) return DISP_E_BADPARAMCOUNT;
                size_t k = state->IndexOf(component);
                // Only Instancing is modelled; asking a standard module (kind 1) or a removed
                // component is the host's error.
                if (k == state->parts.size() || lstrcmpiW(name.c_str(), L"Instancing") != 0 || state->kinds[k] == 1)
                    return DISP_E_EXCEPTION;
                auto* property = new TableObject(vbide + L" Property");
                property->On(L"Value", L'G', [state, component](std::vector<VARIANT*>&, VARIANT* r) {
                    size_t j = state->IndexOf(component);
                    if (j == state->parts.size()) return HRESULT(DISP_E_EXCEPTION);
                    return ReturnLong(r, state->instancing[j]);
                });
                property->On(L"Value", L'P', [state, component, editor](std::vector<VARIANT*>& a, VARIANT*) -> HRESULT {
                    long value = 0;
                    if (a.size() != 1 || !AsLong(a[0], value)) return DISP_E_TYPEMISMATCH;
                    if (value < 1 || value > (editor ? 2 : 6)) return DISP_E_EXCEPTION;  // Invalid property value
                    size_t j = state->IndexOf(component);
                    if (j == state->parts.size()) return DISP_E_EXCEPTION;
                    state->instancing[j] = value;
                    return S_OK;
                });
                return ReturnNewObject(r, property);
            });
            return ReturnNewObject(r, properties);
        });
        component->On(L"CodeModule", L'G', [code](std::vector<VARIANT*>&, VARIANT* r) { return ReturnObject(r, code); });
        component->On(L"Collection", L'G', [components](std::vector<VARIANT*>&, VARIANT* r) {
            return ReturnObject(r, components);
        });
        // Export(FileName): the file as the editor writes it, and a form's
        // .frx beside its .frm.
        if (editor)
            component->On(L"Export", L'M', [state, component](std::vector<VARIANT*>& a, VARIANT*) -> HRESULT {
                std::wstring path;
                if (a.size() != 1 || !AsText(a[0], path)) return DISP_E_BADPARAMCOUNT;
                size_t k = state->IndexOf(component);
                if (k == state->parts.size()) return DISP_E_EXCEPTION;
                if (!WriteAnsiFile(path, ExportedText(state->names[k], state->kinds[k], state->instancing[k],
                                                      *state->extras[k], *state->lines[k])))
                    return DISP_E_EXCEPTION;
                if (state->kinds[k] == 3) {
                    // Form1.frm gives Form1.frx beside it, and a path without a dot gets .frx
                    // appended.
                    std::wstring frx = path.substr(0, path.rfind(L'.')) + L".frx";
                    // Written so that a later Import finds the form's .frx beside it.
                    if (!WriteAnsiFile(frx, L"\x01\x02\x03 form binary")) return DISP_E_EXCEPTION;
                }
                return S_OK;
            });
        // Visual Basic 6: the file the module was saved to (FileNames(1)),
        // whether it changed since, and Reload, which reads the file again
        // and drops what was not saved.
        if (!editor) {
            component->On(L"FileNames", L'G', [extras](std::vector<VARIANT*>& a, VARIANT* r) -> HRESULT {
                long index = 0;
                if (a.size() != 1 || !AsLong(a[0], index)) return DISP_E_BADPARAMCOUNT;
                // Only index 1 exists, and it is empty until SaveModule records a path.
                if (index != 1) return DISP_E_EXCEPTION;
                return ReturnText(r, extras->savedFile);
            });
            component->On(L"IsDirty", L'G', [extras](std::vector<VARIANT*>&, VARIANT* r) {
                return ReturnBool(r, extras->dirty);
            });
            component->On(L"Reload", L'M', [extras, text, state, component](std::vector<VARIANT*>&, VARIANT*) -> HRESULT {
                std::wstring saved;
                // Without a saved file, or when that file cannot be read, Reload is the host's
                // error.
                if (extras->savedFile.empty() || !ReadAnsiFile(extras->savedFile, saved)) return DISP_E_EXCEPTION;
                ImportedFile file = ReadExported(saved);
                *text = file.lines;
                extras->attributes = file.extras.attributes;
                extras->predeclared = file.extras.predeclared;
                extras->dirty = false;
                size_t k = state->IndexOf(component);
                // The file's VB_Name, when present, renames the component.
                if (k < state->parts.size() && !file.name.empty()) state->names[k] = file.name;
                return S_OK;
            });
        }
        state->parts.push_back(component);
        state->names.push_back(componentName);
        state->kinds.push_back(kind);
        state->lines.push_back(text);
        // A class starts Private (1); a standard module has no instancing (0).
        state->instancing.push_back(kind == 1 ? 0 : 1);
        state->extras.push_back(extras);
        state->codeModules.push_back(code);
        return component;
    };

    // The active module's code module and pane.
    const std::wstring& name = modules.at(active).name;
    auto* module = new TableObject(world->vbide + L" CodeModule");
    auto activeExtras = std::make_shared<ModuleExtras>();
    std::vector<std::wstring>* moduleLines = &world->moduleLines;
    // The active module's edits are counted, and it is always editable.
    AnswerModuleText(module, world->activeText, &world->moduleEdits, true, name, activeExtras);
    // The declarations section ends before the first procedure, without the
    // blank lines and comments just above it (they go with the procedure).
    module->On(L"CountOfDeclarationLines", L'G', [moduleLines](std::vector<VARIANT*>&, VARIANT* r) {
        // For example, Option Explicit, a blank line, a comment and then Sub A(): the first
        // procedure is at index 3, the comment and blank line go with it, and 1 declaration line
        // remains.
        size_t end = 0;
        while (end < moduleLines->size() && !BeginsProcedure((*moduleLines)[end])) ++end;
        bool beforeProcedure = end < moduleLines->size();
        // Without any procedure, only trailing blank lines are dropped, and comments stay in the
        // declarations.
        while (end > 0 && (beforeProcedure ? IsBlankOrComment((*moduleLines)[end - 1])
                                           : (*moduleLines)[end - 1].find_first_not_of(L" \t") == std::wstring::npos))
            --end;
        return ReturnLong(r, long(end));
    });
    // The name is fixed as given here, even if the component is renamed later.
    module->On(L"Name", L'G', [name](std::vector<VARIANT*>&, VARIANT* r) { return ReturnText(r, name); });
    TableObject* pane = makePane(module, world->activeText);
    module->On(L"CodePane", L'G', [pane](std::vector<VARIANT*>&, VARIANT* r) { return ReturnObject(r, pane); });

    for (size_t i = 0; i < modules.size(); ++i) {
        const ProjectModule& m = modules[i];
        if (m.kind == 100 && !world->Editor())
            ADD_FAILURE() << "Visual Basic 6 has no document modules (component kind 100)";
        // The active module shares activeText; every other module gets its own copy of its lines.
        auto text = i == active ? world->activeText : std::make_shared<std::vector<std::wstring>>(m.lines);
        makeComponent(m.name, m.kind, text, i == active ? module : nullptr, everyModuleEditable,
                      i == active ? activeExtras : std::make_shared<ModuleExtras>());
    }
    components->On(L"Count", L'G', [state](std::vector<VARIANT*>&, VARIANT* r) {
        return ReturnLong(r, long(state->parts.size()));
    });
    // By number from 1, or by name.
    components->On(L"Item", L'M', [state](std::vector<VARIANT*>& a, VARIANT* r) -> HRESULT {
        if (a.size() != 1) return DISP_E_BADPARAMCOUNT;
        const VARIANT* index = Deref(a[0]);
        if (index->vt == VT_BSTR) {
            // A null BSTR is looked up as the empty name.
            size_t k = state->IndexOfName(index->bstrVal ? index->bstrVal : L"");
            if (k == state->names.size()) return DISP_E_EXCEPTION;
            return ReturnObject(r, state->parts[k]);
        }
        long number = 0;
        if (!AsLong(a[0], number)) return DISP_E_TYPEMISMATCH;
        if (number < 1 || number > long(state->parts.size())) return DISP_E_EXCEPTION;
        return ReturnObject(r, state->parts[size_t(number - 1)]);
    });
    // Without suffixAlways a free name is kept as it is. Otherwise, or when the name is taken,
    // numbers from 1 are tried: Class gives Class1, or Class2 when Class1 exists.
    auto freeName = [state](std::wstring name, bool suffixAlways) {
        if (!suffixAlways && state->IndexOfName(name) == state->names.size()) return name;
        for (int n = 1;; ++n) {
            std::wstring candidate = name + std::to_wstring(n);
            if (state->IndexOfName(candidate) == state->names.size()) return candidate;
        }
    };
    // A new module of a kind, named "Class<n>" as the IDE names one.
    components->On(L"Add", L'M', [makeComponent, freeName](std::vector<VARIANT*>& a, VARIANT* r) -> HRESULT {
        long kind = 0;
        if (a.size() != 1 || !AsLong(a[0], kind)) return DISP_E_BADPARAMCOUNT;
        // Only standard (1) and class (2) modules can be added, and the new module is editable and
        // empty.
        if (kind != 1 && kind != 2) return DISP_E_EXCEPTION;
        return ReturnObject(r, makeComponent(freeName(kind == 2 ? L"Class" : L"Module", true), kind,
                                             std::make_shared<std::vector<std::wstring>>(), nullptr, true,
                                             std::make_shared<ModuleExtras>()));
    });
    // A document module cannot be removed; a removed module's panes close.
    components->On(L"Remove", L'M', [state, world](std::vector<VARIANT*>& a, VARIANT*) -> HRESULT {
        if (a.size() != 1) return DISP_E_BADPARAMCOUNT;
        // AsObject yields null for a non-object, which matches no component.
        size_t k = state->IndexOf(AsObject(a[0]));
        if (k == state->parts.size() || state->kinds[k] == 100) return DISP_E_EXCEPTION;
        // The pane closes when the removed module's text is the active text, even if the removal
        // waits.
        if (world->activeText == state->lines[k]) world->activePane = nullptr;
        // The editor may remove a module only once the caller is done: it
        // stays in the project, under its name, until then.
        if (world->deferRemovals) {
            world->pendingRemovals.push_back(state->parts[k]);
            return S_OK;
        }
        state->Erase(k);
        return S_OK;
    });
    // Import(FileName): the module the file holds, added at the end under
    // its VB_Name, or with a number after it when that name is taken; a
    // form only with its .frx beside it. The editor imports no document
    // module: its file reads as a class.
    if (editor)
        components->On(L"Import", L'M', [state, makeComponent, freeName](std::vector<VARIANT*>& a, VARIANT* r) -> HRESULT {
            std::wstring path, text;
            if (a.size() != 1 || !AsText(a[0], path)) return DISP_E_BADPARAMCOUNT;
            if (!ReadAnsiFile(path, text)) return DISP_E_EXCEPTION;
            ImportedFile file = ReadExported(text);
            // A form is refused when its .frx is not beside it.
            if (file.kind == 3 && GetFileAttributesW((path.substr(0, path.rfind(L'.')) + L".frx").c_str()) ==
                                      INVALID_FILE_ATTRIBUTES)
                return DISP_E_EXCEPTION;
            // A file without VB_Name gets Module1 or Class1 and the like; a VB_Name already taken
            // gets a number after it.
            std::wstring name = freeName(file.name.empty() ? (file.kind == 1 ? L"Module" : L"Class") : file.name,
                                         file.name.empty());
            auto extras = std::make_shared<ModuleExtras>(file.extras);
            TableObject* component =
                makeComponent(name, file.kind, std::make_shared<std::vector<std::wstring>>(file.lines), nullptr, true,
                              extras);
            // makeComponent has just appended the class's entry, so back() is its Instancing: 2
            // when the file says VB_Exposed True.
            if (file.kind == 2) state->instancing.back() = file.exposed ? 2 : 1;
            return ReturnObject(r, component);
        });
    components->On(L"Parent", L'G', [project](std::vector<VARIANT*>&, VARIANT* r) { return ReturnObject(r, project); });
    project->On(L"VBComponents", L'G', [components](std::vector<VARIANT*>&, VARIANT* r) {
        return ReturnObject(r, components);
    });
    // The active module's pane starts as the active pane.
    world->activePane = pane;
}

void StandInHost::ClearActivePane() { world_->activePane = nullptr; }
std::vector<std::wstring> StandInHost::ModuleLines() const {
    // Returns the active text, which Show may have moved to another module.
    return world_->activeText ? *world_->activeText : world_->moduleLines;
}
std::pair<long, long> StandInHost::Selection() const { return world_->selection; }
void StandInHost::SelectInPane(long startLine, long startColumn, long endLine, long endColumn) {
    long values[4] = {startLine, startColumn, endLine, endColumn};
    for (size_t i = 0; i < 4; ++i) world_->paneSelection[i] = values[i];
}
int StandInHost::ModuleEdits() const { return world_->moduleEdits; }
void StandInHost::FailCalls(const std::vector<std::wstring>& members, int nth, int times,
                            const std::wstring& description) {
    // The fault's seen count starts at 0 and counts matching calls from now on.
    Faults().push_back({members, nth, times, 0, description, nullptr});
}
void StandInHost::BeforeCall(const std::wstring& member, int nth, std::function<void()> action) {
    // An empty description means the action runs at the nth call and the call then goes ahead.
    Faults().push_back({{member}, nth, 1, 0, L"", std::move(action)});
}
void StandInHost::ClearFaults() { Faults().clear(); }
double StandInHost::HostMilliseconds() { return HostTime(); }
const std::vector<std::wstring>& StandInHost::EditMembers() {
    static const std::vector<std::wstring> members = {L"CodeModule.InsertLines", L"CodeModule.ReplaceLine",
                                                      L"CodeModule.DeleteLines"};
    return members;
}
int StandInHost::EditCalls() const {
    int calls = 0;
    // Counts edits of every CodeModule, the active one's and the others', including faulted calls.
    for (const std::wstring& member : EditMembers()) calls += Calls(member);
    return calls;
}
int StandInHost::Calls(const std::wstring& member) const {
    auto found = CallCounts().find(member);
    return found == CallCounts().end() ? 0 : found->second;
}
// line counts from 1. The change goes straight into the active text, without touching the
// counters, the faults or the attributes; vector::at throws for a line outside the text.
void StandInHost::UserEditsLine(long line, const std::wstring& text) { world_->activeText->at(size_t(line - 1)) = text; }
std::vector<std::wstring> StandInHost::ModuleNames() const {
    return world_->project ? world_->project->names : std::vector<std::wstring>();
}
void StandInHost::SetInstancing(const std::wstring& name, long instancing) {
    // Names match exactly here, and every module of that name is set; SetMemberAttribute and
    // SetPredeclared match without regard to case.
    for (size_t k = 0; k < world_->project->names.size(); ++k)
        if (world_->project->names[k] == name) world_->project->instancing[k] = instancing;
}
long StandInHost::InstancingOf(const std::wstring& name) const {
    if (world_->project)
        for (size_t k = 0; k < world_->project->names.size(); ++k)
            if (world_->project->names[k] == name) return world_->project->instancing[k];
    return 0;
}
void StandInHost::SetMemberAttribute(const std::wstring& module, const std::wstring& member,
                                     const std::wstring& name, const std::wstring& value) {
    size_t k = world_->project->IndexOfName(module);
    if (k < world_->project->names.size()) SetAttribute(*world_->project->extras[k], member, name, value);
}
void StandInHost::SetPredeclared(const std::wstring& module, bool predeclared) {
    size_t k = world_->project->IndexOfName(module);
    if (k < world_->project->names.size()) world_->project->extras[k]->predeclared = predeclared;
}
std::wstring StandInHost::ExportedFile(const std::wstring& module) const {
    const ProjectState& state = *world_->project;
    size_t k = state.IndexOfName(module);
    if (k == state.names.size()) return L"<no module " + module + L">";
    return ExportedText(state.names[k], state.kinds[k], state.instancing[k], *state.extras[k], *state.lines[k]);
}
std::wstring StandInHost::SaveModule(const std::wstring& module, const std::wstring& folder) {
    ProjectState& state = *world_->project;
    size_t k = state.IndexOfName(module);
    if (k == state.names.size()) return L"";
    // The file is named after the module, with .bas for a standard module and .cls for any other
    // kind.
    std::wstring path = folder + L"\\" + module + (state.kinds[k] == 1 ? L".bas" : L".cls");
    if (!WriteAnsiFile(path, ExportedText(state.names[k], state.kinds[k], state.instancing[k], *state.extras[k],
                                          *state.lines[k])))
        return L"";
    // Records the path for FileNames and Reload and clears IsDirty.
    state.extras[k]->savedFile = path;
    state.extras[k]->dirty = false;
    return path;
}
void StandInHost::DeferRemovals() { world_->deferRemovals = true; }
void StandInHost::FinishRemovals() {
    // Components that have already been removed are skipped.
    for (TableObject* part : world_->pendingRemovals) {
        size_t k = world_->project->IndexOf(part);
        if (k < world_->project->parts.size()) world_->project->Erase(k);
    }
    world_->pendingRemovals.clear();
}
std::wstring StandInHost::ActiveModuleName() const {
    if (!world_->activePane || !world_->project) return L"";
    // The active module is found by the identity of its shared text, not by its name.
    for (size_t k = 0; k < world_->project->lines.size(); ++k)
        if (world_->project->lines[k] == world_->activeText) return world_->project->names[k];
    return L"";
}
std::vector<std::wstring> StandInHost::ModuleLinesOf(const std::wstring& name) const {
    if (world_->project)
        for (size_t k = 0; k < world_->project->names.size(); ++k)
            if (world_->project->names[k] == name) return *world_->project->lines[k];
    return {};
}

// ---------------------------------------------------------------------------
// The add-in as a host loads it.

LoadedAddIn::LoadedAddIn(const wchar_t* progId, Via via) : via_(via) {
    CLSID clsid;
    // created_ keeps the failure when the ProgID is unknown or creation fails, and object_ then
    // stays null.
    created_ = CLSIDFromProgID(progId, &clsid);
    if (SUCCEEDED(created_))
        created_ = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER,
                                    via == Via::Extensibility ? kIID_IDTExtensibility : kIID_IDTExtensibility2,
                                    reinterpret_cast<void**>(&object_));
}

LoadedAddIn::~LoadedAddIn() { Drop(); }

void LoadedAddIn::Drop() {
    if (object_) object_->Release();
    object_ = nullptr;
}

namespace {

// The custom() argument: hosts pass an empty array of variants.
struct Custom {
    // An empty one-dimensional array of VARIANT, destroyed together with this object after the
    // call.
    Custom() : array(SafeArrayCreateVector(VT_VARIANT, 0, 0)) {}
    ~Custom() { SafeArrayDestroy(array); }
    VARIANT ByRef() {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_ARRAY | VT_VARIANT | VT_BYREF;
        // Passed by reference, as the hosts pass custom().
        v.pparray = &array;
        return v;
    }
    SAFEARRAY* array;
};

// Borrows the object: the VARIANT is never cleared, so no reference is added.
VARIANT ObjectArg(IDispatch* object) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = object;
    return v;
}

VARIANT LongArg(long value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

}  // namespace

// The callers below pass DISPID 1 for OnConnection, 2 for OnDisconnection, 3 for OnAddInsUpdate, 4
// for OnStartupComplete and 5 for OnBeginShutdown.
HRESULT LoadedAddIn::ByDispid(DISPID id, std::vector<VARIANT> args) {
    if (!object_) return E_POINTER;
    std::reverse(args.begin(), args.end());  // the last argument comes first
    DISPPARAMS params = {args.data(), nullptr, UINT(args.size()), 0};
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = static_cast<IDispatch*>(object_)->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result,
                                                          nullptr, nullptr);
    // Frees any result the add-in returned.
    VariantClear(&result);
    return hr;
}

// Calls through the interface the add-in was created under.
#define VIA_VTABLE(call)                                                                   \
    (via_ == Via::Extensibility ? static_cast<HostIDTExtensibility*>(object_)->call        \
                                : static_cast<HostIDTExtensibility2*>(object_)->call)

HRESULT LoadedAddIn::Connect(StandInHost& host, long mode, bool byDispatch) {
    if (!object_) return E_POINTER;
    Custom custom;
    IDispatch* addIn = host.world_->addInObject;
    if (byDispatch)
        return ByDispid(1, {ObjectArg(host.Object()), LongArg(mode), ObjectArg(addIn), custom.ByRef()});
    return VIA_VTABLE(OnConnection(host.Object(), mode, addIn, &custom.array));
}

HRESULT LoadedAddIn::ConnectTo(IDispatch* application, long mode, bool byDispatch) {
    if (!object_) return E_POINTER;
    Custom custom;
    // A peer application has no AddIn object, so that argument is Nothing.
    if (byDispatch) return ByDispid(1, {ObjectArg(application), LongArg(mode), ObjectArg(nullptr), custom.ByRef()});
    return VIA_VTABLE(OnConnection(application, mode, nullptr, &custom.array));
}

HRESULT LoadedAddIn::Disconnect(long removeMode, bool byDispatch) {
    if (!object_) return E_POINTER;
    Custom custom;
    if (byDispatch) return ByDispid(2, {LongArg(removeMode), custom.ByRef()});
    return VIA_VTABLE(OnDisconnection(removeMode, &custom.array));
}

HRESULT LoadedAddIn::AddInsUpdate(bool byDispatch) {
    if (!object_) return E_POINTER;
    Custom custom;
    if (byDispatch) return ByDispid(3, {custom.ByRef()});
    return VIA_VTABLE(OnAddInsUpdate(&custom.array));
}

HRESULT LoadedAddIn::StartupComplete(bool byDispatch) {
    if (!object_) return E_POINTER;
    Custom custom;
    if (byDispatch) return ByDispid(4, {custom.ByRef()});
    return VIA_VTABLE(OnStartupComplete(&custom.array));
}

HRESULT LoadedAddIn::BeginShutdown(bool byDispatch) {
    // Only IDTExtensibility2 has OnBeginShutdown, so any other interface, or no object at all,
    // gives E_NOTIMPL.
    if (!object_ || via_ != Via::Extensibility2) return E_NOTIMPL;
    Custom custom;
    if (byDispatch) return ByDispid(5, {custom.ByRef()});
    return static_cast<HostIDTExtensibility2*>(object_)->OnBeginShutdown(&custom.array);
}

#undef VIA_VTABLE

}  // namespace test
