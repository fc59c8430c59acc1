// Resources by id in the module given by its handle: bitmaps (DIB files of
// several depths and PNG), strings, named types.
#include <dlfcn.h>

#include <string>

#include "GdiTestUtil.h"

// C linkage lets this declaration match the definition in the fixture by its plain name.
extern "C" const void* ResourceFixtureModuleAddress();

namespace {

// dladdr finds the loaded object that contains the address, and the base of that object serves as
// its module handle. If the lookup fails, the zeroed info gives a null handle.
HMODULE ModuleOf(const void* address) {
    Dl_info info{};
    EXPECT_NE(dladdr(address, &info), 0);
    return static_cast<HMODULE>(info.dli_fbase);
}

// The length comes from SizeofResource, so the data needs no terminator and zero bytes in it are
// kept.
std::string Text(HMODULE module, LPCWSTR type, int id) {
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (!resource) return "<missing>";
    const char* data = static_cast<const char*>(LockResource(LoadResource(module, resource)));
    return std::string(data, SizeofResource(module, resource));
}

TEST(Resources, NamedTypesAndStringsAreFoundPerModule) {
    HMODULE program = nullptr;  // the main program
    HMODULE fixture = ModuleOf(ResourceFixtureModuleAddress());
    EXPECT_EQ(Text(program, u"REGISTRY", 101), "HKCR\n{\n}\n");
    EXPECT_EQ(Text(fixture, u"registry", 101), "HKCR { other }\n") << "type names ignore case";
    // The type exists but not this id; the next line asks for an id that exists, but under another
    // type.
    EXPECT_EQ(Text(program, u"REGISTRY", 102), "<missing>");
    EXPECT_EQ(Text(program, u"TYPELIB", 101), "<missing>");
    // A static library linked into the program brings a second table: both
    // tables answer for the one module.
    EXPECT_EQ(Text(program, RT_RCDATA, 400), "HKCR { other }\n");
    EXPECT_EQ(FindResourceA(program, MAKEINTRESOURCEA(101), "REGISTRY") != nullptr, true);

    WCHAR buffer[16];
    // The result counts characters without the terminator: 7 for "Quillet".
    EXPECT_EQ(LoadStringW(program, 100, buffer, 16), 7);
    EXPECT_EQ(std::u16string(buffer), u"Quillet");
    EXPECT_EQ(LoadStringW(fixture, 100, buffer, 16), 6);
    EXPECT_EQ(std::u16string(buffer), u"Module");
    // Four places hold three characters and the terminator.
    EXPECT_EQ(LoadStringW(program, 100, buffer, 4), 3) << "truncated to size - 1";
    EXPECT_EQ(std::u16string(buffer), u"Qui");
    EXPECT_EQ(LoadStringW(program, 101, buffer, 16), 7);
    // Two wide characters and the five of " text" make 7, so the count is in UTF-16 units and not
    // in bytes.
    EXPECT_EQ(std::u16string(buffer), u"\u5B8B\u4F53 text");
    const WCHAR* direct = nullptr;
    // With size 0 the call copies nothing and stores a pointer to the resource's own text in the
    // buffer argument. That text need not be terminated, so the string below is built with its
    // length.
    EXPECT_EQ(LoadStringW(program, 100, reinterpret_cast<LPWSTR>(&direct), 0), 7);
    EXPECT_EQ(std::u16string(direct, 7), u"Quillet");
    EXPECT_EQ(LoadStringW(program, 999, buffer, 16), 0);
    // The buffer still held the text of string 101, so a zero here shows that the failed call
    // emptied it.
    EXPECT_EQ(buffer[0], 0);
    char narrow[16];
    EXPECT_EQ(LoadStringA(program, 100, narrow, 16), 7);
    EXPECT_STREQ(narrow, "Quillet");
}

// One pixel to probe in one bitmap. The rgb is written 0xRRGGBB, and dibBpp is the depth the DIB
// section keeps, while the compatible bitmap is expected at 32 bits whatever the source.
struct BitmapCase {
    int id;
    int width, height, dibBpp;
    int x, y;
    uint32_t rgb;
};

class ResourceBitmaps : public ::testing::TestWithParam<BitmapCase> {};

TEST_P(ResourceBitmaps, LoadAsCompatibleBitmapsAndDibSections) {
    const BitmapCase& c = GetParam();
    HBITMAP ddb = LoadBitmapW(nullptr, MAKEINTRESOURCEW(c.id));
    ASSERT_NE(ddb, nullptr);
    BITMAP info{};
    GetObject(ddb, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, c.width);
    EXPECT_EQ(info.bmHeight, c.height);
    EXPECT_EQ(info.bmBitsPixel, 32);
    HBITMAP dib =
        static_cast<HBITMAP>(LoadImageW(nullptr, MAKEINTRESOURCEW(c.id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    ASSERT_NE(dib, nullptr);
    GetObject(dib, sizeof info, &info);
    EXPECT_EQ(info.bmBitsPixel, c.dibBpp);
    EXPECT_NE(info.bmBits, nullptr);
    for (HBITMAP bitmap : {ddb, dib}) {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        // COLORREF has red in its low byte, so the case's value is taken apart: 0x151603 gives
        // RGB(0x15, 0x16, 0x03), which is 0x031615.
        EXPECT_EQ(GetPixel(dc, c.x, c.y), RGB((c.rgb >> 16) & 0xFF, (c.rgb >> 8) & 0xFF, c.rgb & 0xFF));
        // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back
        // first.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
}

// Bitmap 204 is probed at opposite corners, so swapped rows would show. Its rows are 3 * 3 = 9
// bytes padded to 12, so a wrong stride would show as well.
INSTANTIATE_TEST_SUITE_P(Gdi, ResourceBitmaps,
                         ::testing::Values(BitmapCase{204, 3, 2, 24, 2, 1, 0x151603},  // (21, 22, 3)
                                           BitmapCase{204, 3, 2, 24, 0, 0, 0x010203},
                                           BitmapCase{106, 5, 2, 8, 3, 1, 0x807F08},  // index 8
                                           BitmapCase{300, 2, 1, 24, 1, 0, 0x1E28FA}));

TEST(Resources, MissingAndStretchedBitmaps) {
    EXPECT_EQ(LoadBitmapW(nullptr, MAKEINTRESOURCEW(999)), nullptr);
    // The same id loads from the main program in the cases above, so null here comes from the
    // choice of module.
    EXPECT_EQ(LoadBitmapW(ModuleOf(ResourceFixtureModuleAddress()), MAKEINTRESOURCEW(204)), nullptr)
        << "another module's table has no bitmap 204";
    EXPECT_EQ(LoadImageW(nullptr, MAKEINTRESOURCEW(204), 1 /* IMAGE_ICON */, 0, 0, 0), nullptr);
    // Asks for twice the stored 3 x 2; a size of 0, 0 as used above keeps the stored one.
    HBITMAP big =
        static_cast<HBITMAP>(LoadImageW(nullptr, MAKEINTRESOURCEW(204), IMAGE_BITMAP, 6, 4, LR_CREATEDIBSECTION));
    ASSERT_NE(big, nullptr);
    BITMAP info{};
    GetObject(big, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 6);
    EXPECT_EQ(info.bmHeight, 4);
    DeleteObject(big);
}

}  // namespace
