#pragma once
// The COM runtime: HRESULT codes, GUIDs and their texts, apartments, task
// memory, and finding and loading in-process servers through the registry
// (HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32, whose default value is the
// module's path; the module exports DllGetClassObject and DllCanUnloadNow).
//
// Apartments: CoInitializeEx makes the calling thread an apartment of its
// own (COINIT_APARTMENTTHREADED) or joins the process's multithreaded
// apartment; calls are counted and CoUninitialize undoes one. Objects of
// apartment-threaded classes belong to the thread that created them; a call
// from another thread is refused with RPC_E_WRONG_THREAD (the objects check
// it themselves, the control framework does so for its objects).
#include "wtypes.h"
#include "unknwn.h"

#define EXTERN_C extern "C"
#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHOD_(type, method) virtual type STDMETHODCALLTYPE method
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE
#define STDAPI_(type) extern "C" type
#define PURE = 0
#define interface struct

#define SEVERITY_SUCCESS 0
#define SEVERITY_ERROR 1
#define FACILITY_NULL 0
#define FACILITY_RPC 1
#define FACILITY_DISPATCH 2
#define FACILITY_STORAGE 3
#define FACILITY_ITF 4
#define FACILITY_WIN32 7
#define HRESULT_CODE(hr) ((hr)&0xFFFF)
#define HRESULT_FACILITY(hr) (((hr) >> 16) & 0x1fff)
#define HRESULT_FROM_WIN32(x) \
    ((HRESULT)(x) <= 0 ? ((HRESULT)(x)) : ((HRESULT)(((x)&0x0000FFFF) | (FACILITY_WIN32 << 16) | 0x80000000)))

#define E_ABORT ((HRESULT)0x80004004L)
#define E_ACCESSDENIED ((HRESULT)0x80070005L)
#define E_HANDLE ((HRESULT)0x80070006L)
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0L)
#define CO_E_ALREADYINITIALIZED ((HRESULT)0x800401F1L)
#define CO_E_CLASSSTRING ((HRESULT)0x800401F3L)
#define CO_E_DLLNOTFOUND ((HRESULT)0x800401F8L)
#define CO_E_ERRORINDLL ((HRESULT)0x800401F9L)
#define CO_E_APPNOTFOUND ((HRESULT)0x800401F5L)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110L)
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111L)
#define REGDB_E_READREGDB ((HRESULT)0x80040150L)
#define REGDB_E_WRITEREGDB ((HRESULT)0x80040151L)
#define REGDB_E_KEYMISSING ((HRESULT)0x80040152L)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154L)
#define REGDB_E_IIDNOTREG ((HRESULT)0x80040155L)
#define RPC_E_CHANGED_MODE ((HRESULT)0x80010106L)
#define RPC_E_WRONG_THREAD ((HRESULT)0x8001010EL)
#define OLE_E_NOCONNECTION ((HRESULT)0x80040004L)
#define OLE_E_NOTRUNNING ((HRESULT)0x80040005L)
#define OLE_E_ADVISENOTSUPPORTED ((HRESULT)0x80040003L)
#define OLE_E_ENUM_NOMORE ((HRESULT)0x80040002L)
#define OLE_S_USEREG ((HRESULT)0x00040000L)
#define OLEOBJ_S_INVALIDVERB ((HRESULT)0x00040180L)
#define OLEOBJ_E_NOVERBS ((HRESULT)0x80040180L)
#define OLEOBJ_E_INVALIDVERB ((HRESULT)0x80040181L)
#define DV_E_FORMATETC ((HRESULT)0x80040064L)
#define DV_E_LINDEX ((HRESULT)0x80040068L)
#define DV_E_DVASPECT ((HRESULT)0x8004006BL)
#define VIEW_E_DRAW ((HRESULT)0x80040140L)
#define INPLACE_E_NOTOOLSPACE ((HRESULT)0x800401A1L)
#define STG_E_FILENOTFOUND ((HRESULT)0x80030002L)
#define STG_E_INVALIDPARAMETER ((HRESULT)0x80030057L)
#define STG_E_CANTSAVE ((HRESULT)0x80030103L)

enum COINIT {
    COINIT_APARTMENTTHREADED = 0x2,
    COINIT_MULTITHREADED = 0x0,
    COINIT_DISABLE_OLE1DDE = 0x4,
    COINIT_SPEED_OVER_MEMORY = 0x8
};

enum CLSCTX {
    CLSCTX_INPROC_SERVER = 0x1,
    CLSCTX_INPROC_HANDLER = 0x2,
    CLSCTX_LOCAL_SERVER = 0x4,
    CLSCTX_REMOTE_SERVER = 0x10,
    CLSCTX_ALL = 0x17,
    CLSCTX_INPROC = 0x3,
    CLSCTX_SERVER = 0x15
};

// Standard interface and class ids.
#ifndef QUILLET_GUID_NULL_DEFINED
#define QUILLET_GUID_NULL_DEFINED
inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
#endif
inline constexpr IID IID_NULL = GUID_NULL;
inline constexpr CLSID CLSID_NULL = GUID_NULL;
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
inline bool IsEqualIID(REFIID a, REFIID b) { return a == b; }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b; }

// Makes objects of one class.
struct IClassFactory : public IUnknown {
    // A new object answering riid; with an outer unknown, an aggregated one
    // (then riid must be IID_IUnknown). CLASS_E_NOAGGREGATION when the class
    // cannot be aggregated, E_OUTOFMEMORY when memory runs out.
    virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
    // Keeps the server's module loaded (lock true) or lets it go.
    virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) = 0;
};
typedef IClassFactory* LPCLASSFACTORY;

typedef HRESULT(STDMETHODCALLTYPE* LPFNGETCLASSOBJECT)(REFCLSID, REFIID, LPVOID*);
typedef HRESULT(STDMETHODCALLTYPE* LPFNCANUNLOADNOW)();

#include "objidl.h"
#include "oleauto.h"

extern "C" {
// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" (hex digits of either case) to a
// GUID; CO_E_CLASSSTRING for any other text (IIDFromString: E_INVALIDARG).
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid);
HRESULT IIDFromString(LPCOLESTR text, LPIID iid);
// Writes the braced upper-case form (38 characters and the NUL); returns
// the characters written with the NUL, or 0 when size is below 39.
int StringFromGUID2(REFGUID guid, LPOLESTR text, int size);
// The braced form in task memory (free with CoTaskMemFree).
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text);
HRESULT StringFromIID(REFIID iid, LPOLESTR* text);

LPVOID CoTaskMemAlloc(size_t size);
LPVOID CoTaskMemRealloc(LPVOID block, size_t size);
void CoTaskMemFree(LPVOID block);

// S_OK for the thread's first call, S_FALSE for each further call of the
// same model, RPC_E_CHANGED_MODE (not counted) for a call of the other model.
HRESULT CoInitialize(LPVOID reserved);
HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
// Undoes one successful CoInitializeEx of the calling thread.
void CoUninitialize();
// The calling thread's apartment id: 0 outside any apartment; one shared
// id for the multithreaded apartment; the thread id for its own apartment.
DWORD CoGetCurrentApartmentId();

// Finds the class's InprocServer32 module in HKEY_CLASSES_ROOT, loads it
// (once per process until CoFreeUnusedLibraries lets it go) and asks its
// DllGetClassObject. CO_E_NOTINITIALIZED outside an apartment,
// REGDB_E_CLASSNOTREG without a registration, CO_E_DLLNOTFOUND when the
// module does not load, CO_E_ERRORINDLL without the export. Only
// CLSCTX_INPROC_SERVER is served.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID serverInfo, REFIID riid, LPVOID* object);
// CoGetClassObject for IClassFactory, then CreateInstance.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, LPVOID* object);
// Asks each module loaded by CoGetClassObject whether it can go
// (DllCanUnloadNow) and unloads those that answer S_OK.
void CoFreeUnusedLibraries();
void CoFreeUnusedLibrariesEx(DWORD delay, DWORD reserved);

// The thread's locale for text conversions (LOCALE_SYSTEM_DEFAULT at first).
LCID GetThreadLocale();
BOOL SetThreadLocale(LCID locale);
LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();
}
