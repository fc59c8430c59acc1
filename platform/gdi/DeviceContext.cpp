// Device contexts and the object functions: creation, selection, deletion,
// queries, and the DC's colour and mode state.
#include <algorithm>
#include <cstring>

#include "Diagnostics.h"
#include "GdiObjects.h"

using namespace gdi;

// The reference DC is ignored. NewDc supplies the stock bitmap, brush and font, so the DC has
// valid selections from the start.
HDC WINAPI CreateCompatibleDC(HDC) {
    GdiGuard guard(GdiLock());
    return static_cast<HDC>(Register(NewDc(true)));
}

BOOL WINAPI DeleteDC(HDC hdc) {
    GdiGuard guard(GdiLock());
    std::shared_ptr<DcObject> dc = LookupDc(hdc);
    if (!dc || !dc->m_memory) return FALSE;  // window DCs go back through ReleaseDC/EndPaint
    // Detaching clears the bitmap's m_selectedInto, which would otherwise point to a destroyed DC
    // and block the bitmap from being selected elsewhere.
    AttachBitmap(*dc, nullptr, nullptr);
    return Unregister(hdc) ? TRUE : FALSE;
}

// Replaces the DC's current object of the same kind and returns the handle it held before, so the
// caller can restore it. A region returns its complexity instead. Null means an unknown handle, an
// unsupported kind or a refused bitmap.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ handle) {
    GdiGuard guard(GdiLock());
    std::shared_ptr<DcObject> dc = LookupDc(hdc);
    std::shared_ptr<GdiObject> object = Lookup(handle);
    if (!dc || !object) return nullptr;
    HGDIOBJ previous = nullptr;
    switch (object->m_kind) {
    case enObjectKind::Bitmap: {
        auto bitmap = std::static_pointer_cast<BitmapObject>(object);
        // Only memory DCs take bitmaps, and a bitmap lives in one DC at a time.
        if (!dc->m_memory) return nullptr;
        // Selecting a bitmap again into the DC that already holds it is allowed. Stock bitmaps
        // pass too, because AttachBitmap does not record an owner for them.
        if (bitmap->m_selectedInto && bitmap->m_selectedInto != dc.get()) return nullptr;
        // Read before AttachBitmap, which overwrites it.
        previous = dc->m_bitmapHandle;
        AttachBitmap(*dc, handle, bitmap);
        return previous;
    }
    case enObjectKind::Brush:
        previous = dc->m_brushHandle;
        // The DC stores the object as well as the handle: drawing can go on using the object after
        // its handle is deleted, and the handle is what the next selection returns.
        dc->m_brush = std::static_pointer_cast<BrushObject>(object);
        dc->m_brushHandle = handle;
        return previous;
    case enObjectKind::Font:
        previous = dc->m_fontHandle;
        dc->m_font = std::static_pointer_cast<FontObject>(object);
        dc->m_fontHandle = handle;
        return previous;
    case enObjectKind::Region: {
        // Selecting a region sets the clip region; we keep its bounding box.
        auto region = std::static_pointer_cast<RegionObject>(object);
        // The region is relative to the DC's origin, while the clip is in bitmap coordinates. With
        // origin (10,20), a box {0,0,50,50} becomes {10,20,60,70}.
        RECT box = region->m_region.Box();
        box.left += dc->m_origin.x;
        box.right += dc->m_origin.x;
        box.top += dc->m_origin.y;
        box.bottom += dc->m_origin.y;
        dc->m_clip = dc->m_fixedClip ? Intersect(dc->m_clip, box) : box;
        dc->m_fixedClip = true;
        return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(region->m_region.Complexity()));
    }
    default:
        return nullptr;
    }
}

BOOL WINAPI DeleteObject(HGDIOBJ handle) {
    GdiGuard guard(GdiLock());
    std::shared_ptr<GdiObject> object = Lookup(handle);
    // DCs are refused here because DeleteDC must detach their bitmap first.
    if (!object || object->m_kind == enObjectKind::Dc) return FALSE;
    // Deleting a stock object reports success but leaves it registered, since StockObject hands
    // out the same cached handle again.
    if (object->m_stock) return TRUE;
    // A DC keeps its own reference to a selected object; the pixels stay valid
    // until it is deselected, as Windows defers such deletions too.
    return Unregister(handle) ? TRUE : FALSE;
}

HGDIOBJ WINAPI GetStockObject(int index) { return StockObject(index); }

DWORD WINAPI GetObjectType(HGDIOBJ handle) {
    std::shared_ptr<GdiObject> object = Lookup(handle);
    if (!object) return 0;
    // One internal kind stands for both DC types, so m_memory decides the code. Other kinds are
    // returned by a plain cast, which relies on their enum values being equal to the OBJ_ codes.
    if (object->m_kind == enObjectKind::Dc)
        return std::static_pointer_cast<DcObject>(object)->m_memory ? OBJ_MEMDC : OBJ_DC;
    return static_cast<DWORD>(object->m_kind);
}

// Reports the handle stored at selection time, even if DeleteObject has removed it from the table
// since.
HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
    GdiGuard guard(GdiLock());
    std::shared_ptr<DcObject> dc = LookupDc(hdc);
    if (!dc) return nullptr;
    switch (type) {
    case OBJ_BITMAP:
        return dc->m_bitmapHandle;
    case OBJ_BRUSH:
        return dc->m_brushHandle;
    case OBJ_FONT:
        return dc->m_fontHandle;
    default:
        return nullptr;
    }
}

// Answers for bitmaps alone; other objects give 0. A null buffer asks for the size needed, and a
// buffer that is too small gives 0 with nothing written.
int WINAPI GetObjectW(HGDIOBJ handle, int size, LPVOID out) {
    GdiGuard guard(GdiLock());
    std::shared_ptr<BitmapObject> bitmap = LookupBitmap(handle);
    if (!bitmap) return 0;
    if (!out) return sizeof(BITMAP);
    if (size < static_cast<int>(sizeof(BITMAP))) return 0;
    BITMAP info{};
    const Surface& s = bitmap->m_surface;
    info.bmWidth = s.width;
    info.bmHeight = s.height;
    info.bmWidthBytes = s.stride;
    info.bmPlanes = 1;
    info.bmBitsPixel = static_cast<WORD>(s.bpp);
    // Direct pixel access is offered for DIB sections; for other bitmaps the pointer stays null.
    info.bmBits = bitmap->m_dibSection ? s.bits : nullptr;
    std::memcpy(out, &info, sizeof info);
    return sizeof(BITMAP);
}

// Stock objects are left out of the count, so it reflects what the program itself has created and
// not yet deleted.
DWORD WINAPI GetGuiResources(HANDLE, DWORD flags) {
    return flags == GR_GDIOBJECTS ? static_cast<DWORD>(LiveObjectCount()) : 0;
}

BOOL WINAPI GdiFlush() { return TRUE; }

HBITMAP WINAPI CreateCompatibleBitmap(HDC, int width, int height) {
    auto bitmap = std::make_shared<BitmapObject>();
    // The DC argument plays no part: the bitmap is 32 bits per pixel and top-down. Allocate
    // refuses sides below 1 or above 32767.
    if (!bitmap->Allocate(width, height, 32, true)) {
        LogError("CreateCompatibleBitmap() bad size ", width, "x", height);
        return nullptr;
    }
    return static_cast<HBITMAP>(Register(bitmap));
}

HBITMAP WINAPI CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD) {
    // Cleared first, so each failure return below leaves the caller with a null pointer.
    if (bits) *bits = nullptr;
    // Pixels live in the bitmap's own storage, so a file mapping section cannot be used, and
    // colour tables must hold RGB values rather than palette indexes.
    if (!info || section || usage != DIB_RGB_COLORS) return nullptr;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    int bpp = header.biBitCount;
    bool bitfields = header.biCompression == BI_BITFIELDS && bpp == 32;
    if ((bpp != 8 && bpp != 24 && bpp != 32) || (header.biCompression != BI_RGB && !bitfields)) {
        LogError("CreateDIBSection() unsupported format, bits per pixel: ", bpp);
        return nullptr;
    }
    auto bitmap = std::make_shared<BitmapObject>();
    // The sign of biHeight gives the row order: -100 means 100 rows stored top-down, 100 means the
    // same number stored bottom-up.
    if (!bitmap->Allocate(header.biWidth, header.biHeight < 0 ? -header.biHeight : header.biHeight, bpp,
                          header.biHeight < 0))
        return nullptr;
    bitmap->m_dibSection = true;
    if (bpp == 8) {
        // A biClrUsed of 0 stands for the full 256 entries. A count of 16 copies 16 entries, and
        // anything above 256 is cut to 256.
        size_t colours = header.biClrUsed ? std::min<DWORD>(header.biClrUsed, 256) : 256;
        bitmap->m_surface.palette.assign(info->bmiColors, info->bmiColors + colours);
    }
    // The bitmap object owns this memory; it stays valid while the handle is registered or a DC
    // still has the bitmap selected.
    if (bits) *bits = bitmap->m_surface.bits;
    return static_cast<HBITMAP>(Register(bitmap));
}

// ------------------------------------------------------------ DC state

namespace {
// Swaps one DC field and returns its old value, all under a single lock so that no other thread
// changes it in between. The member callback must return a reference, or the new value would go
// into a copy.
template <typename T, typename Get>
T Exchange(HDC hdc, T failed, Get member, T value) {
    GdiGuard guard(GdiLock());
    std::shared_ptr<DcObject> dc = LookupDc(hdc);
    if (!dc) return failed;
    T& field = member(*dc);
    T previous = field;
    field = value;
    return previous;
}
// Counterpart of Exchange for the getters: returns a copy of the field, or the failure value for
// an unknown DC.
template <typename T, typename Get>
T Read(HDC hdc, T failed, Get member) {
    GdiGuard guard(GdiLock());
    std::shared_ptr<DcObject> dc = LookupDc(hdc);
    return dc ? member(*dc) : failed;
}
}  // namespace

int WINAPI SetStretchBltMode(HDC hdc, int mode) {
    // The stretch modes are the consecutive values 1 to 4, so a range test is enough, and 0 stays
    // free to report failure.
    if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
    return Exchange(
        hdc, 0, [](DcObject& dc) -> int& { return dc.m_stretchMode; }, mode);
}
int WINAPI GetStretchBltMode(HDC hdc) {
    return Read(hdc, 0, [](DcObject& dc) { return dc.m_stretchMode; });
}
int WINAPI SetBkMode(HDC hdc, int mode) {
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    return Exchange(
        hdc, 0, [](DcObject& dc) -> int& { return dc.m_bkMode; }, mode);
}
int WINAPI GetBkMode(HDC hdc) {
    return Read(hdc, 0, [](DcObject& dc) { return dc.m_bkMode; });
}
// Masking off the top byte turns 0x02336699 into 0x00336699. A stored colour therefore cannot
// equal CLR_INVALID, which callers take as failure.
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
    return Exchange(
        hdc, CLR_INVALID, [](DcObject& dc) -> COLORREF& { return dc.m_bkColor; }, color & 0xFFFFFF);
}
COLORREF WINAPI GetBkColor(HDC hdc) {
    return Read(hdc, CLR_INVALID, [](DcObject& dc) { return dc.m_bkColor; });
}
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
    return Exchange(
        hdc, CLR_INVALID, [](DcObject& dc) -> COLORREF& { return dc.m_textColor; }, color & 0xFFFFFF);
}
COLORREF WINAPI GetTextColor(HDC hdc) {
    return Read(hdc, CLR_INVALID, [](DcObject& dc) { return dc.m_textColor; });
}
