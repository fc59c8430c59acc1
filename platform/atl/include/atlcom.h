#pragma once
// COM objects of the control framework: the object root with the interface
// map, the object classes (plain and aggregated), class factories, dispatch
// over the type library, connection points and class information.
//
// Threads: objects of CComSingleThreadModel belong to the thread that made
// them (their apartment); CheckApartment refuses calls from any other
// thread with RPC_E_WRONG_THREAD. Reference counts are atomic.
#include <atomic>
#include <new>
#include <vector>

#include "atlbase.h"

namespace ATL {

class CComSingleThreadModel {
public:
    static ULONG Increment(std::atomic<LONG>& value) { return static_cast<ULONG>(++value); }
    static ULONG Decrement(std::atomic<LONG>& value) { return static_cast<ULONG>(--value); }
};
typedef CComSingleThreadModel CComMultiThreadModel;

// One entry of an interface map: an interface id and the offset of that
// interface in the object (piid null ends the map).
struct _ATL_INTMAP_ENTRY {
    const IID* piid;
    DWORD_PTR dw;
};

class CComObjectRootBase {
public:
    virtual ~CComObjectRootBase() = default;
    HRESULT FinalConstruct() { return S_OK; }
    void FinalRelease() {}
    void SetVoid(void*) {}

    // Finds iid in the map (IID_IUnknown: the first entry).
    static HRESULT InternalQueryInterface(void* self, const _ATL_INTMAP_ENTRY* entries, REFIID iid, void** object) {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown) {
            auto* unknown = reinterpret_cast<IUnknown*>(static_cast<char*>(self) + entries[0].dw);
            unknown->AddRef();
            *object = unknown;
            return S_OK;
        }
        for (const _ATL_INTMAP_ENTRY* entry = entries; entry->piid; ++entry) {
            if (*entry->piid != iid) continue;
            auto* answer = reinterpret_cast<IUnknown*>(static_cast<char*>(self) + entry->dw);
            answer->AddRef();
            *object = answer;
            return S_OK;
        }
        return E_NOINTERFACE;
    }

    // Aggregation: the controlling unknown, null for a plain object.
    IUnknown* m_pOuterUnknown = nullptr;
    std::atomic<LONG> m_dwRef{0};
};

template <class ThreadModel>
class CComObjectRootEx : public CComObjectRootBase {
public:
    CComObjectRootEx() : m_apartmentThread(GetCurrentThreadId()) {}
    ULONG InternalAddRef() { return ThreadModel::Increment(m_dwRef); }
    ULONG InternalRelease() { return ThreadModel::Decrement(m_dwRef); }
    // S_OK on the thread that made the object, RPC_E_WRONG_THREAD elsewhere.
    HRESULT CheckApartment() const { return GetCurrentThreadId() == m_apartmentThread ? S_OK : RPC_E_WRONG_THREAD; }
    void Lock() {}
    void Unlock() {}

private:
    DWORD m_apartmentThread;
};

#define BEGIN_COM_MAP(x)                                                 \
public:                                                                  \
    typedef x _ComMapClass;                                              \
    HRESULT _InternalQueryInterface(REFIID iid, void** object) {         \
        return InternalQueryInterface(this, _GetEntries(), iid, object); \
    }                                                                    \
    static const ATL::_ATL_INTMAP_ENTRY* _GetEntries() {                 \
        static const ATL::_ATL_INTMAP_ENTRY entries[] = {
#define COM_INTERFACE_ENTRY(x) {&IID_##x, offsetofclass(x, _ComMapClass)},
#define COM_INTERFACE_ENTRY_IID(iid, x) {&iid, offsetofclass(x, _ComMapClass)},
#define COM_INTERFACE_ENTRY2(x, x2) \
    {&IID_##x, (DWORD_PTR)(static_cast<x*>(static_cast<x2*>(reinterpret_cast<_ComMapClass*>(8)))) - 8},
#define END_COM_MAP()                               \
    { nullptr, 0 }                                  \
    }                                               \
    ;                                               \
    return entries;                                 \
    }                                               \
    ULONG STDMETHODCALLTYPE AddRef() override = 0;  \
    ULONG STDMETHODCALLTYPE Release() override = 0; \
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override = 0;

// A plain object: its own reference count, and one module lock while it lives.
template <class Base>
class CComObject : public Base {
public:
    CComObject() { AtlModuleLock(); }
    ~CComObject() override {
        this->FinalRelease();
        AtlModuleUnlock();
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return this->InternalAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = this->InternalRelease();
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        return this->_InternalQueryInterface(iid, object);
    }
    // A new object with no reference yet; E_OUTOFMEMORY or FinalConstruct's failure.
    static HRESULT CreateInstance(CComObject** made) {
        if (!made) return E_POINTER;
        *made = new (std::nothrow) CComObject();
        if (!*made) return E_OUTOFMEMORY;
        (*made)->InternalAddRef();
        HRESULT hr = (*made)->FinalConstruct();
        (*made)->InternalRelease();
        if (FAILED(hr)) {
            delete *made;
            *made = nullptr;
        }
        return hr;
    }
};

// The inner part of an aggregated object: every IUnknown call goes to the outer.
template <class Base>
class CComContainedObject : public Base {
public:
    explicit CComContainedObject(IUnknown* outer) { this->m_pOuterUnknown = outer; }
    ULONG STDMETHODCALLTYPE AddRef() override { return this->m_pOuterUnknown->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return this->m_pOuterUnknown->Release(); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        return this->m_pOuterUnknown->QueryInterface(iid, object);
    }
};

// An aggregated object: the non-delegating unknown the outer object holds,
// owning the contained object. One module lock while it lives.
template <class Contained>
class CComAggObject : public IUnknown, public CComObjectRootEx<CComSingleThreadModel> {
public:
    explicit CComAggObject(IUnknown* outer) : m_contained(outer) { AtlModuleLock(); }
    virtual ~CComAggObject() {
        m_contained.FinalRelease();
        AtlModuleUnlock();
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InternalAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = InternalRelease();
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown) {
            *object = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return m_contained._InternalQueryInterface(iid, object);
    }
    HRESULT FinalConstruct() { return m_contained.FinalConstruct(); }

    CComContainedObject<Contained> m_contained;
};

// Makes an object of T, aggregated when outer is given; its answer for riid.
template <class T>
HRESULT AtlCreateObject(IUnknown* outer, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) {
        if (riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
        auto* made = new (std::nothrow) CComAggObject<T>(outer);
        if (!made) return E_OUTOFMEMORY;
        made->InternalAddRef();
        HRESULT hr = made->FinalConstruct();
        if (SUCCEEDED(hr)) hr = made->QueryInterface(riid, object);
        made->Release();
        return hr;
    }
    CComObject<T>* made = nullptr;
    HRESULT hr = CComObject<T>::CreateInstance(&made);
    if (FAILED(hr)) return hr;
    made->InternalAddRef();
    hr = made->QueryInterface(riid, object);
    made->Release();
    return hr;
}

// The class factory of one class: a static object of the module; its
// references and LockServer hold module locks.
class CComClassFactory : public IClassFactory {
public:
    typedef HRESULT (*Creator)(IUnknown* outer, REFIID riid, void** object);
    explicit CComClassFactory(Creator creator) : m_creator(creator) {}

    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(AtlModuleLock()); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(AtlModuleUnlock()); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
        AddRef();
        *object = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (CoGetCurrentApartmentId() == 0 && object) {
            *object = nullptr;
            return CO_E_NOTINITIALIZED;
        }
        return m_creator(outer, riid, object);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        if (lock)
            AtlModuleLock();
        else
            AtlModuleUnlock();
        return S_OK;
    }

private:
    Creator m_creator;
};

// A creatable class with its class id; its factory makes plain or
// aggregated objects.
template <class T, const CLSID* pclsid>
class CComCoClass {
public:
    static const CLSID& WINAPI GetObjectCLSID() { return *pclsid; }
    static HRESULT GetClassObject(REFIID riid, void** object) {
        static CComClassFactory factory(&AtlCreateObject<T>);
        return factory.QueryInterface(riid, object);
    }
};

// Adds the class to the module's object map while the module loads.
template <class T>
struct AtlObjectMapEntry {
    AtlObjectMapEntry() { AtlObjectMap().push_back({&T::GetObjectCLSID(), &T::UpdateRegistry, &T::GetClassObject}); }
};
#define OBJECT_ENTRY_AUTO(clsid, class) static ATL::AtlObjectMapEntry<class> __objMap_##class;

// Holds the type information of one interface of the module's type
// library, loaded from the module's TYPELIB 1 on first use.
class CComTypeInfoHolder {
public:
    CComTypeInfoHolder(const GUID* iid, const void* anchor) : m_iid(iid), m_anchor(anchor) {}
    ~CComTypeInfoHolder() {
        if (m_info) m_info->Release();
    }
    CComTypeInfoHolder(const CComTypeInfoHolder&) = delete;
    CComTypeInfoHolder& operator=(const CComTypeInfoHolder&) = delete;

    HRESULT GetTI(ITypeInfo** info) {
        if (!m_info) {
            ITypeLib* lib = nullptr;
            HRESULT hr = LoadTypeLib(AtlModulePath(AtlModuleOf(m_anchor)).c_str(), &lib);
            if (FAILED(hr)) return hr;
            hr = lib->GetTypeInfoOfGuid(*m_iid, &m_info);
            lib->Release();
            if (FAILED(hr)) return hr;
        }
        m_info->AddRef();
        *info = m_info;
        return S_OK;
    }

private:
    const GUID* m_iid;
    const void* m_anchor;  // an address inside the module
    ITypeInfo* m_info = nullptr;
};

// IDispatch of a dual interface, through the type library's information.
// Calls from another apartment's thread are refused.
template <class T, class Dual, const IID* piid>
class IDispatchImpl : public Dual {
public:
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
        if (!info) return E_POINTER;
        *info = nullptr;
        if (index != 0) return DISP_E_BADINDEX;
        return Holder().GetTI(info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* dispids) override {
        HRESULT hr = static_cast<T*>(this)->CheckApartment();
        if (FAILED(hr)) return hr;
        if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        CComPtr<ITypeInfo> info;
        hr = Holder().GetTI(&info);
        return FAILED(hr) ? hr : info->GetIDsOfNames(names, count, dispids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* exception, UINT* argError) override {
        HRESULT hr = static_cast<T*>(this)->CheckApartment();
        if (FAILED(hr)) return hr;
        if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        CComPtr<ITypeInfo> info;
        hr = Holder().GetTI(&info);
        if (FAILED(hr)) return hr;
        return info->Invoke(static_cast<Dual*>(this), dispid, flags, params, result, exception, argError);
    }

private:
    static CComTypeInfoHolder& Holder() {
        static CComTypeInfoHolder holder(piid, reinterpret_cast<const void*>(&Holder));
        return holder;
    }
};

// Class information: the coclass's type information and its default source.
template <class T, const CLSID* pcoclsid, const IID* psrcid>
class IProvideClassInfo2Impl : public IProvideClassInfo2 {
public:
    HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override {
        if (!info) return E_POINTER;
        *info = nullptr;
        ITypeLib* lib = nullptr;
        HRESULT hr = LoadTypeLib(AtlModulePath(AtlModuleOf(reinterpret_cast<const void*>(&Anchor))).c_str(), &lib);
        if (FAILED(hr)) return hr;
        hr = lib->GetTypeInfoOfGuid(*pcoclsid, info);
        lib->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE GetGUID(DWORD kind, GUID* guid) override {
        if (!guid) return E_POINTER;
        if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
            *guid = GUID_NULL;
            return E_INVALIDARG;
        }
        *guid = *psrcid;
        return S_OK;
    }

private:
    static void Anchor() {}
};

}  // namespace ATL

#include "atlconnection.h"
