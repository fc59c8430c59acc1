// Windows on the composed screen: surfaces, erasing, window DCs, clipping,
// stacking, window regions, incremental composition and screenshots, read
// back from the framebuffer.
#include <atomic>
#include <string>
#include <thread>

#include "GdiTestUtil.h"
#include "HeadlessDesktop.h"
#include "PngCodec.h"
#include "TestSupport.h"
#include "VirtualScreen.h"

namespace {

// What a screen pixel shows where no window covers it.
constexpr COLORREF kDesktop = RGB(0, 0, 0);

// Paints its client area in the colour kept in GWLP_USERDATA (0: paints
// nothing, so the erased class background shows).
LRESULT CALLBACK FillingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        // BeginPaint has a pending background erase done and validates the update region; without
        // it WM_PAINT would keep coming.
        HDC hdc = BeginPaint(hwnd, &ps);
        COLORREF colour = static_cast<COLORREF>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        // Since 0 means no fill, a window cannot be made to paint itself black.
        if (colour) {
            RECT client;
            GetClientRect(hwnd, &client);
            HBRUSH brush = CreateSolidBrush(colour);
            FillRect(hdc, &client, brush);
            DeleteObject(brush);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

class WindowComposition : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = FillingProc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = u"QuilletGdiTestWindow";
        // The result is not checked: this runs before each test, and the class stays registered
        // after the first.
        RegisterClassExW(&wc);
        HeadlessDesktop::SetScreenSize(640, 480);
    }
    void TearDown() override {
        // Windows go in reverse order of creation, so children precede their parents. Those that a
        // test has destroyed itself are skipped.
        for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it)
            if (IsWindow(*it)) DestroyWindow(*it);
        // Handles what the destruction left in the queue, so it does not run into the next test.
        HeadlessDesktop::PumpMessages();
    }
    HWND Make(DWORD style, int x, int y, int w, int h, COLORREF colour, HWND parent = nullptr, DWORD exStyle = 0) {
        HWND hwnd = CreateWindowExW(exStyle, u"QuilletGdiTestWindow", u"", style, x, y, w, h, parent, nullptr, nullptr,
                                    nullptr);
        EXPECT_NE(hwnd, nullptr);
        // The colour can be stored only once the window exists, so a paint during creation would
        // have seen 0. The invalidation, with erase, brings a paint that uses the colour.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(colour));
        InvalidateRect(hwnd, nullptr, TRUE);
        m_windows.push_back(hwnd);
        return hwnd;
    }
    // Pumping first lets pending paints run, so a test can read a pixel directly after changing a
    // window.
    static COLORREF At(int x, int y) {
        HeadlessDesktop::PumpMessages();
        return VirtualScreen::GetScreenPixel(x, y);
    }
    std::vector<HWND> m_windows;
};

TEST_F(WindowComposition, ChildIsClippedToItsParentsClientArea) {
    HWND parent = Make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, RGB(255, 0, 0));
    // Child coordinates count from the parent's client area: the child starts at (250, 150) on the
    // screen and would reach (350, 250), but the parent ends at (300, 200).
    Make(WS_CHILD | WS_VISIBLE, 150, 50, 100, 100, RGB(0, 0, 255), parent);
    EXPECT_EQ(At(110, 110), RGB(255, 0, 0));
    EXPECT_EQ(At(260, 160), RGB(0, 0, 255));
    EXPECT_EQ(At(299, 199), RGB(0, 0, 255));
    EXPECT_EQ(At(300, 160), kDesktop) << "right of the parent";
    EXPECT_EQ(At(260, 200), kDesktop) << "below the parent";
    // Moving the parent carries the child along; its old place is exposed.
    MoveWindow(parent, 300, 300, 200, 100, TRUE);
    EXPECT_EQ(At(260, 160), kDesktop);
    // The parent moved by (200, 200), so the child's pixel at (260, 160) is now at (460, 360).
    EXPECT_EQ(At(460, 360), RGB(0, 0, 255));
}

TEST_F(WindowComposition, PopupMadeTopmostStaysAboveATopmostWindow) {
    Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, RGB(0, 255, 0), nullptr, WS_EX_TOPMOST);
    HWND below = Make(WS_POPUP | WS_VISIBLE, 50, 50, 100, 100, RGB(255, 255, 0));
    EXPECT_EQ(At(75, 75), RGB(0, 255, 0)) << "a plain pop-up stays under the topmost window";
    // Made hidden and not topmost, so its place above the green window has to come from the
    // SetWindowPos call.
    HWND bar = Make(WS_POPUP, 20, 20, 40, 40, RGB(0, 0, 255));
    ShowWindow(bar, SW_SHOW);
    // With SWP_NOSIZE and SWP_NOMOVE the four zeros are ignored; only the stacking order and
    // visibility are affected.
    SetWindowPos(bar, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
    EXPECT_EQ(At(30, 30), RGB(0, 0, 255));
    EXPECT_EQ(At(10, 10), RGB(0, 255, 0));
    EXPECT_EQ(At(140, 140), RGB(255, 255, 0));
    ShowWindow(bar, SW_HIDE);
    EXPECT_EQ(At(30, 30), RGB(0, 255, 0));
    DestroyWindow(below);
    EXPECT_EQ(At(140, 140), kDesktop);
}

TEST_F(WindowComposition, RoundRectRegionCutsTheCorners) {
    Make(WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, RGB(10, 20, 30));
    HWND button = Make(WS_POPUP | WS_VISIBLE, 100, 100, 24, 24, RGB(200, 100, 50));
    EXPECT_EQ(At(100, 100), RGB(200, 100, 50));
    // Region coordinates are relative to the window's own corner, not to the screen.
    HRGN region = CreateRoundRectRgn(0, 0, 24, 24, 4, 4);
    // On success the system takes the region over, so the test must not free it.
    EXPECT_NE(SetWindowRgn(button, region, TRUE), 0);
    EXPECT_FALSE(DeleteObject(region)) << "the window owns the region now";
    const POINT corners[] = {{100, 100}, {123, 100}, {100, 123}, {123, 123}};
    for (POINT p : corners)
        EXPECT_EQ(At(p.x, p.y), RGB(10, 20, 30)) << p.x << "," << p.y;
    // One pixel right of the cut corner the button is still whole.
    EXPECT_EQ(At(101, 100), RGB(200, 100, 50));
    EXPECT_EQ(At(112, 112), RGB(200, 100, 50));
    // A null region lifts the clipping and the corners come back.
    SetWindowRgn(button, nullptr, TRUE);
    EXPECT_EQ(At(100, 100), RGB(200, 100, 50));
}

TEST_F(WindowComposition, ErasingFillsWithTheWindowColourAndWindowDcsDrawIncrementally) {
    // Colour 0 keeps the window procedure from filling, so only the class brush is seen.
    HWND plain = Make(WS_POPUP | WS_VISIBLE, 10, 10, 64, 48, 0);
    EXPECT_EQ(At(20, 20), RGB(255, 255, 255)) << "erased with COLOR_WINDOW";
    // Uses up the damage gathered so far, so the next call returns only the rectangle of the video
    // frame.
    VirtualScreen::Compose();

    // 25 fps video arrives like this: GetDC, SetDIBitsToDevice, ReleaseDC.
    std::vector<uint32_t> frame(16 * 8, 0x00336699);
    // Pixels are 0x00RRGGBB here, whereas COLORREF keeps red in the low byte; hence the comparison
    // with RGB(0x33, 0x66, 0x99).
    const BITMAPINFO info = gditest::TopDownInfo32(16, 8);
    HDC hdc = GetDC(plain);
    ASSERT_NE(hdc, nullptr);
    // The return value is the number of scan lines copied, all 8 of them.
    EXPECT_EQ(SetDIBitsToDevice(hdc, 4, 2, 16, 8, 0, 0, 0, 8, frame.data(), &info, DIB_RGB_COLORS), 8);
    EXPECT_EQ(ReleaseDC(plain, hdc), 1);
    RECT changed = VirtualScreen::Compose();
    // The frame goes to (4, 2) in a window at (10, 10), so it covers x from 14 to 30 and y from 12
    // to 20, right and bottom exclusive.
    EXPECT_EQ(changed.left, 14);
    EXPECT_EQ(changed.top, 12);
    EXPECT_EQ(changed.right, 30);
    EXPECT_EQ(changed.bottom, 20);
    EXPECT_EQ(At(14, 12), RGB(0x33, 0x66, 0x99));
    EXPECT_EQ(At(30, 12), RGB(255, 255, 255));
    // Drawing through a DC kept past its window's end is harmless.
    HDC stale = GetDC(plain);
    // The window goes while its DC is still held, so the fill that follows must not bring anything
    // back onto the screen.
    DestroyWindow(plain);
    RECT rect{0, 0, 10, 10};
    FillRect(stale, &rect, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    ReleaseDC(nullptr, stale);
    EXPECT_EQ(At(20, 20), kDesktop);
}

TEST_F(WindowComposition, ScreenshotsRoundTripThroughPng) {
    Make(WS_POPUP | WS_VISIBLE, 30, 40, 50, 20, RGB(1, 2, 3));
    HWND top = Make(WS_POPUP | WS_VISIBLE, 60, 50, 30, 30, RGB(250, 128, 7));
    HeadlessDesktop::PumpMessages();
    testsupport::TempDir dir;
    ASSERT_EQ(VirtualScreen::SaveScreenshot(dir.File("screen.png").c_str()), 0);
    ASSERT_EQ(VirtualScreen::SaveWindowScreenshot(top, dir.File("window.png").c_str()), 0);
    EXPECT_EQ(VirtualScreen::SaveScreenshot((dir.Path() + "/missing/dir/x.png").c_str()), -1);

    gdi::PngPicture screen, window;
    std::string error;
    ASSERT_TRUE(gdi::ReadPng(dir.File("screen.png"), screen, error)) << error;
    ASSERT_TRUE(gdi::ReadPng(dir.File("window.png"), window, error)) << error;
    EXPECT_EQ(screen.width, 640);
    EXPECT_EQ(screen.height, 480);
    EXPECT_EQ(window.width, 30);
    EXPECT_EQ(window.height, 30);
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(VirtualScreen::ReadPixels(RECT{0, 0, 640, 480}, pixels, width, height));
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const uint8_t* p = screen.pixels.data() + y * screen.stride + x * 3;
            uint32_t rgb = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
            ASSERT_EQ(rgb, pixels[y * 640 + x]) << x << "," << y;
        }
    const uint8_t* corner = window.pixels.data();
    EXPECT_EQ(corner[2], 250);
    EXPECT_EQ(corner[1], 128);
    EXPECT_EQ(corner[0], 7);
    EXPECT_FALSE(VirtualScreen::ReadPixels(RECT{700, 0, 800, 10}, pixels, width, height));
}

// The video path: frames presented from a worker thread through GetDC and
// SetDIBitsToDevice while the window's thread pumps and the screen composes.
TEST_F(WindowComposition, FramesFromAnotherThreadReachTheScreen) {
    HWND video = Make(WS_POPUP | WS_VISIBLE, 0, 0, 160, 90, 0);
    // Gets the first erase done before any frame arrives; a later one could wipe a frame that was
    // already presented.
    HeadlessDesktop::PumpMessages();
    std::atomic<bool> done{false};
    std::thread presenter([&] {
        std::vector<uint32_t> frame(160 * 90);
        const BITMAPINFO info = gditest::TopDownInfo32(160, 90);
        // The frame number is itself the pixel value and lands in the blue channel, so the last
        // frame must show as RGB(0, 0, 50).
        for (uint32_t n = 1; n <= 50; ++n) {
            std::fill(frame.begin(), frame.end(), n);
            HDC hdc = GetDC(video);
            SetDIBitsToDevice(hdc, 0, 0, 160, 90, 0, 0, 0, 90, frame.data(), &info, DIB_RGB_COLORS);
            ReleaseDC(video, hdc);
        }
        done = true;
    });
    // Composition runs while the worker draws, so both threads use the window's surface at the
    // same time.
    while (!done) {
        HeadlessDesktop::PumpMessages();
        VirtualScreen::Compose();
    }
    // The worker uses locals of this test by reference, so it has to end before they do.
    presenter.join();
    EXPECT_EQ(At(159, 89), RGB(0, 0, 50));
    // The screen DC reads what is shown.
    gditest::DibCanvas copy(1, 1);
    HDC screen = GetDC(nullptr);
    ASSERT_TRUE(BitBlt(copy.Dc(), 0, 0, 1, 1, screen, 10, 10, SRCCOPY));
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(copy.At(0, 0), 50u);
}

}  // namespace
