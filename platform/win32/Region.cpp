#include "Region.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>

namespace win32 {

namespace {
pixman_region32* NewEmpty() {
    auto* region = new pixman_region32_t;
    pixman_region32_init(region);
    return region;
}

// Empty rectangles (and inverted ones) add nothing.
bool HasArea(const RECT& rect) { return rect.right > rect.left && rect.bottom > rect.top; }
}  // namespace

void Region::Free::operator()(pixman_region32* region) const {
    pixman_region32_fini(region);
    delete region;
}

Region::Region() : m_region(NewEmpty()) {}

Region::Region(const RECT& rect) : Region() { Add(rect); }

Region::Region(const Region& other) : Region() { pixman_region32_copy(m_region.get(), other.m_region.get()); }

// A moved-from region is empty, still usable.
Region::Region(Region&& other) : Region() { m_region.swap(other.m_region); }

Region& Region::operator=(const Region& other) {
    if (this != &other) pixman_region32_copy(m_region.get(), other.m_region.get());
    return *this;
}

Region& Region::operator=(Region&& other) noexcept {
    m_region.swap(other.m_region);
    return *this;
}

Region::~Region() = default;

Region Region::RoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    const int width = right - left, height = bottom - top;
    if (width <= 0 || height <= 0) return Region();
    const double rx = std::min(std::abs(ellipseWidth), width) / 2.0;
    const double ry = std::min(std::abs(ellipseHeight), height) / 2.0;
    std::vector<pixman_box32_t> rows;
    for (int row = 0; row < height; ++row) {
        // Distance of the pixel row's centre from the nearest corner ellipse's centre.
        const double centre = row + 0.5;
        double dy = 0.0;
        if (centre < ry)
            dy = ry - centre;
        else if (centre > height - ry)
            dy = centre - (height - ry);
        int inset = 0;
        if (dy > 0.0 && ry > 0.0) {
            const double t = dy / ry;
            const double dx = t >= 1.0 ? 0.0 : rx * std::sqrt(1.0 - t * t);
            inset = static_cast<int>(std::lround(rx - dx));
        }
        if (right - inset > left + inset) rows.push_back({left + inset, top + row, right - inset, top + row + 1});
    }
    Region region;
    // Rows of equal width merge into one band.
    pixman_region32_fini(region.m_region.get());
    pixman_region32_init_rects(region.m_region.get(), rows.data(), static_cast<int>(rows.size()));
    return region;
}

Region Region::Combine(const Region& a, const Region& b, int mode) {
    Region result;
    pixman_region32_t* out = result.m_region.get();
    pixman_region32_t* ra = a.m_region.get();
    pixman_region32_t* rb = b.m_region.get();
    switch (mode) {
    case RGN_AND:
        pixman_region32_intersect(out, ra, rb);
        break;
    case RGN_OR:
        pixman_region32_union(out, ra, rb);
        break;
    case RGN_XOR: {
        // What lies in exactly one of them: (a - b) + (b - a).
        Region onlyB;
        pixman_region32_subtract(out, ra, rb);
        pixman_region32_subtract(onlyB.m_region.get(), rb, ra);
        pixman_region32_union(out, out, onlyB.m_region.get());
        break;
    }
    case RGN_DIFF:
        pixman_region32_subtract(out, ra, rb);
        break;
    default:
        pixman_region32_copy(out, ra);
        break;
    }
    return result;
}

void Region::Add(const RECT& rect) {
    if (!HasArea(rect)) return;
    pixman_region32_union_rect(m_region.get(), m_region.get(), rect.left, rect.top,
                               static_cast<unsigned>(rect.right - rect.left),
                               static_cast<unsigned>(rect.bottom - rect.top));
}

void Region::Subtract(const RECT& rect) {
    if (!HasArea(rect)) return;
    const Region piece(rect);
    pixman_region32_subtract(m_region.get(), m_region.get(), piece.m_region.get());
}

void Region::IntersectWith(const RECT& rect) {
    if (!HasArea(rect)) {
        Clear();
        return;
    }
    pixman_region32_intersect_rect(m_region.get(), m_region.get(), rect.left, rect.top,
                                   static_cast<unsigned>(rect.right - rect.left),
                                   static_cast<unsigned>(rect.bottom - rect.top));
}

void Region::Clear() { pixman_region32_clear(m_region.get()); }

bool Region::IsEmpty() const { return !pixman_region32_not_empty(m_region.get()); }

bool Region::Contains(int x, int y) const {
    return pixman_region32_contains_point(m_region.get(), x, y, nullptr) != 0;
}

void Region::Offset(int dx, int dy) { pixman_region32_translate(m_region.get(), dx, dy); }

RECT Region::Box() const {
    if (IsEmpty()) return RECT{0, 0, 0, 0};
    const pixman_box32_t* box = pixman_region32_extents(m_region.get());
    return RECT{box->x1, box->y1, box->x2, box->y2};
}

int Region::Complexity() const {
    const int count = pixman_region32_n_rects(m_region.get());
    return count == 0 ? NULLREGION : count == 1 ? SIMPLEREGION : COMPLEXREGION;
}

void Region::RowSpans(int y, std::vector<std::pair<int, int>>& out) const {
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(m_region.get(), &count);
    for (int i = 0; i < count; ++i) {
        if (boxes[i].y1 > y) break;
        if (boxes[i].y2 > y) out.push_back({boxes[i].x1, boxes[i].x2});
    }
}

std::vector<RECT> Region::Rects() const {
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(m_region.get(), &count);
    std::vector<RECT> rects;
    rects.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        rects.push_back(RECT{boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
    return rects;
}

bool Region::operator==(const Region& other) const {
    return pixman_region32_equal(m_region.get(), other.m_region.get()) != 0;
}

}  // namespace win32
