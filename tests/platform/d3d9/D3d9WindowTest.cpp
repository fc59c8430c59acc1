// Devices on real windows of our window layer: the back buffer takes the
// client size, and Present puts the back buffer's pixels into the window,
// where the composed screen shows them -- also when another thread presents
// while the window's own thread composes.
#include <atomic>
#include <thread>

#include "D3d9Fixture.h"
#include "HeadlessDesktop.h"
#include "VirtualScreen.h"
#include "windows.h"

using namespace d3d9test;

namespace {

// Presents to windows and reads the composed screen back as pixels. SetUp registers a window class
// and fixes the screen at 640x480; a test then calls MakeWindow and MakeWindowDevice, fills the
// back buffer with StretchQuadrants or Clear, calls Present and compares Screen() with the
// expected colour. That order matters, because the device is created on m_window and the picture
// reaches the window through Present.
class WindowTest : public D3d9Fixture {
protected:
    void SetUp() override {
        D3d9Fixture::SetUp();
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.lpszClassName = u"QuilletD3d9TestWindow";
        // SetUp runs for each test, so the class may already be registered by an earlier one; the
        // result is not checked.
        RegisterClassW(&windowClass);
        HeadlessDesktop::SetScreenSize(640, 480);
    }

    void TearDown() override {
        if (m_window) DestroyWindow(m_window);
        HeadlessDesktop::PumpMessages();
        D3d9Fixture::TearDown();
    }

    void MakeWindow(int x, int y, int width, int height) {
        // WS_POPUP gives a window without caption or border, so the client area equals the given
        // size and its first pixel lies at (x, y). The tests' screen coordinates depend on this.
        m_window = CreateWindowExW(0, u"QuilletD3d9TestWindow", u"", WS_POPUP | WS_VISIBLE, x, y, width, height,
                                   nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
        HeadlessDesktop::PumpMessages();  // the first paint, before anything is presented
    }

    // A device as the renderer makes it: the back buffer from the client size.
    void MakeWindowDevice() {
        D3DPRESENT_PARAMETERS parameters = WindowedParameters();
        ASSERT_EQ(m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_window, kBehaviour, &parameters, &m_device),
                  D3D_OK);
    }

    // A 2x2 grid of samples stretched over the whole back buffer.
    void StretchQuadrants(const int (&samples)[4][3]) {
        IDirect3DSurface9* surface = MakeYv12(32, 16);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_DONOTWAIT), D3D_OK);
        auto* luma = static_cast<BYTE*>(locked.pBits);
        int chromaPitch = locked.Pitch / 2;
        // YV12 stores V before U. After 16 luma rows come 8 rows of V and then 8 of U, each with
        // half the luma pitch.
        BYTE* vPlane = luma + locked.Pitch * 16;
        BYTE* uPlane = vPlane + chromaPitch * 8;
        // Row half and column half form the index: luma pixel (20, 10) gives (10 / 8) * 2 + 20 /
        // 16 = 3, bottom right. Its chroma sample (10, 5) gives (5 / 4) * 2 + 10 / 8 = 3 as well,
        // so brightness and colour meet in the same quadrant.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x)
                luma[y * locked.Pitch + x] = samples[(y / 8) * 2 + x / 16][0];
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                uPlane[y * chromaPitch + x] = samples[(y / 4) * 2 + x / 8][1];
                vPlane[y * chromaPitch + x] = samples[(y / 4) * 2 + x / 8][2];
            }
        ASSERT_EQ(surface->UnlockRect(), D3D_OK);
        IDirect3DSurface9* backBuffer = nullptr;
        ASSERT_EQ(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
        ASSERT_EQ(m_device->StretchRect(surface, nullptr, backBuffer, nullptr, D3DTEXF_LINEAR), D3D_OK);
        backBuffer->Release();
        surface->Release();
    }

    static Rgb Screen(int x, int y) {
        COLORREF pixel = VirtualScreen::GetScreenPixel(x, y);
        return {GetRValue(pixel), GetGValue(pixel), GetBValue(pixel)};
    }

    HWND m_window = nullptr;
};

// Y, U, V for top left, top right, bottom left and bottom right: roughly red, green, blue and
// light grey. Four different colours make a flipped or swapped quadrant visible.
constexpr int kQuadrants[4][3] = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {180, 128, 128}};

TEST_F(WindowTest, BackBufferTakesTheClientSize) {
    MakeWindow(10, 20, 120, 90);
    MakeWindowDevice();
    UINT width = 0;
    UINT height = 0;
    BackBuffer(&width, &height);
    EXPECT_EQ(width, 120u);
    EXPECT_EQ(height, 90u);
}

TEST_F(WindowTest, PresentShowsTheStretchedPictureAtTheWindowsPixels) {
    MakeWindow(100, 50, 160, 120);
    MakeWindowDevice();
    StretchQuadrants(kQuadrants);
    long presents = D3d9Test_PresentCount();
    ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(D3d9Test_PresentCount(), presents + 1);
    // The middle of each quadrant of the window, in screen coordinates.
    const int centres[4][2] = {{140, 80}, {220, 80}, {140, 140}, {220, 140}};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(
            Near(Screen(centres[i][0], centres[i][1]), Bt601(kQuadrants[i][0], kQuadrants[i][1], kQuadrants[i][2]), 3))
            << "quadrant " << i;
    EXPECT_TRUE(Near(Screen(100, 50), Bt601(81, 90, 240), 3)) << "the window's first pixel";
    EXPECT_TRUE(Near(Screen(259, 169), Bt601(180, 128, 128), 3)) << "the window's last pixel";
}

TEST_F(WindowTest, PresentShowsAClearWithoutAPicture) {
    MakeWindow(100, 50, 160, 120);
    MakeWindowDevice();
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // No YUV conversion or scaling is involved, so the match must be exact.
    EXPECT_TRUE(Near(Screen(180, 110), Rgb{0, 0, 255}, 0));
}

TEST_F(WindowTest, PresentScalesWhenTheWindowChangedSizeAndRefusesOneWiderThanAnySurface) {
    MakeWindow(0, 0, 80, 60);
    MakeWindowDevice();
    StretchQuadrants(kQuadrants);
    MoveWindow(m_window, 0, 0, 17000, 20, TRUE);
    HeadlessDesktop::PumpMessages();
    EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    MoveWindow(m_window, 0, 0, 160, 120, TRUE);
    HeadlessDesktop::PumpMessages();
    ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_TRUE(Near(Screen(40, 30), Bt601(81, 90, 240), 3));
    EXPECT_TRUE(Near(Screen(120, 90), Bt601(180, 128, 128), 3));
}

TEST_F(WindowTest, PresentRectanglesNeedACopySwapEffect) {
    MakeWindow(0, 0, 64, 64);
    MakeWindowDevice();
    // The rectangle fits the 64x64 window, so its mere presence, as source or as destination, is
    // what gets refused.
    RECT half = {0, 0, 32, 32};
    EXPECT_EQ(m_device->Present(&half, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->Present(nullptr, &half, nullptr, nullptr), D3DERR_INVALIDCALL);
}

// The decoder's thread presents while the window's thread pumps its messages
// and composes the screen.
TEST_F(WindowTest, PresentFromAnotherThreadWhileTheOwnerComposes) {
    MakeWindow(20, 20, 96, 64);
    MakeWindowDevice();
    StretchQuadrants(kQuadrants);
    std::atomic<int> presented{0};
    std::thread decoder([&] {
        for (int i = 0; i < 100; ++i)
            if (m_device->Present(nullptr, nullptr, nullptr, nullptr) == D3D_OK) ++presented;
    });
    // The owner keeps pumping and composing until 100 presents have succeeded, so the two threads
    // overlap; only D3D_OK results are counted.
    while (presented < 100) {
        HeadlessDesktop::PumpMessages();
        VirtualScreen::Compose();
    }
    decoder.join();
    EXPECT_EQ(presented.load(), 100);
    EXPECT_TRUE(Near(Screen(20 + 24, 20 + 16), Bt601(81, 90, 240), 3));
    EXPECT_TRUE(Near(Screen(20 + 72, 20 + 48), Bt601(180, 128, 128), 3));
}

}  // namespace
