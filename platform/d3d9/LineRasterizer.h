#pragma once
// One-pixel lines into a 32-bit render target, following Direct3D 9's rules
// for pre-transformed vertices: pixel centres lie on integer coordinates, a
// segment covers the pixels from its first vertex up to but not including its
// last (so the segments of a strip meet without a doubled pixel), the colour
// is interpolated between the two vertex colours, and everything outside the
// target is clipped.
#include <cstdint>

namespace d3d9 {

struct LineVertex {
    float x;
    float y;
    uint32_t color;  // 0xAARRGGBB
};

class LineRasterizer {
public:
    // `pixels` points at row 0; `pitch` is the row length in bytes.
    LineRasterizer(uint8_t* pixels, int width, int height, int pitch);

    void DrawSegment(const LineVertex& from, const LineVertex& to);

private:
    void Plot(int x, int y, uint32_t color);

    uint8_t* m_pixels;
    int m_width;
    int m_height;
    int m_pitch;
};

}  // namespace d3d9
