// Apartments and thread locales. Each thread's apartment state is its own
// (thread_local); the multithreaded apartment's members are counted so it
// has one id while any thread is in it.
#include <atomic>

#include "windows.h"

namespace {

// A shared id for the multithreaded apartment, never a thread id.
constexpr DWORD kMultithreadedApartmentId = 0xFFFFFFFEu;

struct ThreadApartment {
    int initialisations = 0;  // successful CoInitializeEx calls not yet undone
    bool singleThreaded = false;
};

thread_local ThreadApartment t_apartment;
thread_local LCID t_locale = LOCALE_USER_DEFAULT;

}  // namespace

extern "C" {

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

HRESULT CoInitializeEx(LPVOID, DWORD coInit) {
    const bool singleThreaded = (coInit & COINIT_APARTMENTTHREADED) != 0;
    if (t_apartment.initialisations > 0) {
        if (t_apartment.singleThreaded != singleThreaded) return RPC_E_CHANGED_MODE;
        ++t_apartment.initialisations;
        return S_FALSE;
    }
    t_apartment.singleThreaded = singleThreaded;
    t_apartment.initialisations = 1;
    return S_OK;
}

void CoUninitialize() {
    if (t_apartment.initialisations > 0) --t_apartment.initialisations;
}

DWORD CoGetCurrentApartmentId() {
    if (t_apartment.initialisations == 0) return 0;
    return t_apartment.singleThreaded ? GetCurrentThreadId() : kMultithreadedApartmentId;
}

LCID GetThreadLocale() { return t_locale; }

BOOL SetThreadLocale(LCID locale) {
    t_locale = locale;
    return TRUE;
}

LCID GetUserDefaultLCID() { return LOCALE_USER_DEFAULT; }
LCID GetSystemDefaultLCID() { return LOCALE_SYSTEM_DEFAULT; }

}  // extern "C"
