// LoadBitmapW and LoadImageW over bitmap resources (packed DIBs or PNG files).
#include <cstring>

#include "Diagnostics.h"
#include "GdiObjects.h"
#include "PngCodec.h"
#include "Resampler.h"
#include "windows.h"

using namespace gdi;

namespace {

// A surface viewing the resource's pixels, with palette and depth as stored;
// 1 and 4 bpp pictures are widened to 8 bpp into `widened`.
bool ViewPackedDib(const unsigned char* data, size_t size, Surface& view, std::vector<uint8_t>& widened) {
    if (size < sizeof(BITMAPINFOHEADER)) return false;
    // The header is copied out because the resource bytes need not be aligned for its fields.
    BITMAPINFOHEADER header;
    std::memcpy(&header, data, sizeof header);
    int bpp = header.biBitCount;
    // A negative height means rows stored top to bottom. The range limits also ensure that
    // negating the height below cannot overflow.
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biWidth <= 0 || header.biHeight == 0 ||
        header.biWidth > 32767 || header.biHeight > 32767 || header.biHeight < -32767)
        return false;
    if (header.biCompression != BI_RGB && !(header.biCompression == BI_BITFIELDS && bpp == 32)) return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
    size_t offset = header.biSize;
    // A plain BITMAPINFOHEADER with BI_BITFIELDS is followed by three 4-byte colour masks, which
    // are skipped here; larger headers contain the masks and are already covered by biSize.
    if (header.biCompression == BI_BITFIELDS && header.biSize == sizeof(BITMAPINFOHEADER)) offset += 12;
    // With biClrUsed 0 the palette has the full size for the depth, 16 entries at 4 bpp. A larger
    // count is capped at that size: 300 at 8 bpp becomes 256.
    size_t colours = bpp <= 8 ? (header.biClrUsed ? std::min<DWORD>(header.biClrUsed, 1u << bpp) : (1u << bpp)) : 0;
    if (offset + colours * 4 > size) return false;
    view.palette.resize(colours);
    if (colours) std::memcpy(view.palette.data(), data + offset, colours * 4);
    offset += colours * 4;
    int width = header.biWidth, height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    int stride = DibStride(width, bpp);
    // The rows must lie wholly inside the resource before view is pointed at them.
    if (offset + static_cast<size_t>(stride) * height > size) return false;
    view.width = width;
    view.height = height;
    view.topDown = header.biHeight < 0;
    // The view borrows the resource's bytes. The const_cast only satisfies the field's type; the
    // pixels are not written through it here.
    view.bits = const_cast<uint8_t*>(data + offset);
    view.stride = stride;
    view.bpp = bpp;
    if (bpp < 8) {
        int wideStride = DibStride(width, 8);
        widened.assign(static_cast<size_t>(wideStride) * height, 0);
        for (int y = 0; y < height; ++y) {
            const uint8_t* in = view.bits + static_cast<size_t>(y) * stride;
            uint8_t* out = widened.data() + static_cast<size_t>(y) * wideStride;
            // The leftmost pixel is in the highest bits. At 4 bpp x = 0 takes the high half of
            // byte 0 and x = 1 the low half; at 1 bpp x = 10 takes bit 5 of byte 1.
            for (int x = 0; x < width; ++x)
                out[x] = bpp == 4 ? (in[x / 2] >> ((x & 1) ? 0 : 4)) & 0x0F : (in[x / 8] >> (7 - (x & 7))) & 1;
        }
        // From here the view points into widened, which must outlive it. The values are still
        // palette indices, so the palette needs no change.
        view.bits = widened.data();
        view.stride = wideStride;
        view.bpp = 8;
    }
    return true;
}

bool ViewPng(const unsigned char* data, size_t size, gdi::PngPicture& picture, Surface& view) {
    std::string error;
    if (!gdi::ReadPngMemory(data, size, picture, error)) {
        LogError("LoadBitmapW() bad PNG resource: ", error);
        return false;
    }
    view.bits = picture.pixels.data();
    view.width = picture.width;
    view.height = picture.height;
    view.stride = picture.stride;
    view.topDown = true;
    view.bpp = picture.layout == gdi::enPngLayout::Bgra32  ? 32
               : picture.layout == gdi::enPngLayout::Bgr24 ? 24
                                                               : 8;
    for (uint32_t argb : picture.palette)
        view.palette.push_back(
            RGBQUAD{static_cast<BYTE>(argb), static_cast<BYTE>(argb >> 8), static_cast<BYTE>(argb >> 16), 0});
    return true;
}

// Makes the bitmap object: a DIB section keeps depth and orientation, a
// compatible bitmap is 32 bpp top-down. width/height 0 keep the size.
HBITMAP MakeBitmap(const Surface& view, bool dibSection, int width, int height) {
    if (width <= 0) width = view.width;
    if (height <= 0) height = view.height;
    auto bitmap = std::make_shared<BitmapObject>();
    if (!bitmap->Allocate(width, height, dibSection ? view.bpp : 32, dibSection ? view.topDown : true)) return nullptr;
    bitmap->m_dibSection = dibSection;
    Surface& out = bitmap->m_surface;
    if (dibSection) out.palette = view.palette;
    // Rows can be copied as bytes only if size and depth both match. Otherwise the picture goes
    // through 32-bit pixels, which WriteRow stores in the target's format; an 8 bpp source takes
    // this way into a compatible bitmap even when its size stays the same.
    if (width == view.width && height == view.height && out.bpp == view.bpp) {
        for (int y = 0; y < height; ++y)
            std::memcpy(out.Row(y), view.Row(y), static_cast<size_t>(out.stride));
    } else {
        std::vector<uint32_t> pixels;
        StretchToBuffer(StretchSource{&view, 0, 0, view.width, view.height}, width, height, RECT{0, 0, width, height},
                        false, pixels);
        for (int y = 0; y < height; ++y)
            out.WriteRow(y, 0, width, pixels.data() + static_cast<size_t>(y) * width);
    }
    return static_cast<HBITMAP>(Register(bitmap));
}

HBITMAP LoadBitmapResource(HINSTANCE instance, LPCWSTR name, bool dibSection, int width, int height) {
    HRSRC resource = FindResourceW(instance, name, RT_BITMAP);
    if (!resource) return nullptr;
    const auto* data = static_cast<const unsigned char*>(LockResource(LoadResource(instance, resource)));
    size_t size = SizeofResource(instance, resource);
    Surface view;
    std::vector<uint8_t> widened;
    gdi::PngPicture picture;
    static const unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G'};
    bool ok = size >= 4 && std::memcmp(data, kPngSignature, 4) == 0 ? ViewPng(data, size, picture, view)
                                                                    : ViewPackedDib(data, size, view, widened);
    if (!ok) {
        LogError("LoadBitmapW() unreadable bitmap resource ", static_cast<int>(reinterpret_cast<uintptr_t>(name)));
        return nullptr;
    }
    GdiGuard guard(GdiLock());
    return MakeBitmap(view, dibSection, width, height);
}

}  // namespace

HBITMAP WINAPI LoadBitmapW(HINSTANCE instance, LPCWSTR name) { return LoadBitmapResource(instance, name, false, 0, 0); }

// Types other than IMAGE_BITMAP give null, and LR_CREATEDIBSECTION is the only flag that has an
// effect. If just one of cx and cy is set, the other keeps the picture's own size.
HANDLE WINAPI LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
    if (type != IMAGE_BITMAP) return nullptr;
    return LoadBitmapResource(instance, name, (flags & LR_CREATEDIBSECTION) != 0, cx, cy);
}
