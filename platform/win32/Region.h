#pragma once
// A set of pixels over pixman's 32-bit regions: non-overlapping rectangles in
// horizontal bands, right and bottom edges outside, as everywhere in GDI.
// Value type. The region objects behind HRGN handles hold one, and so does
// every window for its invalid (update) area.
#include <memory>
#include <utility>
#include <vector>

#include "windows.h"

struct pixman_region32;

namespace win32 {

class Region {
public:
    Region();
    explicit Region(const RECT& rect);
    Region(const Region& other);
    Region(Region&& other);
    Region& operator=(const Region& other);
    Region& operator=(Region&& other) noexcept;
    ~Region();

    // Ellipse-cornered rectangle: each pixel row is cut where the corner
    // ellipse crosses the row's centre line (rounded to whole pixels).
    static Region RoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
    // One of RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF.
    static Region Combine(const Region& a, const Region& b, int mode);

    void Add(const RECT& rect);
    void Subtract(const RECT& rect);
    void IntersectWith(const RECT& rect);
    void Clear();
    bool IsEmpty() const;
    bool Contains(int x, int y) const;
    void Offset(int dx, int dy);
    // The bounding box; all zero when empty.
    RECT Box() const;
    // NULLREGION, SIMPLEREGION or COMPLEXREGION.
    int Complexity() const;
    // Appends the spans [left, right) of row y to out, left to right.
    void RowSpans(int y, std::vector<std::pair<int, int>>& out) const;
    // The bands' rectangles, top to bottom, left to right.
    std::vector<RECT> Rects() const;
    bool operator==(const Region& other) const;

private:
    struct Free {
        void operator()(pixman_region32* region) const;
    };
    std::unique_ptr<pixman_region32, Free> m_region;
};

}  // namespace win32
