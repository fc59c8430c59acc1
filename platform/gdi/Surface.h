#pragma once
// A view of pixel rows in one of the DIB layouts GDI draws into and reads
// from: 8 bpp with a palette, 24 bpp B,G,R, 32 bpp B,G,R,A; rows top-down or
// bottom-up. Conversions go through 32-bit B,G,R,A values (0xAARRGGBB).
#include <cstdint>
#include <vector>

#include "windows.h"

namespace gdi {

struct Surface {
    uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes per row, a multiple of 4
    int bpp = 32;
    bool topDown = true;
    std::vector<RGBQUAD> palette;  // 8 bpp only

    // Row y counted from the top of the picture.
    uint8_t* Row(int y) const { return bits + static_cast<ptrdiff_t>(topDown ? y : height - 1 - y) * stride; }
    RECT Bounds() const { return RECT{0, 0, width, height}; }

    // Reads count pixels of row y from column x as 0xAARRGGBB. Pixels of 8 and
    // 24 bpp read with alpha 0xFF.
    void ReadRow(int y, int x, int count, uint32_t* out) const;
    // Writes count pixels; 8 bpp takes the nearest palette entry.
    void WriteRow(int y, int x, int count, const uint32_t* in);
};

// Row size in bytes of a DIB row of width pixels at bpp bits.
inline int DibStride(int width, int bpp) { return ((width * bpp + 31) / 32) * 4; }

// Intersection of two rectangles; empty (all zero) when they do not meet.
RECT Intersect(const RECT& a, const RECT& b);
inline bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
RECT Union(const RECT& a, const RECT& b);

}  // namespace gdi
