#pragma once
// A set of pixels as non-overlapping rectangles in horizontal bands (right
// and bottom edges outside, as everywhere in GDI). Value type; the region
// objects behind HRGN handles hold one.
#include <vector>

#include "windows.h"

namespace gdi {

class Region {
public:
    Region() = default;
    explicit Region(const RECT& rect);
    static Region RoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
    // One of RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF.
    static Region Combine(const Region& a, const Region& b, int mode);

    bool Contains(int x, int y) const;
    void Offset(int dx, int dy);
    RECT Box() const;
    // NULLREGION, SIMPLEREGION or COMPLEXREGION.
    int Complexity() const;
    // Appends the spans [left, right) of row y to out, left to right.
    void RowSpans(int y, std::vector<std::pair<int, int>>& out) const;
    const std::vector<RECT>& Rects() const { return m_rects; }
    bool operator==(const Region& other) const;

private:
    // Adds the spans of one band, merging it into the band above when that
    // band has the same spans and touches it.
    void AppendBand(int top, int bottom, const std::vector<std::pair<int, int>>& spans);

    std::vector<RECT> m_rects;  // sorted by top, then left
};

}  // namespace gdi
