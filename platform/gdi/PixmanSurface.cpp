#include "PixmanSurface.h"

namespace gdi {

PixmanImagePtr WrapPixels(const uint32_t* pixels, int width, int height, bool opaque) {
    return PixmanImagePtr(pixman_image_create_bits(opaque ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, width, height,
                                                   const_cast<uint32_t*>(pixels), width * 4));
}

PixmanSurface::PixmanSurface(const Surface& surface) {
    if (surface.bpp == 32 || surface.bpp == 24) {
        // Row 0 is the top row; a bottom-up surface steps backwards from it.
        const int stride = surface.topDown ? surface.stride : -surface.stride;
        m_image.reset(pixman_image_create_bits(surface.bpp == 32 ? PIXMAN_a8r8g8b8 : PIXMAN_r8g8b8, surface.width,
                                               surface.height, reinterpret_cast<uint32_t*>(surface.Row(0)), stride));
        return;
    }
    m_copy.resize(static_cast<size_t>(surface.width) * surface.height);
    for (int y = 0; y < surface.height; ++y)
        surface.ReadRow(y, 0, surface.width, m_copy.data() + static_cast<size_t>(y) * surface.width);
    m_image = WrapPixels(m_copy.data(), surface.width, surface.height, false);
}

void PixmanSurface::Commit(Surface& surface, const RECT& rect) const {
    if (m_copy.empty() || IsEmpty(rect)) return;
    for (int y = rect.top; y < rect.bottom; ++y)
        surface.WriteRow(y, rect.left, rect.right - rect.left,
                         m_copy.data() + static_cast<size_t>(y) * surface.width + rect.left);
}

}  // namespace gdi
