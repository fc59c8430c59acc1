/*
 * Holds the process-wide handle table and the objects behind it. Register gives an object a handle
 * and the table a reference, Lookup returns another reference, and Unregister drops the table's
 * own. Stock objects are created on first request and then shared, and NewDc builds each DC from
 * them. The table and the stock caches are guarded by GdiLock, which these functions take
 * themselves.
 */
#include "GdiObjects.h"

#include <unordered_map>

#include "FontFace.h"

namespace gdi {

namespace {
struct HandleTable {
    std::unordered_map<uintptr_t, std::shared_ptr<GdiObject>> objects;
    uintptr_t next = 0x10000;  // far above the system colour brushes (1..31)
    size_t stockCount = 0;
};
HandleTable& Table() {
    // Allocated once and not destroyed, so destructors of static objects can still use handles
    // while the process exits.
    static HandleTable* table = new HandleTable;  // lives to process exit
    return *table;
}
}  // namespace

std::recursive_mutex& GdiLock() {
    // Recursive because functions that hold it call others that lock again, as NewDc does through
    // StockObject and Register.
    static std::recursive_mutex* lock = new std::recursive_mutex;
    return *lock;
}

bool BitmapObject::Allocate(int width, int height, int bpp, bool topDown) {
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return false;
    int stride = DibStride(width, bpp);
    // Widened before multiplying: at 32 bits the largest bitmap has a stride of 131068 bytes, and
    // 32767 such rows exceed the range of int.
    size_t bytes = static_cast<size_t>(stride) * height;
    // The trailing parentheses zero the pixels, and nothrow turns lack of memory into a false
    // return instead of an exception.
    m_storage.reset(new (std::nothrow) uint8_t[bytes]());
    if (!m_storage) return false;
    m_surface.bits = m_storage.get();
    m_surface.width = width;
    m_surface.height = height;
    m_surface.stride = stride;
    m_surface.bpp = bpp;
    m_surface.topDown = topDown;
    return true;
}

FontFace* FontObject::Face() {
    // A separate flag, since a null face is a valid outcome that should not start a new search.
    if (!m_resolved) {
        m_face = FontFace::Find(m_name, m_height, m_weight, m_italic);
        m_resolved = true;
    }
    return m_face.get();
}

// The area drawing may change, in bitmap coordinates. Without a bitmap it is empty, and a fixed
// clip is still cut to the bitmap's bounds.
RECT DcObject::Clip() const {
    if (!m_bitmap) return RECT{0, 0, 0, 0};
    if (m_fixedClip) return Intersect(m_clip, m_bitmap->m_surface.Bounds());
    return m_bitmap->m_surface.Bounds();
}

// Reports drawn pixels to the bitmap's damage listener; bitmaps without one and empty rectangles
// are ignored.
void DcObject::Touch(const RECT& rect) const {
    if (m_bitmap && m_bitmap->m_damage && !IsEmpty(rect)) m_bitmap->m_damage->OnSurfaceDamage(rect);
}

HGDIOBJ Register(std::shared_ptr<GdiObject> object) {
    GdiGuard guard(GdiLock());
    HandleTable& table = Table();
    uintptr_t value = table.next;
    // Values rise by 4 and are not handed out again after deletion, so a stale handle is not found
    // rather than naming a newer object.
    table.next += 4;
    // The object has to be read before the next line moves it away.
    if (object->m_stock) ++table.stockCount;
    table.objects.emplace(value, std::move(object));
    return reinterpret_cast<HGDIOBJ>(value);
}

// The returned reference keeps the object alive even if its handle is unregistered meanwhile.
std::shared_ptr<GdiObject> Lookup(HGDIOBJ handle) {
    GdiGuard guard(GdiLock());
    auto it = Table().objects.find(reinterpret_cast<uintptr_t>(handle));
    return it == Table().objects.end() ? nullptr : it->second;
}

bool Unregister(HGDIOBJ handle) {
    GdiGuard guard(GdiLock());
    return Table().objects.erase(reinterpret_cast<uintptr_t>(handle)) > 0;
}

size_t LiveObjectCount() {
    GdiGuard guard(GdiLock());
    // Unregister does not lower stockCount, so this holds only while stock objects stay
    // registered, which DeleteObject ensures.
    return Table().objects.size() - Table().stockCount;
}

namespace {
HGDIOBJ MakeStockBrush(COLORREF color, bool hollow) {
    auto brush = std::make_shared<BrushObject>();
    brush->m_color = color;
    brush->m_hollow = hollow;
    brush->m_stock = true;
    return Register(brush);
}

HGDIOBJ MakeStockFont(int height, const char16_t* face) {
    auto font = std::make_shared<FontObject>();
    font->m_name = face;
    font->m_height = height;
    font->m_stock = true;
    return Register(font);
}
}  // namespace

// A single 1x1 bitmap serves as the initial selection of all memory DCs; being stock, it is exempt
// from the one-DC rule.
HGDIOBJ StockBitmap() {
    GdiGuard guard(GdiLock());
    static HGDIOBJ handle = nullptr;
    if (!handle) {
        auto bitmap = std::make_shared<BitmapObject>();
        bitmap->Allocate(1, 1, 32, true);
        bitmap->m_stock = true;
        handle = Register(bitmap);
    }
    return handle;
}

// Creates the object on the first request for an index and returns the same handle afterwards. An
// unsupported index gives null and is not cached.
HGDIOBJ StockObject(int index) {
    GdiGuard guard(GdiLock());
    static std::unordered_map<int, HGDIOBJ> stock;
    auto it = stock.find(index);
    if (it != stock.end()) return it->second;
    HGDIOBJ handle = nullptr;
    switch (index) {
    case WHITE_BRUSH:
        handle = MakeStockBrush(RGB(255, 255, 255), false);
        break;
    case LTGRAY_BRUSH:
        handle = MakeStockBrush(RGB(192, 192, 192), false);
        break;
    case GRAY_BRUSH:
        handle = MakeStockBrush(RGB(128, 128, 128), false);
        break;
    case DKGRAY_BRUSH:
        handle = MakeStockBrush(RGB(64, 64, 64), false);
        break;
    case BLACK_BRUSH:
        handle = MakeStockBrush(RGB(0, 0, 0), false);
        break;
    case NULL_BRUSH:
        handle = MakeStockBrush(0, true);
        break;
    case SYSTEM_FONT:
        handle = MakeStockFont(16, u"sans-serif");
        break;
    case DEFAULT_GUI_FONT:
        // Negative means an em height of 11 pixels, whereas the 16 of SYSTEM_FONT is a cell
        // height.
        handle = MakeStockFont(-11, u"sans-serif");
        break;
    default:
        return nullptr;
    }
    stock[index] = handle;
    return handle;
}

std::shared_ptr<DcObject> NewDc(bool memory) {
    GdiGuard guard(GdiLock());
    auto dc = std::make_shared<DcObject>();
    dc->m_memory = memory;
    dc->m_brushHandle = StockObject(WHITE_BRUSH);
    dc->m_brush = LookupAs<BrushObject>(dc->m_brushHandle, enObjectKind::Brush);
    dc->m_fontHandle = StockObject(SYSTEM_FONT);
    dc->m_font = LookupAs<FontObject>(dc->m_fontHandle, enObjectKind::Font);
    // A window DC gets no bitmap here, so its Clip is empty until one is attached.
    if (memory) AttachBitmap(*dc, StockBitmap(), LookupBitmap(StockBitmap()));
    return dc;
}

void AttachBitmap(DcObject& dc, HGDIOBJ handle, std::shared_ptr<BitmapObject> bitmap) {
    // The old bitmap is released before the new one is claimed. In the reverse order, selecting
    // the same bitmap again would leave it without an owner.
    if (dc.m_bitmap && dc.m_bitmap->m_selectedInto == &dc) dc.m_bitmap->m_selectedInto = nullptr;
    dc.m_bitmap = std::move(bitmap);
    dc.m_bitmapHandle = handle;
    if (dc.m_bitmap && !dc.m_bitmap->m_stock) dc.m_bitmap->m_selectedInto = &dc;
}

}  // namespace gdi
