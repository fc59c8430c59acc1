#pragma once
// Present of a device: shows a rectangle of the back buffer in the window's
// client area, scaled (bilinear) when the sizes differ. Owned by one device
// and called under its serialisation.
#include <vector>

#include "Direct3DSurface9Impl.h"
#include "SwscaleImageConverter.h"

namespace d3d9 {

class WindowPresenter {
public:
    // `destination` null means the whole client area.
    HRESULT Present(HWND window, const Direct3DSurface9Impl& backBuffer, const RECT& source, const RECT* destination);

private:
    SwscaleImageConverter m_scaler;
    std::vector<uint8_t> m_scaled;
};

}  // namespace d3d9
