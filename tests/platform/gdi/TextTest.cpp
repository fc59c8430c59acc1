// The bar font: face resolution, cell-height sizing, extents and rendered
// text pixels in both background modes.
#include "FontFace.h"
#include "GdiTestUtil.h"

using gditest::DibCanvas;

namespace {

// A positive height asks for a cell of 12 pixels, internal leading included, which is the height
// the tests below expect. The caller deletes the font.
HFONT BarFont() {
    return CreateFontW(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_RASTER_PRECIS,
                       CLIP_DEFAULT_PRECIS, PROOF_QUALITY, DEFAULT_PITCH | FF_DONTCARE, u"\u5B8B\u4F53");
}

TEST(GdiText, SongFaceResolvesToAnInstalledMingFontElseSans) {
    auto face = gdi::FontFace::Find(u"\u5B8B\u4F53", 12, FW_NORMAL, false);
    ASSERT_TRUE(face);
    const std::string& family = face->FamilyName();
    bool ming = family.find("Ming") != std::string::npos || family.find("Song") != std::string::npos ||
                family.find("Sung") != std::string::npos || family.find("Serif CJK") != std::string::npos;
    // A Ming or Song family is demanded only where this font file is installed; elsewhere the name
    // is left unchecked, as the fallback depends on the machine.
    if (::testing::internal::FilePath("/usr/share/fonts/truetype/arphic/uming.ttc").FileOrDirectoryExists()) {
        EXPECT_TRUE(ming) << family;
    }
    EXPECT_EQ(face->CellHeight(), 12);
    auto unknown = gdi::FontFace::Find(u"No Such Face At All", 12, FW_NORMAL, false);
    ASSERT_TRUE(unknown) << "an unknown face falls back to an installed one";
}

TEST(GdiText, ExtentOfTheClockTextUsesTheCellHeight) {
    DibCanvas canvas(100, 20);
    HFONT font = BarFont();
    HGDIOBJ old = SelectObject(canvas.Dc(), font);
    ASSERT_NE(old, nullptr);
    SIZE clock{}, nine{}, colon{};
    ASSERT_TRUE(GetTextExtentPoint32A(canvas.Dc(), "99:99:99", 8, &clock));
    ASSERT_TRUE(GetTextExtentPoint32A(canvas.Dc(), "9", 1, &nine));
    ASSERT_TRUE(GetTextExtentPoint32A(canvas.Dc(), ":", 1, &colon));
    EXPECT_EQ(clock.cy, 12);
    // The text has six digits and two colons, so its width must be the plain sum of the single
    // advances, with no kerning or extra spacing.
    EXPECT_EQ(clock.cx, 6 * nine.cx + 2 * colon.cx);
    // The bounds are loose because the width depends on the font that was found.
    EXPECT_GE(clock.cx, 30);
    EXPECT_LE(clock.cx, 70);
    SIZE empty{};
    ASSERT_TRUE(GetTextExtentPoint32A(canvas.Dc(), "", 0, &empty));
    EXPECT_EQ(empty.cx, 0);
    // The font is taken out of the DC before it is deleted.
    SelectObject(canvas.Dc(), old);
    DeleteObject(font);
}

// Counts pixels of the cell [x, x + width) x [0, 12) by colour class.
struct Census {
    // Each pixel falls into exactly one class, and ink is tested first. When the ink is white,
    // white pixels count as ink and the white counter stays 0.
    int ink = 0, white = 0, blue = 0, other = 0;
};
Census Count(const DibCanvas& canvas, int width, uint32_t ink) {
    Census c;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t p = canvas.At(x, y);
            if (p == ink)
                ++c.ink;
            else if (p == 0xFFFFFF)
                ++c.white;
            else if (p == 0x0000FF)
                ++c.blue;
            else
                ++c.other;
        }
    return c;
}

TEST(GdiText, OpaqueTextFillsItsCellTransparentTextKeepsTheBackground) {
    DibCanvas canvas(80, 16);
    HFONT font = BarFont();
    HGDIOBJ old = SelectObject(canvas.Dc(), font);
    SIZE size{};
    GetTextExtentPoint32A(canvas.Dc(), "01:02:03", 8, &size);

    // Default DC state: black text on an opaque white background.
    canvas.Fill(0x0000FF);
    ASSERT_TRUE(TextOutA(canvas.Dc(), 0, 0, "01:02:03", 8));
    // The census spans exactly the measured extent, so leftover blue would mean that the
    // background was not filled to the full cell.
    Census opaque = Count(canvas, size.cx, 0x000000);
    EXPECT_GT(opaque.ink, 20);
    EXPECT_GT(opaque.white, opaque.ink);
    EXPECT_EQ(opaque.blue, 0) << "the whole cell takes the background colour";
    // Column size.cx is the first one past the text; the canvas is 80 wide, which leaves room for
    // it.
    EXPECT_EQ(canvas.At(size.cx, 0), 0x0000FFu) << "nothing right of the cell";
    EXPECT_EQ(canvas.At(0, 12), 0x0000FFu) << "nothing below the cell";

    // Transparent, white text over blue: no white background, white ink.
    canvas.Fill(0x0000FF);
    // Both setters return the previous value, so these lines also confirm the defaults that the
    // first half relied on.
    EXPECT_EQ(SetBkMode(canvas.Dc(), TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetTextColor(canvas.Dc(), RGB(255, 255, 255)), RGB(0, 0, 0));
    ASSERT_TRUE(TextOutA(canvas.Dc(), 0, 0, "01:02:03", 8));
    Census clear = Count(canvas, size.cx, 0xFFFFFF);
    EXPECT_GT(clear.ink, 20);
    EXPECT_GT(clear.blue, clear.ink);
    // Text clipped at the DC's edge draws what fits.
    EXPECT_TRUE(TextOutA(canvas.Dc(), 70, 10, "99", 2));
    SelectObject(canvas.Dc(), old);
    DeleteObject(font);
}

}  // namespace
