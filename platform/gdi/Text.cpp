// Fonts and text: CreateFontW, TextOutA/W, GetTextExtentPoint32A/W.
#include <algorithm>

#include "FontFace.h"
#include "GdiObjects.h"
#include "TextConversion.h"

using namespace gdi;

// Only records the request; the face is looked up at the first Face call. The unnamed parameters
// have no effect, and a null face name is stored as an empty string.
HFONT WINAPI CreateFontW(int height, int, int, int, int weight, DWORD italic, DWORD, DWORD, DWORD, DWORD, DWORD,
                         DWORD quality, DWORD, LPCWSTR faceName) {
    GdiGuard guard(GdiLock());
    auto font = std::make_shared<FontObject>();
    font->m_name = faceName ? std::u16string(faceName) : std::u16string();
    font->m_height = height;
    font->m_weight = weight;
    font->m_italic = italic != 0;
    font->m_antialiased = quality != NONANTIALIASED_QUALITY;
    return static_cast<HFONT>(Register(font));
}

namespace {

// Requires a non-null Face. Characters without a glyph add nothing, just as Draw skips them, so
// measured and drawn widths agree.
int TextWidth(FontObject& font, const std::u32string& text) {
    int width = 0;
    for (char32_t c : text)
        if (const Glyph* glyph = font.Face()->GetGlyph(c, font.m_antialiased)) width += glyph->advance;
    return width;
}

// Empty text measures 0 wide but still one cell high. On failure size is left untouched.
BOOL Extent(HDC hdc, const std::u32string& text, LPSIZE size) {
    if (!size) return FALSE;
    GdiGuard guard(GdiLock());
    std::shared_ptr<DcObject> dc = LookupDc(hdc);
    if (!dc || !dc->m_font || !dc->m_font->Face()) return FALSE;
    size->cx = TextWidth(*dc->m_font, text);
    size->cy = dc->m_font->Face()->CellHeight();
    return TRUE;
}

// Fills the background, blends each glyph over it from left to right, then reports the touched
// area. x and y give the top left corner of the text cell in DC coordinates.
BOOL Draw(HDC hdc, int x, int y, const std::u32string& text) {
    GdiGuard guard(GdiLock());
    std::shared_ptr<DcObject> dc = LookupDc(hdc);
    if (!dc || !dc->m_bitmap || !dc->m_font || !dc->m_font->Face()) return FALSE;
    FontObject& font = *dc->m_font;
    FontFace& face = *font.Face();
    Surface& surface = dc->m_bitmap->m_surface;
    // Everything below is in surface coordinates, and each row is cut to this clip because ReadRow
    // and WriteRow check nothing.
    RECT clip = dc->Clip();
    int left = x + dc->m_origin.x, top = y + dc->m_origin.y;
    RECT cell{left, top, left + TextWidth(font, text), top + face.CellHeight()};
    RECT drawn = Intersect(cell, clip);
    // The background must come before the glyphs, which blend with the pixels already there.
    if (dc->m_bkMode == OPAQUE && !IsEmpty(drawn)) {
        std::vector<uint32_t> row(drawn.right - drawn.left, ColourToPixel(dc->m_bkColor));
        for (int r = drawn.top; r < drawn.bottom; ++r)
            surface.WriteRow(r, drawn.left, drawn.right - drawn.left, row.data());
    }
    uint32_t ink = ColourToPixel(dc->m_textColor);
    int baseline = top + face.Ascent();
    int pen = left;
    for (char32_t c : text) {
        const Glyph* glyph = face.GetGlyph(c, font.m_antialiased);
        if (!glyph) continue;
        // glyph->top counts upwards from the baseline, hence the subtraction. The box may reach
        // outside the text cell.
        RECT box{pen + glyph->left, baseline - glyph->top, pen + glyph->left + glyph->width,
                 baseline - glyph->top + glyph->rows};
        RECT visible = Intersect(box, clip);
        for (int r = visible.top; r < visible.bottom; ++r) {
            int w = visible.right - visible.left;
            if (w <= 0) break;
            std::vector<uint32_t> row(w);
            surface.ReadRow(r, visible.left, w, row.data());
            // Skips the coverage rows and columns that the clip cut off at the top and left.
            const uint8_t* coverage =
                glyph->coverage.data() + static_cast<size_t>(r - box.top) * glyph->width + (visible.left - box.left);
            // Coverage 255 gives the pure text colour and 0 leaves the pixel alone, alpha
            // included. Adding 127 rounds the division: black ink over 255 at coverage 128 gives
            // (255 * 127 + 127) / 255 = 127.
            for (int i = 0; i < w; ++i) {
                uint32_t a = coverage[i];
                if (a == 0) continue;
                uint32_t out = 0;
                for (int shift = 0; shift < 24; shift += 8) {
                    uint32_t s = (ink >> shift) & 0xFF, d = (row[i] >> shift) & 0xFF;
                    out |= ((s * a + d * (255 - a) + 127) / 255) << shift;
                }
                row[i] = out;  // GDI text leaves alpha 0
            }
            surface.WriteRow(r, visible.left, w, row.data());
        }
        // Glyphs that reach outside the cell widen the area reported to Touch.
        drawn = IsEmpty(drawn) ? visible : Union(drawn, visible);
        pen += glyph->advance;
    }
    dc->Touch(drawn);
    return TRUE;
}

}  // namespace

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR text, int length) {
    if (!text || length < 0) return FALSE;
    return Draw(hdc, x, y, win32::DecodeUtf8(text, static_cast<size_t>(length)));
}

BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR text, int length) {
    if (!text || length < 0) return FALSE;
    return Draw(hdc, x, y, win32::DecodeUtf16(text, static_cast<size_t>(length)));
}

BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, LPSIZE size) {
    if (!text || length < 0) return FALSE;
    return Extent(hdc, win32::DecodeUtf8(text, static_cast<size_t>(length)), size);
}

BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int length, LPSIZE size) {
    if (!text || length < 0) return FALSE;
    return Extent(hdc, win32::DecodeUtf16(text, static_cast<size_t>(length)), size);
}
