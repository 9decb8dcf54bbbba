// Late-bound automation, per-user program settings and starting programs:
// the run-time services the add-in and the help rely on.
#pragma once

#include <oaidl.h>
#include <windows.h>

#include <string>
#include <vector>

namespace forms {

// A VARIANT that owns what it holds.
class Variant {
public:
    Variant() { VariantInit(&v_); }
    Variant(IDispatch* object);  // adds a reference; null gives Nothing
    Variant(const std::wstring& text);
    Variant(const wchar_t* text) : Variant(std::wstring(text)) {}
    Variant(short value);
    Variant(long value);
    Variant(bool value);
    Variant(const Variant& other);
    // An optional argument left out, as a positional call passes it.
    static Variant Missing();
    // An argument the callee writes into (ByRef ... As Long); the long must
    // outlive the call.
    static Variant ByRef(long* target);
    Variant& operator=(const Variant& other);
    ~Variant() { VariantClear(&v_); }

    VARIANT* get() { return &v_; }
    const VARIANT& value() const { return v_; }
    // The object it holds (no reference added), or null.
    IDispatch* Object() const;
    std::wstring Text() const;
    // As a 32-bit number; throws RuntimeError when it is none.
    long Long() const;

private:
    VARIANT v_;
};

// A counted reference to an automation object.
class ObjectRef {
public:
    ObjectRef() = default;
    explicit ObjectRef(IDispatch* object, bool addRef = true);
    ObjectRef(const ObjectRef& other) : ObjectRef(other.p_) {}
    ObjectRef& operator=(const ObjectRef& other);
    ~ObjectRef() { Release(); }
    void Release();
    IDispatch* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    IDispatch* p_ = nullptr;
};

// A new object of a registered class; throws RuntimeError when there is none.
ObjectRef CreateObject(const std::wstring& progId);

enum CallType { vbMethod = DISPATCH_METHOD, vbGet = DISPATCH_PROPERTYGET, vbLet = DISPATCH_PROPERTYPUT };

// Calls a member by name (arguments in their written order); a failure
// throws RuntimeError with the object's own description when it gives one.
Variant CallByName(IDispatch* object, const std::wstring& name, CallType type, std::vector<Variant> args = {});
// A member's DISPID, looked up once by a caller that calls it often;
// throws RuntimeError when the object has no such member.
DISPID DispIdOf(IDispatch* object, const std::wstring& name);
// Calls a member by the DISPID DispIdOf gave (the name is for messages).
Variant CallByDispId(IDispatch* object, DISPID id, const std::wstring& name, CallType type, std::vector<Variant> args = {});
// The default member (for example a collection's item).
Variant CallDefault(IDispatch* object, std::vector<Variant> args);

// Per-user program settings, kept where Visual Basic programs keep them:
// HKEY_CURRENT_USER\Software\VB and VBA Program Settings\<app>\<section>.
std::wstring GetSetting(const std::wstring& app, const std::wstring& section, const std::wstring& key,
                        const std::wstring& defaultValue);
void SaveSetting(const std::wstring& app, const std::wstring& section, const std::wstring& key,
                 const std::wstring& value);

// Starts a program file by its full path (no search, no command line of
// anyone else's) with a window style (1: normal with the focus); does not
// wait. Throws RuntimeError when it cannot be started.
DWORD Shell(const std::wstring& programFile, int windowStyle);

// The folder of the module (exe or dll) this code is part of; a trailing
// "\" only at a drive root.
std::wstring ModuleFolder();

}  // namespace forms
