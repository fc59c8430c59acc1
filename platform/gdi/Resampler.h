#pragma once
// Stretches part of a source picture to a destination size, either by
// nearest pixel (the GDI default stretch modes) or smoothly (HALFTONE: area
// averaging when shrinking, bilinear when enlarging), into 0xAARRGGBB pixels.
#include <cstdint>
#include <vector>

#include "Surface.h"

namespace gdi {

struct StretchSource {
    const Surface* surface;
    // Source rectangle; a negative width or height mirrors (the rectangle then
    // runs from x - 1 down to x + width).
    int x, y, width, height;
};

// Produces the pixels of part (a rectangle inside [0, destWidth) x [0,
// destHeight)) of the stretched picture, row by row, into out. Source
// coordinates outside the source picture are clamped to its edge.
void StretchToBuffer(const StretchSource& source, int destWidth, int destHeight, const RECT& part, bool smooth,
                     std::vector<uint32_t>& out);

}  // namespace gdi
