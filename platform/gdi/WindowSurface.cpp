#include "WindowSurface.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace gdi {

WindowSurface::WindowSurface() : m_bitmap(std::make_shared<BitmapObject>()) {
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
    Surface previous = old;
    m_bitmap->Allocate(width, height, 32, true);
    Surface& now = m_bitmap->m_surface;
    int keepW = std::min(previous.width, width), keepH = std::min(previous.height, height);
    for (int y = 0; y < keepH && previous.bits; ++y)
        std::memcpy(now.Row(y), previous.Row(y), static_cast<size_t>(keepW) * 4);
    for (int y = 0; y < height; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(now.Row(y));
        int from = y < keepH ? keepW : 0;
        std::fill(row + from, row + width, 0x00FFFFFFu);
    }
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
    ++m_shapeVersion;
}

}  // namespace gdi
