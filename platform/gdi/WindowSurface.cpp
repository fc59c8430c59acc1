#include "WindowSurface.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Diagnostics.h"

namespace gdi {

WindowSurface::WindowSurface() : m_bitmap(std::make_shared<BitmapObject>()) {
    // A plain back pointer that does not own the surface; the destructor has to clear it.
    m_bitmap->m_damage = this;
    m_bitmap->m_surface = Surface();
    m_bitmap->m_surface.bpp = 32;
}

// A DC may still hold the bitmap; it must stop reporting here. The window
// record frees its surface on any thread, so this takes the lock itself.
WindowSurface::~WindowSurface() {
    GdiGuard guard(GdiLock());
    m_bitmap->m_damage = nullptr;
}

void WindowSurface::Resize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    Surface& old = m_bitmap->m_surface;
    if (width == old.width && height == old.height) return;
    if (width == 0 || height == 0) {
        m_bitmap->m_storage.reset();
        old = Surface();
        old.width = width;
        old.height = height;
        return;
    }
    std::unique_ptr<uint8_t[]> oldStorage = std::move(m_bitmap->m_storage);
    const Surface previous = old;
    // The size comes from the window's owner; a surface that cannot be had
    // leaves the window without pixels (drawing into it does nothing).
    if (!m_bitmap->Allocate(width, height, 32, true)) {
        LogError("WindowSurface::Resize() cannot allocate ", width, "x", height);
        old = Surface();
        old.bpp = 32;
        return;
    }
    // New storage is zeroed, so the area the old pixels do not cover is black.
    Surface& now = m_bitmap->m_surface;
    const int keepW = std::min(previous.width, width), keepH = std::min(previous.height, height);
    for (int y = 0; y < keepH && previous.bits; ++y)
        std::memcpy(now.Row(y), previous.Row(y), static_cast<size_t>(keepW) * 4);
    m_damage = RECT{0, 0, width, height};
}

namespace {
std::atomic<void (*)()> g_drawHook{nullptr};
}  // namespace

void WindowSurface::SetDrawHook(void (*hook)()) { g_drawHook = hook; }

void WindowSurface::OnSurfaceDamage(const RECT& rect) {
    m_damage = Union(m_damage, rect);
    if (auto hook = g_drawHook.load()) hook();
}

RECT WindowSurface::TakeDamage() {
    RECT damage = m_damage;
    m_damage = RECT{0, 0, 0, 0};
    return damage;
}

void WindowSurface::SetShape(std::optional<Region> shape) {
    m_shape = std::move(shape);
    // Counts calls, so setting an equal shape also looks like a change.
    ++m_shapeVersion;
}

}  // namespace gdi
