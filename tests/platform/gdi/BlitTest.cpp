// Blits, stretches, alpha blending and DIB transfers, checked pixel by pixel.
#include <cstdlib>

#include "GdiTestUtil.h"

using gditest::Channel;
using gditest::DibCanvas;

namespace {

// Draws between small in-memory bitmaps with GDI calls and compares destination pixels with
// computed values. A test fills a DibCanvas with Set, or a PackedDib with raw rows, runs the
// transfer on a canvas's Dc() and reads back with At(), which gives 0xRRGGBB or, at 8 bpp, a
// palette index. Code(x, y) gives each source pixel its own colour, so a shifted or flipped copy
// shows. kPalette and kPaletteRgb describe the same four colours and must be kept in step.
const std::vector<RGBQUAD> kPalette = {{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}};
const uint32_t kPaletteRgb[] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};

// A 4 x 3 source whose pixel (x, y) has colour Code(x, y) (or a palette
// index for 8 bpp).
uint32_t Code(int x, int y) { return 0x102030u + uint32_t(x) * 0x10 + uint32_t(y) * 0x100000; }

struct SourceFormat {
    int bpp;
    bool topDown;
};

class BitBltFormats : public ::testing::TestWithParam<SourceFormat> {};

TEST_P(BitBltFormats, CopiesExactPixelsClippedToTheDestination) {
    SourceFormat format = GetParam();
    DibCanvas src(4, 3, format.bpp, format.topDown, format.bpp == 8 ? kPalette : std::vector<RGBQUAD>{});
    auto expected = [&](int x, int y) { return format.bpp == 8 ? kPaletteRgb[(x + y) % 4] : Code(x, y); };
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            src.Set(x, y, format.bpp == 8 ? (x + y) % 4 : Code(x, y));

    DibCanvas dest(6, 4);
    dest.Fill(0xABCDEF);
    // Placed at (3, 2): only a 3 x 2 part fits.
    ASSERT_TRUE(BitBlt(dest.Dc(), 3, 2, 4, 3, src.Dc(), 0, 0, SRCCOPY));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            // Destination columns 3..5 and rows 2..3 receive the source's left three columns and
            // top two rows. The rest must keep the fill colour, which shows that clipping drops
            // pixels rather than wrapping them.
            uint32_t want = (x >= 3 && y >= 2) ? expected(x - 3, y - 2) : 0xABCDEF;
            EXPECT_EQ(dest.At(x, y), want) << "at " << x << "," << y;
        }
    // A source origin inside the source, and a negative destination position.
    dest.Fill(0);
    ASSERT_TRUE(BitBlt(dest.Dc(), -1, 0, 3, 2, src.Dc(), 1, 1, SRCCOPY));
    // Source column 1 falls on x = -1 and is dropped, so x = 0 shows source column 1 + 1 = 2 of
    // row 1. The blit ends at x = 1, leaving x = 2 at zero.
    EXPECT_EQ(dest.At(0, 0), expected(2, 1));
    EXPECT_EQ(dest.At(1, 1), expected(3, 2));
    EXPECT_EQ(dest.At(2, 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Gdi, BitBltFormats,
                         ::testing::Values(SourceFormat{32, true}, SourceFormat{32, false}, SourceFormat{24, true},
                                           SourceFormat{24, false}, SourceFormat{8, true}, SourceFormat{8, false}));

TEST(GdiBlit, BlitsInto24And8BitDestinations) {
    DibCanvas src(2, 1);
    src.Set(0, 0, 0x0000FF);
    src.Set(1, 0, 0xFE0101);  // nearest palette entry: red
    DibCanvas rgb(2, 1, 24, false);
    ASSERT_TRUE(BitBlt(rgb.Dc(), 0, 0, 2, 1, src.Dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(rgb.At(0, 0), 0x0000FFu);
    EXPECT_EQ(rgb.At(1, 0), 0xFE0101u);
    DibCanvas indexed(2, 1, 8, true, kPalette);
    ASSERT_TRUE(BitBlt(indexed.Dc(), 0, 0, 2, 1, src.Dc(), 0, 0, SRCCOPY));
    // The stored values are indexes: blue is entry 3, and 0xFE0101, one step off in each channel,
    // is matched to red, entry 1. The 24 bpp copy above keeps it unchanged.
    EXPECT_EQ(indexed.At(0, 0), 3u);
    EXPECT_EQ(indexed.At(1, 0), 1u);
}

TEST(GdiBlit, StretchBltNearestDoublesAndMirrors) {
    DibCanvas src(2, 2);
    src.Set(0, 0, 0x111111);
    src.Set(1, 0, 0x222222);
    src.Set(0, 1, 0x333333);
    src.Set(1, 1, 0x444444);
    DibCanvas dest(4, 4);
    ASSERT_TRUE(StretchBlt(dest.Dc(), 0, 0, 4, 4, src.Dc(), 0, 0, 2, 2, SRCCOPY));
    const uint32_t grown[4][4] = {{0x111111, 0x111111, 0x222222, 0x222222},
                                  {0x111111, 0x111111, 0x222222, 0x222222},
                                  {0x333333, 0x333333, 0x444444, 0x444444},
                                  {0x333333, 0x333333, 0x444444, 0x444444}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(dest.At(x, y), grown[y][x]) << x << "," << y;
    // A negative destination width mirrors left to right.
    ASSERT_TRUE(StretchBlt(dest.Dc(), 4, 0, -4, 2, src.Dc(), 0, 0, 2, 1, SRCCOPY));
    // Starting at x = 4 with width -4, the blit covers columns 0..3 in reverse. It rewrites just
    // rows 0 and 1; rows 2 and 3 keep the grown picture, which the shrink below relies on for
    // 0x333333.
    EXPECT_EQ(dest.At(0, 0), 0x222222u);
    EXPECT_EQ(dest.At(3, 1), 0x111111u);
    // Shrinking 4 -> 2 by nearest keeps whole source pixels.
    DibCanvas small(2, 2);
    ASSERT_TRUE(StretchBlt(small.Dc(), 0, 0, 2, 2, dest.Dc(), 0, 0, 4, 4, SRCCOPY));
    EXPECT_EQ(small.At(0, 1), 0x333333u);
}

TEST(GdiBlit, HalftoneStretchIsSmoothOnACheckerboard) {
    DibCanvas board(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            board.Set(x, y, ((x + y) & 1) ? 0xFFFFFF : 0x000000);
    DibCanvas shrunk(4, 4), coarse(4, 4);
    EXPECT_EQ(SetStretchBltMode(shrunk.Dc(), HALFTONE), BLACKONWHITE);
    EXPECT_EQ(GetStretchBltMode(shrunk.Dc()), HALFTONE);
    ASSERT_TRUE(StretchBlt(shrunk.Dc(), 0, 0, 4, 4, board.Dc(), 0, 0, 8, 8, SRCCOPY));
    ASSERT_TRUE(StretchBlt(coarse.Dc(), 0, 0, 4, 4, board.Dc(), 0, 0, 8, 8, SRCCOPY));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // Each target pixel covers a 2x2 block with two white and two black pixels: 2 * 255 /
            // 4 = 127.5.
            EXPECT_NEAR(Channel(shrunk.At(x, y), 0), 128, 2) << "area average at " << x << "," << y;
            uint32_t hard = coarse.At(x, y);
            EXPECT_TRUE(hard == 0 || hard == 0xFFFFFF) << "nearest keeps pure pixels";
        }
    // Enlarging a black and a white pixel gives a monotonic ramp between them.
    DibCanvas pair(2, 1);
    pair.Set(1, 0, 0xFFFFFF);
    DibCanvas ramp(8, 1);
    SetStretchBltMode(ramp.Dc(), HALFTONE);
    ASSERT_TRUE(StretchBlt(ramp.Dc(), 0, 0, 8, 1, pair.Dc(), 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(ramp.At(0, 0), 0u);
    EXPECT_EQ(ramp.At(7, 0), 0xFFFFFFu);
    int distinct = 0;
    for (int x = 1; x < 8; ++x) {
        EXPECT_GE(Channel(ramp.At(x, 0), 8), Channel(ramp.At(x - 1, 0), 8));
        distinct += ramp.At(x, 0) != ramp.At(x - 1, 0);
    }
    // Nearest sampling would change colour once, between x = 3 and x = 4. Four or more changes
    // prove that intermediate greys exist.
    EXPECT_GE(distinct, 4);
}

struct BlendCase {
    const char* name;
    uint32_t srcRgb;  // premultiplied
    uint8_t srcAlpha;
    BYTE constantAlpha;
    // AC_SRC_ALPHA makes the per-pixel alpha count; with 0 only constantAlpha applies and srcAlpha
    // is ignored.
    BYTE format;
    uint32_t destRgb;
    uint32_t expected;
};

class AlphaBlendCases : public ::testing::TestWithParam<BlendCase> {};

TEST_P(AlphaBlendCases, BlendsPremultipliedOver) {
    const BlendCase& c = GetParam();
    DibCanvas src(1, 1), dest(1, 1);
    src.Set(0, 0, c.srcRgb, c.srcAlpha);
    dest.Set(0, 0, c.destRgb);
    BLENDFUNCTION blend{AC_SRC_OVER, 0, c.constantAlpha, c.format};
    ASSERT_TRUE(AlphaBlend(dest.Dc(), 0, 0, 1, 1, src.Dc(), 0, 0, 1, 1, blend));
    // The result is source + destination * (255 - alpha) / 255, the source being premultiplied.
    // Half red over white gives red 128 + 127 = 255 and green 0 + 127 = 0x7F, so 0xFF7F7F. A
    // constant alpha scales the source and its alpha first. One step of rounding is allowed, and
    // the top byte is not compared.
    for (int shift = 0; shift < 24; shift += 8)
        EXPECT_NEAR(Channel(dest.At(0, 0), shift), Channel(c.expected, shift), 1) << c.name << " channel " << shift;
}

// Test names may hold only letters, digits and underscores, so the index is used and the readable
// name appears in the failure message.
INSTANTIATE_TEST_SUITE_P(
    Gdi, AlphaBlendCases,
    ::testing::Values(BlendCase{"opaque", 0x336699, 255, 255, AC_SRC_ALPHA, 0xFFFFFF, 0x336699},
                      BlendCase{"transparent", 0x000000, 0, 255, AC_SRC_ALPHA, 0x123456, 0x123456},
                      BlendCase{"half red over white", 0x800000, 128, 255, AC_SRC_ALPHA, 0xFFFFFF, 0xFF7F7F},
                      BlendCase{"constant half, no pixel alpha", 0x0000FF, 0, 128, 0, 0xFF0000, 0x7F0080},
                      BlendCase{"constant and pixel alpha", 0xFF0000, 255, 128, AC_SRC_ALPHA, 0x000000, 0x800000}),
    [](const ::testing::TestParamInfo<BlendCase>& info) { return "case" + std::to_string(info.index); });

TEST(GdiBlit, AlphaBlendRefusesASourceRectangleOutsideTheSource) {
    DibCanvas src(2, 2), dest(4, 4);
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // Source columns 1 and 2 are asked of a bitmap 2 wide, so the call must fail instead of
    // clipping. A negative width, a mirror for StretchBlt, is an error here.
    EXPECT_FALSE(AlphaBlend(dest.Dc(), 0, 0, 4, 4, src.Dc(), 1, 0, 2, 2, blend));
    EXPECT_FALSE(AlphaBlend(dest.Dc(), 0, 0, -1, 4, src.Dc(), 0, 0, 2, 2, blend));
    DibCanvas rgb(2, 2, 24);
    EXPECT_FALSE(AlphaBlend(dest.Dc(), 0, 0, 2, 2, rgb.Dc(), 0, 0, 2, 2, blend)) << "per-pixel alpha needs 32 bpp";
}

// A packed 32 bpp DIB of width x height whose pixel (x, y) is Code(x, y),
// rows stored top-down or bottom-up.
struct PackedDib {
    BITMAPINFO info{};
    std::vector<uint32_t> pixels;
    PackedDib(int width, int height, bool topDown) : pixels(static_cast<size_t>(width) * height) {
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // A negative biHeight marks rows stored from the top. With a positive height of 3, picture
        // row 0 goes to stored row 3 - 1 - 0 = 2. At 32 bpp a row fills whole DWORDs, so no
        // padding is needed.
        info.bmiHeader.biHeight = topDown ? -height : height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[(topDown ? y : height - 1 - y) * width + x] = Code(x, y);
    }
};

TEST(GdiBlit, SetDIBitsToDeviceDrawsTopDownAndBottomUpUpright) {
    for (bool topDown : {true, false}) {
        PackedDib dib(4, 3, topDown);
        DibCanvas dest(5, 4);
        EXPECT_EQ(SetDIBitsToDevice(dest.Dc(), 1, 1, 4, 3, 0, 0, 0, 3, dib.pixels.data(), &dib.info, DIB_RGB_COLORS),
                  3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(dest.At(x + 1, y + 1), Code(x, y)) << topDown << " " << x << "," << y;
        EXPECT_EQ(dest.At(0, 0), 0u);
    }
    // A band of scan lines: bottom-up lines 0..1 are the picture's two lowest rows.
    PackedDib dib(4, 3, false);
    DibCanvas dest(4, 3);
    dest.Fill(0x777777);
    EXPECT_EQ(SetDIBitsToDevice(dest.Dc(), 0, 0, 4, 3, 0, 0, 0, 2, dib.pixels.data(), &dib.info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(dest.At(0, 0), 0x777777u);
    EXPECT_EQ(dest.At(2, 1), Code(2, 1));
    EXPECT_EQ(dest.At(3, 2), Code(3, 2));
    // Unsupported input is refused.
    BITMAPINFO bad = dib.info;
    bad.bmiHeader.biBitCount = 16;
    EXPECT_EQ(SetDIBitsToDevice(dest.Dc(), 0, 0, 4, 3, 0, 0, 0, 3, dib.pixels.data(), &bad, DIB_RGB_COLORS), 0);
    EXPECT_EQ(SetDIBitsToDevice(nullptr, 0, 0, 4, 3, 0, 0, 0, 3, dib.pixels.data(), &dib.info, DIB_RGB_COLORS), 0);
}

TEST(GdiBlit, StretchDIBitsScalesFromABottomUpSourceRectangle) {
    PackedDib dib(4, 4, false);
    DibCanvas dest(4, 4);
    // Source rectangle (2, 0) 2 x 2 counted from the bottom: picture rows 2..3.
    EXPECT_EQ(StretchDIBits(dest.Dc(), 0, 0, 4, 4, 2, 0, 2, 2, dib.pixels.data(), &dib.info, DIB_RGB_COLORS, SRCCOPY),
              4);
    // The origin counts from the bottom, so y = 0 with height 2 means picture rows 3 and 2. Read
    // from the top, the first pixel would be Code(2, 0) = 0x102050 instead of Code(2, 2) =
    // 0x302050.
    EXPECT_EQ(dest.At(0, 0), Code(2, 2));
    EXPECT_EQ(dest.At(3, 3), Code(3, 3));
}

TEST(GdiBlit, FillRectPaintsUpToButExcludingRightAndBottom) {
    DibCanvas dest(4, 4);
    HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
    RECT rect{1, 1, 3, 3};
    EXPECT_EQ(FillRect(dest.Dc(), &rect, brush), 1);
    DeleteObject(brush);
    EXPECT_EQ(dest.At(1, 1), 0x0A141Eu);
    EXPECT_EQ(dest.At(2, 2), 0x0A141Eu);
    EXPECT_EQ(dest.At(3, 3), 0u);
    EXPECT_EQ(dest.At(0, 1), 0u);
    // The system window colour brush (COLOR_WINDOW + 1) is white.
    RECT all{-5, -5, 50, 50};
    // A system colour index plus one stands in for a brush handle, so no object is created or
    // deleted. The rectangle sticks out on all four sides and is clipped.
    EXPECT_EQ(FillRect(dest.Dc(), &all, reinterpret_cast<HBRUSH>(static_cast<intptr_t>(5 + 1))), 1);
    EXPECT_EQ(dest.At(3, 3), 0xFFFFFFu);
    EXPECT_EQ(GetPixel(dest.Dc(), 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dest.Dc(), 4, 0), CLR_INVALID);
}

}  // namespace
