// Pixel transfers: BitBlt, StretchBlt, AlphaBlend, SetDIBitsToDevice,
// StretchDIBits, GetPixel/SetPixel, FillRect and brushes.
#include <algorithm>

#include "Diagnostics.h"
#include "GdiObjects.h"
#include "PixmanSurface.h"
#include "Resampler.h"

using namespace gdi;

namespace {

// A destination rectangle in surface coordinates and the part of it that
// survives the DC's clip.
struct DestArea {
    RECT full;     // the whole (normalised) destination rectangle
    RECT visible;  // full clipped; empty when nothing is drawn
};

// Adds the DC's origin, then clips. With origin (10, 20), a 100 by 50 rectangle at (5, 5) gives
// full = {15, 25, 115, 75}. full stays unclipped because its distance to visible tells callers
// which source pixel belongs to the first visible one. Negative sizes are not turned round here;
// Stretch does that before calling.
DestArea MapDest(const DcObject& dc, int x, int y, int width, int height) {
    DestArea area;
    area.full = RECT{x + dc.m_origin.x, y + dc.m_origin.y, x + dc.m_origin.x + width, y + dc.m_origin.y + height};
    area.visible = Intersect(area.full, dc.Clip());
    return area;
}

// Fills one row buffer and writes it to every line. The colour is in the surfaces' 32-bit pixel
// form, so a COLORREF must go through ColourToPixel first.
void FillSurface(Surface& surface, const RECT& rect, uint32_t pixel) {
    std::vector<uint32_t> row(rect.right - rect.left, pixel);
    for (int y = rect.top; y < rect.bottom; ++y)
        surface.WriteRow(y, rect.left, rect.right - rect.left, row.data());
}

// Writes a block of 0xAARRGGBB pixels (rect's size) at rect.
void WritePixels(Surface& dest, const RECT& rect, const std::vector<uint32_t>& pixels) {
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    PixmanImagePtr from = WrapPixels(pixels.data(), width, height, false);
    PixmanSurface to(dest);
    pixman_image_composite32(PIXMAN_OP_SRC, from.get(), nullptr, to.Image(), 0, 0, 0, 0, rect.left, rect.top, width,
                             height);
    to.Commit(dest, rect);
}

// Copies a same-size block. The caller has clipped dest to the destination
// surface and (srcX, srcY) + size to the source surface.
void CopyBlock(Surface& dest, const RECT& rect, const Surface& src, int srcX, int srcY) {
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (dest.bits == src.bits) {
        // Inside one surface the source block is read whole first, so
        // overlapping blocks copy as if at once.
        std::vector<uint32_t> block(static_cast<size_t>(width) * height);
        for (int r = 0; r < height; ++r)
            src.ReadRow(srcY + r, srcX, width, block.data() + static_cast<size_t>(r) * width);
        WritePixels(dest, rect, block);
        return;
    }
    PixmanSurface from(src);
    PixmanSurface to(dest);
    pixman_image_composite32(PIXMAN_OP_SRC, from.Image(), nullptr, to.Image(), srcX, srcY, 0, 0, rect.left, rect.top,
                             width, height);
    to.Commit(dest, rect);
}

// Clips a same-size copy against source bounds too and performs it.
void ClippedCopy(DcObject& dc, const DestArea& area, const Surface& src, int srcX, int srcY) {
    RECT visible = area.visible;
    // Source position of visible.left/top.
    int sx = srcX + (visible.left - area.full.left), sy = srcY + (visible.top - area.full.top);
    // A source start outside the surface moves the destination edge instead: sx = -3 shifts
    // visible.left by 3 and reads from column 0. Destination pixels without a source keep their
    // content.
    if (sx < 0) {
        visible.left -= sx;
        sx = 0;
    }
    if (sy < 0) {
        visible.top -= sy;
        sy = 0;
    }
    // Limits the copy to what the source has left: with a width of 100 and sx = 90, at most 10
    // columns. If sx lies beyond the source, right falls to or below left and the next test ends
    // the copy.
    visible.right = std::min<LONG>(visible.right, visible.left + (src.width - sx));
    visible.bottom = std::min<LONG>(visible.bottom, visible.top + (src.height - sy));
    if (IsEmpty(visible)) return;
    CopyBlock(dc.m_bitmap->m_surface, visible, src, sx, sy);
    // Passes on only the rectangle that was really written, after both clips.
    dc.Touch(visible);
}

// The general stretch: dest rectangle (x, y, width, height) in DC
// coordinates, source rectangle in source surface coordinates.
void Stretch(DcObject& dc, int x, int y, int width, int height, const Surface& src, int srcX, int srcY, int srcWidth,
             int srcHeight) {
    if (width < 0) {
        x += width;
        width = -width;
        srcX += srcWidth;
        srcWidth = -srcWidth;
    }
    if (height < 0) {
        y += height;
        height = -height;
        srcY += srcHeight;
        srcHeight = -srcHeight;
    }
    DestArea area = MapDest(dc, x, y, width, height);
    if (IsEmpty(area.visible) || srcWidth == 0 || srcHeight == 0) return;
    if (srcWidth == width && srcHeight == height) {
        ClippedCopy(dc, area, src, srcX, srcY);
        return;
    }
    RECT part{area.visible.left - area.full.left, area.visible.top - area.full.top, area.visible.right - area.full.left,
              area.visible.bottom - area.full.top};
    std::vector<uint32_t> pixels;
    StretchToBuffer(StretchSource{&src, srcX, srcY, srcWidth, srcHeight}, width, height, part,
                    dc.m_stretchMode == HALFTONE, pixels);
    WritePixels(dc.m_bitmap->m_surface, area.visible, pixels);
    dc.Touch(area.visible);
}

// The source surface of a DC and its origin.
bool SourceOf(HDC hdc, std::shared_ptr<DcObject>& dc) {
    dc = LookupDc(hdc);
    return dc && dc->m_bitmap;
}

// A view of a packed DIB (info + bits) as a surface; false for formats we do not draw.
bool DibView(const BITMAPINFO* info, const void* bits, UINT usage, Surface& view) {
    if (!info || !bits || usage != DIB_RGB_COLORS) return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    int bpp = h.biBitCount;
    if ((bpp != 8 && bpp != 24 && bpp != 32) || h.biWidth <= 0 || h.biHeight == 0) return false;
    if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && bpp == 32)) return false;
    // The view borrows the caller's bits and copies nothing, so it must not outlive the call. The
    // cast is needed because Surface also serves as a destination; in this use the view is only
    // read.
    view.bits = static_cast<uint8_t*>(const_cast<void*>(bits));
    view.width = h.biWidth;
    // A negative biHeight marks a top-down DIB: -480 gives 480 rows with topDown set. A positive
    // one means that the bottom row comes first in memory.
    view.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    view.stride = DibStride(view.width, bpp);
    view.bpp = bpp;
    view.topDown = h.biHeight < 0;
    if (bpp == 8) {
        // A biClrUsed of 0 stands for the full table of 256 colours; larger counts are cut to 256.
        size_t colours = h.biClrUsed ? std::min<DWORD>(h.biClrUsed, 256) : 256;
        view.palette.assign(info->bmiColors, info->bmiColors + colours);
    }
    return true;
}

bool Drawable(const std::shared_ptr<DcObject>& dc) { return dc && dc->m_bitmap; }

}  // namespace

BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
    // Held until the return, so the lookup, the pixel access and Touch run under one hold of the
    // GDI lock.
    GdiGuard guard(GdiLock());
    std::shared_ptr<DcObject> dc = LookupDc(dest);
    if (!Drawable(dc)) return FALSE;
    // These two need no source, so they are handled before src is looked up and src may be null.
    if (rop == BLACKNESS || rop == WHITENESS) {
        DestArea area = MapDest(*dc, x, y, width, height);
        FillSurface(dc->m_bitmap->m_surface, area.visible, rop == BLACKNESS ? 0 : 0xFFFFFF);
        dc->Touch(area.visible);
        return TRUE;
    }
    if (rop != SRCCOPY) {
        LogError("BitBlt() unsupported raster operation ", rop);
        return FALSE;
    }
    std::shared_ptr<DcObject> source;
    if (!SourceOf(src, source)) return FALSE;
    if (width <= 0 || height <= 0) return TRUE;
    // The source DC's pixels are read at its own origin (window DCs).
    DestArea area = MapDest(*dc, x, y, width, height);
    // Source and destination may be the same bitmap; CopyBlock then picks the row order.
    ClippedCopy(*dc, area, source->m_bitmap->m_surface, srcX + source->m_origin.x, srcY + source->m_origin.y);
    return TRUE;
}

BOOL WINAPI StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                       int srcHeight, DWORD rop) {
    GdiGuard guard(GdiLock());
    std::shared_ptr<DcObject> dc = LookupDc(dest);
    std::shared_ptr<DcObject> source;
    if (!Drawable(dc) || !SourceOf(src, source)) return FALSE;
    if (rop != SRCCOPY) {
        LogError("StretchBlt() unsupported raster operation ", rop);
        return FALSE;
    }
    // Stretching from a surface into itself goes through a copy of the source.
    Surface from = source->m_bitmap->m_surface;
    std::vector<uint8_t> copy;
    if (source->m_bitmap == dc->m_bitmap) {
        copy.assign(from.bits, from.bits + static_cast<size_t>(from.stride) * from.height);
        // Only the local Surface is redirected; the bitmap keeps its own pointer. As the pointers
        // now differ, CopyBlock no longer treats an equal-size copy as overlapping.
        from.bits = copy.data();
    }
    Stretch(*dc, x, y, width, height, from, srcX + source->m_origin.x, srcY + source->m_origin.y, srcWidth, srcHeight);
    return TRUE;
}

BOOL WINAPI AlphaBlend(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                       int srcHeight, BLENDFUNCTION blend) {
    GdiGuard guard(GdiLock());
    std::shared_ptr<DcObject> dc = LookupDc(dest);
    std::shared_ptr<DcObject> source;
    if (!Drawable(dc) || !SourceOf(src, source) || source->m_bitmap == dc->m_bitmap) return FALSE;
    if (blend.BlendOp != AC_SRC_OVER || width < 0 || height < 0 || srcWidth < 0 || srcHeight < 0) return FALSE;
    const Surface& from = source->m_bitmap->m_surface;
    int sx = srcX + source->m_origin.x, sy = srcY + source->m_origin.y;
    // Like Windows, refuse a source rectangle that leaves the source bitmap.
    if (sx < 0 || sy < 0 || sx + srcWidth > from.width || sy + srcHeight > from.height) return FALSE;
    bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
    if (perPixel && from.bpp != 32) return FALSE;
    DestArea area = MapDest(*dc, x, y, width, height);
    if (IsEmpty(area.visible) || srcWidth == 0 || srcHeight == 0) return TRUE;
    RECT part{area.visible.left - area.full.left, area.visible.top - area.full.top, area.visible.right - area.full.left,
              area.visible.bottom - area.full.top};
    std::vector<uint32_t> pixels;
    StretchToBuffer(StretchSource{&from, sx, sy, srcWidth, srcHeight}, width, height, part,
                    dc->m_stretchMode == HALFTONE, pixels);
    // Premultiplied source over the destination, scaled by the constant
    // alpha (a solid mask); without per-pixel alpha the source is opaque.
    const uint16_t constant = blend.SourceConstantAlpha;
    const pixman_color_t scale{0, 0, 0, static_cast<uint16_t>(constant * 257)};
    PixmanImagePtr mask(constant == 255 ? nullptr : pixman_image_create_solid_fill(&scale));
    PixmanImagePtr picture = WrapPixels(pixels.data(), part.right - part.left, part.bottom - part.top, !perPixel);
    Surface& to = dc->m_bitmap->m_surface;
    PixmanSurface target(to);
    pixman_image_composite32(PIXMAN_OP_OVER, picture.get(), mask.get(), target.Image(), 0, 0, 0, 0,
                             area.visible.left, area.visible.top, part.right - part.left, part.bottom - part.top);
    target.Commit(to, area.visible);
    dc->Touch(area.visible);
    return TRUE;
}

int WINAPI SetDIBitsToDevice(HDC hdc, int x, int y, DWORD width, DWORD height, int srcX, int srcY, UINT startScan,
                             UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
    Surface view;
    // Done before taking the lock, as it only reads the caller's memory.
    if (!DibView(info, bits, usage, view) || lines == 0) return 0;
    GdiGuard guard(GdiLock());
    std::shared_ptr<DcObject> dc = LookupDc(hdc);
    if (!Drawable(dc)) return 0;
    int fullHeight = view.height;
    if (startScan >= static_cast<UINT>(fullHeight)) return 0;
    // startScan is below fullHeight here, so the subtraction cannot wrap round.
    lines = std::min<UINT>(lines, fullHeight - startScan);
    // The buffer holds scan lines [startScan, startScan + lines), counted in
    // memory order: from the bottom for bottom-up DIBs, whose source y also
    // counts from the bottom.
    view.height = static_cast<int>(lines);
    // From here on rows count from the top of the whole picture. For a bottom-up DIB of 100 rows,
    // startScan = 0 with 20 lines is the band from row 80 to 99, so bandTop is 80. In the same way
    // srcY = 10 with height = 30 gives sourceTop = 60.
    int bandTop = view.topDown ? static_cast<int>(startScan) : fullHeight - static_cast<int>(startScan + lines);
    int sourceTop = view.topDown ? srcY : fullHeight - srcY - static_cast<int>(height);
    DestArea area = MapDest(*dc, x, y, static_cast<int>(width), static_cast<int>(height));
    // Rows of the band only.
    int top = std::max(sourceTop, bandTop),
        bottom = std::min(sourceTop + static_cast<int>(height), bandTop + view.height);
    // Drawing all 100 rows from that 20-line band gives top = 80 and bottom = 100, so only
    // destination rows 80 to 99 stay visible. The copy then starts at view row 0 - 80 = -80, and
    // ClippedCopy adds the 80 hidden rows to arrive at row 0 of the band.
    area.visible = Intersect(area.visible, RECT{area.full.left, area.full.top + (top - sourceTop), area.full.right,
                                                area.full.top + (bottom - sourceTop)});
    // View row of the destination's first row.
    if (!IsEmpty(area.visible)) ClippedCopy(*dc, area, view, srcX, sourceTop - bandTop);
    // Counts the lines accepted from the buffer, even when clipping left nothing to draw.
    return static_cast<int>(lines);
}

int WINAPI StretchDIBits(HDC hdc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight,
                         const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    Surface view;
    if (!DibView(info, bits, usage, view) || rop != SRCCOPY) return 0;
    GdiGuard guard(GdiLock());
    std::shared_ptr<DcObject> dc = LookupDc(hdc);
    if (!Drawable(dc)) return 0;
    // Bottom-up DIBs count the source y from their bottom edge.
    int top = view.topDown ? srcY : view.height - srcY - srcHeight;
    // For a bottom-up DIB of 100 rows, srcY = 10 and srcHeight = 30 give top = 60. Stretch takes
    // care of mirroring and clipping.
    Stretch(*dc, x, y, width, height, view, srcX, top, srcWidth, srcHeight);
    // The result is the DIB's full height, whatever part of it was drawn.
    return view.height;
}

// Treats the point as a 1 by 1 rectangle, so the DC's origin and clip apply as in drawing, and a
// point outside the clip gives CLR_INVALID.
COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
    GdiGuard guard(GdiLock());
    std::shared_ptr<DcObject> dc = LookupDc(hdc);
    if (!Drawable(dc)) return CLR_INVALID;
    DestArea area = MapDest(*dc, x, y, 1, 1);
    if (IsEmpty(area.visible)) return CLR_INVALID;
    uint32_t pixel = 0;
    dc->m_bitmap->m_surface.ReadRow(area.visible.top, area.visible.left, 1, &pixel);
    return PixelToColour(pixel);
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
    GdiGuard guard(GdiLock());
    std::shared_ptr<DcObject> dc = LookupDc(hdc);
    if (!Drawable(dc)) return CLR_INVALID;
    DestArea area = MapDest(*dc, x, y, 1, 1);
    if (IsEmpty(area.visible)) return CLR_INVALID;
    uint32_t pixel = ColourToPixel(color);
    dc->m_bitmap->m_surface.WriteRow(area.visible.top, area.visible.left, 1, &pixel);
    dc->Touch(area.visible);
    // Read back because a surface with fewer colours may not hold the exact one; the result is the
    // colour actually stored.
    dc->m_bitmap->m_surface.ReadRow(area.visible.top, area.visible.left, 1, &pixel);
    return PixelToColour(pixel);
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    auto brush = std::make_shared<BrushObject>();
    // Keeps the three colour bytes and drops the top byte, which is not part of the colour.
    brush->m_color = color & 0xFFFFFF;
    return static_cast<HBRUSH>(Register(brush));
}

int WINAPI FillRect(HDC hdc, const RECT* rect, HBRUSH handle) {
    if (!rect) return 0;
    GdiGuard guard(GdiLock());
    std::shared_ptr<DcObject> dc = LookupDc(hdc);
    if (!Drawable(dc)) return 0;
    COLORREF color;
    uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    // Small values are system colour numbers plus one, not brush objects, and must be caught
    // before the lookup. COLOR_WINDOW is 5, so a handle of 6 asks for GetSysColor(5).
    if (value >= 1 && value <= 31) {
        color = GetSysColor(static_cast<int>(value) - 1);  // COLOR_xxx + 1
    } else {
        auto brush = LookupAs<BrushObject>(handle, enObjectKind::Brush);
        if (!brush) return 0;
        // A hollow brush paints nothing, and that counts as success, as does a rectangle that is
        // clipped away completely.
        if (brush->m_hollow) return 1;
        color = brush->m_color;
    }
    DestArea area = MapDest(*dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    if (IsEmpty(area.visible)) return 1;
    FillSurface(dc->m_bitmap->m_surface, area.visible, ColourToPixel(color));
    dc->Touch(area.visible);
    return 1;
}
