// PNG loading through the GDI+ stand-in: formats, palettes, premultiplied
// locking, the path a background picture takes into a window, and errors.
#include <png.h>

#include <cstring>
#include <fstream>

#include "GdiTestUtil.h"
#include "TestSupport.h"
#include "gdiplus.h"

using namespace Gdiplus;

namespace {

// Direct colours or indices into a colour table, each with and without alpha.
enum class enKind { Rgb, Rgba, Palette, PaletteAlpha };

// Writes a 3 x 2 PNG with libpng: pixel (x, y) is red 40x+1, green 100y+2,
// blue 7; alpha pictures have alpha 128 at (0, 0) and 255 elsewhere.
void WriteFixture(const std::string& path, enKind kind) {
    png_image image;
    // libpng's simplified API expects a cleared structure with the version set.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = 3;
    image.height = 2;
    // Every pixel gets its own colour; (2, 1), which the tests read back, is 81, 102, 7.
    auto colour = [](int x, int y) { return std::array<uint8_t, 3>{uint8_t(40 * x + 1), uint8_t(100 * y + 2), 7}; };
    std::vector<uint8_t> pixels, colormap;
    bool alpha = kind == enKind::Rgba || kind == enKind::PaletteAlpha;
    if (kind == enKind::Rgb || kind == enKind::Rgba) {
        image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                auto c = colour(x, y);
                pixels.insert(pixels.end(), c.begin(), c.end());
                if (alpha) pixels.push_back(x == 0 && y == 0 ? 128 : 255);
            }
    } else {
        image.format = (alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB) | PNG_FORMAT_FLAG_COLORMAP;
        // One table entry per pixel, stored in reading order: the pixel at (2, 1) has index 1 * 3
        // + 2 = 5.
        image.colormap_entries = 6;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                auto c = colour(x, y);
                colormap.insert(colormap.end(), c.begin(), c.end());
                if (alpha) colormap.push_back(x == 0 && y == 0 ? 128 : 255);
                pixels.push_back(static_cast<uint8_t>(y * 3 + x));
            }
    }
    // A row stride of 0 means tightly packed rows. A failed ASSERT leaves only this helper; the
    // calling test runs on and then fails at its own load check.
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0,
                                        colormap.empty() ? nullptr : colormap.data()))
        << image.message;
}

class GdiplusFixture : public ::testing::Test {
protected:
    void SetUp() override {
        GdiplusStartupInput input;
        ASSERT_EQ(GdiplusStartup(&m_token, &input, nullptr), Ok);
    }
    void TearDown() override { GdiplusShutdown(m_token); }
    // Widens byte by byte, which is right for ASCII paths only.
    std::u16string Wide(const std::string& path) { return std::u16string(path.begin(), path.end()); }

    ULONG_PTR m_token = 0;
    testsupport::TempDir m_dir;
};

// The format and palette that a loaded fixture must report. A palette with alpha is expected as 32
// bpp ARGB without a palette, since its table is expanded on loading.
struct FormatCase {
    enKind kind;
    PixelFormat format;
    bool palette;
};

class GdiplusFormats : public GdiplusFixture, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(GdiplusFormats, LoadsSizeFormatPaletteAndPixels) {
    const FormatCase& c = GetParam();
    std::string path = m_dir.File("picture.png");
    WriteFixture(path, c.kind);
    Bitmap bitmap(Wide(path).c_str());
    ASSERT_EQ(bitmap.GetLastStatus(), Ok);
    EXPECT_EQ(bitmap.GetWidth(), 3u);
    EXPECT_EQ(bitmap.GetHeight(), 2u);
    EXPECT_EQ(bitmap.GetPixelFormat(), c.format);
    EXPECT_EQ(IsAlphaPixelFormat(bitmap.GetPixelFormat()) != 0,
              c.kind == enKind::Rgba || c.kind == enKind::PaletteAlpha);
    if (c.palette) {
        // The size is in bytes and covers the header as well as the entries, so the palette is
        // read into a raw byte buffer.
        INT size = bitmap.GetPaletteSize();
        ASSERT_GT(size, 0);
        std::vector<uint8_t> storage(size);
        auto* palette = reinterpret_cast<ColorPalette*>(storage.data());
        ASSERT_EQ(bitmap.GetPalette(palette, size), Ok);
        EXPECT_GE(palette->Count, 6u);
        EXPECT_LE(palette->Count, 256u);
        BitmapData own{};
        // Locking in the picture's own format gives the indices, one byte per pixel, without
        // conversion.
        ASSERT_EQ(bitmap.LockBits(nullptr, ImageLockModeRead, bitmap.GetPixelFormat(), &own), Ok);
        uint8_t index = static_cast<uint8_t*>(own.Scan0)[own.Stride + 2];  // pixel (2, 1)
        // The colour is looked up through the index because the loader may order its table
        // differently from the file. The mask drops alpha.
        EXPECT_EQ(palette->Entries[index] & 0xFFFFFF, (81u << 16) | (102u << 8) | 7u);
        // Has to come before the next LockBits, as a bitmap accepts one lock at a time.
        bitmap.UnlockBits(&own);
    } else {
        EXPECT_EQ(bitmap.GetPaletteSize(), 0);
    }
    // Every picture converts to 32 bpp ARGB with its own colours.
    BitmapData data{};
    ASSERT_EQ(bitmap.LockBits(nullptr, ImageLockModeRead, PixelFormat32bppARGB, &data), Ok);
    // Row 1, column 2; the four bytes are blue, green, red, alpha.
    const uint8_t* p = static_cast<const uint8_t*>(data.Scan0) + data.Stride + 2 * 4;
    EXPECT_EQ(p[2], 81);
    EXPECT_EQ(p[1], 102);
    EXPECT_EQ(p[0], 7);
    EXPECT_EQ(p[3], 255);
    EXPECT_EQ(bitmap.LockBits(nullptr, ImageLockModeRead, PixelFormat32bppARGB, &data), WrongState)
        << "one lock at a time";
    // The refused second lock must leave the first one valid, so it can still be released.
    EXPECT_EQ(bitmap.UnlockBits(&data), Ok);
}

INSTANTIATE_TEST_SUITE_P(Png, GdiplusFormats,
                         ::testing::Values(FormatCase{enKind::Rgb, PixelFormat24bppRGB, false},
                                           FormatCase{enKind::Rgba, PixelFormat32bppARGB, false},
                                           FormatCase{enKind::Palette, PixelFormat8bppIndexed, true},
                                           FormatCase{enKind::PaletteAlpha, PixelFormat32bppARGB, false}));

// The background-picture path: a half-transparent PNG, premultiplied into a
// 32 bpp DIB section, alpha-blended over white.
TEST_F(GdiplusFixture, HalfTransparentPictureBlendsOverWhite) {
    std::string path = m_dir.File("alpha.png");
    WriteFixture(path, enKind::Rgba);
    Bitmap bitmap(Wide(path).c_str());
    ASSERT_EQ(bitmap.GetLastStatus(), Ok);
    BitmapData data{};
    // PARGB delivers colours already multiplied by alpha, the form that AlphaBlend expects with
    // AC_SRC_ALPHA.
    ASSERT_EQ(bitmap.LockBits(nullptr, ImageLockModeRead, PixelFormat32bppPARGB, &data), Ok);
    const uint8_t* first = static_cast<const uint8_t*>(data.Scan0);
    EXPECT_EQ(first[3], 128);
    EXPECT_EQ(first[2], 1);  // red 1 premultiplied by 128/255 rounds to 1
    // Green 2 * 128 / 255 is just over 1 and rounds to 1.
    EXPECT_EQ(first[1], 1);

    gditest::DibCanvas picture(3, 2);
    // Rows are copied one at a time because the two pictures may pad them differently.
    for (UINT y = 0; y < data.Height; ++y)
        std::memcpy(picture.RowBits(y), static_cast<uint8_t*>(data.Scan0) + y * data.Stride, 3 * 4);
    // Scan0 may be used only while the lock is held, so the copy comes first.
    bitmap.UnlockBits(&data);
    gditest::DibCanvas window(6, 4);
    window.Fill(0xFFFFFF);
    SetStretchBltMode(window.Dc(), HALFTONE);
    // Source and target are both 3 x 2, so no scaling blurs the expected values. The constant
    // alpha of 255 leaves the per-pixel alpha as it is.
    ASSERT_TRUE(AlphaBlend(window.Dc(), 0, 0, 3, 2, picture.Dc(), 0, 0, 3, 2,
                           BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}));
    // (0, 0): colour (1, 2, 7) at half opacity over white.
    uint32_t blended = window.At(0, 0);
    // White contributes 255 * 127 / 255 = 127. Red adds 1 and gives 128; blue adds about 4 and
    // gives 131. The tolerance of 2 allows for different rounding.
    EXPECT_NEAR(gditest::Channel(blended, 16), 128, 2);
    EXPECT_NEAR(gditest::Channel(blended, 8), 128, 2);
    EXPECT_NEAR(gditest::Channel(blended, 0), 131, 2);
    EXPECT_EQ(window.At(2, 1), (81u << 16) | (102u << 8) | 7u) << "opaque pixels replace white";
    // (4, 3) lies outside the 3 x 2 target and must stay white.
    EXPECT_EQ(window.At(4, 3), 0xFFFFFFu);
}

TEST_F(GdiplusFixture, ReportsMissingAndBrokenFilesAndUninitialisedUse) {
    Bitmap missing(u"/no/such/dir\\picture.png");
    EXPECT_EQ(missing.GetLastStatus(), FileNotFound);
    EXPECT_EQ(missing.GetWidth(), 0u);
    BitmapData data{};
    // A bitmap that failed to load must refuse a lock rather than hand out pixels.
    EXPECT_NE(missing.LockBits(nullptr, ImageLockModeRead, PixelFormat32bppARGB, &data), Ok);

    std::string junk = m_dir.File("junk.png");
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // it is loaded.
    std::ofstream(junk) << "not a picture";
    Bitmap broken(Wide(junk).c_str());
    EXPECT_EQ(broken.GetLastStatus(), UnknownImageFormat);

    // Backslash separators work as in Windows paths.
    std::string good = m_dir.File("sub.png");
    WriteFixture(good, enKind::Rgb);
    std::u16string backslashed = Wide(m_dir.Path()) + u"\\sub.png";
    Bitmap viaBackslash(backslashed.c_str());
    EXPECT_EQ(viaBackslash.GetLastStatus(), Ok);

    GdiplusShutdown(m_token);
    // TearDown shuts down again; with the token cleared it passes 0 instead of the one already
    // used.
    m_token = 0;
    Bitmap early(Wide(good).c_str());
    // The file itself loads, as shown above through the other path, so this failure comes from the
    // shutdown alone.
    EXPECT_EQ(early.GetLastStatus(), GdiplusNotInitialized);
}

}  // namespace
