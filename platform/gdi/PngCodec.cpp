#include "PngCodec.h"

#include <png.h>

#include <cstring>

namespace gdi {

namespace {
bool Finish(png_image& image, PngPicture& out, std::string& error) {
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    bool palette = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
    std::vector<uint8_t> colormap;
    if (alpha) {
        out.layout = enPngLayout::Bgra32;
        image.format = PNG_FORMAT_BGRA;
        out.stride = out.width * 4;
    } else if (palette) {
        out.layout = enPngLayout::Indexed8;
        image.format = PNG_FORMAT_BGR | PNG_FORMAT_FLAG_COLORMAP;
        out.stride = (out.width + 3) & ~3;
        colormap.resize(PNG_IMAGE_COLORMAP_SIZE(image));
    } else {
        out.layout = enPngLayout::Bgr24;
        image.format = PNG_FORMAT_BGR;
        out.stride = (out.width * 3 + 3) & ~3;
    }
    if (out.width <= 0 || out.height <= 0 || out.width > 32767 || out.height > 32767) {
        png_image_free(&image);
        error = "picture size out of range";
        return false;
    }
    out.pixels.assign(static_cast<size_t>(out.stride) * out.height, 0);
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), out.stride,
                               colormap.empty() ? nullptr : colormap.data())) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    out.palette.clear();
    for (size_t i = 0; i + 2 < colormap.size() && out.palette.size() < image.colormap_entries; i += 3)
        out.palette.push_back(0xFF000000u | (uint32_t(colormap[i + 2]) << 16) | (uint32_t(colormap[i + 1]) << 8) |
                              colormap[i]);
    return true;
}
}  // namespace

bool ReadPng(const std::string& path, PngPicture& out, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    return Finish(image, out, error);
}

bool ReadPngMemory(const void* data, size_t size, PngPicture& out, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    return Finish(image, out, error);
}

bool WritePng(const std::string& path, const uint8_t* bgra, int width, int height, int stride, bool keepAlpha,
              std::string& error) {
    if (!bgra || width <= 0 || height <= 0) {
        error = "nothing to write";
        return false;
    }
    std::vector<uint8_t> rows;
    const uint8_t* source = bgra;
    int sourceStride = stride;
    if (!keepAlpha) {
        // Drop alpha: GDI leaves it 0 in most pixels, which is no transparency.
        rows.resize(static_cast<size_t>(width) * 3 * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                std::memcpy(&rows[(static_cast<size_t>(y) * width + x) * 3],
                            bgra + static_cast<size_t>(y) * stride + x * 4, 3);
        source = rows.data();
        sourceStride = width * 3;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = keepAlpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    if (!png_image_write_to_file(&image, path.c_str(), 0, source, sourceStride, nullptr)) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

}  // namespace gdi
