/*
 * Declares both halves of the in-place embedding contract. A container gives the object a client
 * site and activates it through DoVerb; the object then queries that site for IOleInPlaceSite,
 * asks for permission, announces itself and fetches its frame, document window and rectangles with
 * GetWindowContext. Deactivation is reported to the same site. As with other COM interfaces, the
 * order of the methods fixes their vtable slots and must not change.
 */
#pragma once
// OLE embedding and in-place activation: the object side (IOleObject,
// IOleInPlaceObject, IOleInPlaceActiveObject, IViewObject2) and the
// container side (IOleClientSite, IOleInPlaceSite, IOleInPlaceFrame).
#include "objidl.h"
#include "winuser.h"

// Declared ahead because the sites and active objects below refer to each other through pointers.
struct IOleContainer;
struct IOleInPlaceUIWindow;
struct IOleInPlaceActiveObject;
struct IEnumOLEVERB : public IUnknown {};
struct IDropTarget : public IUnknown {};
struct IOleAdviseHolder : public IUnknown {};
struct IEnumUnknown : public IUnknown {};
struct LOGPALETTE;

// Single bits that GetMiscStatus combines in one DWORD, so test them with a mask: 0x180 is
// INSIDEOUT and ACTIVATEWHENVISIBLE together.
enum OLEMISC {
    OLEMISC_RECOMPOSEONRESIZE = 0x1,
    OLEMISC_ONLYICONIC = 0x2,
    OLEMISC_INSERTNOTREPLACE = 0x4,
    OLEMISC_STATIC = 0x8,
    OLEMISC_CANTLINKINSIDE = 0x10,
    OLEMISC_CANLINKBYOLE1 = 0x20,
    OLEMISC_ISLINKOBJECT = 0x40,
    OLEMISC_INSIDEOUT = 0x80,
    OLEMISC_ACTIVATEWHENVISIBLE = 0x100,
    OLEMISC_RENDERINGISDEVICEINDEPENDENT = 0x200,
    OLEMISC_INVISIBLEATRUNTIME = 0x400,
    OLEMISC_ALWAYSRUN = 0x800,
    OLEMISC_ACTSLIKEBUTTON = 0x1000,
    OLEMISC_ACTSLIKELABEL = 0x2000,
    OLEMISC_NOUIACTIVATE = 0x4000,
    OLEMISC_ALIGNABLE = 0x8000,
    OLEMISC_SIMPLEFRAME = 0x10000,
    // Asks the container to call SetClientSite before it loads or initialises the object, so the
    // object can read ambient properties while loading.
    OLEMISC_SETCLIENTSITEFIRST = 0x20000,
    OLEMISC_IMEMODE = 0x40000,
    OLEMISC_IGNOREACTIVATEWHENVISIBLE = 0x80000,
    OLEMISC_WANTSTOMENUMERGE = 0x100000,
    OLEMISC_SUPPORTSMULTILEVELUNDO = 0x200000
};
// Powers of two, so SetAdvise can take several aspects in one DWORD; calls such as Draw and
// GetExtent take one at a time.
enum DVASPECT { DVASPECT_CONTENT = 1, DVASPECT_THUMBNAIL = 2, DVASPECT_ICON = 4, DVASPECT_DOCPRINT = 8 };
enum OLECLOSE { OLECLOSE_SAVEIFDIRTY = 0, OLECLOSE_NOSAVE = 1, OLECLOSE_PROMPTSAVE = 2 };
enum USERCLASSTYPE { USERCLASSTYPE_FULL = 1, USERCLASSTYPE_SHORT = 2, USERCLASSTYPE_APPNAME = 3 };

// Negative verbs are predefined by OLE, while positive numbers are left to each object's own
// verbs.
#define OLEIVERB_PRIMARY (0L)
#define OLEIVERB_SHOW (-1L)
#define OLEIVERB_OPEN (-2L)
#define OLEIVERB_HIDE (-3L)
#define OLEIVERB_UIACTIVATE (-4L)
#define OLEIVERB_INPLACEACTIVATE (-5L)
#define OLEIVERB_DISCARDUNDOSTATE (-6L)
#define OLEIVERB_PROPERTIES (-7L)

// The object sets cb before GetWindowContext and the container fills in the rest. The accelerator
// table in haccel remains the container's.
struct OLEINPLACEFRAMEINFO {
    UINT cb;
    BOOL fMDIApp;
    HWND hwndFrame;
    HACCEL haccel;
    UINT cAccelEntries;
};
typedef OLEINPLACEFRAMEINFO* LPOLEINPLACEFRAMEINFO;
// Number of menus in each group of the shared menu bar. The container fills entries 0, 2 and 4 and
// the object 1, 3 and 5, so their menus interleave.
struct OLEMENUGROUPWIDTHS {
    LONG width[6];
};
// Shares RECT's layout, but the members are thicknesses of the four sides, not coordinates: {0,
// 30, 0, 0} stands for a strip 30 pixels high along the top.
typedef RECT BORDERWIDTHS;
typedef RECT* LPBORDERWIDTHS;
typedef const RECT* LPCBORDERWIDTHS;

struct IOleWindow : public IUnknown {
    STDMETHOD(GetWindow)(HWND* window) = 0;
    STDMETHOD(ContextSensitiveHelp)(BOOL enterMode) = 0;
};

struct IOleInPlaceObject : public IOleWindow {
    STDMETHOD(InPlaceDeactivate)() = 0;
    // Gives up menus, tools and focus but leaves the object active in place; InPlaceDeactivate
    // ends that state as well.
    STDMETHOD(UIDeactivate)() = 0;
    // position is the object's full rectangle and clip the area it may show in; what appears is
    // their intersection.
    STDMETHOD(SetObjectRects)(LPCRECT position, LPCRECT clip) = 0;
    STDMETHOD(ReactivateAndUndo)() = 0;
};

struct IOleInPlaceActiveObject : public IOleWindow {
    // S_OK means the object used the message and S_FALSE that the container should go on with it,
    // so callers compare with S_OK.
    STDMETHOD(TranslateAccelerator)(MSG* message) = 0;
    STDMETHOD(OnFrameWindowActivate)(BOOL activate) = 0;
    STDMETHOD(OnDocWindowActivate)(BOOL activate) = 0;
    STDMETHOD(ResizeBorder)(LPCRECT border, IOleInPlaceUIWindow* uiWindow, BOOL frameWindow) = 0;
    STDMETHOD(EnableModeless)(BOOL enable) = 0;
};

struct IOleInPlaceUIWindow : public IOleWindow {
    STDMETHOD(GetBorder)(LPRECT border) = 0;
    // Only asks whether the space could be had; SetBorderSpace is the call that claims it.
    STDMETHOD(RequestBorderSpace)(LPCBORDERWIDTHS widths) = 0;
    STDMETHOD(SetBorderSpace)(LPCBORDERWIDTHS widths) = 0;
    STDMETHOD(SetActiveObject)(IOleInPlaceActiveObject* object, LPCOLESTR name) = 0;
};

struct IOleInPlaceFrame : public IOleInPlaceUIWindow {
    // First step of building the shared menu: the container inserts its groups, the object adds
    // its own, and SetMenu installs the result. RemoveMenus takes the container's part out again
    // before the menu is destroyed.
    STDMETHOD(InsertMenus)(HMENU shared, OLEMENUGROUPWIDTHS* widths) = 0;
    STDMETHOD(SetMenu)(HMENU shared, HOLEMENU descriptor, HWND activeObject) = 0;
    STDMETHOD(RemoveMenus)(HMENU shared) = 0;
    STDMETHOD(SetStatusText)(LPCOLESTR text) = 0;
    STDMETHOD(EnableModeless)(BOOL enable) = 0;
    STDMETHOD(TranslateAccelerator)(MSG* message, WORD id) = 0;
};

struct IOleInPlaceSite : public IOleWindow {
    // S_OK permits activation and S_FALSE refuses it; ask before OnInPlaceActivate.
    STDMETHOD(CanInPlaceActivate)() = 0;
    STDMETHOD(OnInPlaceActivate)() = 0;
    STDMETHOD(OnUIActivate)() = 0;
    // The interfaces come back with references that the object must release. A null document means
    // that the document window is the frame window itself.
    STDMETHOD(GetWindowContext)
    (IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position, LPRECT clip,
     LPOLEINPLACEFRAMEINFO frameInfo) = 0;
    STDMETHOD(Scroll)(SIZE extent) = 0;
    STDMETHOD(OnUIDeactivate)(BOOL undoable) = 0;
    STDMETHOD(OnInPlaceDeactivate)() = 0;
    STDMETHOD(DiscardUndoState)() = 0;
    STDMETHOD(DeactivateAndUndo)() = 0;
    // Asks for a new rectangle. The container answers through SetObjectRects, possibly before this
    // call returns, so the object must be ready for re-entry.
    STDMETHOD(OnPosRectChange)(LPCRECT position) = 0;
};

struct IOleClientSite : public IUnknown {
    STDMETHOD(SaveObject)() = 0;
    STDMETHOD(GetMoniker)(DWORD assign, DWORD which, IMoniker** moniker) = 0;
    STDMETHOD(GetContainer)(IOleContainer** container) = 0;
    STDMETHOD(ShowObject)() = 0;
    STDMETHOD(OnShowWindow)(BOOL show) = 0;
    STDMETHOD(RequestNewObjectLayout)() = 0;
};

struct IParseDisplayName : public IUnknown {
    STDMETHOD(ParseDisplayName)(IBindCtx* context, LPOLESTR name, ULONG* eaten, IMoniker** moniker) = 0;
};
struct IOleContainer : public IParseDisplayName {
    STDMETHOD(EnumObjects)(DWORD flags, IEnumUnknown** objects) = 0;
    STDMETHOD(LockContainer)(BOOL lock) = 0;
};

struct IOleObject : public IUnknown {
    // The object keeps a reference to the site until it gets another one or null. Passing null
    // breaks the cycle when the site also holds the object.
    STDMETHOD(SetClientSite)(IOleClientSite* site) = 0;
    STDMETHOD(GetClientSite)(IOleClientSite** site) = 0;
    STDMETHOD(SetHostNames)(LPCOLESTR containerApp, LPCOLESTR containerObject) = 0;
    STDMETHOD(Close)(DWORD saveOption) = 0;
    STDMETHOD(SetMoniker)(DWORD which, IMoniker* moniker) = 0;
    STDMETHOD(GetMoniker)(DWORD assign, DWORD which, IMoniker** moniker) = 0;
    STDMETHOD(InitFromData)(IDataObject* data, BOOL creation, DWORD reserved) = 0;
    STDMETHOD(GetClipboardData)(DWORD reserved, IDataObject** data) = 0;
    // OLEIVERB_INPLACEACTIVATE, _UIACTIVATE, _SHOW and _PRIMARY activate the
    // object in place in the site's window at position.
    STDMETHOD(DoVerb)(LONG verb, LPMSG message, IOleClientSite* site, LONG index, HWND parent, LPCRECT position) = 0;
    STDMETHOD(EnumVerbs)(IEnumOLEVERB** verbs) = 0;
    STDMETHOD(Update)() = 0;
    STDMETHOD(IsUpToDate)() = 0;
    STDMETHOD(GetUserClassID)(CLSID* clsid) = 0;
    // The string is allocated by the object with the task allocator and freed by the caller.
    STDMETHOD(GetUserType)(DWORD form, LPOLESTR* userType) = 0;
    // Extents are in HIMETRIC units of 0.01 mm, not pixels: at 96 dots per inch, 2540 units make
    // 96 pixels.
    STDMETHOD(SetExtent)(DWORD aspect, SIZEL* extent) = 0;
    STDMETHOD(GetExtent)(DWORD aspect, SIZEL* extent) = 0;
    STDMETHOD(Advise)(IAdviseSink* sink, DWORD* connection) = 0;
    STDMETHOD(Unadvise)(DWORD connection) = 0;
    STDMETHOD(EnumAdvise)(IEnumSTATDATA** advises) = 0;
    STDMETHOD(GetMiscStatus)(DWORD aspect, DWORD* status) = 0;
    STDMETHOD(SetColorScheme)(LOGPALETTE* palette) = 0;
};

struct IViewObject : public IUnknown {
    // A cont callback, if given, is called during a long drawing and stops it by returning FALSE.
    STDMETHOD(Draw)
    (DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* device, HDC targetDc, HDC drawDc, LPCRECTL bounds,
     LPCRECTL windowBounds, BOOL(STDMETHODCALLTYPE* cont)(ULONG_PTR), ULONG_PTR contArgument) = 0;
    STDMETHOD(GetColorSet)
    (DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* device, HDC targetDc, LOGPALETTE** colors) = 0;
    STDMETHOD(Freeze)(DWORD aspect, LONG index, void* aspectInfo, DWORD* freeze) = 0;
    STDMETHOD(Unfreeze)(DWORD freeze) = 0;
    // Holds a single sink: a new call replaces the earlier one, and a null sink ends the
    // notifications.
    STDMETHOD(SetAdvise)(DWORD aspects, DWORD flags, IAdviseSink* sink) = 0;
    STDMETHOD(GetAdvise)(DWORD* aspects, DWORD* flags, IAdviseSink** sink) = 0;
};
struct IViewObject2 : public IViewObject {
    STDMETHOD(GetExtent)(DWORD aspect, LONG index, DVTARGETDEVICE* device, LPSIZEL extent) = 0;
};

inline constexpr IID IID_IOleWindow = {0x00000114, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleInPlaceObject = {0x00000113, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleInPlaceActiveObject = {0x00000117, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleInPlaceUIWindow = {0x00000115, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleInPlaceFrame = {0x00000116, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleInPlaceSite = {0x00000119, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleClientSite = {0x00000118, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleContainer = {0x0000011B, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IParseDisplayName = {0x0000011A, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleObject = {0x00000112, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IViewObject = {0x0000010D, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IViewObject2 = {0x00000127, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
