// Region objects: creation, combination and queries.
#include "GdiObjects.h"

using namespace gdi;

namespace {
// The caller owns the returned handle; the region lives on in the handle table until it is
// deleted.
HRGN NewRegion(Region region) {
    auto object = std::make_shared<RegionObject>();
    object->m_region = std::move(region);
    return static_cast<HRGN>(Register(object));
}
}  // namespace

// The edges are put in order first because the Region constructor turns an inverted rectangle into
// an empty region.
HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    return NewRegion(Region(RECT{left, top, right, bottom}));
}

HRGN WINAPI CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
    return NewRegion(Region::RoundRect(left, top, right, bottom, ellipseWidth, ellipseHeight));
}

// dest must already be a region handle, and it keeps its old region on ERROR. It may also be one
// of the sources, since Combine builds a separate result before the assignment. src2 is not looked
// up for RGN_COPY, so it may be null there.
int WINAPI CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
    GdiGuard guard(GdiLock());
    auto target = LookupRegion(dest), a = LookupRegion(src1);
    if (!target || !a || mode < RGN_AND || mode > RGN_COPY) return ERROR;
    if (mode == RGN_COPY) {
        target->m_region = a->m_region;
    } else {
        auto b = LookupRegion(src2);
        if (!b) return ERROR;
        target->m_region = Region::Combine(a->m_region, b->m_region, mode);
    }
    return target->m_region.Complexity();
}

int WINAPI OffsetRgn(HRGN handle, int dx, int dy) {
    GdiGuard guard(GdiLock());
    auto region = LookupRegion(handle);
    if (!region) return ERROR;
    region->m_region.Offset(dx, dy);
    return region->m_region.Complexity();
}

// An empty region gives an all-zero box and NULLREGION, which differs from ERROR.
int WINAPI GetRgnBox(HRGN handle, LPRECT box) {
    GdiGuard guard(GdiLock());
    auto region = LookupRegion(handle);
    if (!region || !box) return ERROR;
    *box = region->m_region.Box();
    return region->m_region.Complexity();
}

BOOL WINAPI PtInRegion(HRGN handle, int x, int y) {
    GdiGuard guard(GdiLock());
    auto region = LookupRegion(handle);
    return region && region->m_region.Contains(x, y) ? TRUE : FALSE;
}

// ERROR is 0, so a bad handle gives the same result as two different regions.
BOOL WINAPI EqualRgn(HRGN a, HRGN b) {
    GdiGuard guard(GdiLock());
    auto ra = LookupRegion(a), rb = LookupRegion(b);
    if (!ra || !rb) return ERROR;
    return ra->m_region == rb->m_region ? TRUE : FALSE;
}
