#pragma once
// The container side of one control's in-place activation: its client site
// and in-place site, placing the control in a rectangle of the container's
// window. No frame or document window (the container has no menus or tool
// bars), no moniker, no container object, nothing to save.
//
// Threads: the container's apartment thread.
//
// Ownership: a member (or local) of its container, counting references but
// never deleted by its last Release; it must outlive the control it serves.
#include <ocidl.h>
#include <oleidl.h>

class ContainerSiteImpl : public IOleClientSite, public IOleInPlaceSite {
public:
    ContainerSiteImpl() = default;
    ContainerSiteImpl(const ContainerSiteImpl&) = delete;
    ContainerSiteImpl& operator=(const ContainerSiteImpl&) = delete;

    // The window the control goes into and its place there (window
    // coordinates), reported through GetWindow and GetWindowContext.
    void SetPlace(HWND parent, const RECT& rect);

    // Places this site (SetPlace), makes it the client site of `control` and
    // activates the control in place there.
    HRESULT ActivateControl(IUnknown* control, HWND parent, const RECT& rect);
    // Closes `control` (its window goes, any run ends) and takes its client
    // site from it.
    static void CloseControl(IUnknown* control);

    // References the control holds now.
    ULONG References() const { return m_references; }
    // In-place activations and deactivations so far.
    int Activations() const { return m_activations; }
    int Deactivations() const { return m_deactivations; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_references; }

    // IOleClientSite
    HRESULT STDMETHODCALLTYPE SaveObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** moniker) override;
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override;
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override;
    HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                               LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO) override;
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override;
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }

private:
    HWND m_parent = nullptr;
    RECT m_rect{};
    ULONG m_references = 0;
    int m_activations = 0;
    int m_deactivations = 0;
};
