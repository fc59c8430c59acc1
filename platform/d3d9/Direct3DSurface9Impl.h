#pragma once
// A surface of a device: an off-screen plain surface (YV12, X8R8G8B8 or
// A8R8G8B8), the device's back buffer (a render target in X8R8G8B8) or a
// render target of its own (X8R8G8B8 or A8R8G8B8).
// Created by Direct3DDevice9Impl; its pixels live in one aligned block.
#include <memory>

#include "ResourceImpl.h"

namespace d3d9 {

class Direct3DSurface9Impl : public ResourceImpl<IDirect3DSurface9> {
public:
    enum enSurfaceKind { enOffscreenPlain, enBackBuffer, enRenderTarget };
    // Largest side accepted for a surface or a presented area, so sizes and
    // pitches stay within 32 bits.
    static constexpr UINT kMaxSide = 16384;

    // Checks the size and format for `kind`; answers null when they are not
    // supported. Off-screen rows are padded to the test pitch alignment.
    static Direct3DSurface9Impl* Create(std::shared_ptr<DeviceState> device, enSurfaceKind kind, UINT width,
                                        UINT height, D3DFORMAT format, D3DPOOL pool, bool lockable);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
    HRESULT STDMETHODCALLTYPE UnlockRect() override;

    // For the device, under its call lock.
    enSurfaceKind Kind() const { return m_kind; }
    D3DFORMAT Format() const { return m_format; }
    D3DPOOL Pool() const { return m_pool; }
    UINT Width() const { return m_width; }
    UINT Height() const { return m_height; }
    INT Pitch() const { return m_pitch; }
    BYTE* Bits() const { return m_bits.get(); }
    bool Locked() const { return m_locked; }
    // True when `rect` lies inside the surface, is not empty and, for YV12,
    // starts on even coordinates (chroma is shared by 2x2 pixels).
    bool Contains(const RECT& rect) const;

private:
    struct FreeBits {
        void operator()(BYTE* bits) const;
    };

    Direct3DSurface9Impl(std::shared_ptr<DeviceState> device, enSurfaceKind kind, UINT width, UINT height,
                         D3DFORMAT format, D3DPOOL pool, INT pitch, size_t bytes, bool lockable);
    ~Direct3DSurface9Impl() override = default;
    void FillBlack(size_t bytes);

    const enSurfaceKind m_kind;
    const D3DFORMAT m_format;
    const D3DPOOL m_pool;
    const UINT m_width;
    const UINT m_height;
    const INT m_pitch;
    const bool m_lockable;
    std::unique_ptr<BYTE, FreeBits> m_bits;
    bool m_locked = false;
};

}  // namespace d3d9
