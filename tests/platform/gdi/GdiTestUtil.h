/*
 * Builds pictures whose every pixel a test can name, so that GDI calls can be checked byte by
 * byte. The canvas creates a DIB section, selects it into its own memory DC and keeps the pointer
 * to its bits: a test draws through the DC, then reads the result straight from memory. Row lookup
 * hides whether the rows are stored top-down or bottom-up, so y = 0 is the top row in both
 * layouts.
 */
#pragma once
// Small helpers for pixel-level GDI tests: DIB sections with known pixels
// selected into memory DCs, read back through their bits.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "windows.h"

namespace gditest {

// The header of a top-down 32 bpp picture, as video frames arrive.
inline BITMAPINFO TopDownInfo32(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height marks the rows as top-down: the first row in memory is the top one.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// A DIB section selected into its own memory DC; both released at the end.
class DibCanvas {
public:
    DibCanvas(int width, int height, int bpp = 32, bool topDown = true, const std::vector<RGBQUAD>& palette = {})
        : m_width(width), m_height(height), m_bpp(bpp), m_topDown(topDown) {
        // BITMAPINFO declares room for one colour only, so the buffer is sized for the header plus
        // a full table. A palette of more than 256 entries would overrun it.
        std::vector<uint8_t> storage(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
        auto* info = reinterpret_cast<BITMAPINFO*>(storage.data());
        info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info->bmiHeader.biWidth = width;
        info->bmiHeader.biHeight = topDown ? -height : height;
        info->bmiHeader.biPlanes = 1;
        info->bmiHeader.biBitCount = static_cast<WORD>(bpp);
        info->bmiHeader.biCompression = BI_RGB;
        info->bmiHeader.biClrUsed = static_cast<DWORD>(palette.size());
        if (!palette.empty()) std::memcpy(info->bmiColors, palette.data(), palette.size() * sizeof(RGBQUAD));
        void* bits = nullptr;
        m_bitmap = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
        m_bits = static_cast<uint8_t*>(bits);
        m_dc = CreateCompatibleDC(nullptr);
        m_old = SelectObject(m_dc, m_bitmap);
    }
    ~DibCanvas() {
        // The DC gets its original bitmap back first, so that the canvas's bitmap is no longer
        // selected when it is deleted.
        SelectObject(m_dc, m_old);
        DeleteDC(m_dc);
        DeleteObject(m_bitmap);
    }
    // A copy would release the same DC and bitmap twice.
    DibCanvas(const DibCanvas&) = delete;
    DibCanvas& operator=(const DibCanvas&) = delete;

    HDC Dc() const { return m_dc; }
    HBITMAP Bitmap() const { return m_bitmap; }
    // DIB rows are padded to whole 32-bit units: 3 pixels at 24 bpp are 72 bits, which round up to
    // 96 bits, or 12 bytes.
    int Stride() const { return ((m_width * m_bpp + 31) / 32) * 4; }
    uint8_t* RowBits(int y) const { return m_bits + (m_topDown ? y : m_height - 1 - y) * Stride(); }
    // 0x00RRGGBB of pixel (x, y) for 24/32 bpp; the palette index for 8 bpp.
    uint32_t At(int x, int y) const {
        const uint8_t* p = RowBits(y) + x * (m_bpp / 8);
        if (m_bpp == 8) return p[0];
        return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    }
    // Meaningful at 32 bpp only, where the fourth byte of a pixel holds alpha.
    uint32_t Alpha(int x, int y) const { return RowBits(y)[x * 4 + 3]; }
    void Set(int x, int y, uint32_t rgb, uint8_t alpha = 0) {
        uint8_t* p = RowBits(y) + x * (m_bpp / 8);
        if (m_bpp == 8) {
            p[0] = static_cast<uint8_t>(rgb);
            return;
        }
        // Bytes lie in memory as blue, green, red.
        p[0] = rgb & 0xFF;
        p[1] = (rgb >> 8) & 0xFF;
        p[2] = (rgb >> 16) & 0xFF;
        if (m_bpp == 32) p[3] = alpha;
    }
    void Fill(uint32_t rgb) {
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                Set(x, y, rgb);
    }

private:
    int m_width, m_height, m_bpp;
    bool m_topDown;
    HBITMAP m_bitmap = nullptr;
    uint8_t* m_bits = nullptr;
    HDC m_dc = nullptr;
    HGDIOBJ m_old = nullptr;
};

inline int Channel(uint32_t rgb, int shift) { return (rgb >> shift) & 0xFF; }

}  // namespace gditest
