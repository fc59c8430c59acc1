#include "BackgroundPicture.h"

#include <cstring>
#include <memory>
#include <vector>

#include "gdiplus.h"

namespace {
// GDI+ is started once per process, before the first picture; it stays up
// for the process's life.
bool StartGdiplus() {
    static const bool started = [] {
        ULONG_PTR token = 0;
        Gdiplus::GdiplusStartupInput input;
        return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    }();
    return started;
}

// The header of a top-down DIB of width x height at `bits` per pixel.
BITMAPINFOHEADER TopDownHeader(int width, int height, int bits) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = -height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bits);
    header.biCompression = BI_RGB;
    return header;
}

BITMAPINFO Top32(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader = TopDownHeader(width, height, 32);
    return info;
}
}  // namespace

void BackgroundPicture::ReleaseLoaded() {
    if (m_bitmap) DeleteObject(m_bitmap);
    m_bitmap = nullptr;
    m_width = m_height = 0;
    m_hasAlpha = false;
}

void BackgroundPicture::Release() {
    ReleaseLoaded();
    m_scaled.reset();
    m_path.clear();
}

bool BackgroundPicture::Paint(HDC hdc, const RECT& rect, const std::u16string& path) {
    if (!hdc) return false;
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (path != m_path || !m_scaled || m_scaled->width != width || m_scaled->height != height) {
        ScaledPictureCache& cache = ScaledPictureCache::Instance();
        std::shared_ptr<const ScaledPicture> shared = cache.Find(path, width, height);
        if (!shared) {
            if (!(path == m_path && m_bitmap) && !Load(path)) return false;
            if (!m_hasAlpha) shared = Resample(width, height);
            if (!shared) {
                Draw(hdc, rect);
                return true;
            }
            cache.Keep(path, shared);
        }
        ReleaseLoaded();
        m_path = path;
        m_scaled = shared;
    }
    const BITMAPINFO info = Top32(width, height);
    SetDIBitsToDevice(hdc, rect.left, rect.top, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                      static_cast<UINT>(height), m_scaled->pixels.data(), &info, DIB_RGB_COLORS);
    return true;
}

std::shared_ptr<const ScaledPicture> BackgroundPicture::Resample(int width, int height) const {
    if (width <= 0 || height <= 0) return nullptr;
    const BITMAPINFO info = Top32(width, height);
    void* bits = nullptr;
    HBITMAP target = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!target || !bits) {
        if (target) DeleteObject(target);
        return nullptr;
    }
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, target);
    Draw(memory, RECT{0, 0, width, height});
    auto picture = std::make_shared<ScaledPicture>();
    picture->width = width;
    picture->height = height;
    const auto* pixels = static_cast<const uint32_t*>(bits);
    picture->pixels.assign(pixels, pixels + static_cast<size_t>(width) * height);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(target);
    return picture;
}

bool BackgroundPicture::Load(const std::u16string& path) {
    Release();
    if (!StartGdiplus()) return false;
    Gdiplus::Bitmap picture(path.c_str());
    if (picture.GetLastStatus() != Gdiplus::Ok) return false;
    const int width = static_cast<int>(picture.GetWidth());
    const int height = static_cast<int>(picture.GetHeight());
    const Gdiplus::PixelFormat source = picture.GetPixelFormat();
    const bool alpha = Gdiplus::IsAlphaPixelFormat(source);
    const bool indexed = Gdiplus::IsIndexedPixelFormat(source);
    Gdiplus::PixelFormat format = alpha                                       ? PixelFormat32bppPARGB
                                  : indexed                                   ? source
                                  : Gdiplus::GetPixelFormatSize(source) == 24 ? PixelFormat24bppRGB
                                                                              : PixelFormat32bppRGB;
    const int bits = static_cast<int>(Gdiplus::GetPixelFormatSize(format));

    // The header and up to 256 palette entries, top-down rows.
    std::vector<unsigned char> infoBytes(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    auto* info = reinterpret_cast<BITMAPINFO*>(infoBytes.data());
    info->bmiHeader = TopDownHeader(width, height, bits);
    if (indexed) {
        const INT size = picture.GetPaletteSize();
        if (size <= 0) return false;
        std::vector<unsigned char> paletteBytes(static_cast<size_t>(size));
        auto* palette = reinterpret_cast<Gdiplus::ColorPalette*>(paletteBytes.data());
        if (picture.GetPalette(palette, size) != Gdiplus::Ok || palette->Count > 256) return false;
        info->bmiHeader.biClrUsed = palette->Count;
        for (UINT i = 0; i < palette->Count; ++i) {
            const Gdiplus::ARGB c = palette->Entries[i];
            info->bmiColors[i] =
                RGBQUAD{static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16), 0};
        }
    }

    Gdiplus::Rect area{0, 0, width, height};
    Gdiplus::BitmapData data{};
    if (picture.LockBits(&area, Gdiplus::ImageLockModeRead, format, &data) != Gdiplus::Ok) return false;
    void* pixels = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (bitmap && pixels) {
        const size_t rowBytes = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
        const size_t copyBytes = (static_cast<size_t>(width) * bits + 7) / 8;
        for (int y = 0; y < height; ++y)
            std::memcpy(static_cast<unsigned char*>(pixels) + y * rowBytes,
                        static_cast<const unsigned char*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride,
                        copyBytes);
    }
    picture.UnlockBits(&data);
    if (!bitmap) return false;
    m_path = path;
    m_bitmap = bitmap;
    m_width = width;
    m_height = height;
    m_hasAlpha = alpha;
    return true;
}

void BackgroundPicture::Draw(HDC hdc, const RECT& rect) const {
    if (!m_bitmap || !hdc) return;
    HDC memory = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(memory, m_bitmap);
    SetStretchBltMode(hdc, HALFTONE);
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (m_hasAlpha) {
        // The constant alpha of 255 leaves the blending to each pixel's own alpha.
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        AlphaBlend(hdc, rect.left, rect.top, w, h, memory, 0, 0, m_width, m_height, blend);
    } else {
        StretchBlt(hdc, rect.left, rect.top, w, h, memory, 0, 0, m_width, m_height, SRCCOPY);
    }
    // The bitmap must leave the memory DC, because DeleteObject in Release fails on one still
    // selected.
    SelectObject(memory, old);
    DeleteDC(memory);
}
