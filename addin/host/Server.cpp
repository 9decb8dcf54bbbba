// The in-process server: class factory, unloading and self-registration.
#include "host/Connect.h"
#include "modAddToINI.h"

#include <olectl.h>

#include <string>

// Per-user type library registration (oleaut32 has it; not every SDK
// header declares it).
extern "C" {
WINOLEAUTAPI RegisterTypeLibForUser(ITypeLib* library, OLECHAR* path, OLECHAR* helpDir);
WINOLEAUTAPI UnRegisterTypeLibForUser(REFGUID libid, WORD major, WORD minor, LCID lcid, SYSKIND kind);
}

LONG gLiveObjects = 0;

namespace {

HMODULE gModule = nullptr;
LONG gLocks = 0;
LONG gFactoryRefs = 0;  // callers' references to the class factory

// A count that a careless caller's extra Release or unlock cannot take below
// zero; the count left.
LONG DecrementNotBelowZero(LONG& count) {
    for (LONG held = count; held > 0; held = count)
        if (InterlockedCompareExchange(&count, held - 1, held) == held) return held - 1;
    return 0;
}

const wchar_t kProgId[] = L"VHQ.Connect";
const wchar_t kDescription[] = L"VH Quilloras";

std::wstring GuidText(const GUID& guid) {
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, 40);
    return text;
}

std::wstring ModulePath() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(gModule, path, MAX_PATH);
    return path;
}

class ClassFactory : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // A static object; a caller's reference still keeps the DLL loaded.
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(InterlockedIncrement(&gFactoryRefs)) + 1; }
    STDMETHODIMP_(ULONG) Release() override { return ULONG(DecrementNotBelowZero(gFactoryRefs)) + 1; }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        Connect* connect = new Connect();
        HRESULT hr = connect->QueryInterface(riid, object);
        connect->Release();
        return hr;
    }
    // An unlock without its lock is ignored: the count never goes below 0.
    STDMETHODIMP LockServer(BOOL lock) override {
        if (lock) {
            InterlockedIncrement(&gLocks);
            return S_OK;
        }
        DecrementNotBelowZero(gLocks);
        return S_OK;
    }
};

ClassFactory gFactory;

bool SetKeyValue(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    HKEY handle = nullptr;
    if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr) != ERROR_SUCCESS)
        return false;
    LONG result = RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 DWORD((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(handle);
    return result == ERROR_SUCCESS;
}

// The VBA editor lists add-ins of its own bitness, and only under the
// current user: 32-bit editors in "Addins", 64-bit ones in "Addins64".
const wchar_t* EditorAddInKey() {
    return sizeof(void*) == 8 ? L"Software\\Microsoft\\VBA\\VBE\\6.0\\Addins64\\VHQ.Connect"
                              : L"Software\\Microsoft\\VBA\\VBE\\6.0\\Addins\\VHQ.Connect";
}

// Lists the add-in in a host's add-in list, not loaded; a load behaviour
// already there is the user's choice and stays.
bool ListAddIn(HKEY root, const wchar_t* path, bool commandLineSafe) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    bool ok = true;
    for (const wchar_t* name : {L"FriendlyName", L"Description"})
        ok &= RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(kDescription),
                             DWORD((wcslen(kDescription) + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    DWORD none = 0;
    if (RegQueryValueExW(key, L"LoadBehavior", nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        ok &= RegSetValueExW(key, L"LoadBehavior", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&none), sizeof none) ==
              ERROR_SUCCESS;
    // The add-in shows a window and menus: no use to a command-line build.
    if (commandLineSafe)
        ok &= RegSetValueExW(key, L"CommandLineSafe", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&none),
                             sizeof none) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

// The Visual Basic 6 IDE lists add-ins from its own key as well as from
// VBAddin.INI, for the machine or for the user. It is a 32-bit program:
// only the 32-bit add-in belongs there.
const wchar_t kIdeAddInKey[] = L"Software\\Microsoft\\Visual Basic\\6.0\\Addins\\VHQ.Connect";
bool ForTheIde() { return sizeof(void*) == 4; }

// Class keys under HKEY_CLASSES_ROOT, or the current user's own classes.
HKEY OpenClassesRoot(bool perUser) {
    if (!perUser) return HKEY_CLASSES_ROOT;
    HKEY handle = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr);
    return handle;
}

HRESULT Register(bool perUser) {
    HKEY root = OpenClassesRoot(perUser);
    if (!root) return SELFREG_E_CLASS;
    std::wstring clsid = L"CLSID\\" + GuidText(CLSID_Connect);
    bool ok = SetKeyValue(root, clsid, nullptr, kDescription) &&
              SetKeyValue(root, clsid + L"\\InprocServer32", nullptr, ModulePath()) &&
              SetKeyValue(root, clsid + L"\\InprocServer32", L"ThreadingModel", L"Apartment") &&
              SetKeyValue(root, clsid + L"\\ProgID", nullptr, kProgId) &&
              SetKeyValue(root, clsid + L"\\TypeLib", nullptr, GuidText(LIBID_VHQ)) &&
              SetKeyValue(root, clsid + L"\\VERSION", nullptr, L"1.0") &&
              SetKeyValue(root, clsid + L"\\Programmable", nullptr, L"") &&
              SetKeyValue(root, kProgId, nullptr, kDescription) &&
              SetKeyValue(root, std::wstring(kProgId) + L"\\CLSID", nullptr, GuidText(CLSID_Connect));
    if (perUser) RegCloseKey(root);
    if (!ok) return SELFREG_E_CLASS;

    ITypeLib* library = LoadOwnTypeLib();
    if (!library) return SELFREG_E_TYPELIB;
    std::wstring path = ModulePath();
    HRESULT hr = perUser ? RegisterTypeLibForUser(library, &path[0], nullptr)
                         : RegisterTypeLib(library, &path[0], nullptr);
    library->Release();
    if (FAILED(hr)) return SELFREG_E_TYPELIB;

    // The IDE's Add-In Manager offers the add-in once it is listed; the VBA
    // editor's once its key is there.
    if (ForTheIde() && !ListAddIn(perUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, kIdeAddInKey, true))
        return SELFREG_E_CLASS;
    if (!ListAddIn(HKEY_CURRENT_USER, EditorAddInKey(), false)) return SELFREG_E_CLASS;
    // Visual Basic 5 reads VBAddin.INI in the Windows folder alone, which
    // only an administrator may write. For the machine that failure fails
    // the registration; for a user it is not theirs to mend, and the IDE's
    // and the editor's own keys list the add-in.
    if (IsAddInEntryMissing() && !RegisterAddIn() && !perUser) {
        DWORD error = GetLastError();
        return error ? HRESULT_FROM_WIN32(error) : E_ACCESSDENIED;
    }
    return S_OK;
}

HRESULT Unregister(bool perUser) {
    HKEY root = OpenClassesRoot(perUser);
    if (!root) return SELFREG_E_CLASS;
    RegDeleteTreeW(root, (L"CLSID\\" + GuidText(CLSID_Connect)).c_str());
    RegDeleteTreeW(root, kProgId);
    if (perUser) RegCloseKey(root);
    SYSKIND kind = sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32;
    if (perUser)
        UnRegisterTypeLibForUser(LIBID_VHQ, 1, 0, 0, kind);
    else
        UnRegisterTypeLib(LIBID_VHQ, 1, 0, 0, kind);
    RegDeleteTreeW(HKEY_CURRENT_USER, EditorAddInKey());
    if (ForTheIde()) RegDeleteTreeW(perUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, kIdeAddInKey);
    return S_OK;
}

}  // namespace

ITypeLib* LoadOwnTypeLib() {
    ITypeLib* library = nullptr;
    std::wstring path = ModulePath();
    if (FAILED(LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library))) return nullptr;
    return library;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        gModule = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (clsid != CLSID_Connect) {
        *object = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return gFactory.QueryInterface(riid, object);
}

STDAPI DllCanUnloadNow() { return gLiveObjects == 0 && gLocks == 0 && gFactoryRefs == 0 ? S_OK : S_FALSE; }

STDAPI DllRegisterServer() { return Register(false); }

STDAPI DllUnregisterServer() { return Unregister(false); }

// regsvr32 /n /i:user registers for the current user alone, without
// administrator rights.
STDAPI DllInstall(BOOL install, LPCWSTR commandLine) {
    bool perUser = commandLine && lstrcmpiW(commandLine, L"user") == 0;
    return install ? Register(perUser) : Unregister(perUser);
}
