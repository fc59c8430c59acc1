#pragma once
// Helpers for the tests that present video: a plain top-level window of our
// window layer, solid-colour I420 pictures, and what was presented: the
// window's pixels on the composed screen, or the renderer's back buffer
// (read under the renderer's lock) where its size matters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "Direct3d9Render.h"
#include "HeadlessDesktop.h"
#include "VirtualScreen.h"
#include "d3d9_testhooks.h"
#include "windows.h"

// Reaches the renderer's inner state for tests.
struct Direct3d9RenderInspector {
    static IDirect3DDevice9* Device(Direct3d9Render& render) {
        std::unique_lock<std::recursive_mutex> lock(render.m_lock);
        return render.m_device;
    }
    static bool HasSurface(Direct3d9Render& render) {
        std::unique_lock<std::recursive_mutex> lock(render.m_lock);
        return render.m_surface != nullptr;
    }
    // True when the surface holds a picture reduced to where it is shown.
    static bool Reduced(Direct3d9Render& render) {
        std::unique_lock<std::recursive_mutex> lock(render.m_lock);
        return render.m_reduced;
    }
    // The last presented frame; false when there is no device.
    static bool ReadBackBuffer(Direct3d9Render& render, std::vector<uint32_t>* pixels, UINT* width, UINT* height) {
        std::unique_lock<std::recursive_mutex> lock(render.m_lock);
        return render.m_device && D3d9Test_ReadBackBuffer(render.m_device, pixels, width, height) == 0;
    }
};

namespace rendertest {

// A visible top-level window whose client area is width x height; destroyed
// with the object. Create and destroy it on one thread.
class PlainWindow {
public:
    PlainWindow(int width, int height) {
        static bool registered = false;
        if (!registered) {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = DefWindowProcW;
            wc.lpszClassName = u"QuilletRenderTestWindow";
            RegisterClassExW(&wc);
            registered = true;
        }
        m_hwnd = CreateWindowExW(0, u"QuilletRenderTestWindow", u"", WS_POPUP | WS_VISIBLE, 0, 0, width, height,
                                 nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(m_hwnd, nullptr);
        HeadlessDesktop::PumpMessages();  // its first paint, before anything is presented
    }
    ~PlainWindow() { DestroyWindow(m_hwnd); }
    PlainWindow(const PlainWindow&) = delete;
    PlainWindow& operator=(const PlainWindow&) = delete;

    HWND Handle() const { return m_hwnd; }
    void Resize(int width, int height) { MoveWindow(m_hwnd, 0, 0, width, height, TRUE); }

private:
    HWND m_hwnd = nullptr;
};

struct Yuv {
    int y, u, v;
};

struct Rgb {
    int r, g, b;
};

// Colours that survive the trip through I420, BT.601 limited range.
inline constexpr Yuv kRedYuv = {81, 90, 240};
inline constexpr Yuv kBlueYuv = {41, 240, 110};
inline constexpr Yuv kGreyYuv = {126, 128, 128};

inline Rgb ToRgb(Yuv c) {
    auto clamp = [](double v) { return static_cast<int>(std::lround(std::fmin(255.0, std::fmax(0.0, v)))); };
    double luma = 1.164383 * (c.y - 16);
    return {clamp(luma + 1.596027 * (c.v - 128)), clamp(luma - 0.391762 * (c.u - 128) - 0.812968 * (c.v - 128)),
            clamp(luma + 2.017232 * (c.u - 128))};
}

inline Rgb RgbOf(uint32_t argb) {
    return {static_cast<int>((argb >> 16) & 0xff), static_cast<int>((argb >> 8) & 0xff), static_cast<int>(argb & 0xff)};
}

inline ::testing::AssertionResult Near(Rgb actual, Rgb expected, int tolerance = 6) {
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << actual.r << "," << actual.g << "," << actual.b << ") expected ("
                                         << expected.r << "," << expected.g << "," << expected.b << ")";
}

// A packed I420 picture: the left `split` columns in `left`, the rest in
// `right`; rows may be padded to the given pitches.
struct Picture {
    int width = 0, height = 0, yPitch = 0, chromaPitch = 0;
    std::vector<unsigned char> y, u, v;

    Picture(int w, int h, Yuv left, Yuv right, int split, int padding = 0)
        : width(w), height(h), yPitch(w + padding), chromaPitch(w / 2 + padding / 2) {
        y.assign(static_cast<size_t>(yPitch) * h, 0);
        u.assign(static_cast<size_t>(chromaPitch) * (h / 2), 0);
        v.assign(u.size(), 0);
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col)
                y[row * yPitch + col] = static_cast<unsigned char>(col < split ? left.y : right.y);
        for (int row = 0; row < h / 2; ++row)
            for (int col = 0; col < w / 2; ++col) {
                bool isLeft = col * 2 < split;
                u[row * chromaPitch + col] = static_cast<unsigned char>(isLeft ? left.u : right.u);
                v[row * chromaPitch + col] = static_cast<unsigned char>(isLeft ? left.v : right.v);
            }
    }
    Picture(int w, int h, Yuv colour) : Picture(w, h, colour, colour, w) {}

    int RenderInto(Direct3d9Render& render) const {
        return render.RenderFrame(y.data(), yPitch, u.data(), chromaPitch, v.data(), chromaPitch, width, height);
    }
    // Lent to the renderer, which keeps it; each give-back counts one in
    // *givenBack. The picture must outlive the renderer's hold.
    int LendTo(Direct3d9Render& render, int* givenBack) const {
        Direct3d9Render::KeptFrame frame;
        frame.owner = Direct3d9Render::PictureOwner(givenBack, [](void* count) { ++*static_cast<int*>(count); });
        frame.y = y.data();
        frame.u = u.data();
        frame.v = v.data();
        frame.yPitch = yPitch;
        frame.uPitch = frame.vPitch = chromaPitch;
        frame.width = width;
        frame.height = height;
        return render.RenderFrame(std::move(frame));
    }
};

// A presented frame: the window's client area as the screen shows it, or the
// renderer's back buffer.
struct Frame {
    std::vector<uint32_t> pixels;
    UINT width = 0, height = 0;

    bool ReadWindow(HWND hwnd) {
        RECT client;
        if (!GetClientRect(hwnd, &client)) return false;
        POINT origin = {0, 0};
        ClientToScreen(hwnd, &origin);
        RECT area = {origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
        int w = 0, h = 0;
        if (!VirtualScreen::ReadPixels(area, pixels, w, h)) return false;
        width = static_cast<UINT>(w);
        height = static_cast<UINT>(h);
        return true;
    }
    bool ReadBackBuffer(Direct3d9Render& render) {
        return Direct3d9RenderInspector::ReadBackBuffer(render, &pixels, &width, &height);
    }
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF; }
    Rgb RgbAt(int x, int y) const { return RgbOf(pixels[static_cast<size_t>(y) * width + x]); }
};

}  // namespace rendertest
