/*
 * Builds and combines pixel sets kept as bands of rectangles, and answers point, box, row and
 * equality queries on them. RoundRect and Combine work from top to bottom: they compute the spans
 * of one band at a time and pass them to AppendBand, which joins a band to the one above when it
 * can. This gives the same pixels the same rectangle list however they were built, which
 * operator== and Complexity depend on.
 */
#include "Region.h"

#include <algorithm>
#include <cmath>

namespace gdi {

// An empty or inverted rectangle gives the empty region; the edges are not swapped here.
Region::Region(const RECT& rect) {
    if (rect.right > rect.left && rect.bottom > rect.top) m_rects.push_back(rect);
}

// Bands must arrive from top to bottom with sorted, separate spans, because nothing is sorted
// afterwards. Adding {0, 10} for rows 0 to 5 and again for rows 5 to 8 leaves one rectangle with
// bottom 8.
void Region::AppendBand(int top, int bottom, const std::vector<std::pair<int, int>>& spans) {
    if (spans.empty() || bottom <= top) return;
    // The previous band is the trailing run of rectangles with the same top.
    size_t start = m_rects.size();
    while (start > 0 && m_rects[start - 1].top == m_rects.back().top)
        --start;
    // With a gap between the bands, stretching the upper one would add pixels. Equal counts also
    // keep start + i in range in the loop below.
    bool mergeable = !m_rects.empty() && m_rects.back().bottom == top && m_rects.size() - start == spans.size();
    for (size_t i = 0; mergeable && i < spans.size(); ++i)
        mergeable = m_rects[start + i].left == spans[i].first && m_rects[start + i].right == spans[i].second;
    if (mergeable) {
        for (size_t i = start; i < m_rects.size(); ++i)
            m_rects[i].bottom = bottom;
        return;
    }
    for (const auto& span : spans)
        m_rects.push_back(RECT{span.first, top, span.second, bottom});
}

// Works row by row, moving both ends inwards by the same inset. For a 10 x 10 box with a 4 x 4
// ellipse, row 0 has dy 1.5 and t 0.75, so dx is about 1.32 and the inset rounds to 1; row 1
// already has inset 0. The result is three rectangles: [1, 9) for row 0, [0, 10) for rows 1 to 8
// and [1, 9) for row 9.
Region Region::RoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    Region region;
    int width = right - left, height = bottom - top;
    if (width <= 0 || height <= 0) return region;
    double rx = std::min(std::abs(ellipseWidth), width) / 2.0;
    double ry = std::min(std::abs(ellipseHeight), height) / 2.0;
    std::vector<std::pair<int, int>> spans(1);
    for (int row = 0; row < height; ++row) {
        // Distance of the pixel row's centre from the nearest corner ellipse's centre.
        double centre = row + 0.5;
        double dy = 0.0;
        if (centre < ry)
            dy = ry - centre;
        else if (centre > height - ry)
            dy = centre - (height - ry);
        int inset = 0;
        if (dy > 0.0 && ry > 0.0) {
            double t = dy / ry;
            double dx = t >= 1.0 ? 0.0 : rx * std::sqrt(1.0 - t * t);
            inset = static_cast<int>(std::lround(rx - dx));
        }
        spans[0] = {left + inset, right - inset};
        // Rounding can close a row completely: a box 2 wide and 20 high with a 2 x 20 ellipse has
        // inset 1 in row 0, which leaves the empty span [1, 1).
        if (spans[0].second > spans[0].first) region.AppendBand(top + row, top + row + 1, spans);
    }
    return region;
}

static void SpansInBand(const std::vector<RECT>& rects, int top, std::vector<std::pair<int, int>>& out) {
    out.clear();
    for (const RECT& r : rects)
        if (r.top <= top && r.bottom > top) out.push_back({r.left, r.right});
    std::sort(out.begin(), out.end());
}

// Decides whether a pixel stays, given its membership in each source. Only RGN_DIFF depends on the
// order of the two sources.
static bool Keep(bool inA, bool inB, int mode) {
    switch (mode) {
    case RGN_AND:
        return inA && inB;
    case RGN_OR:
        return inA || inB;
    case RGN_XOR:
        return inA != inB;
    case RGN_DIFF:
        return inA && !inB;
    default:
        return inA;
    }
}

// Combines two sorted span lists of one band by sweeping over their edges.
static void CombineSpans(const std::vector<std::pair<int, int>>& a, const std::vector<std::pair<int, int>>& b, int mode,
                         std::vector<std::pair<int, int>>& out) {
    out.clear();
    std::vector<int> edges;
    for (const auto& s : a) {
        edges.push_back(s.first);
        edges.push_back(s.second);
    }
    for (const auto& s : b) {
        edges.push_back(s.first);
        edges.push_back(s.second);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    auto inside = [](const std::vector<std::pair<int, int>>& spans, int x) {
        for (const auto& s : spans)
            if (s.first <= x && x < s.second) return true;
        return false;
    };
    // No span starts or ends between neighbouring edges, so testing x0 decides the whole piece up
    // to x1.
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        int x0 = edges[i], x1 = edges[i + 1];
        if (!Keep(inside(a, x0), inside(b, x0), mode)) continue;
        // Touching pieces are joined, as AppendBand and operator== compare spans one by one.
        if (!out.empty() && out.back().second == x0)
            out.back().second = x1;
        else
            out.push_back({x0, x1});
    }
}

// Cuts both regions at every top and bottom edge, so the spans found at ys[i] hold down to ys[i +
// 1]. For {0,0,10,10} minus {5,5,15,15}, rows 0 to 5 keep [0, 10), rows 5 to 10 keep [0, 5) and
// rows 10 to 15 keep nothing.
Region Region::Combine(const Region& a, const Region& b, int mode) {
    std::vector<int> ys;
    for (const RECT& r : a.m_rects) {
        ys.push_back(r.top);
        ys.push_back(r.bottom);
    }
    for (const RECT& r : b.m_rects) {
        ys.push_back(r.top);
        ys.push_back(r.bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    Region result;
    std::vector<std::pair<int, int>> spansA, spansB, combined;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        SpansInBand(a.m_rects, ys[i], spansA);
        SpansInBand(b.m_rects, ys[i], spansB);
        CombineSpans(spansA, spansB, mode, combined);
        result.AppendBand(ys[i], ys[i + 1], combined);
    }
    return result;
}

bool Region::Contains(int x, int y) const {
    for (const RECT& r : m_rects)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
}

// Moving all rectangles by the same amount keeps their order and bands, so no rebuild is needed.
void Region::Offset(int dx, int dy) {
    for (RECT& r : m_rects) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
}

RECT Region::Box() const {
    if (m_rects.empty()) return RECT{0, 0, 0, 0};
    RECT box = m_rects.front();
    for (const RECT& r : m_rects) {
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }
    return box;
}

int Region::Complexity() const {
    if (m_rects.empty()) return NULLREGION;
    return m_rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The early break relies on the rectangles being sorted by top. The caller clears out if it wants
// this row alone.
void Region::RowSpans(int y, std::vector<std::pair<int, int>>& out) const {
    for (const RECT& r : m_rects) {
        if (r.top > y) break;
        if (r.bottom > y) out.push_back({r.left, r.right});
    }
}

bool Region::operator==(const Region& other) const {
    if (m_rects.size() != other.m_rects.size()) return false;
    for (size_t i = 0; i < m_rects.size(); ++i) {
        const RECT &a = m_rects[i], &b = other.m_rects[i];
        if (a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom) return false;
    }
    return true;
}

}  // namespace gdi
