#pragma once
// Composes window surfaces into the screen framebuffer, bottom to top.
// Each Compose compares the layers with those of the previous one: a window
// that appeared, vanished, moved, resized, changed its clip, shape or stacking
// damages its old and new areas; drawing into a surface damages what was
// drawn. Only damaged screen areas are recomposed, each starting from the
// highest window that covers it whole.
//
// Threads: Compose and the readers run under GdiLock (the caller holds it).
#include <memory>
#include <vector>

#include "Surface.h"
#include "WindowSurface.h"

namespace gdi {

struct ComposeLayer {
    const void* key = nullptr;  // identifies the window across frames
    RECT screenRect{};          // the window's rectangle on the screen
    RECT clipRect{};            // what its ancestors leave visible
    std::shared_ptr<WindowSurface> surface;
};

class Compositor {
public:
    Compositor(int width, int height, uint32_t background);
    void Resize(int width, int height);
    // Damages the whole screen (for example after a change the layers do not show).
    void DamageAll();
    // layers: visible windows, bottom to top. Returns the screen area
    // recomposed (empty when nothing changed).
    RECT Compose(const std::vector<ComposeLayer>& layers);
    const Surface& Screen() const { return m_screen->m_surface; }
    // The framebuffer as a bitmap (a resize makes a new one; holders of the
    // old one keep valid pixels).
    const std::shared_ptr<BitmapObject>& ScreenBitmap() const { return m_screen; }

private:
    struct LayerState {
        const void* key;
        RECT visible;  // screenRect clipped
        const WindowSurface* surface;
        unsigned shapeVersion;
        size_t index;
    };
    void Damage(const RECT& rect);
    void Recompose(const RECT& area, const std::vector<ComposeLayer>& layers);

    std::shared_ptr<BitmapObject> m_screen;
    uint32_t m_background;
    std::vector<RECT> m_damage;
    std::vector<LayerState> m_previous;
};

}  // namespace gdi
