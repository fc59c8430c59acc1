// An offscreen parent hands the composed picture of its children to the
// host's callback, with the rectangle that changed, including pictures drawn
// on other threads; injected pointer input reaches the child under the point.
#include <gtest/gtest.h>

#include <thread>

#include "EmbeddingTestSupport.h"

namespace {

struct Frame {
    std::vector<uint32_t> pixels;  // 0xRRGGBB
    int width = 0, height = 0;
    RECT dirty{};
    int count = 0;

    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

void OnFrame(void* user, const unsigned char* bgra, int stride, int width, int height, int dirtyX, int dirtyY,
             int dirtyW, int dirtyH) {
    auto* frame = static_cast<Frame*>(user);
    frame->width = width;
    frame->height = height;
    frame->pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(bgra + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            EXPECT_EQ(row[x] >> 24, 0xFFu) << "opaque";
            frame->pixels[static_cast<size_t>(y) * width + x] = row[x] & 0xFFFFFF;
        }
    }
    frame->dirty = RECT{dirtyX, dirtyY, dirtyX + dirtyW, dirtyY + dirtyH};
    ++frame->count;
}

class OffscreenParentTest : public testing::Test {
protected:
    void SetUp() override {
        ChildMessages().clear();
        m_parent = CreateOffscreenParentWindow(200, 100, OnFrame, &m_frame);
        ASSERT_TRUE(m_parent);
        m_child = CreatePaintedChild(m_parent, RECT{50, 20, 150, 70}, RGB(0xE0, 0x20, 0x20));
        ASSERT_TRUE(m_child);
        ASSERT_TRUE(DispatchUntil([&] { return m_frame.count > 0; }));
    }
    void TearDown() override {
        if (IsWindow(m_parent)) DestroyWindow(m_parent);
    }

    Frame m_frame;
    HWND m_parent = nullptr;
    HWND m_child = nullptr;
};

TEST_F(OffscreenParentTest, TheCallbackGetsTheComposedPictureAndWhatChanged) {
    ASSERT_EQ(m_frame.width, 200);
    ASSERT_EQ(m_frame.height, 100);
    EXPECT_EQ(m_frame.At(60, 30), 0xE02020u);
    EXPECT_EQ(m_frame.At(10, 10), 0x000000u) << "uncovered areas are black";
    int before = m_frame.count;
    EXPECT_EQ(DispatchPendingMessages(), 0);
    EXPECT_EQ(m_frame.count, before) << "no picture when nothing changed";

    // Drawn on another thread, as a decoder presents: the host's loop wakes.
    std::thread([this] {
        HDC hdc = GetDC(m_child);
        HBRUSH brush = CreateSolidBrush(RGB(0x20, 0xC0, 0x40));
        RECT area{0, 0, 10, 10};
        FillRect(hdc, &area, brush);
        DeleteObject(brush);
        ReleaseDC(m_child, hdc);
    }).join();
    ASSERT_TRUE(WakesWithin(5000));
    DispatchPendingMessages();
    ASSERT_EQ(m_frame.count, before + 1);
    EXPECT_EQ(m_frame.At(55, 25), 0x20C040u);
    EXPECT_EQ(m_frame.dirty.left, 50);
    EXPECT_EQ(m_frame.dirty.top, 20);
    EXPECT_EQ(m_frame.dirty.right, 60);
    EXPECT_EQ(m_frame.dirty.bottom, 30);
}

TEST_F(OffscreenParentTest, PointerInputReachesTheChildUnderThePoint) {
    SetDoubleClickTime(1);  // NATIVE_POINTER_DOUBLE makes the double click, not the timing
    for (int kind : {NATIVE_POINTER_DOWN, NATIVE_POINTER_UP, NATIVE_POINTER_DOUBLE, NATIVE_POINTER_UP})
        EXPECT_TRUE(InjectParentPointer(m_parent, kind, 60, 30));
    EXPECT_TRUE(InjectParentPointer(m_parent, NATIVE_POINTER_MOVE, 5, 5));  // over no child
    DispatchPendingMessages();
    std::vector<ChildMessage> got =
        MessagesOf(m_child, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_MOUSEMOVE});
    std::vector<UINT> kinds;
    for (const ChildMessage& m : got) {
        kinds.push_back(m.message);
        EXPECT_EQ(m.x, 10);
        EXPECT_EQ(m.y, 10);
    }
    EXPECT_EQ(kinds, (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP, WM_MOUSEMOVE,
                                        WM_LBUTTONDBLCLK, WM_MOUSEMOVE, WM_LBUTTONUP}));
    // Leaving puts the cursor outside every window of the parent.
    EXPECT_TRUE(InjectParentPointer(m_parent, NATIVE_POINTER_LEAVE, 0, 0));
    POINT cursor{};
    RECT parentRect{};
    GetCursorPos(&cursor);
    GetWindowRect(m_parent, &parentRect);
    EXPECT_FALSE(PtInRect(&parentRect, cursor));
    SetDoubleClickTime(0);
}

TEST_F(OffscreenParentTest, RightButtonAndWheelReachTheChildUnderThePoint) {
    EXPECT_TRUE(InjectParentPointer(m_parent, NATIVE_POINTER_RIGHT_DOWN, 60, 30));
    EXPECT_TRUE(InjectParentPointer(m_parent, NATIVE_POINTER_RIGHT_UP, 61, 31));
    EXPECT_TRUE(InjectParentWheel(m_parent, 70, 40, 3));
    EXPECT_TRUE(InjectParentWheel(m_parent, 70, 40, -NATIVE_WHEEL_MAX_NOTCHES));
    DispatchPendingMessages();
    std::vector<ChildMessage> buttons = MessagesOf(m_child, {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_LBUTTONDOWN});
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].message, static_cast<UINT>(WM_RBUTTONDOWN));
    EXPECT_EQ(buttons[0].x, 10);
    EXPECT_EQ(buttons[1].message, static_cast<UINT>(WM_RBUTTONUP));
    EXPECT_EQ(buttons[1].x, 11);
    // The wheel's rotation, in notches of WHEEL_DELTA, with the pointer moved
    // to the point first.
    std::vector<ChildMessage> wheels = MessagesOf(m_child, {WM_MOUSEWHEEL});
    ASSERT_EQ(wheels.size(), 2u);
    EXPECT_EQ(wheels[0].x, 3 * WHEEL_DELTA);
    EXPECT_EQ(wheels[1].x, -NATIVE_WHEEL_MAX_NOTCHES * WHEEL_DELTA);
    POINT cursor{};
    RECT parentRect{};
    GetCursorPos(&cursor);
    GetWindowRect(m_parent, &parentRect);
    EXPECT_EQ(cursor.x, parentRect.left + 70);
    EXPECT_EQ(cursor.y, parentRect.top + 40);
}

TEST_F(OffscreenParentTest, AChildThatFillsItFollowsItsSize) {
    HWND filling = CreatePaintedChild(m_parent, RECT{0, 0, 200, 100}, RGB(0x10, 0x20, 0xF0));
    ASSERT_TRUE(ResizeOffscreenParentWindow(m_parent, 300, 150));
    std::vector<ChildMessage> sizes = MessagesOf(filling, {WM_SIZE});
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back().x, 300);
    EXPECT_EQ(sizes.back().y, 150);
    EXPECT_TRUE(MessagesOf(m_child, {WM_SIZE}).size() == 1u) << "a child placed inside keeps its place and size";
    ASSERT_TRUE(DispatchUntil([&] { return m_frame.width == 300 && m_frame.At(250, 120) == 0x1020F0u; }));
}

TEST_F(OffscreenParentTest, DestroyingItEndsItsChildrenAndItsPictures) {
    int before = m_frame.count;
    EXPECT_TRUE(DestroyWindow(m_parent));
    EXPECT_EQ(MessagesOf(m_child, {WM_DESTROY}).size(), 1u);
    EXPECT_FALSE(IsWindow(m_child));
    DispatchPendingMessages();
    EXPECT_EQ(m_frame.count, before);
    EXPECT_FALSE(InjectParentPointer(m_parent, NATIVE_POINTER_MOVE, 1, 1));
}

TEST(OffscreenParentErrors, BadArgumentsAreRefusedClearly) {
    struct Case {
        const char* what;
        int width, height;
        OffscreenFrameCallback callback;
    } cases[] = {
        {"no callback", 10, 10, nullptr},
        {"no width", 0, 10, OnFrame},
        {"no height", 10, 0, OnFrame},
        {"negative", -5, 10, OnFrame},
        {"too large", 40000, 10, OnFrame},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(CreateOffscreenParentWindow(c.width, c.height, c.callback, nullptr), nullptr) << c.what;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.what;
    }
    Frame frame;
    HWND parent = CreateOffscreenParentWindow(10, 10, OnFrame, &frame);
    HWND plain = CreatePaintedChild(nullptr, RECT{0, 0, 10, 10}, 0);
    ASSERT_TRUE(parent && plain);
    EXPECT_FALSE(ResizeOffscreenParentWindow(plain, 20, 20));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(InjectParentPointer(plain, NATIVE_POINTER_DOWN, 1, 1));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(InjectParentPointer(parent, 99, 1, 1));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(InjectParentWheel(plain, 1, 1, 1));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    for (int notches : {0, NATIVE_WHEEL_MAX_NOTCHES + 1, -NATIVE_WHEEL_MAX_NOTCHES - 1}) {
        SetLastError(0);
        EXPECT_FALSE(InjectParentWheel(parent, 1, 1, notches)) << notches;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << notches;
    }
    EXPECT_FALSE(ResizeOffscreenParentWindow(parent, 0, 20));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Another thread does not own it.
    std::thread([parent] { EXPECT_FALSE(InjectParentPointer(parent, NATIVE_POINTER_DOWN, 1, 1)); }).join();
    DestroyWindow(plain);
    DestroyWindow(parent);
}

}  // namespace
