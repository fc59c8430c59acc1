#include "LineRasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace d3d9 {

namespace {

uint32_t Mix(uint32_t a, uint32_t b, double t) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        double ca = (a >> shift) & 0xff;
        double cb = (b >> shift) & 0xff;
        auto c = static_cast<uint32_t>(std::lround(ca + (cb - ca) * t));
        out |= std::min<uint32_t>(c, 255) << shift;
    }
    return out;
}

// Liang-Barsky: narrows [t0, t1] to the part of p + t * d inside
// [low, high] along one axis; false when nothing is left.
bool ClipAxis(double p, double d, double low, double high, double& t0, double& t1) {
    if (d == 0) return p >= low && p <= high;
    double a = (low - p) / d;
    double b = (high - p) / d;
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    return t0 <= t1;
}

}  // namespace

LineRasterizer::LineRasterizer(uint8_t* pixels, int width, int height, int pitch)
    : m_pixels(pixels), m_width(width), m_height(height), m_pitch(pitch) {}

void LineRasterizer::Plot(int x, int y, uint32_t color) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    reinterpret_cast<uint32_t*>(m_pixels + static_cast<size_t>(y) * m_pitch)[x] = color;
}

void LineRasterizer::DrawSegment(const LineVertex& from, const LineVertex& to) {
    if (!std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(to.x) || !std::isfinite(to.y)) return;
    // Clip to the target plus a margin of one pixel, so that the rounding
    // below never moves a clipped end onto a visible pixel.
    double dx = double(to.x) - from.x;
    double dy = double(to.y) - from.y;
    double t0 = 0;
    double t1 = 1;
    if (!ClipAxis(from.x, dx, -1.0, m_width, t0, t1) || !ClipAxis(from.y, dy, -1.0, m_height, t0, t1)) return;
    bool endClipped = t1 < 1;
    auto x0 = static_cast<int>(std::floor(from.x + dx * t0 + 0.5));
    auto y0 = static_cast<int>(std::floor(from.y + dy * t0 + 0.5));
    auto x1 = static_cast<int>(std::floor(from.x + dx * t1 + 0.5));
    auto y1 = static_cast<int>(std::floor(from.y + dy * t1 + 0.5));
    int stepsX = x1 - x0;
    int stepsY = y1 - y0;
    int steps = std::max(std::abs(stepsX), std::abs(stepsY));
    // The end pixel belongs to the next segment unless the end was clipped
    // away (then it lies in the margin and draws nothing anyway).
    int last = endClipped ? steps : steps - 1;
    if (from.color == to.color) {
        // One colour: nothing to interpolate. A row is one fill (an overlay
        // of many shapes arrives as such rows).
        if (stepsY == 0 && y0 >= 0 && y0 < m_height && last >= 0) {
            int left = stepsX >= 0 ? x0 : x0 - last;
            int right = left + last;  // inclusive
            left = std::max(left, 0);
            right = std::min(right, m_width - 1);
            auto* row = reinterpret_cast<uint32_t*>(m_pixels + static_cast<size_t>(y0) * m_pitch);
            if (left <= right) std::fill(row + left, row + right + 1, from.color);
            return;
        }
        for (int i = 0; i <= last; ++i) {
            double f = steps == 0 ? 0.0 : double(i) / steps;
            Plot(x0 + static_cast<int>(std::lround(f * stepsX)), y0 + static_cast<int>(std::lround(f * stepsY)),
                 from.color);
        }
        return;
    }
    for (int i = 0; i <= last; ++i) {
        double f = steps == 0 ? 0.0 : double(i) / steps;
        int x = x0 + static_cast<int>(std::lround(f * stepsX));
        int y = y0 + static_cast<int>(std::lround(f * stepsY));
        Plot(x, y, Mix(from.color, to.color, t0 + f * (t1 - t0)));
    }
}

}  // namespace d3d9
