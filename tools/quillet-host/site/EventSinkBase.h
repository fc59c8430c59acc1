#pragma once
// The IUnknown and IDispatch plumbing of a container's sink of the control's
// events (_IQuilletCtrlEvents): it answers for IUnknown, IDispatch and the
// events' interface, counts references, and offers no type information or
// names. Subclasses take the events in Invoke.
//
// Threads: the container's apartment thread.
//
// Ownership: a member (or local) of its container, counting references but
// never deleted by its last Release; it must outlive its connection.
#include <ole2.h>

class EventSinkBase : public IDispatch {
public:
    EventSinkBase() = default;
    EventSinkBase(const EventSinkBase&) = delete;
    EventSinkBase& operator=(const EventSinkBase&) = delete;

    // References the connection point holds now.
    ULONG References() const { return m_references; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_references; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }

private:
    ULONG m_references = 0;
};
