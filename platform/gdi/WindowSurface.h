#pragma once
// The pixels of one window: a 32 bpp top-down bitmap of the window's size,
// the area drawn since the compositor last took it, and the window's shape
// (SetWindowRgn). Owned through shared_ptr by the window's graphics data and
// by every DC that draws into it, so a DC outliving its window draws into a
// detached surface harmlessly. All members are used under GdiLock.
#include <memory>
#include <optional>

#include "GdiObjects.h"

namespace gdi {

class WindowSurface final : public ISurfaceDamageCallback {
public:
    WindowSurface();
    ~WindowSurface();
    WindowSurface(const WindowSurface&) = delete;
    WindowSurface& operator=(const WindowSurface&) = delete;

    // Keeps the pixels that still fit; new area is black, so a window shows no
    // erase colour before it first paints. A size that cannot be allocated
    // leaves an empty surface.
    void Resize(int width, int height);
    const std::shared_ptr<BitmapObject>& Bitmap() const { return m_bitmap; }
    int Width() const { return m_bitmap->m_surface.width; }
    int Height() const { return m_bitmap->m_surface.height; }

    void OnSurfaceDamage(const RECT& rect) override;
    // Called (under GdiLock, on the drawing thread) whenever any window
    // surface is drawn into, for presenters that must learn of pictures
    // drawn on other threads. Set once, before windows draw.
    static void SetDrawHook(void (*hook)());
    // The area drawn since the last call, in window coordinates; clears it.
    RECT TakeDamage();

    // Window shape in window coordinates; none means the whole rectangle.
    void SetShape(std::optional<Region> shape);
    const std::optional<Region>& Shape() const { return m_shape; }
    // Changes each time the shape changes, so the compositor sees it.
    unsigned ShapeVersion() const { return m_shapeVersion; }

private:
    std::shared_ptr<BitmapObject> m_bitmap;
    RECT m_damage{0, 0, 0, 0};
    std::optional<Region> m_shape;
    unsigned m_shapeVersion = 0;
};

}  // namespace gdi
