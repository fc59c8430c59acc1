/*
 * Gives a control class T default bodies for the OLE interfaces, all working on one shared block
 * of state. The interface templates hold no data of their own and reach T by a static_cast, so T
 * must derive from them and from CComControlBase. Control passes from a client site being set,
 * through a verb that finds the in-place site and creates the window, to a deactivation that
 * undoes those steps in reverse. The client site must be there before activation, and deactivation
 * must run before the in-place site is released. Two flags keep the activation and deactivation
 * notices to the site paired.
 */
#pragma once
// ActiveX controls of the control framework: the control base with in-place
// activation, and the OLE interfaces a control answers (embedding, in-place
// object and active object, control, view, persistence with an empty
// property set, quick activation, data object, property pages).
//
// A window-only control: activation always makes a real child window of
// the site's window, through T's hooks
//     HWND CreateControlWindow(HWND parent, const RECT& position);
//     void DestroyControlWindow();
//     HWND ControlWindow() const;
//     HRESULT OnDraw(HDC dc, const RECT& bounds);
//     static DWORD MiscStatus();
// Threads: everything runs on the control's apartment thread.
#include "atlcom.h"

namespace ATL {

// What every control keeps: its site, its activation state and its place.
class CComControlBase {
public:
    // The derived control is already destroyed when this body runs, so its window hooks can't be
    // called from here. Only the references are given back; no site is notified.
    virtual ~CComControlBase() { ReleaseSites(); }

    // Activates the control in place in its site's window (creating the
    // control window); with OLEIVERB_UIACTIVATE also UI-activates it.
    template <class T>
    HRESULT InPlaceActivate(T& control, LONG verb, LPCRECT position) {
        if (!m_spClientSite) return E_UNEXPECTED;
        // The in-place site is asked for once and kept with its reference, so a later activation
        // reuses it until SetClientSite(nullptr) or ReleaseSites drops it.
        if (!m_spInPlaceSite &&
            FAILED(m_spClientSite->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&m_spInPlaceSite))))
            return E_FAIL;
        if (!m_bInPlaceActive) {
            // S_FALSE is the site's refusal and is also a success code, so the test has to be
            // against S_OK and not SUCCEEDED.
            if (m_spInPlaceSite->CanInPlaceActivate() != S_OK) return E_FAIL;
            m_bInPlaceActive = true;
            m_spInPlaceSite->OnInPlaceActivate();
        }
        // An existing window is kept as it is: a second activation neither asks the site for its
        // context nor applies position.
        if (!control.ControlWindow()) {
            HWND parent = nullptr;
            m_spInPlaceSite->GetWindow(&parent);
            IOleInPlaceFrame* frame = nullptr;
            IOleInPlaceUIWindow* document = nullptr;
            RECT pos{};
            RECT clip{};
            OLEINPLACEFRAMEINFO frameInfo{};
            // The caller states the structure's size before GetWindowContext fills it in.
            frameInfo.cb = sizeof(frameInfo);
            m_spInPlaceSite->GetWindowContext(&frame, &document, &pos, &clip, &frameInfo);
            // The site hands over frame and document with a reference each. Nothing here uses
            // them, so both are released at once; either may be null.
            if (frame) frame->Release();
            if (document) document->Release();
            // A rectangle from the DoVerb caller wins over the one the site reports.
            m_rcPos = position ? *position : pos;
            if (!control.CreateControlWindow(parent, m_rcPos)) return E_FAIL;
        }
        // Checked outside the window creation, so a control that is already in-place active can
        // still become UI-active. The flag limits the site to one OnUIActivate until a
        // deactivation clears it.
        if (verb == OLEIVERB_UIACTIVATE && !m_bUIActive) {
            m_bUIActive = true;
            m_spInPlaceSite->OnUIActivate();
        }
        return S_OK;
    }

    // Undoes activation in reverse: UI state first, then the window, then the in-place state.
    // Returns S_OK without touching the site when the control is not active, so Close,
    // SetClientSite and the in-place object can each call it freely.
    template <class T>
    HRESULT InPlaceDeactivate(T& control) {
        if (!m_bInPlaceActive) return S_OK;
        if (m_bUIActive) {
            // Cleared before the site is told, so a site that calls UIDeactivate from inside the
            // notice finds the flag down and is not notified twice. FALSE says there is no undo
            // state to keep.
            m_bUIActive = false;
            m_spInPlaceSite->OnUIDeactivate(FALSE);
        }
        control.DestroyControlWindow();
        m_bInPlaceActive = false;
        m_spInPlaceSite->OnInPlaceDeactivate();
        return S_OK;
    }

    // Releases without notifying the site or clearing the activity flags, so the control should be
    // deactivated first: InPlaceDeactivate uses m_spInPlaceSite unchecked while m_bInPlaceActive
    // is set. The pointers are nulled, which makes a second call, such as the destructor's, do
    // nothing.
    void ReleaseSites() {
        if (m_spInPlaceSite) m_spInPlaceSite->Release();
        if (m_spClientSite) m_spClientSite->Release();
        if (m_spAdviseSink) m_spAdviseSink->Release();
        m_spInPlaceSite = nullptr;
        m_spClientSite = nullptr;
        m_spAdviseSink = nullptr;
    }

    bool m_bWindowOnly = false;  // the control always has a window of its own
    // Rule for both flags: while one is set, m_spInPlaceSite must be non-null, because the
    // deactivation paths call it without a check.
    bool m_bInPlaceActive = false;
    bool m_bUIActive = false;
    IOleClientSite* m_spClientSite = nullptr;  // one reference each
    IOleInPlaceSite* m_spInPlaceSite = nullptr;
    IAdviseSink* m_spAdviseSink = nullptr;
    // Last place given to the control, by activation or by SetObjectRects, which records it even
    // when there is no window.
    RECT m_rcPos{};
    // A HIMETRIC unit is 0.01 mm, so the default 2540 is 25.4 mm, one inch on each side. The
    // extent methods of IOleObject, IViewObjectEx and IQuickActivate share this one value.
    SIZEL m_sizeExtent{2540, 2540};  // HIMETRIC
};

// The downcast in Control is resolved at compile time, so T has to be the class that derives from
// CComControl<T>.
template <class T>
class CComControl : public CComControlBase {
public:
    T& Control() { return *static_cast<T*>(this); }
};

// Where a method is not supported but has an output pointer, that output is set to null or 0
// before the error returns, so a caller never releases or uses a leftover value.
template <class T>
class IOleObjectImpl : public IOleObject {
public:
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override {
        T& t = *static_cast<T*>(this);
        // The new site is referenced before the old one is released, so setting the same site
        // again can't drop its last reference in between.
        if (site) site->AddRef();
        // Removing the site ends activation first, since InPlaceDeactivate still has to call the
        // in-place site. Dropping that pointer afterwards makes the next activation query the new
        // client site. The base name is spelled out because the IOleInPlaceObject method
        // InPlaceDeactivate has the same name.
        if (t.m_spInPlaceSite && !site) {
            t.CComControlBase::InPlaceDeactivate(t);
            t.m_spInPlaceSite->Release();
            t.m_spInPlaceSite = nullptr;
        }
        if (t.m_spClientSite) t.m_spClientSite->Release();
        t.m_spClientSite = site;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override {
        if (!site) return E_POINTER;
        *site = static_cast<T*>(this)->m_spClientSite;
        // The caller gets a reference of its own to release. With no site set, the result is null
        // and still S_OK.
        if (*site) (*site)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    // The save option is ignored, as the persistence classes below have nothing to write. The
    // client site is kept, so a later DoVerb can activate the control again.
    HRESULT STDMETHODCALLTYPE Close(DWORD) override {
        T& t = *static_cast<T*>(this);
        return t.CComControlBase::InPlaceDeactivate(t);
    }
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** moniker) override {
        if (moniker) *moniker = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject** data) override {
        if (data) *data = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND, LPCRECT position) override {
        T& t = *static_cast<T*>(this);
        // The caller's site is only a fallback; one that is already set is not replaced.
        if (site && !t.m_spClientSite) SetClientSite(site);
        switch (verb) {
        // These four verbs share one path; InPlaceActivate treats only OLEIVERB_UIACTIVATE
        // differently.
        case OLEIVERB_PRIMARY:
        case OLEIVERB_SHOW:
        case OLEIVERB_INPLACEACTIVATE:
        case OLEIVERB_UIACTIVATE:
            return t.InPlaceActivate(t, verb, position);
        case OLEIVERB_HIDE:
            // Hiding leaves the window, the activity flags and the sites in place. Without a
            // window there is nothing to do, and the verb still succeeds.
            if (HWND window = t.ControlWindow()) ::ShowWindow(window, SW_HIDE);
            return S_OK;
        case OLEIVERB_OPEN:
        case OLEIVERB_DISCARDUNDOSTATE:
        case OLEIVERB_PROPERTIES:
            return E_NOTIMPL;
        default:
            // Positive numbers are verbs defined by the object, negative ones are OLE's own. Verb
            // 5 gives OLEOBJ_S_INVALIDVERB, which is a success code, while an unlisted negative
            // such as -20 fails with E_NOTIMPL.
            return verb > 0 ? OLEOBJ_S_INVALIDVERB : E_NOTIMPL;
        }
    }
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB** verbs) override {
        if (verbs) *verbs = nullptr;
        // Sends the caller to the registry for the verbs, as GetUserType does for the type name.
        return OLE_S_USEREG;
    }
    HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* clsid) override {
        if (!clsid) return E_POINTER;
        *clsid = T::GetObjectCLSID();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR* userType) override {
        if (userType) *userType = nullptr;
        return OLE_S_USEREG;
    }
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD aspect, SIZEL* extent) override {
        if (!extent) return E_POINTER;
        if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
        // Only records the size. The window is resized through SetObjectRects, not from here.
        static_cast<T*>(this)->m_sizeExtent = *extent;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, SIZEL* extent) override {
        if (!extent) return E_POINTER;
        if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
        *extent = static_cast<T*>(this)->m_sizeExtent;
        return S_OK;
    }
    // No sinks are kept, so the connection is 0 and Unadvise has no number it could accept.
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD* connection) override {
        if (connection) *connection = 0;
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return OLE_E_NOCONNECTION; }
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA** advises) override {
        if (advises) *advises = nullptr;
        return OLE_E_ADVISENOTSUPPORTED;
    }
    // The aspect is ignored: T::MiscStatus answers for all of them, and QuickActivate reports the
    // same value.
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD* status) override {
        if (!status) return E_POINTER;
        *status = T::MiscStatus();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }
};

template <class T>
class IOleInPlaceObjectWindowlessImpl : public IOleInPlaceObjectWindowless {
public:
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        if (!window) return E_POINTER;
        *window = static_cast<T*>(this)->ControlWindow();
        // Fails until activation has created the window, so a caller can't take a null handle for
        // a valid one.
        return *window ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override {
        T& t = *static_cast<T*>(this);
        return t.CComControlBase::InPlaceDeactivate(t);
    }
    // Leaves the window and the in-place state alone; only the UI state ends. A second call does
    // not notify the site again.
    HRESULT STDMETHODCALLTYPE UIDeactivate() override {
        T& t = *static_cast<T*>(this);
        if (t.m_bUIActive) {
            t.m_bUIActive = false;
            t.m_spInPlaceSite->OnUIDeactivate(FALSE);
        }
        return S_OK;
    }
    // Moves the control window to position (in the parent's client pixels).
    HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT position, LPCRECT) override {
        if (!position) return E_POINTER;
        T& t = *static_cast<T*>(this);
        t.m_rcPos = *position;
        // RECT holds edges while MoveWindow wants a size: {10, 20, 110, 70} becomes x 10, y 20,
        // width 100, height 50. Without a window only m_rcPos changes.
        if (HWND window = t.ControlWindow())
            ::MoveWindow(window, position->left, position->top, position->right - position->left,
                         position->bottom - position->top, TRUE);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }
    // A window-only control gets its messages through its window.
    HRESULT STDMETHODCALLTYPE OnWindowMessage(UINT, WPARAM, LPARAM, LRESULT* result) override {
        // S_FALSE reports the message as not handled; the result is zeroed so it is never left
        // unset.
        if (result) *result = 0;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget** target) override {
        if (target) *target = nullptr;
        return E_NOTIMPL;
    }
};

template <class T>
class IOleInPlaceActiveObjectImpl : public IOleInPlaceActiveObject {
public:
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        if (!window) return E_POINTER;
        *window = static_cast<T*>(this)->ControlWindow();
        return *window ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    // S_FALSE says the key was not used here, which leaves the message to the caller.
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
};

template <class T>
class IOleControlImpl : public IOleControl {
public:
    HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnMnemonic(MSG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID) override { return S_OK; }
    // Accepted but not recorded, so there is no freeze count to consult.
    HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL) override { return S_OK; }
};

template <class T>
class IViewObjectExImpl : public IViewObjectEx {
public:
    HRESULT STDMETHODCALLTYPE Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc, LPCRECTL bounds, LPCRECTL,
                                   BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) override {
        if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
        RECT rect{};
        // RECTL and RECT are distinct types with the same fields, hence the copy by member. With
        // null bounds, OnDraw receives the empty rectangle {0, 0, 0, 0}.
        if (bounds) rect = {bounds->left, bounds->top, bounds->right, bounds->bottom};
        return static_cast<T*>(this)->OnDraw(dc, rect);
    }
    HRESULT STDMETHODCALLTYPE GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unfreeze(DWORD) override { return E_NOTIMPL; }
    // Keeps a single sink: a new one replaces the old, and null just removes it. The new sink is
    // referenced first so that passing the current one again is harmless to its count.
    HRESULT STDMETHODCALLTYPE SetAdvise(DWORD, DWORD, IAdviseSink* sink) override {
        T& t = *static_cast<T*>(this);
        if (sink) sink->AddRef();
        if (t.m_spAdviseSink) t.m_spAdviseSink->Release();
        t.m_spAdviseSink = sink;
        return S_OK;
    }
    // Each output is optional. The aspect and flags are fixed answers, since SetAdvise does not
    // store what it was given.
    HRESULT STDMETHODCALLTYPE GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) override {
        if (aspects) *aspects = DVASPECT_CONTENT;
        if (flags) *flags = 0;
        if (sink) {
            *sink = static_cast<T*>(this)->m_spAdviseSink;
            if (*sink) (*sink)->AddRef();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL extent) override {
        if (!extent) return E_POINTER;
        if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
        *extent = static_cast<T*>(this)->m_sizeExtent;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetRect(DWORD, LPRECTL) override { return E_NOTIMPL; }
    // Opaque with a solid background tells the container that it need not paint behind the
    // control, so T's OnDraw has to cover its whole rectangle. QuickActivate reports the same
    // flags; change both together.
    HRESULT STDMETHODCALLTYPE GetViewStatus(DWORD* status) override {
        if (!status) return E_POINTER;
        *status = VIEWSTATUS_SOLIDBKGND | VIEWSTATUS_OPAQUE;
        return S_OK;
    }
    // PtInRect counts the left and top edges as inside but not the right and bottom ones. For
    // bounds {0, 0, 100, 50}, point (99, 49) is a hit and (100, 50) is outside.
    HRESULT STDMETHODCALLTYPE QueryHitPoint(DWORD aspect, LPCRECT bounds, POINT location, LONG,
                                            DWORD* result) override {
        if (!bounds || !result) return E_POINTER;
        if (aspect != DVASPECT_CONTENT) return E_FAIL;
        *result = ::PtInRect(bounds, location) ? HITRESULT_HIT : HITRESULT_OUTSIDE;
        return S_OK;
    }
    // Any overlap counts as a hit, but a shared edge does not: {0, 0, 100, 50} and {100, 0, 120,
    // 50} have no common area, so the result is outside.
    HRESULT STDMETHODCALLTYPE QueryHitRect(DWORD aspect, LPCRECT bounds, LPCRECT location, LONG,
                                           DWORD* result) override {
        if (!bounds || !location || !result) return E_POINTER;
        if (aspect != DVASPECT_CONTENT) return E_FAIL;
        RECT common{};
        *result = ::IntersectRect(&common, bounds, location) ? HITRESULT_HIT : HITRESULT_OUTSIDE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetNaturalExtent(DWORD, LONG, DVTARGETDEVICE*, HDC, DVEXTENTINFO*, LPSIZEL) override {
        return E_NOTIMPL;
    }
};

// Persistence with an empty property set: nothing is read or written.
template <class T>
class IPersistStreamInitImpl : public IPersistStreamInit {
public:
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override {
        if (!clsid) return E_POINTER;
        *clsid = T::GetObjectCLSID();
        return S_OK;
    }
    // S_FALSE means nothing has changed since the last save, which fits a control with no stored
    // properties.
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
    // Load and Save check the pointer but leave the stream position where it was, so both agree on
    // a record of zero bytes.
    HRESULT STDMETHODCALLTYPE Load(LPSTREAM stream) override { return stream ? S_OK : E_POINTER; }
    HRESULT STDMETHODCALLTYPE Save(LPSTREAM stream, BOOL) override { return stream ? S_OK : E_POINTER; }
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override {
        if (!size) return E_POINTER;
        // Must stay in step with Save: as soon as Save writes anything, this limit has to cover
        // it.
        size->QuadPart = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE InitNew() override { return S_OK; }
};

// No storage pointer is kept between calls, which is why SaveCompleted and HandsOffStorage have
// nothing to release or take up again.
template <class T>
class IPersistStorageImpl : public IPersistStorage {
public:
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override {
        if (!clsid) return E_POINTER;
        *clsid = T::GetObjectCLSID();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE InitNew(IStorage*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Load(IStorage* storage) override { return storage ? S_OK : E_POINTER; }
    HRESULT STDMETHODCALLTYPE Save(IStorage* storage, BOOL) override { return storage ? S_OK : E_POINTER; }
    HRESULT STDMETHODCALLTYPE SaveCompleted(IStorage*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE HandsOffStorage() override { return S_OK; }
};

// Quick activation: site, event sink (connected to the default source's
// connection point), misc and view status in one call.
template <class T>
class IQuickActivateImpl : public IQuickActivate {
public:
    HRESULT STDMETHODCALLTYPE QuickActivate(QACONTAINER* container, QACONTROL* control) override {
        if (!container || !control) return E_POINTER;
        T& t = *static_cast<T*>(this);
        // Goes through the IOleObject method, so the reference rules are the same, and a null site
        // also deactivates the control.
        t.SetClientSite(container->pClientSite);
        control->cbSize = sizeof(QACONTROL);
        control->dwMiscStatus = T::MiscStatus();
        control->dwViewStatus = VIEWSTATUS_SOLIDBKGND | VIEWSTATUS_OPAQUE;
        // Zero stands for no connection and remains the answer if there is no event sink or the
        // source interface is not in T's connection point map.
        control->dwEventCookie = 0;
        control->dwPropNotifyCookie = 0;
        control->dwPointerActivationPolicy = 0;
        if (container->pUnkEventSink) {
            IConnectionPoint* point = nullptr;
            if (SUCCEEDED(t.FindConnectionPoint(T::DefaultSourceIid(), &point))) {
                // The point asks the sink for the source interface and writes the cookie: 1 for
                // the first sink of an empty list, 0 if the sink refuses. A refusal does not fail
                // the quick activation.
                point->Advise(container->pUnkEventSink, &control->dwEventCookie);
                point->Release();
            }
        }
        return S_OK;
    }
    // Writes the same m_sizeExtent as IOleObject::SetExtent, but without an aspect to check.
    HRESULT STDMETHODCALLTYPE SetContentExtent(LPSIZEL extent) override {
        if (!extent) return E_POINTER;
        static_cast<T*>(this)->m_sizeExtent = *extent;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetContentExtent(LPSIZEL extent) override {
        if (!extent) return E_POINTER;
        *extent = static_cast<T*>(this)->m_sizeExtent;
        return S_OK;
    }
};

// The control renders nothing outside its window: no data formats.
template <class T>
class IDataObjectImpl : public IDataObject {
public:
    // GetData and QueryGetData give the same refusal, so a caller that asks first gets the answer
    // the transfer itself would give.
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC*) override { return DV_E_FORMATETC; }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC** formats) override {
        if (formats) *formats = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD* connection) override {
        if (connection) *connection = 0;
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_NOCONNECTION; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** advises) override {
        if (advises) *advises = nullptr;
        return OLE_E_ADVISENOTSUPPORTED;
    }
};

// No property pages.
template <class T>
class ISpecifyPropertyPagesImpl : public ISpecifyPropertyPages {
public:
    HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pages) override {
        if (!pages) return E_POINTER;
        // A count of 0 with a null array is a valid empty list, so this succeeds and the caller
        // has no memory to free.
        pages->cElems = 0;
        pages->pElems = nullptr;
        return S_OK;
    }
};

}  // namespace ATL
