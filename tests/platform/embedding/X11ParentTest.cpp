// X11 parents under a real X server (Xvfb): what the children paint is read
// back from the server, pointer input comes through XTest as a person's
// would, the host's resizing and destroying of its window reach the
// children, and full screen covers the screen in a window of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "EmbeddingTestSupport.h"
// After GoogleTest: Xlib's macros (None, Bool) would break its templates.
#include "X11TestScreen.h"

namespace {

constexpr COLORREF kBlue = RGB(0x20, 0x40, 0xE0);
constexpr unsigned long kBlueX = 0x2040E0;
constexpr COLORREF kRed = RGB(0xE0, 0x30, 0x20);
constexpr unsigned long kRedX = 0xE03020;

// One X server for the program (each test runs in a process of its own),
// and the host's own connection to it, as a toolkit has.
class X11ParentTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_screen = new testsupport::X11TestScreen();
        if (!s_screen->Start(s_why)) {
            delete s_screen;
            s_screen = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete s_screen;
        s_screen = nullptr;
    }
    void SetUp() override {
        if (!s_screen) GTEST_SKIP() << "Xvfb cannot start: " << s_why;
        ChildMessages().clear();
    }
    void TearDown() override {
        for (const auto& [host, parent] : m_embedded) {
            if (IsWindow(parent)) DestroyWindow(parent);
            s_screen->DestroyWindow(host);
        }
    }

    // A parent over a new host window at (x, y); both end with the test.
    HWND Embed(Window& host, int x, int y, int width, int height) {
        host = s_screen->CreateWindow(x, y, width, height);
        HWND parent = CreateX11ParentWindow(host);
        m_embedded.push_back({host, parent});
        return parent;
    }
    unsigned long ScreenPixel(int x, int y) { return s_screen->Pixel(x, y); }
    bool ScreenShows(int x, int y, unsigned long colour) {
        return DispatchUntil([&] { return ScreenPixel(x, y) == colour; });
    }
    void Press(int x, int y) { s_screen->Click(x, y); }

    std::vector<std::pair<Window, HWND>> m_embedded;
    static testsupport::X11TestScreen* s_screen;
    static std::string s_why;
};
testsupport::X11TestScreen* X11ParentTest::s_screen = nullptr;
std::string X11ParentTest::s_why;

TEST_F(X11ParentTest, ChildrenPaintIntoTheHostWindowWhichTheyFollowInSize) {
    Window host;
    HWND parent = Embed(host, 40, 30, 300, 200);
    ASSERT_TRUE(parent) << GetLastError();
    HWND filling = CreatePaintedChild(parent, RECT{0, 0, 300, 200}, kBlue);
    HWND inner = CreatePaintedChild(parent, RECT{10, 10, 30, 30}, kRed);
    ASSERT_TRUE(filling && inner);
    SetWindowPos(inner, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);  // a new child starts at the bottom
    EXPECT_TRUE(ScreenShows(40 + 150, 30 + 100, kBlueX));
    EXPECT_TRUE(ScreenShows(40 + 15, 30 + 15, kRedX));
    EXPECT_NE(ScreenPixel(20, 20), kBlueX) << "nothing outside the host's window";

    s_screen->ResizeWindow(host, 400, 120);
    ASSERT_TRUE(DispatchUntil([&] { return MessagesOf(filling, {WM_SIZE}).size() >= 2; }));
    EXPECT_EQ(MessagesOf(filling, {WM_SIZE}).back().x, 400);
    EXPECT_EQ(MessagesOf(filling, {WM_SIZE}).back().y, 120);
    EXPECT_TRUE(ScreenShows(40 + 390, 30 + 110, kBlueX)) << "the new area is painted";
}

TEST_F(X11ParentTest, PointerInputThroughTheServerArrivesAsButtonMessages) {
    Window host;
    HWND parent = Embed(host, 40, 30, 300, 200);
    ASSERT_TRUE(parent);
    HWND child = CreatePaintedChild(parent, RECT{20, 10, 220, 160}, kBlue);
    ASSERT_TRUE(ScreenShows(40 + 100, 30 + 100, kBlueX));
    ASSERT_TRUE(DispatchUntil([] { return !WakesWithin(0); }));
    SetDoubleClickTime(60000);
    Press(40 + 20 + 50, 30 + 10 + 60);
    EXPECT_TRUE(WakesWithin(5000)) << "the server's events wake the host's loop";
    Press(40 + 20 + 50, 30 + 10 + 60);
    ASSERT_TRUE(DispatchUntil([&] { return MessagesOf(child, {WM_LBUTTONUP}).size() == 2; }));
    std::vector<UINT> kinds;
    for (const ChildMessage& m : MessagesOf(child, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK})) {
        kinds.push_back(m.message);
        EXPECT_EQ(m.x, 50);
        EXPECT_EQ(m.y, 60);
    }
    EXPECT_EQ(kinds, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));

    // The right button, and the wheel's steps away and towards (one notch each).
    s_screen->Click(40 + 20 + 70, 30 + 10 + 60, 3);
    s_screen->Click(40 + 20 + 70, 30 + 10 + 60, 4);
    s_screen->Click(40 + 20 + 70, 30 + 10 + 60, 5);
    ASSERT_TRUE(DispatchUntil([&] { return MessagesOf(child, {WM_MOUSEWHEEL}).size() == 2; }));
    ASSERT_EQ(1u, MessagesOf(child, {WM_RBUTTONUP}).size());
    EXPECT_EQ(70, MessagesOf(child, {WM_RBUTTONUP})[0].x);
    EXPECT_EQ(WHEEL_DELTA, MessagesOf(child, {WM_MOUSEWHEEL})[0].x);
    EXPECT_EQ(-WHEEL_DELTA, MessagesOf(child, {WM_MOUSEWHEEL})[1].x);

    // Two clicks the person made apart stay apart though the host's loop,
    // busy meanwhile, hands both on at once: the server's times count.
    SetDoubleClickTime(300);
    ChildMessages().clear();
    Press(40 + 20 + 50, 30 + 10 + 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the busy host
    Press(40 + 20 + 50, 30 + 10 + 60);
    ASSERT_TRUE(DispatchUntil([&] { return MessagesOf(child, {WM_LBUTTONUP}).size() == 2; }));
    kinds.clear();
    for (const ChildMessage& m : MessagesOf(child, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK}))
        kinds.push_back(m.message);
    EXPECT_EQ(kinds, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));

    // Leaving the host's window takes the cursor off the child.
    s_screen->MoveTo(600, 450);
    RECT childRect{};
    GetWindowRect(child, &childRect);
    POINT cursor{};
    EXPECT_TRUE(DispatchUntil([&] { return GetCursorPos(&cursor) && !PtInRect(&childRect, cursor); }));
    SetDoubleClickTime(0);
}

TEST_F(X11ParentTest, AHostDestroyingItsWindowEndsThatParentsChildrenOnly) {
    Window hostA, hostB;
    HWND parentA = Embed(hostA, 10, 10, 200, 100);
    HWND parentB = Embed(hostB, 300, 10, 200, 100);
    ASSERT_TRUE(parentA && parentB);
    HWND childA = CreatePaintedChild(parentA, RECT{0, 0, 200, 100}, kRed);
    HWND childB = CreatePaintedChild(parentB, RECT{0, 0, 200, 100}, kBlue);
    ASSERT_TRUE(ScreenShows(110, 60, kRedX));
    ASSERT_TRUE(ScreenShows(400, 60, kBlueX));

    s_screen->DestroyWindow(hostA);
    m_embedded.erase(m_embedded.begin());
    ASSERT_TRUE(DispatchUntil([&] { return !IsWindow(parentA); }));
    EXPECT_EQ(MessagesOf(childA, {WM_DESTROY}).size(), 1u);
    EXPECT_FALSE(IsWindow(childA));
    // The other parent goes on showing what its child paints.
    SetWindowLongPtrW(childB, GWLP_USERDATA, static_cast<LONG_PTR>(kRed));
    InvalidateRect(childB, nullptr, TRUE);
    EXPECT_TRUE(ScreenShows(400, 60, kRedX));
}

TEST_F(X11ParentTest, FullScreenCoversTheScreenAndComesBackIntoTheHostWindow) {
    Window host;
    HWND parent = Embed(host, 40, 30, 300, 200);
    ASSERT_TRUE(parent);
    HWND child = CreatePaintedChild(parent, RECT{0, 0, 300, 200}, kBlue);
    ASSERT_TRUE(ScreenShows(100, 100, kBlueX));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640) << "the screen is the X screen";

    // What the video window does for full screen: onto the desktop, over all of it.
    SetParent(child, GetDesktopWindow());
    SetWindowPos(child, HWND_TOPMOST, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                 SWP_SHOWWINDOW);
    EXPECT_TRUE(ScreenShows(5, 5, kBlueX));
    EXPECT_TRUE(ScreenShows(630, 470, kBlueX));
    // Clicks there reach it at screen coordinates.
    Press(600, 400);
    ASSERT_TRUE(DispatchUntil([&] { return !MessagesOf(child, {WM_LBUTTONUP}).empty(); }));
    EXPECT_EQ(MessagesOf(child, {WM_LBUTTONDOWN}).back().x, 600);

    SetWindowPos(child, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
    SetParent(child, parent);
    SetWindowPos(child, nullptr, 0, 0, 300, 200, SWP_NOZORDER);
    EXPECT_TRUE(DispatchUntil([&] { return ScreenPixel(5, 5) != kBlueX; })) << "the full-screen window is gone";
    EXPECT_TRUE(ScreenShows(100, 100, kBlueX));
}

TEST_F(X11ParentTest, WhatIsNotAWindowOrHoldsAParentIsRefused) {
    for (unsigned long xid : {0ul, 0x7FFFFFul}) {
        SetLastError(0);
        EXPECT_EQ(CreateX11ParentWindow(xid), nullptr) << xid;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE) << xid;
    }
    Window host;
    ASSERT_TRUE(Embed(host, 0, 0, 100, 100));
    EXPECT_EQ(CreateX11ParentWindow(host), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
}

// A server without MIT-SHM gets the pictures through plain XPutImage, also
// after a resize has made a new image.
TEST(X11ParentWithoutSharedMemory, ShowsThePicturesThroughPlainImages) {
    testsupport::X11TestScreen screen;
    std::string why;
    if (!screen.Start(why, "640x480x24", {"-extension", "MIT-SHM"})) GTEST_SKIP() << "Xvfb cannot start: " << why;
    Window host = screen.CreateWindow(20, 20, 200, 100);
    HWND parent = CreateX11ParentWindow(host);
    ASSERT_TRUE(parent) << GetLastError();
    CreatePaintedChild(parent, RECT{0, 0, 200, 100}, kBlue);
    EXPECT_TRUE(DispatchUntil([&] { return screen.Pixel(120, 70) == kBlueX; }));
    screen.ResizeWindow(host, 300, 150);
    EXPECT_TRUE(DispatchUntil([&] { return screen.Pixel(20 + 290, 20 + 140) == kBlueX; }));
    DestroyWindow(parent);
}

// The server goes away under a parent: the parent ends with its children,
// the wakeup descriptor does not spin on the dead connection, and a parent
// on another server works.
TEST(X11ParentServerGone, ItsParentsEndAndTheNextServerServes) {
    std::string why;
    auto first = std::make_unique<testsupport::X11TestScreen>();
    if (!first->Start(why)) GTEST_SKIP() << "Xvfb cannot start: " << why;
    HWND parent = CreateX11ParentWindow(first->CreateWindow(0, 0, 100, 100));
    ASSERT_TRUE(parent);
    HWND child = CreatePaintedChild(parent, RECT{0, 0, 100, 100}, kBlue);
    ASSERT_TRUE(DispatchUntil([&] { return first->Pixel(50, 50) == kBlueX; }));

    first.reset();
    ASSERT_TRUE(DispatchUntil([&] { return !IsWindow(parent); }));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(WakesWithin(500)) << "the dead connection leaves the descriptor";

    testsupport::X11TestScreen second;
    ASSERT_TRUE(second.Start(why)) << why;
    parent = CreateX11ParentWindow(second.CreateWindow(0, 0, 100, 100));
    ASSERT_TRUE(parent) << GetLastError();
    CreatePaintedChild(parent, RECT{0, 0, 100, 100}, kRed);
    EXPECT_TRUE(DispatchUntil([&] { return second.Pixel(50, 50) == kRedX; }));
    DestroyWindow(parent);
}

TEST(X11ParentWithoutServer, IsRefusedClearly) {
    unsetenv("DISPLAY");
    SetLastError(0);
    EXPECT_EQ(CreateX11ParentWindow(0x400001), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
}

}  // namespace
