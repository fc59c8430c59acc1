#pragma once
// The control framework's base: the module (its lock count, its object map,
// registration from its REGISTRY resources), smart interface pointers and
// the per-user registration switch.
//
// Threads: the lock count is atomic; the object map is filled while the
// module loads and only read afterwards. Registration runs on the caller's
// thread.
#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>
#include <olectl.h>

#define ATL_NO_VTABLE
#define offsetofclass(base, derived) ((DWORD_PTR)(static_cast<base*>(reinterpret_cast<derived*>(8))) - 8)

namespace ATL {

// One class the module serves: made by its class factory, registered by its
// script.
struct _ATL_OBJMAP_ENTRY {
    const CLSID* pclsid;
    HRESULT (*pfnUpdateRegistry)(BOOL doRegister);
    HRESULT (*pfnGetClassObject)(REFIID riid, void** object);
};

// A replacement of the registry scripts: "%KEY%" becomes value.
typedef std::vector<std::pair<std::u16string, std::u16string>> RegistryReplacements;

// Runs the registry script REGISTRY `id` of module (with the replacements
// and %MODULE% for the module's path): registering creates its keys and
// values; unregistering removes them as the script's NoRemove and
// ForceRemove marks say. The first failure is returned.
HRESULT AtlUpdateRegistryFromResource(HMODULE module, UINT id, BOOL doRegister,
                                      const RegistryReplacements& replacements);
// Registration into the current user's classes (HKEY_CLASSES_ROOT mapped
// onto HKEY_CURRENT_USER\Software\Classes) while set.
HRESULT AtlSetPerUserRegistration(bool perUser);
HRESULT AtlGetPerUserRegistration(bool* perUser);
// The module containing address, and its path.
HMODULE AtlModuleOf(const void* address);
std::u16string AtlModulePath(HMODULE module);

// The classes of this module (filled by OBJECT_ENTRY_AUTO while the module
// loads). Each module has its own list and lock count: these templates are
// compiled into each module with hidden visibility.
inline std::vector<_ATL_OBJMAP_ENTRY>& AtlObjectMap() {
    static std::vector<_ATL_OBJMAP_ENTRY> map;
    return map;
}

// The module's lock count: live objects plus server locks.
inline std::atomic<LONG>& AtlModuleLockCount() {
    static std::atomic<LONG> count{0};
    return count;
}
inline LONG AtlModuleLock() { return ++AtlModuleLockCount(); }
inline LONG AtlModuleUnlock() { return --AtlModuleLockCount(); }

// An in-process server module: the standard exports' behaviour. T provides
// UpdateRegistryAppId (DECLARE_REGISTRY_APPID_RESOURCEID).
template <class T>
class CAtlDllModuleT {
public:
    HRESULT DllCanUnloadNow() { return AtlModuleLockCount() == 0 ? S_OK : S_FALSE; }
    LONG GetLockCount() const { return AtlModuleLockCount(); }

    HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
        if (!object) return E_POINTER;
        *object = nullptr;
        for (const _ATL_OBJMAP_ENTRY& entry : AtlObjectMap())
            if (*entry.pclsid == clsid) return entry.pfnGetClassObject(riid, object);
        return CLASS_E_CLASSNOTAVAILABLE;
    }

    // The module script, then each class's script, then the type library;
    // the first failure stops it.
    HRESULT DllRegisterServer(BOOL registerTypeLib = TRUE) {
        HRESULT hr = T::UpdateRegistryAppId(TRUE);
        for (const _ATL_OBJMAP_ENTRY& entry : AtlObjectMap()) {
            if (FAILED(hr)) return hr;
            hr = entry.pfnUpdateRegistry(TRUE);
        }
        if (SUCCEEDED(hr) && registerTypeLib) hr = RegisterTypeLibrary(true);
        return hr;
    }

    // Each class's entries and the type library, then the module script.
    HRESULT DllUnregisterServer(BOOL unregisterTypeLib = TRUE) {
        HRESULT hr = S_OK;
        for (const _ATL_OBJMAP_ENTRY& entry : AtlObjectMap()) {
            hr = entry.pfnUpdateRegistry(FALSE);
            if (FAILED(hr)) return hr;
        }
        if (unregisterTypeLib) {
            hr = RegisterTypeLibrary(false);
            if (FAILED(hr)) return hr;
        }
        return T::UpdateRegistryAppId(FALSE);
    }

    static HMODULE ModuleHandle() { return AtlModuleOf(reinterpret_cast<const void*>(&ModuleHandle)); }

private:
    HRESULT RegisterTypeLibrary(bool doRegister) {
        bool perUser = false;
        AtlGetPerUserRegistration(&perUser);
        std::u16string path = AtlModulePath(ModuleHandle());
        ITypeLib* lib = nullptr;
        HRESULT hr = LoadTypeLib(path.c_str(), &lib);
        if (FAILED(hr)) return hr;
        TLIBATTR* attr = nullptr;
        hr = lib->GetLibAttr(&attr);
        if (SUCCEEDED(hr)) {
            if (doRegister)
                hr = perUser ? RegisterTypeLibForUser(lib, path.data(), nullptr)
                             : RegisterTypeLib(lib, path.c_str(), nullptr);
            else
                hr = perUser ? UnRegisterTypeLibForUser(attr->guid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid,
                                                        attr->syskind)
                             : UnRegisterTypeLib(attr->guid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid,
                                                 attr->syskind);
            lib->ReleaseTLibAttr(attr);
        }
        lib->Release();
        return hr;
    }
};

// The module script: REGISTRY resid with %APPID% replaced.
#define DECLARE_REGISTRY_APPID_RESOURCEID(resid, appid)                                     \
    static HRESULT UpdateRegistryAppId(BOOL doRegister) {                                   \
        return ATL::AtlUpdateRegistryFromResource(ModuleHandle(), resid, doRegister,        \
                                                  {{u"APPID", AtlGuidText(appid)}}); \
    }

// "{...}" of a GUID, for the replacements of the scripts.
inline std::u16string AtlGuidText(REFGUID guid) {
    OLECHAR text[39];
    StringFromGUID2(guid, text, 39);
    return std::u16string(text);
}

// The decimal text of a number, for the replacements of the scripts.
inline std::u16string AtlNumberText(DWORD number) {
    std::string digits = std::to_string(number);
    return std::u16string(digits.begin(), digits.end());
}

// An owning interface pointer.
template <class T>
class CComPtr {
public:
    CComPtr() = default;
    CComPtr(T* pointer) : p(pointer) {
        if (p) p->AddRef();
    }
    CComPtr(const CComPtr& other) : CComPtr(other.p) {}
    CComPtr& operator=(const CComPtr& other) {
        CComPtr copy(other);
        std::swap(p, copy.p);
        return *this;
    }
    ~CComPtr() { Release(); }
    void Release() {
        if (p) {
            T* old = p;
            p = nullptr;
            old->Release();
        }
    }
    T** operator&() { return &p; }
    T* operator->() const { return p; }
    operator T*() const { return p; }
    T* Detach() {
        T* old = p;
        p = nullptr;
        return old;
    }

    T* p = nullptr;
};

}  // namespace ATL

using namespace ATL;
