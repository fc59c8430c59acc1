/*
 * Keeps a region as a list of rectangles that do not overlap and edits it by cutting rectangles
 * into pieces. Adding cuts the new rectangle against every stored one and appends what is left;
 * subtracting cuts each stored rectangle instead. Both then replace an overlong list by its
 * bounding box, which bounds the cost of later calls but can cover more than was asked for.
 */
#include "InvalidRegion.h"

#include <algorithm>

namespace win32 {

std::vector<RECT> SubtractRects(const RECT& a, const RECT& b) {
    RECT overlap;
    if (!IntersectRect(&overlap, &a, &b)) return {a};
    std::vector<RECT> pieces;
    // The top and bottom strips take a's full width and the side strips only the overlap's height,
    // so no two pieces overlap. Cutting {4,4,6,6} from {0,0,10,10} gives {0,0,10,4}, {0,6,10,10},
    // {0,4,4,6} and {6,4,10,6}.
    if (a.top < overlap.top) pieces.push_back({a.left, a.top, a.right, overlap.top});
    if (overlap.bottom < a.bottom) pieces.push_back({a.left, overlap.bottom, a.right, a.bottom});
    if (a.left < overlap.left) pieces.push_back({a.left, overlap.top, overlap.left, overlap.bottom});
    if (overlap.right < a.right) pieces.push_back({overlap.right, overlap.top, a.right, overlap.bottom});
    return pieces;
}

void InvalidRegion::Add(const RECT& rect) {
    if (IsRectEmpty(&rect)) return;
    std::vector<RECT> fresh{rect};
    for (const RECT& existing : m_rects) {
        std::vector<RECT> next;
        for (const RECT& piece : fresh) {
            std::vector<RECT> rest = SubtractRects(piece, existing);
            next.insert(next.end(), rest.begin(), rest.end());
        }
        fresh.swap(next);
        if (fresh.empty()) return;
    }
    m_rects.insert(m_rects.end(), fresh.begin(), fresh.end());
    if (m_rects.size() > kMaxRects) {
        RECT bounds = Bounds();
        m_rects.assign(1, bounds);
    }
}

void InvalidRegion::Subtract(const RECT& rect) {
    if (IsRectEmpty(&rect)) return;
    std::vector<RECT> next;
    for (const RECT& existing : m_rects) {
        std::vector<RECT> rest = SubtractRects(existing, rect);
        next.insert(next.end(), rest.begin(), rest.end());
    }
    m_rects.swap(next);
    // Collapsing here can bring the area just subtracted back into the region.
    if (m_rects.size() > kMaxRects) {
        RECT bounds = Bounds();
        m_rects.assign(1, bounds);
    }
}

void InvalidRegion::IntersectWith(const RECT& rect) {
    std::vector<RECT> next;
    for (const RECT& existing : m_rects) {
        RECT overlap;
        if (IntersectRect(&overlap, &existing, &rect)) next.push_back(overlap);
    }
    m_rects.swap(next);
}

RECT InvalidRegion::Bounds() const {
    RECT bounds{0, 0, 0, 0};
    // UnionRect ignores empty rectangles, so the zero start value does not pull the origin into
    // the result.
    for (const RECT& r : m_rects)
        UnionRect(&bounds, &bounds, &r);
    return bounds;
}

}  // namespace win32
