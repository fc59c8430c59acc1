#include "WindowPresenter.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include "WindowBridge.h"

namespace d3d9 {

HRESULT WindowPresenter::Present(HWND window, const Direct3DSurface9Impl& backBuffer, const RECT& source,
                                 const RECT* destination) {
    RECT target = {};
    if (destination) {
        target = *destination;
    } else {
        UINT width = 0;
        UINT height = 0;
        if (!QueryClientSize(window, &width, &height)) return D3DERR_INVALIDCALL;
        target = {0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    }
    int width = target.right - target.left;
    int height = target.bottom - target.top;
    if (width <= 0 || height <= 0) return D3D_OK;  // nothing visible, e.g. a minimised window
    // The window's size is its owner's choice; an area larger than any
    // surface is refused rather than scaled into a buffer of its size.
    const int maxSide = static_cast<int>(Direct3DSurface9Impl::kMaxSide);
    if (width > maxSide || height > maxSide) return D3DERR_INVALIDCALL;

    const BYTE* pixels = backBuffer.Bits() + static_cast<size_t>(source.top) * backBuffer.Pitch() + source.left * 4;
    int pitch = backBuffer.Pitch();
    if (width != source.right - source.left || height != source.bottom - source.top || pitch != width * 4) {
        ImageView from;
        from.format = AV_PIX_FMT_BGRA;
        from.width = source.right - source.left;
        from.height = source.bottom - source.top;
        from.planes[0] = const_cast<BYTE*>(pixels);
        from.strides[0] = pitch;
        m_scaled.resize(static_cast<size_t>(width) * height * 4);
        ImageView to;
        to.format = AV_PIX_FMT_BGRA;
        to.width = width;
        to.height = height;
        to.planes[0] = m_scaled.data();
        to.strides[0] = width * 4;
        if (!m_scaler.Convert(from, to, SWS_BILINEAR)) return D3DERR_INVALIDCALL;
        pixels = m_scaled.data();
        pitch = width * 4;
    }
    if (!CopyToClientArea(window, pixels, width, height, pitch, target.left, target.top)) return D3DERR_INVALIDCALL;
    D3d9Hooks::Get().Presented(window);
    return D3D_OK;
}

}  // namespace d3d9
