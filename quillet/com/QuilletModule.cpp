// The module libquillet.so as an in-process COM server: its one class, the
// standard exports, and per-user installation.
#include <atlbase.h>

#include <cctype>

#include "QuilletCtrlImpl.h"
#include "QuilletResourceIds.h"

#define QUILLET_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

class QuilletModule : public CAtlDllModuleT<QuilletModule> {
public:
    DECLARE_REGISTRY_APPID_RESOURCEID(IDR_QUILLET, APPID_Quillet)
};

QuilletModule g_module;

// Enters the class in ATL's object map, which the module walks to find class factories and to
// register; without the entry the CLSID would be unknown to it.
OBJECT_ENTRY_AUTO(CLSID_QuilletCtrl, QuilletCtrlImpl)

// "user" in any case, and nothing more.
bool IsUserCommand(LPCWSTR commandLine) {
    static const char16_t kUser[] = u"user";
    if (!commandLine) return false;
    size_t i = 0;
    for (; kUser[i]; ++i) {
        // A shorter text stops in this loop too: its terminating zero differs from the expected
        // letter, so nothing past its end is read.
        char16_t c = commandLine[i];
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != kUser[i]) return false;
    }
    // "USER" passes; "users" matches four letters, then fails here on the last one.
    return commandLine[i] == 0;
}

// Runs a registration with the thread's locale set to the system default.
template <typename Call>
HRESULT InSystemLocale(Call call) {
    const LCID saved = GetThreadLocale();
    SetThreadLocale(LOCALE_SYSTEM_DEFAULT);
    HRESULT hr = call();
    SetThreadLocale(saved);
    return hr;
}

}  // namespace

QUILLET_EXPORT HRESULT DllCanUnloadNow() { return g_module.DllCanUnloadNow(); }

QUILLET_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
    return g_module.DllGetClassObject(clsid, riid, object);
}

QUILLET_EXPORT HRESULT DllRegisterServer() {
    return InSystemLocale([] { return g_module.DllRegisterServer(); });
}

QUILLET_EXPORT HRESULT DllUnregisterServer() {
    return InSystemLocale([] { return g_module.DllUnregisterServer(); });
}

QUILLET_EXPORT HRESULT DllInstall(BOOL install, LPCWSTR commandLine) {
    const bool perUser = IsUserCommand(commandLine);
    // Set before any registry work: ATL then writes under the current user's classes.
    if (perUser) AtlSetPerUserRegistration(true);
    HRESULT hr;
    if (install) {
        hr = DllRegisterServer();
        // Takes back a half-done registration while the per-user switch still holds, so the same
        // place is cleaned; hr keeps the original failure.
        if (FAILED(hr)) DllUnregisterServer();
    } else {
        hr = DllUnregisterServer();
    }
    if (perUser) AtlSetPerUserRegistration(false);
    return hr;
}
