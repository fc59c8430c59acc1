#include "FontFace.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>

#include "Diagnostics.h"
#include "TextConversion.h"

namespace gdi {

namespace {
// The library is initialised on first use. A failure is remembered as null and not retried, and
// Find then yields no font.
FT_Library Library() {
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) {
            LogError("FontFace::Library() FT_Init_FreeType failed");
            return static_cast<FT_Library>(nullptr);
        }
        return lib;
    }();
    return library;
}

// The Song/Ming typeface names Windows programs ask for.
bool IsSongName(const std::u16string& name) {
    return name == u"\u5B8B\u4F53" /* 宋体 */ || name == u"\u65B0\u5B8B\u4F53" /* 新宋体 */ || name == u"SimSun" ||
           name == u"NSimSun";
}

// The index selects a face inside a collection file. The family is the name of the font really
// found, which may differ from the one asked for.
struct MatchedFile {
    std::string path;
    int index = 0;
    std::string family;
};

// Matches a fontconfig pattern; with requiredChar set the match must cover it.
bool MatchPattern(const std::string& family, const char* lang, int weight, bool italic, FcChar32 requiredChar,
                  MatchedFile& out) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    if (lang) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
    // Weights arrive on the 1 to 1000 scale and fontconfig uses its own, hence the conversion. A
    // weight of 0 counts as 400, the normal one.
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight > 0 ? weight : 400));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Both substitutions have to run before FcFontMatch, which expects a pattern with
    // configuration rules and defaults filled in.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    bool ok = false;
    FcChar8* file = nullptr;
    FcCharSet* charset = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        // fontconfig returns the nearest font even when the family is not installed, so a match
        // alone does not prove that it has the character. A requiredChar of 0 skips the test.
        ok = requiredChar == 0 || (FcPatternGetCharSet(match, FC_CHARSET, 0, &charset) == FcResultMatch &&
                                   FcCharSetHasChar(charset, requiredChar));
        if (ok) {
            // The strings belong to the match, so they are copied before FcPatternDestroy frees
            // it.
            out.path = reinterpret_cast<const char*>(file);
            FcPatternGetInteger(match, FC_INDEX, 0, &out.index);
            FcChar8* name = nullptr;
            if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch)
                out.family = reinterpret_cast<const char*>(name);
        }
    }
    FcPatternDestroy(match);
    return ok;
}

bool Resolve(const std::u16string& faceName, int weight, bool italic, MatchedFile& out) {
    static bool initialised = FcInit();
    if (!initialised) return false;
    // A Song face: any installed serif CJK font that has the character 宋.
    if (IsSongName(faceName) && MatchPattern("serif", "zh-cn", weight, italic, 0x5B8B, out)) return true;
    if (!faceName.empty() && !IsSongName(faceName) &&
        MatchPattern(win32::Utf16ToUtf8(faceName), nullptr, weight, italic, 0, out))
        return true;
    return MatchPattern("sans-serif", nullptr, weight, italic, 0, out);
}
}  // namespace

struct FontFace::FaceImpl {
    FT_Face face = nullptr;
    ~FaceImpl() {
        if (face) FT_Done_Face(face);
    }
};

// Defined here because the unique_ptr needs the complete FaceImpl to delete it, and the header
// just declares that type.
FontFace::~FontFace() = default;

std::shared_ptr<FontFace> FontFace::Find(const std::u16string& faceName, int height, int weight, bool italic) {
    struct Key {
        std::u16string name;
        int height, weight;
        bool italic;
        bool operator<(const Key& o) const {
            return std::tie(name, height, weight, italic) < std::tie(o.name, o.height, o.weight, o.italic);
        }
    };
    // Height is part of the key because a FreeType face carries one current pixel size. Entries
    // are not removed, so a face found once stays alive.
    static std::map<Key, std::shared_ptr<FontFace>> cache;
    Key key{faceName, height, weight, italic};
    auto cached = cache.find(key);
    if (cached != cache.end()) return cached->second;

    std::shared_ptr<FontFace> result;
    MatchedFile file;
    if (Library() && Resolve(faceName, weight, italic, file)) {
        auto impl = std::make_unique<FaceImpl>();
        if (FT_New_Face(Library(), file.path.c_str(), file.index, &impl->face) == 0) {
            FT_Face face = impl->face;
            // Windows sizes a font by its cell (win ascent + win descent).
            double ascentUnits = face->ascender, descentUnits = -face->descender;
            // The win metrics replace the ascender and descender when the font has an OS/2 table
            // with usable values. Other fonts keep the first pair, whose descender FreeType gives
            // as negative, hence the sign change above.
            if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
                if (os2->usWinAscent + os2->usWinDescent > 0) {
                    ascentUnits = os2->usWinAscent;
                    descentUnits = os2->usWinDescent;
                }
            }
            double unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 1000.0;
            double cellUnits = ascentUnits + descentUnits > 0 ? ascentUnits + descentUnits : unitsPerEm;
            int cellHeight = height == 0 ? 16 : std::abs(height);
            // With ascent 1800, descent 600 and 2000 units per em, height 24 gives em 24 * 2000 /
            // 2400 = 20. Height -20 sets em 20 directly, and the next line derives cell height 24.
            // Both requests end with ascent 1800 * 24 / 2400 = 18.
            double em = height < 0 ? -height : cellHeight * unitsPerEm / cellUnits;
            if (height < 0) cellHeight = static_cast<int>(std::lround(cellUnits * em / unitsPerEm));
            int pixelEm = std::max(1, static_cast<int>(std::lround(em)));
            if (!FT_IS_SCALABLE(face) || FT_Set_Pixel_Sizes(face, 0, pixelEm) == 0) {
                // The constructor is private, so make_shared cannot be used. If this point is not
                // reached, impl closes the face on leaving the block.
                result.reset(new FontFace);
                result->m_impl = std::move(impl);
                result->m_family = file.family;
                result->m_cellHeight = cellHeight;
                result->m_ascent = static_cast<int>(std::lround(ascentUnits * cellHeight / cellUnits));
            }
        }
    }
    if (!result) LogError("FontFace::Find() no usable font for height ", height);
    // A null result is cached too, so a request that fails is searched and logged once.
    cache[key] = result;
    return result;
}

// Returns a pointer into m_glyphs. Map nodes do not move when others are added, so it stays valid
// as long as the face does. Smooth and monochrome versions of a character are stored separately.
const Glyph* FontFace::GetGlyph(char32_t code, bool antialiased) {
    auto key = std::make_pair(code, antialiased);
    auto it = m_glyphs.find(key);
    if (it != m_glyphs.end()) return &it->second;
    FT_Face face = m_impl->face;
    FT_Int32 flags = FT_LOAD_RENDER | (antialiased ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
    // A character the font lacks gives index 0, which loads the font's missing-glyph shape rather
    // than failing.
    FT_UInt index = FT_Get_Char_Index(face, code);
    if (FT_Load_Glyph(face, index, flags) != 0) return nullptr;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, antialiased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0)
        return nullptr;
    Glyph glyph;
    // FreeType advances are in 1/64 pixel, and adding 32 rounds to the nearest: 610 becomes 642 >>
    // 6 = 10.
    glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    const FT_Bitmap& bitmap = slot->bitmap;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.rows = static_cast<int>(bitmap.rows);
    glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.rows);
    for (int y = 0; y < glyph.rows; ++y) {
        // Rows are stepped by pitch because they may be padded beyond the glyph's width.
        const uint8_t* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
        for (int x = 0; x < glyph.width; ++x) {
            uint8_t value;
            // Monochrome rows hold eight pixels a byte, leftmost in the highest bit: x = 10 reads
            // byte 1 with mask 0x20. Widening to 0 or 255 gives both modes the same coverage
            // format.
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                value = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                value = row[x];
            else
                value = 0;
            glyph.coverage[static_cast<size_t>(y) * glyph.width + x] = value;
        }
    }
    return &m_glyphs.emplace(key, std::move(glyph)).first->second;
}

}  // namespace gdi
