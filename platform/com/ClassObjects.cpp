// Class objects of in-process servers: the class's module is found in the
// registry, loaded once and kept until CoFreeUnusedLibraries finds that it
// can go. The object is made on the calling thread (an apartment-threaded
// class thus lives in the caller's apartment).
#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>

#include "Diagnostics.h"
#include "RegistryText.h"
#include "windows.h"

namespace {

// Handle and entry points of one loaded module. Destroying or copying this struct neither closes
// nor reopens the library; only the explicit dlclose() calls do. canUnloadNow stays null when the
// module does not export it, and such a module is never unloaded here.
struct LoadedServer {
    void* library = nullptr;
    LPFNGETCLASSOBJECT getClassObject = nullptr;
    LPFNCANUNLOADNOW canUnloadNow = nullptr;
};

std::mutex g_serversLock;                       // guards g_servers
std::map<std::string, LoadedServer> g_servers;  // by module path

// HKCR\CLSID\{clsid}\InprocServer32's default value, or "" when missing.
std::string ServerPath(REFCLSID clsid) {
    std::u16string path;
    if (!registry::ReadText(HKEY_CLASSES_ROOT, u"CLSID\\" + registry::GuidText(clsid) + u"\\InprocServer32", nullptr,
                            path))
        return std::string();
    return registry::Narrow(path);
}

// Gives server a copy of the cached entry, loading the module on first use. The lock is held from
// lookup to insertion, so two threads asking for the same path cannot both add it. On failure
// server is left as it was and nothing is cached, so the next request tries again.
HRESULT Load(const std::string& path, LoadedServer& server) {
    std::lock_guard<std::mutex> lock(g_serversLock);
    auto it = g_servers.find(path);
    if (it != g_servers.end()) {
        server = it->second;
        return S_OK;
    }
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        LogError("CoGetClassObject() cannot load ", path.c_str(), ": ", dlerror());
        return CO_E_DLLNOTFOUND;
    }
    LoadedServer loaded;
    loaded.library = library;
    loaded.getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(dlsym(library, "DllGetClassObject"));
    loaded.canUnloadNow = reinterpret_cast<LPFNCANUNLOADNOW>(dlsym(library, "DllCanUnloadNow"));
    if (!loaded.getClassObject) {
        dlclose(library);
        return CO_E_ERRORINDLL;
    }
    g_servers[path] = loaded;
    server = loaded;
    return S_OK;
}

}  // namespace

extern "C" {

// The context is a bit mask and may ask for several kinds of server; the in-process bit alone
// decides whether the search goes on. The calling thread must have entered an apartment first.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID, REFIID riid, LPVOID* object) {
    if (!object) return E_INVALIDARG;
    *object = nullptr;
    if (CoGetCurrentApartmentId() == 0) return CO_E_NOTINITIALIZED;
    if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    const std::string path = ServerPath(clsid);
    if (path.empty()) return REGDB_E_CLASSNOTREG;
    LoadedServer server;
    HRESULT hr = Load(path, server);
    if (FAILED(hr)) return hr;
    return server.getClassObject(clsid, riid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, LPVOID* object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // An aggregating outer object has to ask for IUnknown first, since it needs the inner object's
    // own identity interface to control its lifetime.
    if (outer && riid != IID_IUnknown) return E_INVALIDARG;
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    hr = factory->CreateInstance(outer, riid, object);
    // The factory is needed for one call and is released whether or not that call succeeded.
    factory->Release();
    return hr;
}

void CoFreeUnusedLibraries() {
    std::lock_guard<std::mutex> lock(g_serversLock);
    for (auto it = g_servers.begin(); it != g_servers.end();) {
        LoadedServer& server = it->second;
        // S_OK is the module's consent to go; S_FALSE keeps it loaded. The question is asked with
        // g_serversLock held, which is not recursive, so the module must not call back into these
        // functions while answering.
        if (server.canUnloadNow && server.canUnloadNow() == S_OK) {
            dlclose(server.library);
            it = g_servers.erase(it);
        } else {
            ++it;
        }
    }
}

void CoFreeUnusedLibrariesEx(DWORD, DWORD) { CoFreeUnusedLibraries(); }

}  // extern "C"
