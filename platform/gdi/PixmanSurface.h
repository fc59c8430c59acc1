#pragma once
// pixman images over GDI pixels, so blits and blends run through
// pixman_image_composite32. A 32 or 24 bpp surface is wrapped in place (rows
// top-down or, with a negative stride, bottom-up); an 8 bpp one is mirrored
// in a 32 bpp copy that Commit writes back through the palette.
// Used under the GDI lock, on the thread that holds it.
#include <pixman.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Surface.h"

namespace gdi {

struct PixmanImageDeleter {
    void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using PixmanImagePtr = std::unique_ptr<pixman_image_t, PixmanImageDeleter>;

// An image over width x height pixels of 0xAARRGGBB, premultiplied; with
// opaque, the alpha bytes are ignored (read as 0xFF).
PixmanImagePtr WrapPixels(const uint32_t* pixels, int width, int height, bool opaque);

class PixmanSurface {
public:
    explicit PixmanSurface(const Surface& surface);

    pixman_image_t* Image() const { return m_image.get(); }
    // Writes rect of an 8 bpp surface's copy back into the surface; nothing
    // to do for the others, which were drawn in place.
    void Commit(Surface& surface, const RECT& rect) const;

private:
    std::vector<uint32_t> m_copy;  // 8 bpp surfaces only
    PixmanImagePtr m_image;
};

}  // namespace gdi
