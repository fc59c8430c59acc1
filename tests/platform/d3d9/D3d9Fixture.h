/*
 * Gives the Direct3D tests a common start and end, along with helpers for making devices and
 * surfaces and for comparing colours. SetUp resets the hooks, notes how many objects are alive,
 * and creates a window and a Direct3D object; a test then calls MakeDevice before using anything
 * that needs m_device. TearDown releases the device and the Direct3D object and expects the count
 * of live objects to be back where it was. Colour checks go from a YV12 sample through Bt601 to
 * the expected Rgb, and from a pixel read by BackBuffer through RgbOf to the actual one, with Near
 * comparing the two.
 */
#pragma once
// A Direct3D object and a device with a back buffer of a given size on a
// hidden window; hooks are reset around each test and every object must be
// freed at its end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "d3d9.h"
#include "d3d9_testhooks.h"
#include "windows.h"

namespace d3d9test {

inline D3DPRESENT_PARAMETERS WindowedParameters(UINT width = 0, UINT height = 0) {
    D3DPRESENT_PARAMETERS parameters;
    // Whatever is not set below stays zero, such as the back buffer count, the depth buffer switch
    // and the device window.
    std::memset(&parameters, 0, sizeof(parameters));
    parameters.Windowed = TRUE;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.BackBufferFormat = D3DFMT_UNKNOWN;
    parameters.BackBufferWidth = width;
    parameters.BackBufferHeight = height;
    return parameters;
}

constexpr DWORD kBehaviour = D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED;

struct Rgb {
    int r, g, b;
};

// What a YV12 sample shows through BT.601 limited-range conversion.
inline Rgb Bt601(int y, int u, int v) {
    auto clamp = [](double c) { return static_cast<int>(std::lround(std::fmin(255.0, std::fmax(0.0, c)))); };
    // Limited range puts black at 16 and white at 235: 1.164383 * 219 is about 255. Values outside
    // 0 to 255 are clamped before use.
    double luma = 1.164383 * (y - 16);
    return {clamp(luma + 1.596027 * (v - 128)), clamp(luma - 0.391762 * (u - 128) - 0.812968 * (v - 128)),
            clamp(luma + 2.017232 * (u - 128))};
}

inline Rgb RgbOf(uint32_t argb) {
    return {static_cast<int>((argb >> 16) & 0xff), static_cast<int>((argb >> 8) & 0xff), static_cast<int>(argb & 0xff)};
}

// Each channel is judged by itself, and a difference equal to the tolerance still passes.
inline ::testing::AssertionResult Near(Rgb actual, Rgb expected, int tolerance) {
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << actual.r << "," << actual.g << "," << actual.b << ") expected ("
                                         << expected.r << "," << expected.g << "," << expected.b << ")";
}

class D3d9Fixture : public ::testing::Test {
protected:
    void SetUp() override {
        D3d9Test_ResetHooks();
        // Comparing with this count rather than with zero keeps objects left by an earlier test
        // from failing this one.
        m_liveBefore = D3d9Test_LiveObjects();
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.lpszClassName = u"QuilletD3d9FocusWindow";
        // From the second test in a process on, the class already exists and this call fails; the
        // result is ignored because the window can use the class registered earlier.
        RegisterClassW(&windowClass);
        m_focus = CreateWindowExW(0, u"QuilletD3d9FocusWindow", u"", WS_POPUP, 0, 0, 16, 16, nullptr, nullptr, nullptr,
                                  nullptr);
        ASSERT_NE(m_focus, nullptr);
        m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(m_d3d, nullptr);
    }

    void TearDown() override {
        // A failed assertion in SetUp can leave these pointers null, and TearDown still runs.
        if (m_device) m_device->Release();
        if (m_d3d) m_d3d->Release();
        DestroyWindow(m_focus);
        D3d9Test_ResetHooks();
        EXPECT_EQ(D3d9Test_LiveObjects(), m_liveBefore) << "objects left unreleased";
    }

    // A device on a hidden window, with a back buffer of the size given.
    void MakeDevice(UINT width, UINT height, DWORD flags = 0) {
        D3DPRESENT_PARAMETERS parameters = WindowedParameters(width, height);
        parameters.Flags = flags;
        // A failed ASSERT returns from this helper only, so the calling test goes on. An earlier
        // device has to be released by the caller, as the pointer is overwritten.
        ASSERT_EQ(m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_focus, kBehaviour, &parameters, &m_device),
                  D3D_OK);
    }

    // A YV12 off-screen surface in the default pool.
    IDirect3DSurface9* MakeYv12(UINT width, UINT height) {
        // The caller owns the reference returned, which is null if creation failed.
        IDirect3DSurface9* surface = nullptr;
        EXPECT_EQ(m_device->CreateOffscreenPlainSurface(width, height, D3DFMT_YV12, D3DPOOL_DEFAULT, &surface, nullptr),
                  D3D_OK);
        return surface;
    }

    // Paints columns [x0, x1) of a locked-whole YV12 surface with one sample.
    static void PaintColumns(const D3DLOCKED_RECT& locked, UINT height, UINT x0, UINT x1, int y, int u, int v) {
        // The V plane follows the luma rows, then the U plane, both with half the pitch and half
        // the rows. For height 8 and pitch P, V starts at 8P and U at 10P. Use even x0, x1 and
        // height, since the chroma halves round down.
        auto* luma = static_cast<BYTE*>(locked.pBits);
        int chromaPitch = locked.Pitch / 2;
        BYTE* vPlane = luma + static_cast<size_t>(locked.Pitch) * height;
        BYTE* uPlane = vPlane + static_cast<size_t>(chromaPitch) * (height / 2);
        for (UINT row = 0; row < height; ++row)
            std::memset(luma + row * locked.Pitch + x0, y, x1 - x0);
        for (UINT row = 0; row < height / 2; ++row) {
            std::memset(vPlane + row * chromaPitch + x0 / 2, v, (x1 - x0) / 2);
            std::memset(uPlane + row * chromaPitch + x0 / 2, u, (x1 - x0) / 2);
        }
    }

    std::vector<uint32_t> BackBuffer(UINT* width = nullptr, UINT* height = nullptr) {
        std::vector<uint32_t> pixels;
        // Needs a live m_device; width and height may be left out.
        EXPECT_EQ(D3d9Test_ReadBackBuffer(m_device, &pixels, width, height), 0);
        return pixels;
    }

    HWND m_focus = nullptr;  // hidden; presents go nowhere visible
    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
    long m_liveBefore = 0;
};

}  // namespace d3d9test
