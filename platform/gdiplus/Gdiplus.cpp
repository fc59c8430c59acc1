// GDI+ startup and the PNG-backed Image/Bitmap classes.
#include "gdiplus.h"

#include <atomic>
#include <cstring>
#include <string>

#include "Diagnostics.h"
#include "PngCodec.h"
#include "TextConversion.h"

namespace Gdiplus {

namespace {
std::atomic<int> g_startups{0};  // GdiplusStartup calls not yet shut down

std::string PathFromWide(const WCHAR* name) {
    std::u16string wide(name);
    for (char16_t& c : wide)
        if (c == u'\\') c = u'/';  // Windows separators in names built by the caller
    return win32::Utf16ToUtf8(wide);
}
}  // namespace

Status WINAPI GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) {
    if (!token || !input) return InvalidParameter;
    // Checked before the counter is touched, so a refused startup needs no shutdown.
    if (input->GdiplusVersion != 1) return UnsupportedGdiplusVersion;
    if (output) {
        output->NotificationHook = nullptr;
        output->NotificationUnhook = nullptr;
    }
    *token = static_cast<ULONG_PTR>(++g_startups);
    return Ok;
}

void WINAPI GdiplusShutdown(ULONG_PTR token) {
    // Tokens are the counter's value after incrementing from 0, so 0 stands for a startup that did
    // not succeed. Other values are not matched to a particular startup.
    if (token == 0) return;
    int current = g_startups.load();
    // Stops at zero. With a plain decrement, one surplus shutdown would leave -1, the next startup
    // would only reach 0, and Bitmap would refuse to load. A failed exchange reloads current, so
    // the test is repeated on the fresh value.
    while (current > 0 && !g_startups.compare_exchange_weak(current, current - 1)) {
    }
}

// The decoded picture and the buffer of an outstanding LockBits.
struct Image::ImageData {
    gdi::PngPicture picture;
    PixelFormat format = PixelFormatUndefined;
    // Filled when LockBits has to convert; a lock in the picture's own format leaves it empty.
    std::vector<uint8_t> lockBuffer;
    bool locked = false;
};

// The data exists even for an image that fails to load, so the getters need no null test and
// report a size of 0.
Image::Image() : m_data(new ImageData), m_lastStatus(Ok) {}
Image::~Image() { delete m_data; }

// Reading the status resets it to Ok: after a failed load the first call returns the error and a
// second one Ok. Successful operations do not clear an earlier error.
Status Image::GetLastStatus() {
    Status status = m_lastStatus;
    m_lastStatus = Ok;
    return status;
}

UINT Image::GetWidth() { return static_cast<UINT>(m_data->picture.width); }
UINT Image::GetHeight() { return static_cast<UINT>(m_data->picture.height); }
PixelFormat Image::GetPixelFormat() { return m_data->format; }

INT Image::GetPaletteSize() {
    if (m_data->picture.palette.empty()) return 0;
    // ColorPalette already contains one entry, so 256 colours need its size plus 255 more. The
    // empty case must return earlier, or size() - 1 would wrap around.
    return static_cast<INT>(sizeof(ColorPalette) + (m_data->picture.palette.size() - 1) * sizeof(ARGB));
}

Status Image::GetPalette(ColorPalette* palette, INT size) {
    INT needed = GetPaletteSize();
    if (!palette || needed == 0) return m_lastStatus = InvalidParameter;
    // size is in bytes; callers get the amount to allocate from GetPaletteSize.
    if (size < needed) return m_lastStatus = InsufficientBuffer;
    palette->Flags = 0;
    palette->Count = static_cast<UINT>(m_data->picture.palette.size());
    std::memcpy(palette->Entries, m_data->picture.palette.data(), palette->Count * sizeof(ARGB));
    return Ok;
}

Bitmap::Bitmap(const WCHAR* filename, BOOL) {
    if (g_startups.load() <= 0) {
        m_lastStatus = GdiplusNotInitialized;
        return;
    }
    if (!filename) {
        m_lastStatus = InvalidParameter;
        return;
    }
    std::string path = PathFromWide(filename);
    std::string error;
    if (!gdi::ReadPng(path, m_data->picture, error)) {
        LogError("Gdiplus::Bitmap::Bitmap() cannot load ", path, ": ", error);
        m_data->picture = gdi::PngPicture();
        FILE* probe = std::fopen(path.c_str(), "rb");
        if (probe) std::fclose(probe);
        m_lastStatus = probe ? UnknownImageFormat : FileNotFound;
        return;
    }
    switch (m_data->picture.layout) {
    case gdi::enPngLayout::Indexed8:
        m_data->format = PixelFormat8bppIndexed;
        break;
    case gdi::enPngLayout::Bgr24:
        m_data->format = PixelFormat24bppRGB;
        break;
    case gdi::enPngLayout::Bgra32:
        m_data->format = PixelFormat32bppARGB;
        break;
    }
}

Bitmap* Bitmap::FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement) {
    // The caller owns the result. It is not null when loading fails; the failure shows in
    // GetLastStatus.
    return new Bitmap(filename, useEmbeddedColorManagement);
}

namespace {
// Pixel (x, y) of the picture as non-premultiplied 0xAARRGGBB.
uint32_t ReadArgb(const gdi::PngPicture& p, int x, int y) {
    const uint8_t* row = p.pixels.data() + static_cast<size_t>(y) * p.stride;
    switch (p.layout) {
    case gdi::enPngLayout::Bgra32: {
        const uint8_t* q = row + x * 4;
        return (uint32_t(q[3]) << 24) | (uint32_t(q[2]) << 16) | (uint32_t(q[1]) << 8) | q[0];
    }
    case gdi::enPngLayout::Bgr24: {
        const uint8_t* q = row + x * 3;
        return 0xFF000000u | (uint32_t(q[2]) << 16) | (uint32_t(q[1]) << 8) | q[0];
    }
    case gdi::enPngLayout::Indexed8:
        return row[x] < p.palette.size() ? p.palette[row[x]] : 0xFF000000u;
    }
    return 0;
}
}  // namespace

Status Bitmap::LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* data) {
    if (!data) return m_lastStatus = InvalidParameter;
    if (m_data->picture.pixels.empty()) return m_lastStatus = WrongState;
    if (m_data->locked) return m_lastStatus = WrongState;
    const gdi::PngPicture& p = m_data->picture;
    Rect area = rect ? *rect : Rect{0, 0, p.width, p.height};
    if (area.X < 0 || area.Y < 0 || area.Width <= 0 || area.Height <= 0 || area.X + area.Width > p.width ||
        area.Y + area.Height > p.height)
        return m_lastStatus = InvalidParameter;
    if (format == PixelFormatDontCare) format = m_data->format;
    bool same = format == m_data->format;
    if (!same && format != PixelFormat24bppRGB && format != PixelFormat32bppRGB && format != PixelFormat32bppARGB &&
        format != PixelFormat32bppPARGB)
        return m_lastStatus = NotImplemented;
    if ((flags & ImageLockModeUserInputBuf) || (!same && (flags & ImageLockModeWrite)))
        return m_lastStatus = NotImplemented;

    data->Width = static_cast<UINT>(area.Width);
    data->Height = static_cast<UINT>(area.Height);
    data->PixelFormat = format;
    data->Reserved = 0;
    if (same) {
        // The picture's own rows, writable in place.
        int bytes = static_cast<int>(GetPixelFormatSize(format) / 8);
        data->Stride = p.stride;
        data->Scan0 = const_cast<uint8_t*>(p.pixels.data()) + static_cast<size_t>(area.Y) * p.stride + area.X * bytes;
    } else {
        int bytes = format == PixelFormat24bppRGB ? 3 : 4;
        int stride = (area.Width * bytes + 3) & ~3;
        m_data->lockBuffer.assign(static_cast<size_t>(stride) * area.Height, 0);
        for (int y = 0; y < area.Height; ++y) {
            uint8_t* out = m_data->lockBuffer.data() + static_cast<size_t>(y) * stride;
            for (int x = 0; x < area.Width; ++x) {
                uint32_t argb = ReadArgb(p, area.X + x, area.Y + y);
                uint32_t a = argb >> 24;
                uint8_t* q = out + x * bytes;
                if (format == PixelFormat32bppPARGB) {
                    q[0] = static_cast<uint8_t>(((argb & 0xFF) * a + 127) / 255);
                    q[1] = static_cast<uint8_t>((((argb >> 8) & 0xFF) * a + 127) / 255);
                    q[2] = static_cast<uint8_t>((((argb >> 16) & 0xFF) * a + 127) / 255);
                } else {
                    q[0] = argb & 0xFF;
                    q[1] = (argb >> 8) & 0xFF;
                    q[2] = (argb >> 16) & 0xFF;
                }
                if (bytes == 4) q[3] = format == PixelFormat32bppRGB ? 0xFF : static_cast<uint8_t>(a);
            }
        }
        data->Stride = stride;
        data->Scan0 = m_data->lockBuffer.data();
    }
    m_data->locked = true;
    return Ok;
}

Status Bitmap::UnlockBits(BitmapData* data) {
    if (!data || !m_data->locked) return m_lastStatus = WrongState;
    m_data->locked = false;
    // Ends the life of a converted Scan0. Writes made in place are already in the picture and need
    // no copying.
    m_data->lockBuffer.clear();
    m_data->lockBuffer.shrink_to_fit();
    return Ok;
}

}  // namespace Gdiplus
