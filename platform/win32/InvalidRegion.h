#pragma once
#include <vector>

#include "windows.h"

namespace win32 {

// The invalid (update) region of one window: a union of disjoint rectangles
// in client coordinates. Past kMaxRects pieces it collapses to its bounding
// box, which keeps every operation cheap while staying a superset.
class InvalidRegion {
public:
    static constexpr size_t kMaxRects = 64;

    void Add(const RECT& rect);
    void Subtract(const RECT& rect);
    void IntersectWith(const RECT& rect);
    void Clear() { m_rects.clear(); }
    bool IsEmpty() const { return m_rects.empty(); }
    RECT Bounds() const;
    const std::vector<RECT>& Rects() const { return m_rects; }

private:
    std::vector<RECT> m_rects;
};

// The parts of a that lie outside b (at most four rectangles).
std::vector<RECT> SubtractRects(const RECT& a, const RECT& b);

}  // namespace win32
