#pragma once
// The objects behind GDI handles and the table that maps handles to them.
//
// Threads: any thread may call GDI. One recursive lock (GdiLock) guards the
// handle table, every object and every pixel a DC writes; each public GDI
// function holds it for its whole run. Objects are shared_ptr-owned: the
// table owns one reference until DeleteObject/DeleteDC, and a DC owns its
// selected objects, so deleting a selected object never leaves a DC with a
// dangling pointer.
#include <memory>
#include <mutex>
#include <string>

#include "Region.h"
#include "Surface.h"
#include "windows.h"

namespace gdi {

// Region objects and window shapes use the window layer's region type.
using win32::Region;

std::recursive_mutex& GdiLock();
typedef std::lock_guard<std::recursive_mutex> GdiGuard;

enum class enObjectKind { Bitmap = OBJ_BITMAP, Brush = OBJ_BRUSH, Font = OBJ_FONT, Region = OBJ_REGION, Dc = OBJ_DC };

struct GdiObject {
    explicit GdiObject(enObjectKind kind) : m_kind(kind) {}
    virtual ~GdiObject() = default;
    const enObjectKind m_kind;
    bool m_stock = false;
};

// Told about every area of a bitmap that a DC has drawn into (window surfaces
// use it to track what the compositor must redo). Called under GdiLock.
class ISurfaceDamageCallback {
public:
    virtual void OnSurfaceDamage(const RECT& rect) = 0;

protected:
    ~ISurfaceDamageCallback() = default;
};

struct BitmapObject : GdiObject {
    BitmapObject() : GdiObject(enObjectKind::Bitmap) {}
    Surface m_surface;
    std::unique_ptr<uint8_t[]> m_storage;  // the pixels, owned
    bool m_dibSection = false;
    struct DcObject* m_selectedInto = nullptr;  // memory DC holding it, if any
    ISurfaceDamageCallback* m_damage = nullptr;

    // Allocates zeroed pixels; false when the size is not positive or too large.
    bool Allocate(int width, int height, int bpp, bool topDown);
};

struct BrushObject : GdiObject {
    BrushObject() : GdiObject(enObjectKind::Brush) {}
    COLORREF m_color = 0;
    bool m_hollow = false;
};

class FontFace;
// The face is looked up on first use, so DCs that never draw text never
// start fontconfig.
struct FontObject : GdiObject {
    FontObject() : GdiObject(enObjectKind::Font) {}
    std::u16string m_name;
    int m_height = 0;
    int m_weight = FW_NORMAL;
    bool m_italic = false;
    bool m_antialiased = true;
    // Null when no font could be found.
    FontFace* Face();

private:
    bool m_resolved = false;
    std::shared_ptr<FontFace> m_face;
};

struct RegionObject : GdiObject {
    RegionObject() : GdiObject(enObjectKind::Region) {}
    Region m_region;
};

struct DcObject : GdiObject {
    DcObject() : GdiObject(enObjectKind::Dc) {}
    bool m_memory = true;
    std::shared_ptr<BitmapObject> m_bitmap;  // the pixels drawn into
    HGDIOBJ m_bitmapHandle = nullptr;
    std::shared_ptr<BrushObject> m_brush;
    HGDIOBJ m_brushHandle = nullptr;
    std::shared_ptr<FontObject> m_font;
    HGDIOBJ m_fontHandle = nullptr;
    // Window DCs: DC coordinates map to surface coordinates + m_origin, and
    // drawing is clipped to m_clip (surface coordinates). Memory DCs: origin
    // 0 and the bitmap's bounds.
    POINT m_origin{0, 0};
    RECT m_clip{0, 0, 0, 0};
    bool m_fixedClip = false;  // window DC: m_clip set by its owner
    COLORREF m_textColor = RGB(0, 0, 0);
    COLORREF m_bkColor = RGB(255, 255, 255);
    int m_bkMode = OPAQUE;
    int m_stretchMode = BLACKONWHITE;
    HWND m_window = nullptr;

    // The drawable area in surface coordinates.
    RECT Clip() const;
    // Tells the bitmap's damage callback about a drawn rectangle (surface coordinates).
    void Touch(const RECT& rect) const;
};

// Handle table. Register returns a new handle owning one reference; Lookup
// returns null for unknown handles or another kind.
HGDIOBJ Register(std::shared_ptr<GdiObject> object);
std::shared_ptr<GdiObject> Lookup(HGDIOBJ handle);
template <typename T>
std::shared_ptr<T> LookupAs(HGDIOBJ handle, enObjectKind kind) {
    std::shared_ptr<GdiObject> object = Lookup(handle);
    if (!object || object->m_kind != kind) return nullptr;
    return std::static_pointer_cast<T>(object);
}
inline std::shared_ptr<DcObject> LookupDc(HDC hdc) { return LookupAs<DcObject>(hdc, enObjectKind::Dc); }
inline std::shared_ptr<BitmapObject> LookupBitmap(HGDIOBJ h) { return LookupAs<BitmapObject>(h, enObjectKind::Bitmap); }
inline std::shared_ptr<RegionObject> LookupRegion(HGDIOBJ h) { return LookupAs<RegionObject>(h, enObjectKind::Region); }
// Removes a handle from the table; false when it is unknown.
bool Unregister(HGDIOBJ handle);
size_t LiveObjectCount();

// Stock objects selected into every new DC.
HGDIOBJ StockBitmap();
HGDIOBJ StockObject(int index);

// Makes a DC of the given kind with the stock objects selected.
std::shared_ptr<DcObject> NewDc(bool memory);
// Selects a bitmap into a DC (handles the one-DC-per-bitmap rule).
void AttachBitmap(DcObject& dc, HGDIOBJ handle, std::shared_ptr<BitmapObject> bitmap);

// 0x00BBGGRR to the 0xAARRGGBB pixel form, alpha 0 as GDI writes it.
inline uint32_t ColourToPixel(COLORREF c) {
    return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}
inline COLORREF PixelToColour(uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

}  // namespace gdi
