// Object lifetimes and selection rules of DCs and bitmaps.
#include "GdiTestUtil.h"

namespace {

TEST(GdiObjects, SelectionAndDeletionFollowWindowsRules) {
    // The count taken here must be reached again once both DCs and the bitmap are gone, so a
    // leaked object fails the test.
    DWORD before = GetGuiResources(nullptr, GR_GDIOBJECTS);
    HDC first = CreateCompatibleDC(nullptr), second = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(first, 3, 2);
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    ASSERT_EQ(GetObject(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 3);
    EXPECT_EQ(info.bmHeight, 2);
    EXPECT_EQ(info.bmBitsPixel, 32);

    HGDIOBJ stock = SelectObject(first, bitmap);
    ASSERT_NE(stock, nullptr) << "a new DC holds the stock bitmap";
    // The refused selection must leave the first DC's bitmap in place, which the next line checks.
    EXPECT_EQ(SelectObject(second, bitmap), nullptr) << "a bitmap lives in one DC at a time";
    EXPECT_EQ(GetCurrentObject(first, OBJ_BITMAP), bitmap);
    EXPECT_EQ(GetObjectType(first), static_cast<DWORD>(OBJ_MEMDC));

    // Deleting a selected bitmap leaves the DC usable; the handle is gone.
    EXPECT_TRUE(DeleteObject(bitmap));
    // Drawing still has to work here, as the DC keeps the bitmap's pixels although its handle no
    // longer names an object.
    EXPECT_NE(SetPixel(first, 1, 1, RGB(1, 2, 3)), CLR_INVALID);
    EXPECT_EQ(GetObjectType(bitmap), 0u);
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_EQ(SelectObject(first, stock), bitmap) << "the previous handle, though deleted";

    EXPECT_TRUE(DeleteDC(first));
    EXPECT_TRUE(DeleteDC(second));
    // Deleting the same DC a second time must report failure.
    EXPECT_FALSE(DeleteDC(second));
    EXPECT_EQ(GetGuiResources(nullptr, GR_GDIOBJECTS), before);

    // Invalid handles and arguments fail without harm.
    EXPECT_FALSE(BitBlt(reinterpret_cast<HDC>(0x1234), 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
    EXPECT_EQ(CreateCompatibleBitmap(nullptr, 0, 5), nullptr);
    BITMAPINFO bad{};
    bad.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bad.bmiHeader.biWidth = 4;
    bad.bmiHeader.biHeight = 4;
    bad.bmiHeader.biBitCount = 16;
    // Starts as a non-null marker, so the null check below proves that the failed call itself
    // cleared the pointer.
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(nullptr, &bad, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
}

}  // namespace
