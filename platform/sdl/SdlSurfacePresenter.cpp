// The software path: the changed rectangle is copied into the window's own
// surface and only that rectangle is sent to the window. SDL's window
// surface would itself be a renderer texture unless its framebuffer
// acceleration is off, which the display sets before it opens the window.
#include <algorithm>

#include "SdlPresenter.h"

namespace SdlDisplay {

namespace {

class SdlSurfacePresenter : public ISdlPresenter {
public:
    explicit SdlSurfacePresenter(SDL_Window* window) : m_window(window) {}

    bool Show(const gdi::Surface& screen, const RECT& changed, bool whole) override {
        // Re-read each time: a resize of the window replaces its surface.
        SDL_Surface* target = SDL_GetWindowSurface(m_window);
        if (!target) return false;
        m_windowWidth = target->w;
        m_windowHeight = target->h;
        m_screenWidth = screen.width;
        m_screenHeight = screen.height;
        if (target->w != screen.width || target->h != screen.height) return ShowScaled(screen, target, changed, whole);
        RECT update = whole ? screen.Bounds() : changed;
        if (gdi::IsEmpty(update)) return true;
        SDL_Rect rect{update.left, update.top, update.right - update.left, update.bottom - update.top};
        if (SDL_LockSurface(target) != 0) return false;
        SDL_ConvertPixels(
            rect.w, rect.h, SDL_PIXELFORMAT_RGB888, screen.Row(rect.y) + rect.x * 4, screen.stride,
            target->format->format,
            static_cast<Uint8*>(target->pixels) + rect.y * target->pitch + rect.x * target->format->BytesPerPixel,
            target->pitch);
        SDL_UnlockSurface(target);
        return SDL_UpdateWindowSurfaceRects(m_window, &rect, 1) == 0;
    }

    POINT ToScreen(int x, int y) const override {
        if (m_windowWidth <= 0 || m_windowHeight <= 0) return POINT{x, y};
        return POINT{static_cast<LONG>(static_cast<int64_t>(x) * m_screenWidth / m_windowWidth),
                     static_cast<LONG>(static_cast<int64_t>(y) * m_screenHeight / m_windowHeight)};
    }

private:
    // A window the user resized: the whole screen is scaled into it whenever
    // anything changed (rare, and no more than the renderer would do).
    bool ShowScaled(const gdi::Surface& screen, SDL_Surface* target, const RECT& changed, bool whole) {
        if (!whole && gdi::IsEmpty(changed)) return true;
        SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(screen.bits, screen.width, screen.height, 32,
                                                                 screen.stride, SDL_PIXELFORMAT_RGB888);
        if (!source) return false;
        SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
        const bool blitted = SDL_BlitScaled(source, nullptr, target, nullptr) == 0;
        SDL_FreeSurface(source);
        return blitted && SDL_UpdateWindowSurface(m_window) == 0;
    }

    SDL_Window* m_window;  // not owned
    int m_windowWidth = 0, m_windowHeight = 0;
    int m_screenWidth = 0, m_screenHeight = 0;
};

}  // namespace

ISdlPresenter* CreateSurfacePresenter(SDL_Window* window) {
    return SDL_GetWindowSurface(window) ? new SdlSurfacePresenter(window) : nullptr;
}

}  // namespace SdlDisplay
