#include "ContainerSiteImpl.h"

#include <atlbase.h>

void ContainerSiteImpl::SetPlace(HWND parent, const RECT& rect) {
    m_parent = parent;
    m_rect = rect;
}

HRESULT ContainerSiteImpl::ActivateControl(IUnknown* control, HWND parent, const RECT& rect) {
    SetPlace(parent, rect);
    CComPtr<IOleObject> object;
    RECT position = rect;
    HRESULT hr = control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object));
    if (SUCCEEDED(hr)) hr = object->SetClientSite(this);
    if (SUCCEEDED(hr)) hr = object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, this, 0, parent, &position);
    return hr;
}

void ContainerSiteImpl::CloseControl(IUnknown* control) {
    CComPtr<IOleObject> object;
    if (FAILED(control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object)))) return;
    object->Close(OLECLOSE_NOSAVE);
    object->SetClientSite(nullptr);
}

HRESULT STDMETHODCALLTYPE ContainerSiteImpl::QueryInterface(REFIID riid, void** object) {
    // Both bases derive from IUnknown, so a plain cast would be ambiguous. The IOleClientSite part
    // answers for IUnknown in each case, which keeps the object's COM identity the same pointer.
    if (riid == IID_IUnknown || riid == IID_IOleClientSite) {
        *object = static_cast<IOleClientSite*>(this);
    } else if (riid == IID_IOleInPlaceSite || riid == IID_IOleWindow) {
        *object = static_cast<IOleInPlaceSite*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ContainerSiteImpl::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
    *moniker = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE ContainerSiteImpl::GetContainer(IOleContainer** container) {
    *container = nullptr;
    return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE ContainerSiteImpl::GetWindow(HWND* window) {
    *window = m_parent;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ContainerSiteImpl::OnInPlaceActivate() {
    ++m_activations;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ContainerSiteImpl::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                                              LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO) {
    *frame = nullptr;
    *document = nullptr;
    *position = m_rect;
    *clip = m_rect;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ContainerSiteImpl::OnInPlaceDeactivate() {
    ++m_deactivations;
    return S_OK;
}
