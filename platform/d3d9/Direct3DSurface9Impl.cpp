#include "Direct3DSurface9Impl.h"

#include <cstring>

extern "C" {
#include <libavutil/mem.h>
}

namespace d3d9 {

namespace {
// Works only for a power-of-two `alignment`, which the mask relies on: AlignUp(10, 4) is 13 & ~3 =
// 12.
UINT AlignUp(UINT value, UINT alignment) { return (value + alignment - 1) & ~(alignment - 1); }
}  // namespace

void Direct3DSurface9Impl::FreeBits::operator()(BYTE* bits) const { av_free(bits); }

Direct3DSurface9Impl* Direct3DSurface9Impl::Create(std::shared_ptr<DeviceState> device, enSurfaceKind kind, UINT width,
                                                   UINT height, D3DFORMAT format, D3DPOOL pool, bool lockable) {
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return nullptr;
    // The hook pads off-screen rows only; a back buffer's pitch is exactly width * 4.
    UINT alignment = kind == enOffscreenPlain ? D3d9Hooks::Get().PitchAlignment() : 1;
    INT pitch = 0;
    size_t bytes = 0;
    switch (format) {
    case D3DFMT_YV12:
        // Planar 4:2:0 needs whole chroma samples; the pitch stays even so
        // that each chroma plane has exactly half of it.
        if (width % 2 != 0 || height % 2 != 0 || kind != enOffscreenPlain) return nullptr;
        pitch = static_cast<INT>(AlignUp(width, alignment < 2 ? 2 : alignment));
        // One full luma plane, then two chroma planes of half the pitch and half the height: 6x4
        // with pitch 8 takes 32 + 2 * 4 * 2 = 48 bytes.
        bytes = static_cast<size_t>(pitch) * height + 2 * static_cast<size_t>(pitch / 2) * (height / 2);
        break;
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8R8G8B8:
        pitch = static_cast<INT>(AlignUp(width * 4, alignment < 4 ? 4 : alignment));
        bytes = static_cast<size_t>(pitch) * height;
        break;
    default:
        return nullptr;
    }
    auto* surface =
        new Direct3DSurface9Impl(std::move(device), kind, width, height, format, pool, pitch, bytes, lockable);
    // A failed allocation shows only as null Bits(), since a constructor cannot return an error;
    // Release then disposes of the half-made object.
    if (!surface->Bits()) {
        surface->Release();
        return nullptr;
    }
    return surface;
}

Direct3DSurface9Impl::Direct3DSurface9Impl(std::shared_ptr<DeviceState> device, enSurfaceKind kind, UINT width,
                                           UINT height, D3DFORMAT format, D3DPOOL pool, INT pitch, size_t bytes,
                                           bool lockable)
    : ResourceImpl(std::move(device)),
      m_kind(kind),
      m_format(format),
      m_pool(pool),
      m_width(width),
      m_height(height),
      m_pitch(pitch),
      m_lockable(lockable),
      m_bits(static_cast<BYTE*>(av_malloc(bytes))) {
    if (m_bits) FillBlack(bytes);
}

void Direct3DSurface9Impl::FillBlack(size_t bytes) {
    if (m_format == D3DFMT_YV12) {
        size_t luma = static_cast<size_t>(m_pitch) * m_height;
        // In limited-range YUV black is luma 16 with neutral chroma 128; zeros throughout would
        // show as green.
        std::memset(m_bits.get(), 16, luma);
        std::memset(m_bits.get() + luma, 128, bytes - luma);
    } else {
        // Clears the row padding too, which the loop below skips as it writes opaque black up to
        // m_width only.
        std::memset(m_bits.get(), 0, bytes);
        for (UINT y = 0; y < m_height; ++y) {
            auto* row = reinterpret_cast<DWORD*>(m_bits.get() + static_cast<size_t>(y) * m_pitch);
            for (UINT x = 0; x < m_width; ++x)
                row[x] = 0xFF000000u;
        }
    }
}

HRESULT Direct3DSurface9Impl::QueryInterface(REFIID riid, void** object) {
    return AnswerResource(riid, object, IID_IDirect3DSurface9);
}

bool Direct3DSurface9Impl::Contains(const RECT& rect) const {
    if (rect.left < 0 || rect.top < 0 || rect.right <= rect.left || rect.bottom <= rect.top) return false;
    // Right and bottom are exclusive, so they may equal the size. Negative values are already
    // refused above, so the casts cannot wrap.
    if (static_cast<UINT>(rect.right) > m_width || static_cast<UINT>(rect.bottom) > m_height) return false;
    if (m_format == D3DFMT_YV12 && (rect.left % 2 != 0 || rect.top % 2 != 0)) return false;
    return true;
}

HRESULT Direct3DSurface9Impl::LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) {
    DeviceState::CallGuard guard(Device());
    if (!pLockedRect || !m_lockable || m_locked || !m_bits) return D3DERR_INVALIDCALL;
    RECT whole = {0, 0, static_cast<LONG>(m_width), static_cast<LONG>(m_height)};
    const RECT& rect = pRect ? *pRect : whole;
    if (!Contains(rect)) return D3DERR_INVALIDCALL;
    // Both outcomes come before m_locked is set, so a caller told D3DERR_WASSTILLDRAWING holds no
    // lock and can simply try again.
    if (m_kind == enOffscreenPlain && D3d9Hooks::Get().SurfacesBusy()) {
        if (Flags & D3DLOCK_DONOTWAIT) return D3DERR_WASSTILLDRAWING;
        D3d9Hooks::Get().WaitWhileSurfacesBusy();
    }
    size_t bytesPerPixel = m_format == D3DFMT_YV12 ? 1 : 4;
    pLockedRect->Pitch = m_pitch;
    // With 32-bit pixels and pitch 2560, a rectangle at left 10, top 2 starts at byte 2 * 2560 +
    // 10 * 4 = 5160. For YV12 this points into the luma plane.
    pLockedRect->pBits = m_bits.get() + static_cast<size_t>(rect.top) * m_pitch + rect.left * bytesPerPixel;
    m_locked = true;
    return D3D_OK;
}

HRESULT Direct3DSurface9Impl::UnlockRect() {
    DeviceState::CallGuard guard(Device());
    if (!m_locked) return D3DERR_INVALIDCALL;
    m_locked = false;
    return D3D_OK;
}

}  // namespace d3d9
