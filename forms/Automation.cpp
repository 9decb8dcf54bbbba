/*
 * Late-bound automation over IDispatch, per-user settings in the registry and starting programs.
 * Variant owns a VARIANT and ObjectRef one counted interface reference. CallByName looks up a
 * member's DISPID with DispIdOf and hands it to CallByDispId, which, like CallDefault, goes
 * through Invoke. Invoke reverses the arguments and turns a failed call into a RuntimeError.
 * Failures throw RuntimeError with a numbered error: 91 for a null object, 438 for an unknown
 * member, 429 for a class that cannot be created, 13 for a failed conversion, 53 for a program
 * that cannot be started.
 */
#include "Automation.h"

#include "Forms.h"
#include "FormsInternal.h"

namespace forms {

// ---------------------------------------------------------------------------
// Variant and ObjectRef

Variant::Variant(IDispatch* object) {
    // Adds the reference that the destructor's VariantClear releases.
    VariantInit(&v_);
    v_.vt = VT_DISPATCH;
    v_.pdispVal = object;
    if (object) object->AddRef();
}

Variant::Variant(const std::wstring& text) {
    VariantInit(&v_);
    v_.vt = VT_BSTR;
    // The length comes from the string, so embedded zeros survive.
    v_.bstrVal = SysAllocStringLen(text.data(), UINT(text.size()));
}

Variant::Variant(short value) {
    VariantInit(&v_);
    v_.vt = VT_I2;
    v_.iVal = value;
}

Variant::Variant(long value) {
    VariantInit(&v_);
    v_.vt = VT_I4;
    v_.lVal = value;
}

Variant::Variant(bool value) {
    VariantInit(&v_);
    v_.vt = VT_BOOL;
    v_.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

Variant Variant::ByRef(long* target) {
    Variant v;
    // VariantClear leaves the target of a by-reference variant alone, so the long is not owned
    // here.
    v.v_.vt = VT_I4 | VT_BYREF;
    v.v_.plVal = reinterpret_cast<LONG*>(target);
    return v;
}

Variant Variant::Missing() {
    Variant missing;
    missing.v_.vt = VT_ERROR;
    // VT_ERROR with DISP_E_PARAMNOTFOUND is how automation marks an omitted optional argument.
    missing.v_.scode = DISP_E_PARAMNOTFOUND;
    return missing;
}

Variant::Variant(const Variant& other) {
    VariantInit(&v_);
    // VariantCopy duplicates a string and adds a reference to an object, so both variants own
    // their contents.
    VariantCopy(&v_, const_cast<VARIANT*>(&other.v_));
}

Variant& Variant::operator=(const Variant& other) {
    // VariantCopy clears what this variant held before copying.
    if (this != &other) VariantCopy(&v_, const_cast<VARIANT*>(&other.v_));
    return *this;
}

IDispatch* Variant::Object() const {
    if (v_.vt == VT_DISPATCH) return v_.pdispVal;
    // A by-reference object is read through its pointer; no reference is added either way.
    if (v_.vt == (VT_DISPATCH | VT_BYREF) && v_.ppdispVal) return *v_.ppdispVal;
    return nullptr;
}

std::wstring Variant::Text() const {
    VARIANT copy;
    VariantInit(&copy);
    std::wstring text;
    // Any type the system can convert, e.g. a number to its digits; a failed conversion gives an
    // empty string.
    if (SUCCEEDED(VariantChangeType(&copy, const_cast<VARIANT*>(&v_), 0, VT_BSTR)) && copy.bstrVal)
        text.assign(copy.bstrVal, SysStringLen(copy.bstrVal));
    VariantClear(&copy);
    return text;
}

long Variant::Long() const {
    VARIANT copy;
    VariantInit(&copy);
    // The value must convert to a 32-bit integer: "42" gives 42, text that is no number throws 13.
    if (FAILED(VariantChangeType(&copy, const_cast<VARIANT*>(&v_), 0, VT_I4)))
        throw RuntimeError(13, L"Type mismatch");
    return copy.lVal;
}

ObjectRef::ObjectRef(IDispatch* object, bool addRef) : p_(object) {
    // With addRef false the object adopts a reference its caller already counted, as CreateObject
    // does.
    if (p_ && addRef) p_->AddRef();
}

ObjectRef& ObjectRef::operator=(const ObjectRef& other) {
    // Adding before releasing keeps the object alive when both refer to the same one.
    if (other.p_) other.p_->AddRef();
    Release();
    p_ = other.p_;
    return *this;
}

void ObjectRef::Release() {
    if (p_) p_->Release();
    // Cleared so that a second Release, or the destructor after it, does nothing.
    p_ = nullptr;
}

// ---------------------------------------------------------------------------
// Calls

namespace {

[[noreturn]] void ThrowFailure(HRESULT hr, EXCEPINFO* info, const std::wstring& what) {
    std::wstring description;
    if (info) {
        // Some objects fill the description only when asked, through this callback.
        if (info->pfnDeferredFillIn) info->pfnDeferredFillIn(info);
        if (info->bstrDescription) description = info->bstrDescription;
        // The object's own error code replaces the general DISP_E_EXCEPTION.
        if (info->scode) hr = info->scode;
        // The caller owns the strings in EXCEPINFO and must free them.
        SysFreeString(info->bstrDescription);
        SysFreeString(info->bstrSource);
        SysFreeString(info->bstrHelpFile);
    }
    if (description.empty()) description = what + L": " + SystemErrorText(hr);
    throw RuntimeError(hr, description);
}

Variant Invoke(IDispatch* object, DISPID id, const std::wstring& name, WORD flags, std::vector<Variant>& args) {
    // DISPPARAMS holds the arguments last first.
    std::vector<VARIANT> reversed;
    // The VARIANTs are copied bit for bit and own nothing; args keeps ownership for the whole
    // call. Arguments (a, b, c) go in as c, b, a.
    for (auto it = args.rbegin(); it != args.rend(); ++it) reversed.push_back(it->value());
    DISPPARAMS params = {reversed.empty() ? nullptr : reversed.data(), nullptr, UINT(reversed.size()), 0};
    // A property put must name its value, the last written argument, with DISPID_PROPERTYPUT.
    DISPID named = DISPID_PROPERTYPUT;
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        params.rgdispidNamedArgs = &named;
        params.cNamedArgs = 1;
    }
    Variant result;
    EXCEPINFO info = {};
    UINT badArgument = 0;
    HRESULT hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                                (flags & DISPATCH_PROPERTYPUT) ? nullptr : result.get(), &info, &badArgument);
    // EXCEPINFO holds anything only when the object reports DISP_E_EXCEPTION.
    if (FAILED(hr)) ThrowFailure(hr, hr == DISP_E_EXCEPTION ? &info : nullptr, L"Calling " + name);
    return result;
}

}  // namespace

DISPID DispIdOf(IDispatch* object, const std::wstring& name) {
    if (!object) throw RuntimeError(91, L"Object variable or With block variable not set");
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name.c_str())};
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) throw RuntimeError(438, L"Object doesn't support this property or method: " + name);
    return id;
}

Variant CallByDispId(IDispatch* object, DISPID id, const std::wstring& name, CallType type, std::vector<Variant> args) {
    if (!object) throw RuntimeError(91, L"Object variable or With block variable not set");
    WORD flags = WORD(type);
    // A method call and a property read both go out with both flags, so a member answers either
    // way; vbLet stays a property put.
    if (type == vbMethod || type == vbGet) flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
    return Invoke(object, id, name, flags, args);
}

Variant CallByName(IDispatch* object, const std::wstring& name, CallType type, std::vector<Variant> args) {
    return CallByDispId(object, DispIdOf(object, name), name, type, std::move(args));
}

Variant CallDefault(IDispatch* object, std::vector<Variant> args) {
    if (!object) throw RuntimeError(91, L"Object variable or With block variable not set");
    // DISPID_VALUE names an object's default member.
    return Invoke(object, DISPID_VALUE, L"the default member", DISPATCH_METHOD | DISPATCH_PROPERTYGET, args);
}

ObjectRef CreateObject(const std::wstring& progId) {
    // COM is started on the thread that first asks for an object, as it is
    // for any program of this kind; a thread that started it already keeps
    // its own choice.
    thread_local HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    (void)started;
    // The thread_local start runs once per thread; a thread already in another apartment model
    // keeps it, and the result is ignored.
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(progId.c_str(), &clsid);
    IDispatch* object = nullptr;
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_SERVER, IID_IDispatch, reinterpret_cast<void**>(&object));
    if (FAILED(hr))
        throw RuntimeError(429, L"ActiveX component can't create object " + progId + L" (" + SystemErrorText(hr) +
                                    L")");
    // CoCreateInstance already counted the reference the ObjectRef takes over.
    return ObjectRef(object, false);
}

// ---------------------------------------------------------------------------
// Program settings

namespace {
std::wstring SettingsKey(const std::wstring& app, const std::wstring& section) {
    return L"Software\\VB and VBA Program Settings\\" + app + L"\\" + section;
}
}  // namespace

std::wstring GetSetting(const std::wstring& app, const std::wstring& section, const std::wstring& key,
                        const std::wstring& defaultValue) {
    std::wstring path = SettingsKey(app, section);
    DWORD size = 0;
    // The first read asks only for the size in bytes, terminator included; a missing key or value,
    // a value of another type, or one with no room for a character gives the default.
    if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), key.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &size) !=
            ERROR_SUCCESS ||
        size < sizeof(wchar_t))
        return defaultValue;
    std::wstring value(size / sizeof(wchar_t), L'\0');
    // Should the value change between the two reads, a failed second read also gives the default.
    if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), key.c_str(), RRF_RT_REG_SZ, nullptr, &value[0], &size) !=
        ERROR_SUCCESS)
        return defaultValue;
    // Trimmed at the first zero, as the value's byte size may count more than its text.
    value.resize(wcslen(value.c_str()));
    return value;
}

void SaveSetting(const std::wstring& app, const std::wstring& section, const std::wstring& key,
                 const std::wstring& value) {
    HKEY handle = nullptr;
    std::wstring path = SettingsKey(app, section);
    // Creates any missing keys on the path, with only the right to set values.
    LONG result = RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle,
                                  nullptr);
    // The Win32 error code becomes the RuntimeError's number.
    if (result != ERROR_SUCCESS) throw RuntimeError(result, L"Cannot save the setting: " + SystemErrorText(result));
    result = RegSetValueExW(handle, key.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            DWORD((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(handle);
    if (result != ERROR_SUCCESS) throw RuntimeError(result, L"Cannot save the setting: " + SystemErrorText(result));
}

// ---------------------------------------------------------------------------
// Processes

DWORD Shell(const std::wstring& programFile, int windowStyle) {
    // Quoted, so that the program sees its own path as its first argument even when the path holds
    // spaces.
    std::wstring commandLine = L"\"" + programFile + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = WORD(windowStyle);
    PROCESS_INFORMATION info = {};
    // Given the application name, CreateProcessW starts that file and searches nowhere else.
    if (!CreateProcessW(programFile.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info)) {
        DWORD error = GetLastError();
        // Every failure is reported as error 53, with the system's own text.
        throw RuntimeError(53, L"File not found: " + programFile + L" (" + SystemErrorText(long(error)) + L")");
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    // The handles are closed at once: only the process id goes back, and nothing waits for the
    // program.
    return info.dwProcessId;
}

std::wstring ModuleFolder() {
    HMODULE module = nullptr;
    // The address of this function finds the module that holds it, exe or dll; the reference count
    // is left unchanged, so there is nothing to free.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ModuleFolder), &module);
    std::wstring path = internal::ModuleFilePath(module);
    size_t slash = path.find_last_of(L'\\');
    std::wstring dir = slash == std::wstring::npos ? L"" : path.substr(0, slash);
    // "C:\app.exe" gives "C:\", "C:\dir\app.exe" gives "C:\dir".
    if (dir.size() == 2 && dir[1] == L':') dir += L'\\';
    return dir;
}

}  // namespace forms
