#pragma once
// A font face at one pixel size, found through fontconfig and rendered by
// FreeType, with the metrics GDI reports (cell height = ascent + descent).
// Faces are cached and shared by every font object of the same request.
// Called under GdiLock only (FreeType objects are not thread-safe).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace gdi {

struct Glyph {
    int advance = 0;  // pixels
    int left = 0;     // bitmap offset from the pen position
    int top = 0;      // bitmap top above the baseline
    int width = 0;
    int rows = 0;
    std::vector<uint8_t> coverage;  // width * rows, 0..255
};

class FontFace {
public:
    // height as CreateFontW takes it (> 0 cell height, < 0 em height, 0 default).
    // Null when fontconfig finds no usable font at all.
    static std::shared_ptr<FontFace> Find(const std::u16string& faceName, int height, int weight, bool italic);
    ~FontFace();

    int CellHeight() const { return m_cellHeight; }
    int Ascent() const { return m_ascent; }
    const std::string& FamilyName() const { return m_family; }
    // Null only if FreeType cannot load the glyph at all.
    const Glyph* GetGlyph(char32_t code, bool antialiased);

private:
    FontFace() = default;
    struct FaceImpl;
    std::unique_ptr<FaceImpl> m_impl;
    std::string m_family;
    int m_cellHeight = 0;
    int m_ascent = 0;
    std::map<std::pair<char32_t, bool>, Glyph> m_glyphs;
};

}  // namespace gdi
