#pragma once
// A windowed software device with one back buffer (X8R8G8B8 or A8R8G8B8)
// presented into its device window. Made by Direct3D9Impl::CreateDevice after
// it has checked the parameters. Every call takes the call lock of the
// device state (a real lock only for D3DCREATE_MULTITHREADED devices), which
// guards all members below and the resources of this device.
//
// A Clear of the whole back buffer is kept as a pending fill and done only
// when something reads or partly draws the buffer; a StretchRect that
// covers the whole buffer overwrites every pixel and drops it. The pixels
// are the same as with an immediate fill, without writing the buffer twice
// per picture. A lockable back buffer is filled at once (the caller may read
// it through LockRect).
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Direct3DSurface9Impl.h"
#include "Direct3DVertexBuffer9Impl.h"
#include "SurfaceStretcher.h"
#include "WindowPresenter.h"

namespace d3d9 {

class Direct3DDevice9Impl : public ComObject<IDirect3DDevice9> {
public:
    // `parameters` are complete (sizes and format resolved); null when the
    // back buffer cannot be made.
    static Direct3DDevice9Impl* Create(HWND window, bool multithreaded, const D3DPRESENT_PARAMETERS& parameters);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    HRESULT STDMETHODCALLTYPE TestCooperativeLevel() override;
    HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                                            IDirect3DSurface9** ppBackBuffer) override;
    HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                                 IDirect3DVertexBuffer9** ppVertexBuffer,
                                                 HANDLE* pSharedHandle) override;
    HRESULT STDMETHODCALLTYPE CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                                          IDirect3DSurface9** ppSurface,
                                                          HANDLE* pSharedHandle) override;
    HRESULT STDMETHODCALLTYPE StretchRect(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                                          IDirect3DSurface9* pDestSurface, const RECT* pDestRect,
                                          D3DTEXTUREFILTERTYPE Filter) override;
    HRESULT STDMETHODCALLTYPE Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z,
                                    DWORD Stencil) override;
    HRESULT STDMETHODCALLTYPE BeginScene() override;
    HRESULT STDMETHODCALLTYPE EndScene() override;
    HRESULT STDMETHODCALLTYPE SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData,
                                              UINT OffsetInBytes, UINT Stride) override;
    HRESULT STDMETHODCALLTYPE SetFVF(DWORD FVF) override;
    HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex,
                                            UINT PrimitiveCount) override;
    HRESULT STDMETHODCALLTYPE CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format,
                                                 D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality,
                                                 BOOL Lockable, IDirect3DSurface9** ppSurface,
                                                 HANDLE* pSharedHandle) override;
    HRESULT STDMETHODCALLTYPE Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                                      const RGNDATA* pDirtyRegion) override;

    // Test access: a copy of the back buffer's pixels.
    void ReadBackBuffer(std::vector<uint32_t>* pixels, UINT* width, UINT* height);

private:
    Direct3DDevice9Impl(std::shared_ptr<DeviceState> state, HWND window, const D3DPRESENT_PARAMETERS& parameters,
                        Direct3DSurface9Impl* backBuffer);
    ~Direct3DDevice9Impl() override;

    // Our surface made by this device, or null.
    Direct3DSurface9Impl* OwnSurface(IDirect3DSurface9* surface) const;
    void SetStream(Direct3DVertexBuffer9Impl* buffer);
    bool CoversBackBuffer(LONG left, LONG top, LONG right, LONG bottom) const;
    // Fills the rectangle (clipped to the back buffer) with `colour`.
    void FillBackBuffer(LONG left, LONG top, LONG right, LONG bottom, D3DCOLOR colour);
    // Does the pending whole-buffer Clear, if any.
    void ApplyPendingClear();

    const std::shared_ptr<DeviceState> m_state;
    const HWND m_window;
    const D3DPRESENT_PARAMETERS m_parameters;
    Direct3DSurface9Impl* const m_backBuffer;  // one reference, released with the device
    bool m_inScene = false;
    Direct3DVertexBuffer9Impl* m_stream = nullptr;  // one reference while bound
    UINT m_streamOffset = 0;
    UINT m_streamStride = 0;
    DWORD m_fvf = 0;
    std::optional<D3DCOLOR> m_pendingClear;  // a whole-buffer Clear not yet written
    SurfaceStretcher m_stretcher;
    WindowPresenter m_presenter;
};

}  // namespace d3d9
