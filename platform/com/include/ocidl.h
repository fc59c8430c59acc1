/*
 * Declares the vtables through which a control and its container call each other, the structs they
 * pass and the ids that QueryInterface compares. For events, a container finds a connection point
 * by interface id, hands its sink to Advise and keeps the cookie for Unadvise. The windowless
 * interfaces derive from the in-place ones of oleidl.h, so a windowless site also serves as an
 * ordinary in-place site. The order of the methods is the binary contract: moving one shifts the
 * slots after it.
 */
#pragma once
// OLE control interfaces: connection points for events, class information,
// windowless and quick activation, property pages, persistence by stream.
#include "oleidl.h"
#include "oleauto.h"

// Declared ahead because the enumerator and the connection point take pointers to these types
// before their definitions appear.
struct IConnectionPoint;
struct IConnectionPointContainer;
struct IPropertyNotifySink : public IUnknown {};

// One live connection as an enumerator reports it. By COM's rules pUnk carries a reference that
// the receiver releases; dwCookie is the value Unadvise accepts.
struct CONNECTDATA {
    IUnknown* pUnk;
    DWORD dwCookie;
};
typedef CONNECTDATA* LPCONNECTDATA;

struct IEnumConnections : public IUnknown {
    // Delivers up to count entries and reports the number in fetched. S_FALSE means fewer than
    // asked for, which is how a loop sees the end. COM allows a null fetched only when count is 1.
    STDMETHOD(Next)(ULONG count, CONNECTDATA* connections, ULONG* fetched) = 0;
    STDMETHOD(Skip)(ULONG count) = 0;
    STDMETHOD(Reset)() = 0;
    STDMETHOD(Clone)(IEnumConnections** copy) = 0;
};
struct IEnumConnectionPoints : public IUnknown {
    STDMETHOD(Next)(ULONG count, IConnectionPoint** points, ULONG* fetched) = 0;
    STDMETHOD(Skip)(ULONG count) = 0;
    STDMETHOD(Reset)() = 0;
    STDMETHOD(Clone)(IEnumConnectionPoints** copy) = 0;
};
struct IConnectionPoint : public IUnknown {
    STDMETHOD(GetConnectionInterface)(IID* iid) = 0;
    STDMETHOD(GetConnectionPointContainer)(IConnectionPointContainer** container) = 0;
    // Connects sink (queried for the outgoing interface); cookie > 0.
    STDMETHOD(Advise)(IUnknown* sink, DWORD* cookie) = 0;
    // Ends the connection that Advise made under this cookie and drops the point's reference to
    // the sink. Without this call, source and sink can keep each other alive.
    STDMETHOD(Unadvise)(DWORD cookie) = 0;
    STDMETHOD(EnumConnections)(IEnumConnections** connections) = 0;
};
struct IConnectionPointContainer : public IUnknown {
    STDMETHOD(EnumConnectionPoints)(IEnumConnectionPoints** points) = 0;
    STDMETHOD(FindConnectionPoint)(REFIID riid, IConnectionPoint** point) = 0;
};

// Passed as kind to IProvideClassInfo2::GetGUID to learn the id of the default event interface,
// which can then go to FindConnectionPoint.
enum GUIDKIND { GUIDKIND_DEFAULT_SOURCE_DISP_IID = 1 };
struct IProvideClassInfo : public IUnknown {
    STDMETHOD(GetClassInfo)(ITypeInfo** info) = 0;
};
struct IProvideClassInfo2 : public IProvideClassInfo {
    STDMETHOD(GetGUID)(DWORD kind, GUID* guid) = 0;
};

struct IPersistStreamInit : public IPersist {
    // The answer is in the success code: S_OK means changed since the last save, S_FALSE
    // unchanged, so SUCCEEDED cannot tell them apart.
    STDMETHOD(IsDirty)() = 0;
    STDMETHOD(Load)(LPSTREAM stream) = 0;
    // With clearDirty the object counts as unchanged afterwards; a container that writes a mere
    // copy passes FALSE so the original stays marked as changed.
    STDMETHOD(Save)(LPSTREAM stream, BOOL clearDirty) = 0;
    STDMETHOD(GetSizeMax)(ULARGE_INTEGER* size) = 0;
    // Sets the defaults of a new object. It takes the place of Load, so an object gets one or the
    // other.
    STDMETHOD(InitNew)() = 0;
};

struct POINTF {
    FLOAT x;
    FLOAT y;
};
struct CONTROLINFO {
    ULONG cb;
    HACCEL hAccel;
    USHORT cAccel;
    DWORD dwFlags;
};
struct IOleControl : public IUnknown {
    STDMETHOD(GetControlInfo)(CONTROLINFO* info) = 0;
    STDMETHOD(OnMnemonic)(MSG* message) = 0;
    STDMETHOD(OnAmbientPropertyChange)(DISPID dispid) = 0;
    STDMETHOD(FreezeEvents)(BOOL freeze) = 0;
};
struct IOleControlSite : public IUnknown {
    STDMETHOD(OnControlInfoChanged)() = 0;
    STDMETHOD(LockInPlaceActive)(BOOL lock) = 0;
    STDMETHOD(GetExtendedControl)(IDispatch** control) = 0;
    // The flags decide the direction, so either pointer may be the input and the other the output;
    // both need valid storage.
    STDMETHOD(TransformCoords)(POINTL* himetric, POINTF* container, DWORD flags) = 0;
    STDMETHOD(TranslateAccelerator)(MSG* message, DWORD modifiers) = 0;
    STDMETHOD(OnFocus)(BOOL gotFocus) = 0;
    STDMETHOD(ShowPropertyFrame)() = 0;
};

// A counted array that GetPages fills: the control allocates pElems with CoTaskMemAlloc and the
// caller frees it with CoTaskMemFree.
struct CAUUID {
    ULONG cElems;
    GUID* pElems;  // task memory
};
struct ISpecifyPropertyPages : public IUnknown {
    STDMETHOD(GetPages)(CAUUID* pages) = 0;
};

#define VIEWSTATUS_OPAQUE 1
#define VIEWSTATUS_SOLIDBKGND 2
#define VIEWSTATUS_DVASPECTOPAQUE 4
#define VIEWSTATUS_DVASPECTTRANSPARENT 8
#define HITRESULT_OUTSIDE 0
#define HITRESULT_TRANSPARENT 1
#define HITRESULT_CLOSE 2
#define HITRESULT_HIT 3
struct DVEXTENTINFO {
    ULONG cb;
    DWORD dwExtentMode;
    SIZEL sizelProposed;
};
struct IViewObjectEx : public IViewObject2 {
    STDMETHOD(GetRect)(DWORD aspect, LPRECTL rect) = 0;
    STDMETHOD(GetViewStatus)(DWORD* status) = 0;
    STDMETHOD(QueryHitPoint)(DWORD aspect, LPCRECT bounds, POINT location, LONG closeHint, DWORD* result) = 0;
    STDMETHOD(QueryHitRect)(DWORD aspect, LPCRECT bounds, LPCRECT location, LONG closeHint, DWORD* result) = 0;
    STDMETHOD(GetNaturalExtent)
    (DWORD aspect, LONG index, DVTARGETDEVICE* device, HDC targetDc, DVEXTENTINFO* info, LPSIZEL extent) = 0;
};

struct IOleInPlaceObjectWindowless : public IOleInPlaceObject {
    // An object without a window gets its messages from the site through this call. S_FALSE leaves
    // the message to default handling; otherwise result holds what the window procedure returns.
    STDMETHOD(OnWindowMessage)(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;
    STDMETHOD(GetDropTarget)(IDropTarget** target) = 0;
};
struct IOleInPlaceSiteEx : public IOleInPlaceSite {
    STDMETHOD(OnInPlaceActivateEx)(BOOL* noRedraw, DWORD flags) = 0;
    STDMETHOD(OnInPlaceDeactivateEx)(BOOL noRedraw) = 0;
    STDMETHOD(RequestUIActivate)() = 0;
};
struct IOleInPlaceSiteWindowless : public IOleInPlaceSiteEx {
    STDMETHOD(CanWindowlessActivate)() = 0;
    STDMETHOD(GetCapture)() = 0;
    STDMETHOD(SetCapture)(BOOL capture) = 0;
    STDMETHOD(GetFocus)() = 0;
    STDMETHOD(SetFocus)(BOOL focus) = 0;
    STDMETHOD(GetDC)(LPCRECT rect, DWORD flags, HDC* dc) = 0;
    STDMETHOD(ReleaseDC)(HDC dc) = 0;
    STDMETHOD(InvalidateRect)(LPCRECT rect, BOOL erase) = 0;
    STDMETHOD(InvalidateRgn)(HRGN region, BOOL erase) = 0;
    STDMETHOD(ScrollRect)(INT dx, INT dy, LPCRECT scroll, LPCRECT clip) = 0;
    STDMETHOD(AdjustRect)(LPRECT rect) = 0;
    STDMETHOD(OnDefWindowMessage)(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;
};

// Gathers what a container would otherwise pass in many calls while loading a control. The caller
// sets cbSize. The interface pointers are lent for the call, so a control that keeps one must
// AddRef it.
struct QACONTAINER {
    ULONG cbSize;
    IOleClientSite* pClientSite;
    IAdviseSink* pAdviseSink;
    IPropertyNotifySink* pPropertyNotifySink;
    IUnknown* pUnkEventSink;
    DWORD dwAmbientFlags;
    ULONG colorFore;
    ULONG colorBack;
    void* pFont;
    void* pUndoMgr;
    DWORD dwAppearance;
    LONG lcid;
    HANDLE hpal;  // HPALETTE
    void* pBindHost;
    void* pOleControlSite;
    void* pServiceProvider;
};
struct QACONTROL {
    ULONG cbSize;
    DWORD dwMiscStatus;
    DWORD dwViewStatus;
    DWORD dwEventCookie;
    DWORD dwPropNotifyCookie;
    DWORD dwPointerActivationPolicy;
};
struct IQuickActivate : public IUnknown {
    STDMETHOD(QuickActivate)(QACONTAINER* container, QACONTROL* control) = 0;
    STDMETHOD(SetContentExtent)(LPSIZEL extent) = 0;
    STDMETHOD(GetContentExtent)(LPSIZEL extent) = 0;
};

// The ids are inline constexpr, so many translation units can include this header and still share
// one definition of each.
inline constexpr IID IID_IConnectionPointContainer = {
    0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IEnumConnectionPoints = {
    0xB196B285, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IConnectionPoint = {
    0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IEnumConnections = {
    0xB196B287, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IOleControl = {0xB196B288, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IOleControlSite = {
    0xB196B289, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_ISpecifyPropertyPages = {
    0xB196B28B, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IPropertyNotifySink = {
    0x9BFBBC02, 0xEFF1, 0x101A, {0x84, 0xED, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IProvideClassInfo = {
    0xB196B283, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IProvideClassInfo2 = {
    0xA6BC3AC0, 0xDBAA, 0x11CE, {0x9D, 0xE3, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
inline constexpr IID IID_IPersistStreamInit = {
    0x7FD52380, 0x4E07, 0x101B, {0xAE, 0x2D, 0x08, 0x00, 0x2B, 0x2E, 0xC7, 0x13}};
inline constexpr IID IID_IQuickActivate = {
    0xCF51ED10, 0x62FE, 0x11CF, {0xBF, 0x86, 0x00, 0xA0, 0xC9, 0x03, 0x48, 0x36}};
inline constexpr IID IID_IViewObjectEx = {0x3AF24292, 0x0C96, 0x11CE, {0xA0, 0xCF, 0x00, 0xAA, 0x00, 0x60, 0x0A, 0xB8}};
inline constexpr IID IID_IOleInPlaceObjectWindowless = {
    0x1C2056CC, 0x5EF4, 0x101B, {0x8B, 0xC8, 0x00, 0xAA, 0x00, 0x3E, 0x3B, 0x29}};
inline constexpr IID IID_IOleInPlaceSiteEx = {
    0x9C2CAD80, 0x3424, 0x11CF, {0xB6, 0x70, 0x00, 0xAA, 0x00, 0x4C, 0xD6, 0xD8}};
inline constexpr IID IID_IOleInPlaceSiteWindowless = {
    0x922EADA0, 0x3424, 0x11CF, {0xB6, 0x70, 0x00, 0xAA, 0x00, 0x4C, 0xD6, 0xD8}};
