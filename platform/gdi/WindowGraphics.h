#pragma once
// The graphics side of windows: a surface per window, the DCs of BeginPaint
// and GetDC drawing into it, erasing with the class background, window
// shapes, and the screen composed from all of it.
//
// Threads: called from any thread. Desktop calls (window snapshots and
// graphics data) are made before GdiLock is taken, never while it is held,
// so the window layer's lock and GdiLock are never nested.
#include <functional>
#include <memory>

#include "Compositor.h"
#include "windows.h"

namespace gdi {

class WindowGraphics {
public:
    // Installs the paint provider and window observer on first use.
    static WindowGraphics& Instance();

    // The window's surface, made on first use; null for unknown windows.
    std::shared_ptr<WindowSurface> SurfaceOf(HWND hwnd);
    // Recomposes what changed; runs use (if given) with the framebuffer and
    // the recomposed area, under GdiLock.
    RECT Compose(const std::function<void(const Surface& screen, const RECT& changed)>& use = nullptr);

private:
    WindowGraphics();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace gdi
