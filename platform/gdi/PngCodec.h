#pragma once
// PNG files to and from memory pixels, over libpng's simplified API.
#include <cstdint>
#include <string>
#include <vector>

namespace gdi {

enum class enPngLayout { Indexed8, Bgr24, Bgra32 };

struct PngPicture {
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes per row, a multiple of 4, rows top-down
    enPngLayout layout = enPngLayout::Bgr24;
    std::vector<uint8_t> pixels;
    std::vector<uint32_t> palette;  // 0xAARRGGBB, Indexed8 only
};

// A picture with alpha (alpha channel or transparent palette entries) reads
// as non-premultiplied Bgra32; a palette picture without as Indexed8; any
// other as Bgr24. False with a reason when the file is missing or no PNG.
bool ReadPng(const std::string& path, PngPicture& out, std::string& error);
bool ReadPngMemory(const void* data, size_t size, PngPicture& out, std::string& error);

// Writes B,G,R,A rows (alpha kept or dropped).
bool WritePng(const std::string& path, const uint8_t* bgra, int width, int height, int stride, bool keepAlpha,
              std::string& error);

}  // namespace gdi
