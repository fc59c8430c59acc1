#pragma once
// Connection points of the control framework: the container (found
// through the class's connection point map), the point with its growable
// sink list, and the enumerators of both.
#include <algorithm>
#include <vector>

#include "atlcom.h"

namespace ATL {

// The sinks of one connection point, in connection order. A cookie is the
// index + 1; a disconnected sink leaves an empty entry (null) that a later
// Add reuses, so cookies stay valid while others come and go.
class CComDynamicUnkArray {
public:
    ~CComDynamicUnkArray() {
        for (IUnknown* sink : m_sinks)
            if (sink) sink->Release();
    }
    DWORD Add(IUnknown* sink) {
        for (size_t i = 0; i < m_sinks.size(); ++i) {
            if (!m_sinks[i]) {
                m_sinks[i] = sink;
                return static_cast<DWORD>(i + 1);
            }
        }
        m_sinks.push_back(sink);
        return static_cast<DWORD>(m_sinks.size());
    }
    // The sink of cookie, removed from the list (its reference passes to the
    // caller); null for an unknown cookie.
    IUnknown* Remove(DWORD cookie) {
        if (cookie == 0 || cookie > m_sinks.size()) return nullptr;
        IUnknown* sink = m_sinks[cookie - 1];
        m_sinks[cookie - 1] = nullptr;
        return sink;
    }
    int GetSize() const { return static_cast<int>(m_sinks.size()); }
    IUnknown* GetAt(int index) const { return m_sinks[static_cast<size_t>(index)]; }

private:
    std::vector<IUnknown*> m_sinks;  // one reference held for each
};

// The interface each enumerated item holds a reference to.
inline IUnknown* EnumeratedUnknown(const CONNECTDATA& item) { return item.pUnk; }
inline IUnknown* EnumeratedUnknown(IConnectionPoint* item) { return item; }

// Enumerates a snapshot of items, each holding one reference: connections
// (IEnumConnections) or connection points (IEnumConnectionPoints).
template <class Interface, const IID* piid, class Item>
class CComEnum : public Interface {
public:
    explicit CComEnum(std::vector<Item> items) : m_items(std::move(items)) {}
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --m_references;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (iid != IID_IUnknown && iid != *piid) return E_NOINTERFACE;
        AddRef();
        *object = static_cast<Interface*>(this);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Next(ULONG count, Item* out, ULONG* fetched) override {
        if (!out || (count > 1 && !fetched)) return E_POINTER;
        ULONG n = 0;
        for (; n < count && m_next < m_items.size(); ++n, ++m_next) {
            out[n] = m_items[m_next];
            EnumeratedUnknown(out[n])->AddRef();
        }
        if (fetched) *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        m_next = std::min(m_items.size(), m_next + count);
        return m_next < m_items.size() ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        m_next = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(Interface** copy) override {
        if (!copy) return E_POINTER;
        for (const Item& item : m_items)
            EnumeratedUnknown(item)->AddRef();
        auto* made = new CComEnum(m_items);
        made->m_next = m_next;
        *copy = made;
        return S_OK;
    }

private:
    virtual ~CComEnum() {
        for (const Item& item : m_items)
            EnumeratedUnknown(item)->Release();
    }
    std::vector<Item> m_items;
    size_t m_next = 0;
    std::atomic<ULONG> m_references{1};
};
typedef CComEnum<IEnumConnections, &IID_IEnumConnections, CONNECTDATA> CComEnumConnections;
typedef CComEnum<IEnumConnectionPoints, &IID_IEnumConnectionPoints, IConnectionPoint*> CComEnumConnectionPoints;

// One connection point of T for the outgoing interface *piid. The point is
// an object of its own inside T: its QueryInterface answers only
// IConnectionPoint and IUnknown (with itself), its references are T's.
template <class T, const IID* piid, class CDV = CComDynamicUnkArray>
class IConnectionPointImpl {
public:
    IConnectionPoint* AsConnectionPoint() { return &m_point; }

protected:
    CDV m_vec;  // the sinks, each as its answer for *piid

private:
    class Point : public IConnectionPoint {
    public:
        explicit Point(IConnectionPointImpl* owner) : m_owner(owner) {}

        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
            if (!object) return E_POINTER;
            *object = nullptr;
            if (iid != IID_IUnknown && iid != IID_IConnectionPoint) return E_NOINTERFACE;
            AddRef();
            *object = static_cast<IConnectionPoint*>(this);
            return S_OK;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return Owner().AddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return Owner().Release(); }
        HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override {
            if (!iid) return E_POINTER;
            *iid = *piid;
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** container) override {
            if (!container) return E_POINTER;
            return Owner().QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(container));
        }
        // The sink must answer *piid; the list keeps that answer.
        HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
            if (!cookie) return E_POINTER;
            *cookie = 0;
            if (!sink) return E_POINTER;
            IUnknown* answer = nullptr;
            if (FAILED(sink->QueryInterface(*piid, reinterpret_cast<void**>(&answer)))) return CONNECT_E_CANNOTCONNECT;
            *cookie = m_owner->m_vec.Add(answer);
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
            IUnknown* sink = m_owner->m_vec.Remove(cookie);
            if (!sink) return CONNECT_E_NOCONNECTION;
            sink->Release();
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** connections) override {
            if (!connections) return E_POINTER;
            std::vector<CONNECTDATA> items;
            for (int i = 0; i < m_owner->m_vec.GetSize(); ++i) {
                if (IUnknown* sink = m_owner->m_vec.GetAt(i)) {
                    sink->AddRef();
                    items.push_back({sink, static_cast<DWORD>(i + 1)});
                }
            }
            *connections = new CComEnumConnections(std::move(items));
            return S_OK;
        }

    private:
        T& Owner() const { return *static_cast<T*>(m_owner); }
        IConnectionPointImpl* m_owner;
    };

    Point m_point{this};
};

// The connection point map: T lists its points with CONNECTION_POINT_ENTRY.
struct _ATL_CONNMAP_ENTRY {
    const IID* piid;
    IConnectionPoint* (*find)(void* self);
};
#define BEGIN_CONNECTION_POINT_MAP(x)                    \
    typedef x _CPMapClass;                               \
    static const ATL::_ATL_CONNMAP_ENTRY* GetConnMap() { \
        static const ATL::_ATL_CONNMAP_ENTRY entries[] = {
#define CONNECTION_POINT_ENTRY(iid)                                                                         \
    {&iid, [](void* self) {                                                                                 \
         return static_cast<ATL::IConnectionPointImpl<_CPMapClass, &iid>*>(static_cast<_CPMapClass*>(self)) \
             ->AsConnectionPoint();                                                                         \
     }},
#define END_CONNECTION_POINT_MAP() \
    { nullptr, nullptr }           \
    }                              \
    ;                              \
    return entries;                \
    }

template <class T>
class IConnectionPointContainerImpl : public IConnectionPointContainer {
public:
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** points) override {
        if (!points) return E_POINTER;
        std::vector<IConnectionPoint*> items;
        for (const _ATL_CONNMAP_ENTRY* entry = T::GetConnMap(); entry->piid; ++entry) {
            IConnectionPoint* point = entry->find(static_cast<T*>(this));
            point->AddRef();
            items.push_back(point);
        }
        *points = new CComEnumConnectionPoints(std::move(items));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** point) override {
        if (!point) return E_POINTER;
        *point = nullptr;
        for (const _ATL_CONNMAP_ENTRY* entry = T::GetConnMap(); entry->piid; ++entry) {
            if (*entry->piid != riid) continue;
            *point = entry->find(static_cast<T*>(this));
            (*point)->AddRef();
            return S_OK;
        }
        return CONNECT_E_NOCONNECTION;
    }
};

}  // namespace ATL
