#pragma once
// Our Direct3D 9 layer: a software device that converts and scales YV12
// pictures with libswscale, draws pre-transformed line strips and presents its
// back buffer into a window through GDI. It offers the part of the Direct3D 9
// interface a video renderer needs, with Direct3D's names and semantics:
// creation of a windowed device, off-screen plain surfaces, StretchRect to the
// back buffer, Clear, scenes, vertex buffers, line-strip drawing, private data
// on resources, Present and the cooperative-level query.
//
// Objects are reference counted; each Release that drops the count to zero
// frees the object. Resources keep the state of their device alive, so they
// may be released after the device. A device created with
// D3DCREATE_MULTITHREADED serialises every call on it and on its resources.
#include "unknwn.h"
#include "wintypes.h"

#define D3D_SDK_VERSION 32
#define D3DADAPTER_DEFAULT 0

#ifndef MAKEFOURCC
#define MAKEFOURCC(a, b, c, d) \
    ((DWORD)(BYTE)(a) | ((DWORD)(BYTE)(b) << 8) | ((DWORD)(BYTE)(c) << 16) | ((DWORD)(BYTE)(d) << 24))
#endif

typedef DWORD D3DCOLOR;
#define D3DCOLOR_ARGB(a, r, g, b) ((D3DCOLOR)((((a)&0xff) << 24) | (((r)&0xff) << 16) | (((g)&0xff) << 8) | ((b)&0xff)))
#define D3DCOLOR_XRGB(r, g, b) D3DCOLOR_ARGB(0xff, r, g, b)

// Results. D3D_OK is S_OK; the errors carry Direct3D's facility.
#define MAKE_D3DHRESULT(code) MAKE_HRESULT(1, 0x876, code)
#define D3D_OK S_OK
#define D3DERR_WASSTILLDRAWING MAKE_D3DHRESULT(540)
#define D3DERR_NOTFOUND MAKE_D3DHRESULT(2150)
#define D3DERR_MOREDATA MAKE_D3DHRESULT(2151)
#define D3DERR_DEVICELOST MAKE_D3DHRESULT(2152)
#define D3DERR_DEVICENOTRESET MAKE_D3DHRESULT(2153)
#define D3DERR_NOTAVAILABLE MAKE_D3DHRESULT(2154)
#define D3DERR_OUTOFVIDEOMEMORY MAKE_D3DHRESULT(380)
#define D3DERR_INVALIDCALL MAKE_D3DHRESULT(2156)

enum D3DFORMAT : DWORD {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_YV12 = MAKEFOURCC('Y', 'V', '1', '2'),
};

enum D3DDEVTYPE { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2, D3DDEVTYPE_SW = 3, D3DDEVTYPE_NULLREF = 4 };

enum D3DPOOL { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2, D3DPOOL_SCRATCH = 3 };

enum D3DSWAPEFFECT { D3DSWAPEFFECT_DISCARD = 1, D3DSWAPEFFECT_FLIP = 2, D3DSWAPEFFECT_COPY = 3 };

enum D3DMULTISAMPLE_TYPE { D3DMULTISAMPLE_NONE = 0 };

enum D3DBACKBUFFER_TYPE { D3DBACKBUFFER_TYPE_MONO = 0, D3DBACKBUFFER_TYPE_LEFT = 1, D3DBACKBUFFER_TYPE_RIGHT = 2 };

enum D3DTEXTUREFILTERTYPE { D3DTEXF_NONE = 0, D3DTEXF_POINT = 1, D3DTEXF_LINEAR = 2 };

enum D3DPRIMITIVETYPE {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};

// Behaviour flags of CreateDevice.
#define D3DCREATE_FPU_PRESERVE 0x00000002L
#define D3DCREATE_MULTITHREADED 0x00000004L
#define D3DCREATE_PUREDEVICE 0x00000010L
#define D3DCREATE_SOFTWARE_VERTEXPROCESSING 0x00000020L
#define D3DCREATE_HARDWARE_VERTEXPROCESSING 0x00000040L
#define D3DCREATE_MIXED_VERTEXPROCESSING 0x00000080L

// D3DPRESENT_PARAMETERS::Flags
#define D3DPRESENTFLAG_LOCKABLE_BACKBUFFER 0x00000001
#define D3DPRESENT_INTERVAL_DEFAULT 0x00000000L
#define D3DPRESENT_INTERVAL_ONE 0x00000001L
#define D3DPRESENT_INTERVAL_IMMEDIATE 0x80000000L

// Lock flags.
#define D3DLOCK_READONLY 0x00000010L
#define D3DLOCK_DISCARD 0x00002000L
#define D3DLOCK_NOOVERWRITE 0x00001000L
#define D3DLOCK_DONOTWAIT 0x00004000L

// Clear flags.
#define D3DCLEAR_TARGET 0x00000001L
#define D3DCLEAR_ZBUFFER 0x00000002L
#define D3DCLEAR_STENCIL 0x00000004L

// Flexible vertex format bits.
#define D3DFVF_XYZ 0x002
#define D3DFVF_XYZRHW 0x004
#define D3DFVF_DIFFUSE 0x040

struct D3DPRESENT_PARAMETERS {
    UINT BackBufferWidth;
    UINT BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    UINT BackBufferCount;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    DWORD MultiSampleQuality;
    D3DSWAPEFFECT SwapEffect;
    HWND hDeviceWindow;
    BOOL Windowed;
    BOOL EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    DWORD Flags;
    UINT FullScreen_RefreshRateInHz;
    UINT PresentationInterval;
};

struct D3DLOCKED_RECT {
    INT Pitch;
    void* pBits;
};

struct D3DRECT {
    LONG x1;
    LONG y1;
    LONG x2;
    LONG y2;
};

struct RGNDATA;

#ifndef QUILLET_GUID_NULL_DEFINED
#define QUILLET_GUID_NULL_DEFINED
inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
#endif

inline constexpr IID IID_IDirect3D9 = {0xe24b85b7, 0x7e08, 0x4bfc, {0xa5, 0x3b, 0xa2, 0x7b, 0xf4, 0x46, 0xd7, 0xad}};
inline constexpr IID IID_IDirect3DDevice9 = {
    0x1f3fe3a5, 0x516c, 0x4ff5, {0x80, 0x33, 0x70, 0x30, 0x9f, 0x65, 0x81, 0xcb}};
inline constexpr IID IID_IDirect3DResource9 = {
    0x0270411a, 0x1aaa, 0x4713, {0x92, 0x9b, 0x62, 0x6a, 0xf2, 0x89, 0x6e, 0xed}};
inline constexpr IID IID_IDirect3DSurface9 = {
    0xef1c3825, 0x9980, 0x471f, {0x85, 0xbc, 0xca, 0xca, 0xe6, 0x37, 0xd5, 0x71}};
inline constexpr IID IID_IDirect3DVertexBuffer9 = {
    0x72b91c09, 0xa1d7, 0x47ec, {0x8a, 0x51, 0xde, 0xb9, 0x01, 0x78, 0x63, 0x77}};

struct IDirect3DDevice9;
struct IDirect3DSurface9;
struct IDirect3DVertexBuffer9;

// Memory a device owns: a surface or a vertex buffer. Private data is copied
// in and out under a GUID; setting a GUID again replaces its data.
struct IDirect3DResource9 : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID refguid, const void* pData, DWORD SizeOfData,
                                                     DWORD Flags) = 0;
    // With pData null, stores the size in *pSizeOfData; with a buffer too
    // small, stores the size and answers D3DERR_MOREDATA.
    virtual HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID refguid, void* pData, DWORD* pSizeOfData) = 0;

protected:
    ~IDirect3DResource9() = default;
};

// A two-dimensional picture: an off-screen plain surface or a back buffer.
// YV12 surfaces hold the Y plane (Height rows of Pitch bytes), then the V and
// the U plane (Height / 2 rows of Pitch / 2 bytes each).
struct IDirect3DSurface9 : public IDirect3DResource9 {
    // pRect null locks the whole surface. With D3DLOCK_DONOTWAIT a surface
    // that the device still uses answers D3DERR_WASSTILLDRAWING at once.
    virtual HRESULT STDMETHODCALLTYPE LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnlockRect() = 0;

protected:
    ~IDirect3DSurface9() = default;
};

struct IDirect3DVertexBuffer9 : public IDirect3DResource9 {
    // SizeToLock 0 locks from OffsetToLock to the end. Locks nest.
    virtual HRESULT STDMETHODCALLTYPE Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE Unlock() = 0;

protected:
    ~IDirect3DVertexBuffer9() = default;
};

struct IDirect3DDevice9 : public IUnknown {
    // D3D_OK, or D3DERR_DEVICELOST / D3DERR_DEVICENOTRESET once the device is lost.
    virtual HRESULT STDMETHODCALLTYPE TestCooperativeLevel() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                                                    IDirect3DSurface9** ppBackBuffer) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                                         IDirect3DVertexBuffer9** ppVertexBuffer,
                                                         HANDLE* pSharedHandle) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                                                  D3DPOOL Pool, IDirect3DSurface9** ppSurface,
                                                                  HANDLE* pSharedHandle) = 0;
    // Copies a rectangle of an off-screen plain surface onto a rectangle of
    // the back buffer or of a render target, converting the colours (YV12:
    // BT.601, limited range) and scaling.
    virtual HRESULT STDMETHODCALLTYPE StretchRect(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                                                  IDirect3DSurface9* pDestSurface, const RECT* pDestRect,
                                                  D3DTEXTUREFILTERTYPE Filter) = 0;
    virtual HRESULT STDMETHODCALLTYPE Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z,
                                            DWORD Stencil) = 0;
    virtual HRESULT STDMETHODCALLTYPE BeginScene() = 0;
    virtual HRESULT STDMETHODCALLTYPE EndScene() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData,
                                                      UINT OffsetInBytes, UINT Stride) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFVF(DWORD FVF) = 0;
    // Pre-transformed (D3DFVF_XYZRHW) points, lines and line strips.
    virtual HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex,
                                                    UINT PrimitiveCount) = 0;
    // Shows the back buffer in the window's client area (scaled when their
    // sizes differ).
    virtual HRESULT STDMETHODCALLTYPE Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                                              const RGNDATA* pDirtyRegion) = 0;
    // A render target of its own (X8R8G8B8 or A8R8G8B8, no multisampling):
    // StretchRect converts into it, and a lockable one reads the result back.
    virtual HRESULT STDMETHODCALLTYPE CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format,
                                                         D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality,
                                                         BOOL Lockable, IDirect3DSurface9** ppSurface,
                                                         HANDLE* pSharedHandle) = 0;

protected:
    ~IDirect3DDevice9() = default;
};

struct IDirect3D9 : public IUnknown {
    // A windowed device; a back-buffer width or height of 0 takes the
    // device window's client size, D3DFMT_UNKNOWN the display format
    // (X8R8G8B8). The parameters are updated with the values in use.
    virtual HRESULT STDMETHODCALLTYPE CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow,
                                                   DWORD BehaviorFlags, D3DPRESENT_PARAMETERS* pPresentationParameters,
                                                   IDirect3DDevice9** ppReturnedDeviceInterface) = 0;

protected:
    ~IDirect3D9() = default;
};

// Null when SDKVersion is not D3D_SDK_VERSION.
extern "C" __attribute__((visibility("default"))) IDirect3D9* WINAPI Direct3DCreate9(UINT SDKVersion);
