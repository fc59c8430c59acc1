// YV12 off-screen surfaces: their layout and pitch, locking (with and
// without waiting for a busy surface) and StretchRect onto the back buffer
// with BT.601 conversion and bilinear scaling.
#include <atomic>
#include <chrono>
#include <thread>

#include "D3d9Fixture.h"

using namespace d3d9test;

namespace {

// Drives a Direct3D 9 device through its public calls and checks both result codes and pixels. The
// usual path is MakeDevice, MakeYv12, LockRect, painting, UnlockRect, StretchRect, then
// BackBuffer() to read the result, compared with a tolerance of 3. The unlock has to come before
// the stretch, as a locked source is refused. Pitch alignment, the busy state and creation
// failures are switched by D3d9Test_ hooks that take no device, so a hook is set before the call
// it should influence.
class SurfaceTest : public D3d9Fixture {};

// Each refused row differs from the accepted first row in just one property, so a failure points
// at a single check. YV12 keeps one U and one V sample for each 2x2 block of luma, which is why a
// width of 63 or a height of 31 cannot be divided into whole chroma samples.
TEST_F(SurfaceTest, CreationChecksFormatSizeAndPool) {
    MakeDevice(16, 16);
    struct Case {
        UINT width, height;
        D3DFORMAT format;
        D3DPOOL pool;
        HRESULT expected;
    };
    const Case cases[] = {
        {64, 32, D3DFMT_YV12, D3DPOOL_DEFAULT, D3D_OK},
        {64, 32, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, D3D_OK},
        {0, 32, D3DFMT_YV12, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
        {63, 32, D3DFMT_YV12, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
        {64, 31, D3DFMT_YV12, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
        {64, 32, D3DFMT_YV12, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {64, 32, static_cast<D3DFORMAT>(MAKEFOURCC('N', 'V', '1', '2')), D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        IDirect3DSurface9* surface = nullptr;
        EXPECT_EQ(m_device->CreateOffscreenPlainSurface(c.width, c.height, c.format, c.pool, &surface, nullptr),
                  c.expected)
            << c.width << "x" << c.height << " format " << c.format;
        EXPECT_EQ(surface != nullptr, c.expected == D3D_OK);
        if (surface) surface->Release();
    }
    // The same arguments succeeded as the first table row, so the out-of-memory code comes from
    // the armed hook. The pointer must stay null on this path too.
    D3d9Test_SetFailure(enD3d9FailCreateSurface, true);
    IDirect3DSurface9* surface = nullptr;
    EXPECT_EQ(m_device->CreateOffscreenPlainSurface(64, 32, D3DFMT_YV12, D3DPOOL_DEFAULT, &surface, nullptr),
              D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(surface, nullptr);
}

TEST_F(SurfaceTest, PitchFollowsTheAlignmentHook) {
    MakeDevice(16, 16);
    for (UINT alignment : {1u, 64u}) {
        // The hook is set before the surface is created, since the pitch belongs to the surface. A
        // Y plane 40 pixels wide keeps pitch 40 at alignment 1 and is rounded up to 64 at
        // alignment 64.
        D3d9Test_SetSurfacePitchAlignment(alignment);
        IDirect3DSurface9* surface = MakeYv12(40, 10);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_DONOTWAIT), D3D_OK);
        EXPECT_EQ(locked.Pitch, alignment == 1 ? 40 : 64);
        // A locked rectangle starts inside the Y plane at its own corner.
        EXPECT_EQ(surface->UnlockRect(), D3D_OK);
        RECT part = {4, 2, 20, 8};
        D3DLOCKED_RECT partLocked;
        ASSERT_EQ(surface->LockRect(&partLocked, &part, 0), D3D_OK);
        // With the corner at (4, 2) the distance is 2 * 40 + 4 = 84 bytes at alignment 1 and 2 *
        // 64 + 4 = 132 at alignment 64. The first lock has ended by now, so its pointer serves
        // only as an address; the check needs the storage to stay in place between locks.
        EXPECT_EQ(static_cast<BYTE*>(partLocked.pBits) - static_cast<BYTE*>(locked.pBits), 2 * locked.Pitch + 4);
        EXPECT_EQ(surface->UnlockRect(), D3D_OK);
        surface->Release();
    }
}

TEST_F(SurfaceTest, LockRulesAndTheBusyHook) {
    MakeDevice(16, 16);
    IDirect3DSurface9* surface = MakeYv12(16, 16);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(surface->UnlockRect(), D3DERR_INVALIDCALL);
    RECT outside = {0, 0, 17, 16};
    EXPECT_EQ(surface->LockRect(&locked, &outside, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_DONOTWAIT), D3D_OK);
    // A second lock while the first is held is a usage error, not a busy surface, hence
    // D3DERR_INVALIDCALL even with D3DLOCK_DONOTWAIT. The first lock stays in force, as the
    // successful UnlockRect further down confirms.
    EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_DONOTWAIT), D3DERR_INVALIDCALL);
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    EXPECT_EQ(m_device->StretchRect(surface, nullptr, backBuffer, nullptr, D3DTEXF_LINEAR), D3DERR_INVALIDCALL)
        << "a locked surface cannot be read by the device";
    EXPECT_EQ(surface->UnlockRect(), D3D_OK);

    D3d9Test_SetSurfacesBusy(true);
    EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_DONOTWAIT), D3DERR_WASSTILLDRAWING);
    // Without D3DLOCK_DONOTWAIT the lock waits until the surface is free.
    std::atomic<bool> cleared{false};
    // The flag is raised before the surface is freed, so a lock that really waited returns with
    // cleared already true. With the two lines swapped, LockRect could return in between and the
    // check would fail at random. The 50 ms give the main thread time to enter LockRect; arriving
    // late still passes.
    std::thread clearer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        cleared = true;
        D3d9Test_SetSurfacesBusy(false);
    });
    EXPECT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
    EXPECT_TRUE(cleared.load());
    clearer.join();
    EXPECT_EQ(surface->UnlockRect(), D3D_OK);

    // The back buffer is lockable only when the device was asked for that.
    EXPECT_EQ(backBuffer->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
    backBuffer->Release();
    surface->Release();
}

// Each of the three planes carries its own value, so a swapped U and V plane
// or a wrong chroma pitch shows as a wrong colour.
TEST_F(SurfaceTest, StretchConvertsBt601LimitedRangeAtAnyPitch) {
    struct Sample {
        int y, u, v;
    };
    // Close to pure red, green, blue, white and black in limited range. For the first, Y - 16 =
    // 65, U - 128 = -38 and V - 128 = 112, so R = 1.164 * 65 + 1.596 * 112 = 254, while G and B
    // come out near zero.
    const Sample samples[] = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {235, 128, 128}, {16, 128, 128}};
    for (UINT alignment : {1u, 64u}) {
        D3d9Test_SetSurfacePitchAlignment(alignment);
        MakeDevice(48, 20);
        IDirect3DSurface9* backBuffer = nullptr;
        ASSERT_EQ(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
        for (const Sample& s : samples) {
            IDirect3DSurface9* surface = MakeYv12(24, 10);
            D3DLOCKED_RECT locked;
            ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_DONOTWAIT), D3D_OK);
            PaintColumns(locked, 10, 0, 24, s.y, s.u, s.v);
            ASSERT_EQ(surface->UnlockRect(), D3D_OK);
            ASSERT_EQ(m_device->StretchRect(surface, nullptr, backBuffer, nullptr, D3DTEXF_LINEAR), D3D_OK);
            std::vector<uint32_t> pixels = BackBuffer();
            // The picture is one flat colour, so scaling cannot alter it. For 48 * 20 = 960 pixels
            // the places are 0, 480 and 959; the later two reach chroma rows where a wrong row
            // step has added up.
            for (size_t i : {size_t(0), pixels.size() / 2, pixels.size() - 1})
                EXPECT_TRUE(Near(RgbOf(pixels[i]), Bt601(s.y, s.u, s.v), 3))
                    << "sample " << s.y << "," << s.u << "," << s.v << " alignment " << alignment;
            EXPECT_EQ(pixels[0] >> 24, 0xFFu);
            surface->Release();
        }
        backBuffer->Release();
        m_device->Release();
        m_device = nullptr;
    }
}

TEST_F(SurfaceTest, StretchScalesBilinearlyIntoTheDestinationRectangle) {
    MakeDevice(80, 40);
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    // Left half white, right half black, stretched 2x into (8,4)-(72,36).
    IDirect3DSurface9* surface = MakeYv12(32, 16);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
    PaintColumns(locked, 16, 0, 16, 235, 128, 128);
    PaintColumns(locked, 16, 16, 32, 16, 128, 128);
    ASSERT_EQ(surface->UnlockRect(), D3D_OK);
    RECT destination = {8, 4, 72, 36};
    ASSERT_EQ(m_device->StretchRect(surface, nullptr, backBuffer, &destination, D3DTEXF_LINEAR), D3D_OK);
    std::vector<uint32_t> pixels = BackBuffer();
    auto at = [&](int x, int y) { return RgbOf(pixels[y * 80 + x]); };
    EXPECT_EQ(pixels[0], 0xFF00FF00u) << "outside the destination stays as it was";
    EXPECT_EQ(pixels[39 * 80 + 79], 0xFF00FF00u);
    EXPECT_TRUE(Near(at(8, 4), {255, 255, 255}, 3));
    EXPECT_TRUE(Near(at(30, 20), {255, 255, 255}, 3));
    EXPECT_TRUE(Near(at(50, 20), {0, 0, 0}, 3));
    EXPECT_TRUE(Near(at(71, 35), {0, 0, 0}, 3));
    // Bilinear: the two columns at the edge are in between, brighter first.
    int left = at(39, 20).g;
    int right = at(40, 20).g;
    EXPECT_GT(left, 20);
    EXPECT_LT(right, 235);
    EXPECT_GT(left, right);
    // Point filtering keeps the edge hard.
    ASSERT_EQ(m_device->StretchRect(surface, nullptr, backBuffer, &destination, D3DTEXF_POINT), D3D_OK);
    // The lambda at() captures pixels by reference, so refreshing the vector is enough for it to
    // read the new picture.
    pixels = BackBuffer();
    EXPECT_TRUE(Near(at(39, 20), {255, 255, 255}, 3));
    EXPECT_TRUE(Near(at(40, 20), {0, 0, 0}, 3));
    backBuffer->Release();
    surface->Release();
}

TEST_F(SurfaceTest, StretchRefusesBadArguments) {
    MakeDevice(32, 32);
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    IDirect3DSurface9* surface = MakeYv12(16, 16);
    IDirect3DSurface9* other = MakeYv12(16, 16);
    IDirect3DSurface9* system = nullptr;
    ASSERT_EQ(m_device->CreateOffscreenPlainSurface(16, 16, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &system, nullptr),
              D3D_OK);
    // Each rectangle breaks one rule. The odd one begins and ends inside a 2x2 chroma block, the
    // outside one has an even bottom of 18 on a surface of 16 rows, and the empty one has left
    // equal to right.
    RECT odd = {1, 0, 9, 8};
    RECT outside = {0, 0, 16, 18};
    RECT empty = {4, 4, 4, 8};
    EXPECT_EQ(m_device->StretchRect(surface, &odd, backBuffer, nullptr, D3DTEXF_LINEAR), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->StretchRect(surface, &outside, backBuffer, nullptr, D3DTEXF_LINEAR), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->StretchRect(surface, nullptr, backBuffer, &empty, D3DTEXF_LINEAR), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->StretchRect(surface, nullptr, other, nullptr, D3DTEXF_LINEAR), D3DERR_INVALIDCALL)
        << "the destination must be the render target";
    EXPECT_EQ(m_device->StretchRect(backBuffer, nullptr, backBuffer, nullptr, D3DTEXF_LINEAR), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->StretchRect(system, nullptr, backBuffer, nullptr, D3DTEXF_LINEAR), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->StretchRect(surface, nullptr, backBuffer, nullptr, static_cast<D3DTEXTUREFILTERTYPE>(7)),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->StretchRect(nullptr, nullptr, backBuffer, nullptr, D3DTEXF_LINEAR), D3DERR_INVALIDCALL);

    // A surface of another device is not ours to read.
    IDirect3DDevice9* second = nullptr;
    D3DPRESENT_PARAMETERS parameters = WindowedParameters(32, 32);
    ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_focus, kBehaviour, &parameters, &second), D3D_OK);
    IDirect3DSurface9* foreign = nullptr;
    // Size, format and pool are ones a source may have, so ownership by another device is what
    // causes the refusal.
    ASSERT_EQ(second->CreateOffscreenPlainSurface(16, 16, D3DFMT_YV12, D3DPOOL_DEFAULT, &foreign, nullptr), D3D_OK);
    EXPECT_EQ(m_device->StretchRect(foreign, nullptr, backBuffer, nullptr, D3DTEXF_LINEAR), D3DERR_INVALIDCALL);
    foreign->Release();
    second->Release();
    system->Release();
    other->Release();
    surface->Release();
    backBuffer->Release();
}

}  // namespace

// libswscale writes packed RGB in groups of pixels; a destination whose width
// is not a multiple of the group must still get exactly its own pixels, both
// inside a larger back buffer and at the end of one (under AddressSanitizer an
// overrun past the surface shows as an error).
TEST_F(SurfaceTest, StretchWritesNothingOutsideTheDestination) {
    struct Case {
        UINT backWidth, backHeight;
        RECT destination;
    };
    // The destinations are 200, 61, 98 and 77 pixels wide. The first and third fill the whole back
    // buffer, the second has a margin on each side, and the fourth ends exactly at the right and
    // bottom edges, where an overrun would leave the row or the surface.
    const Case cases[] = {
        {200, 120, {0, 0, 200, 120}}, {96, 40, {8, 4, 69, 30}}, {98, 34, {0, 0, 98, 34}}, {80, 40, {3, 2, 80, 40}}};
    for (const Case& c : cases) {
        MakeDevice(c.backWidth, c.backHeight);
        ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
        IDirect3DSurface9* backBuffer = nullptr;
        ASSERT_EQ(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
        IDirect3DSurface9* surface = MakeYv12(64, 48);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
        PaintColumns(locked, 48, 0, 64, 235, 128, 128);
        ASSERT_EQ(surface->UnlockRect(), D3D_OK);
        ASSERT_EQ(m_device->StretchRect(surface, nullptr, backBuffer, &c.destination, D3DTEXF_LINEAR), D3D_OK);
        std::vector<uint32_t> pixels = BackBuffer();
        for (UINT y = 0; y < c.backHeight; ++y) {
            for (UINT x = 0; x < c.backWidth; ++x) {
                // RECT holds signed LONGs and the counters are unsigned, so the casts keep the
                // comparison signed. Right and bottom are exclusive: for {8, 4, 69, 30} column 68
                // is white and column 69 still green.
                const bool inside =
                    static_cast<LONG>(x) >= c.destination.left && static_cast<LONG>(x) < c.destination.right &&
                    static_cast<LONG>(y) >= c.destination.top && static_cast<LONG>(y) < c.destination.bottom;
                const Rgb expected = inside ? Rgb{255, 255, 255} : Rgb{0, 255, 0};
                ASSERT_TRUE(Near(RgbOf(pixels[y * c.backWidth + x]), expected, 3))
                    << "pixel " << x << "," << y << " of " << c.backWidth << "x" << c.backHeight;
            }
        }
        surface->Release();
        backBuffer->Release();
        m_device->Release();
        m_device = nullptr;
    }
}
