/*
 * Converts rows of pixels between the stored 8, 24 and 32 bpp layouts and 32-bit values, and
 * provides the rectangle helpers used for clipping. ReadRow and WriteRow find the row through Row,
 * so callers count from the top in either row order. Neither checks its range: callers must clip
 * to the surface first.
 */
#include "Surface.h"

#include <algorithm>
#include <cstring>

namespace gdi {

void Surface::ReadRow(int y, int x, int count, uint32_t* out) const {
    const uint8_t* row = Row(y);
    switch (bpp) {
    case 32:
        std::memcpy(out, row + x * 4, static_cast<size_t>(count) * 4);
        break;
    case 24:
        for (int i = 0; i < count; ++i) {
            const uint8_t* p = row + (x + i) * 3;
            out[i] = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
        }
        break;
    case 8:
        for (int i = 0; i < count; ++i) {
            uint8_t index = row[x + i];
            // A pixel value beyond the end of a short palette reads as opaque black.
            if (index < palette.size()) {
                const RGBQUAD& c = palette[index];
                out[i] = 0xFF000000u | (uint32_t(c.rgbRed) << 16) | (uint32_t(c.rgbGreen) << 8) | c.rgbBlue;
            } else {
                out[i] = 0xFF000000u;
            }
        }
        break;
    default:
        std::fill(out, out + count, 0xFF000000u);
    }
}

// Compares squared RGB distances; on a tie the lowest index wins, and an empty palette gives 0.
// The limit of 256 entries keeps the result within a byte.
static uint8_t NearestPaletteIndex(const std::vector<RGBQUAD>& palette, uint32_t color) {
    int r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, b = color & 0xFF;
    int best = 0;
    int bestDistance = 1 << 30;
    for (size_t i = 0; i < palette.size() && i < 256; ++i) {
        int dr = palette[i].rgbRed - r, dg = palette[i].rgbGreen - g, db = palette[i].rgbBlue - b;
        int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i);
            if (distance == 0) break;
        }
    }
    return static_cast<uint8_t>(best);
}

void Surface::WriteRow(int y, int x, int count, const uint32_t* in) {
    uint8_t* row = Row(y);
    switch (bpp) {
    case 32:
        // Alpha is stored as given here, while the 24 and 8 bpp cases drop it.
        std::memcpy(row + x * 4, in, static_cast<size_t>(count) * 4);
        break;
    case 24:
        for (int i = 0; i < count; ++i) {
            uint8_t* p = row + (x + i) * 3;
            p[0] = in[i] & 0xFF;
            p[1] = (in[i] >> 8) & 0xFF;
            p[2] = (in[i] >> 16) & 0xFF;
        }
        break;
    case 8: {
        // The palette search is slow, so a run of equal colours searches once. haveLast is needed
        // because black equals the initial lastColor.
        uint32_t lastColor = 0;
        uint8_t lastIndex = 0;
        bool haveLast = false;
        for (int i = 0; i < count; ++i) {
            uint32_t color = in[i] & 0xFFFFFF;
            if (!haveLast || color != lastColor) {
                lastIndex = NearestPaletteIndex(palette, color);
                lastColor = color;
                haveLast = true;
            }
            row[x + i] = lastIndex;
        }
        break;
    }
    default:
        break;
    }
}

// Rectangles that only touch do not meet: [0, 10) and [10, 20) give the all-zero rectangle.
RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (IsEmpty(r)) return RECT{0, 0, 0, 0};
    return r;
}

// This is the bounding box, which may hold pixels of neither rectangle. Empty inputs are skipped,
// as an all-zero one would pull the box to the origin.
RECT Union(const RECT& a, const RECT& b) {
    if (IsEmpty(a)) return b;
    if (IsEmpty(b)) return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

}  // namespace gdi
