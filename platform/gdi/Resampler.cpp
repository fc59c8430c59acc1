/*
 * Scales a source rectangle to a destination size and produces just the requested part of the
 * result. StretchToBuffer sizes the output and picks one of two paths. Both first work out,
 * separately for x and y, which source pixels each destination pixel needs, and then read only the
 * rows and columns in that range. The nearest path copies one pixel, while the smooth path blends
 * with fixed-point weights, first along rows and then down columns.
 */
#include "Resampler.h"

#include <algorithm>
#include <cmath>

namespace gdi {

namespace {
// Weights are fractions of 4096. A full channel reaches 255 * 4096 in the horizontal pass and 255
// * 16 * 4096 in the vertical pass, and both fit in 32 bits; more bits here would need these
// limits checked again.
constexpr int kWeightBits = 12;
constexpr int kWeightOne = 1 << kWeightBits;

int ClampIndex(int value, int size) { return std::min(std::max(value, 0), size - 1); }

// floor(a / b) for b > 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Nearest source index of each destination index in [first, last).
std::vector<int> NearestIndices(int start, int span, int destSize, int first, int last, int sourceSize) {
    // Samples at the pixel centre, (2i + 1) / (2 * destSize) of the span. Shrinking 5 pixels to 2
    // picks 5 / 4 = 1 and 15 / 4 = 3. Mirroring 4 pixels with start 4 and span -4 gives 3 for i =
    // 0, because -4 / 8 is floored to -1.
    std::vector<int> indices;
    indices.reserve(last - first);
    for (int i = first; i < last; ++i)
        indices.push_back(ClampIndex(
            start + static_cast<int>(FloorDiv(int64_t(2 * i + 1) * span, int64_t(2) * destSize)), sourceSize));
    return indices;
}

// Filter taps of one axis: destination index i uses taps [begin[i], begin[i+1]).
struct Taps {
    std::vector<int> begin;
    std::vector<int> index;
    std::vector<int> weight;
};

// Equal sizes take the shrinking branch, where each pixel covers exactly one source pixel with
// weight 4096 and so is copied unchanged.
Taps SmoothTaps(int start, int span, int destSize, int first, int last, int sourceSize) {
    Taps taps;
    double scale = static_cast<double>(span) / destSize;
    std::vector<std::pair<int, double>> raw;
    for (int i = first; i < last; ++i) {
        raw.clear();
        if (std::abs(span) >= destSize) {
            // Shrinking: average the source interval this pixel covers.
            double a = start + i * scale, b = start + (i + 1) * scale;
            // A mirrored span has a negative scale, so the interval comes out reversed.
            if (a > b) std::swap(a, b);
            for (int s = static_cast<int>(std::floor(a)); s < b; ++s) {
                double overlap = std::min<double>(s + 1, b) - std::max<double>(s, a);
                if (overlap > 1e-9) raw.push_back({ClampIndex(s, sourceSize), overlap});
            }
        } else {
            // Enlarging: blend the two source pixels around the sample point.
            double centre = start + (i + 0.5) * scale - 0.5;
            int j = static_cast<int>(std::floor(centre));
            double f = centre - j;
            // Enlarging 2 pixels to 4, i = 1 has its centre at 0.25 and blends pixels 0 and 1 with
            // 0.75 and 0.25. For i = 0 the centre is -0.25, and clamping puts both taps on pixel
            // 0.
            raw.push_back({ClampIndex(j, sourceSize), 1.0 - f});
            raw.push_back({ClampIndex(j + 1, sourceSize), f});
        }
        double total = 0;
        for (const auto& tap : raw)
            total += tap.second;
        taps.begin.push_back(static_cast<int>(taps.index.size()));
        int sum = 0, largest = -1;
        for (const auto& tap : raw) {
            int w = static_cast<int>(std::lround(tap.second / total * kWeightOne));
            if (w == 0) continue;
            if (largest < 0 || w > taps.weight[largest]) largest = static_cast<int>(taps.weight.size());
            taps.index.push_back(tap.first);
            taps.weight.push_back(w);
            sum += w;
        }
        // Rounded weights may miss 4096, which would change the brightness of flat areas, so the
        // largest one takes the difference. Shrinking 5 to 2 gives 1638, 1638 and 819 for the
        // first pixel; the sum is 4095, and the first weight becomes 1639.
        if (largest >= 0) taps.weight[largest] += kWeightOne - sum;
    }
    // The extra end entry lets the last pixel use begin[i + 1] like the others.
    taps.begin.push_back(static_cast<int>(taps.index.size()));
    return taps;
}

void NearestStretch(const StretchSource& src, int destWidth, int destHeight, const RECT& part,
                    std::vector<uint32_t>& out) {
    const Surface& surface = *src.surface;
    std::vector<int> xs = NearestIndices(src.x, src.width, destWidth, part.left, part.right, surface.width);
    std::vector<int> ys = NearestIndices(src.y, src.height, destHeight, part.top, part.bottom, surface.height);
    // The range must not be empty here; StretchToBuffer returns early for an empty part.
    int minX = *std::min_element(xs.begin(), xs.end()), maxX = *std::max_element(xs.begin(), xs.end());
    std::vector<uint32_t> row(maxX - minX + 1);
    size_t w = xs.size();
    int lastRow = -1;
    for (size_t r = 0; r < ys.size(); ++r) {
        // When enlarging, neighbouring output rows often share a source row, which is then read
        // once.
        if (ys[r] != lastRow) {
            surface.ReadRow(ys[r], minX, maxX - minX + 1, row.data());
            lastRow = ys[r];
        }
        uint32_t* dest = out.data() + r * w;
        for (size_t c = 0; c < w; ++c)
            dest[c] = row[xs[c] - minX];
    }
}

void SmoothStretch(const StretchSource& src, int destWidth, int destHeight, const RECT& part,
                   std::vector<uint32_t>& out) {
    const Surface& surface = *src.surface;
    Taps tx = SmoothTaps(src.x, src.width, destWidth, part.left, part.right, surface.width);
    Taps ty = SmoothTaps(src.y, src.height, destHeight, part.top, part.bottom, surface.height);
    int minX = *std::min_element(tx.index.begin(), tx.index.end());
    int maxX = *std::max_element(tx.index.begin(), tx.index.end());
    int minY = *std::min_element(ty.index.begin(), ty.index.end());
    int maxY = *std::max_element(ty.index.begin(), ty.index.end());
    int w = part.right - part.left;
    // Horizontal pass over every source row the vertical taps use, kept in
    // 8.4 fixed point per channel.
    std::vector<uint16_t> rows(static_cast<size_t>(maxY - minY + 1) * w * 4);
    std::vector<uint32_t> line(maxX - minX + 1);
    for (int sy = minY; sy <= maxY; ++sy) {
        surface.ReadRow(sy, minX, maxX - minX + 1, line.data());
        uint16_t* dest = rows.data() + static_cast<size_t>(sy - minY) * w * 4;
        for (int c = 0; c < w; ++c) {
            uint32_t acc[4] = {0, 0, 0, 0};
            for (int t = tx.begin[c]; t < tx.begin[c + 1]; ++t) {
                uint32_t p = line[tx.index[t] - minX];
                uint32_t wt = tx.weight[t];
                acc[0] += (p & 0xFF) * wt;
                acc[1] += ((p >> 8) & 0xFF) * wt;
                acc[2] += ((p >> 16) & 0xFF) * wt;
                acc[3] += (p >> 24) * wt;
            }
            // Rounds and drops 8 of the 12 weight bits. The 4 that stay keep the error of this
            // pass small, and 255 * 16 = 4080 fits in 16 bits.
            for (int k = 0; k < 4; ++k)
                dest[c * 4 + k] = static_cast<uint16_t>((acc[k] + (1 << (kWeightBits - 5))) >> (kWeightBits - 4));
        }
    }
    // Vertical pass.
    std::vector<uint32_t> acc(static_cast<size_t>(w) * 4);
    for (int r = 0; r < part.bottom - part.top; ++r) {
        std::fill(acc.begin(), acc.end(), 0);
        for (int t = ty.begin[r]; t < ty.begin[r + 1]; ++t) {
            const uint16_t* source = rows.data() + static_cast<size_t>(ty.index[t] - minY) * w * 4;
            uint32_t wt = ty.weight[t];
            for (int k = 0; k < w * 4; ++k)
                acc[k] += source[k] * wt;
        }
        uint32_t* dest = out.data() + static_cast<size_t>(r) * w;
        constexpr int shift = kWeightBits + 4;
        for (int c = 0; c < w; ++c) {
            uint32_t channel[4];
            // Removes the 12 weight bits and the 4 fraction bits together, adding half a unit
            // first to round.
            for (int k = 0; k < 4; ++k)
                channel[k] = std::min<uint32_t>(255, (acc[c * 4 + k] + (1u << (shift - 1))) >> shift);
            dest[c] = channel[0] | (channel[1] << 8) | (channel[2] << 16) | (channel[3] << 24);
        }
    }
}
}  // namespace

// part limits the work to what is visible, while destWidth and destHeight still set the scale.
// With a source width or height of 0, out gets its size but no pixels are computed.
void StretchToBuffer(const StretchSource& source, int destWidth, int destHeight, const RECT& part, bool smooth,
                     std::vector<uint32_t>& out) {
    out.resize(static_cast<size_t>(part.right - part.left) * (part.bottom - part.top));
    if (out.empty() || source.width == 0 || source.height == 0) return;
    if (smooth)
        SmoothStretch(source, destWidth, destHeight, part, out);
    else
        NearestStretch(source, destWidth, destHeight, part, out);
}

}  // namespace gdi
