// The SDL display under a real X server (Xvfb): SDL mouse input reaches the
// window under it; without a display the backend refuses clearly.
#include <SDL.h>
#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>
#include <thread>

#include "HeadlessDesktop.h"
#include "SdlDisplay.h"
#include "SdlRendererProbe.h"
#include "TestSupport.h"
#include "XvfbServer.h"
#include "windows.h"

// The colour the X server shows at (x, y) of its root window, as 0xRRGGBB
// (XRootPixel.cpp keeps Xlib's macros out of this file).
unsigned long RootPixel(const std::string& displayName, int x, int y);

namespace {

POINT g_press{-1, -1};
HWND g_pressed = nullptr;

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN) {
        g_pressed = hwnd;
        g_press = POINT{LOWORD(lParam), HIWORD(lParam)};
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Sets or removes an environment variable for the test's length.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        if (old) m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_had)
            setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name, m_old;
    bool m_had = false;
};

TEST(SdlDisplay, WithoutADisplayStaysHeadless) {
    ScopedEnv display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr);
    EXPECT_EQ(SdlDisplay::Start("no display"), -1);
    EXPECT_FALSE(SdlDisplay::IsRunning());
}

void Fill(HWND hwnd, RECT area, COLORREF colour) {
    HDC hdc = GetDC(hwnd);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(hdc, &area, brush);
    DeleteObject(brush);
    ReleaseDC(hwnd, hdc);
}

// Waits until the X server shows `wanted` at (x, y); returns what it shows.
unsigned long WaitForRootPixel(const std::string& display, int x, int y, unsigned long wanted) {
    unsigned long shown = 0;
    for (int i = 0; i < 200 && (shown = RootPixel(display, x, y)) != wanted; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return shown;
}

// Each way of presenting shows the composed screen, then a later change of
// a part of it without disturbing the rest, and maps an SDL click onto the
// window under it. Auto picks the window surface: Xvfb has no GPU.

// The first library of `names` mapped into this process, or "".
std::string MappedLibrary(std::initializer_list<const char*> names) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        for (const char* name : names)
            if (line.find(name) != std::string::npos) return line.substr(line.find('/'));
    return "";
}

// The first OpenGL library mapped into this process, or "".
std::string MappedGlLibrary() { return MappedLibrary({"libGL", "libEGL", "_dri.so", "libgallium"}); }

// The first OpenGL driver (what draws, with its threads) mapped, or "".
std::string MappedGlDriver() { return MappedLibrary({"_dri.so", "libgallium"}); }
class SdlDisplayPath : public testing::TestWithParam<SdlDisplay::enPresentPath> {};

TEST_P(SdlDisplayPath, ShowsTheScreenAndItsChangesAndTakesClicks) {
    testsupport::XvfbServer server;
    std::string why;
    if (!server.Start(why)) GTEST_SKIP() << "Xvfb cannot start: " << why;
    ScopedEnv display("DISPLAY", server.Display().c_str());
    g_pressed = nullptr;

    HeadlessDesktop::SetScreenSize(640, 480);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = RecordingProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = u"QuilletSdlTestWindow";
    RegisterClassExW(&wc);
    HWND behind = CreateWindowExW(0, u"QuilletSdlTestWindow", u"", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                                  nullptr, nullptr, nullptr);
    HWND target = CreateWindowExW(0, u"QuilletSdlTestWindow", u"", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_TRUE(behind && target);
    HeadlessDesktop::PumpMessages();
    Fill(target, RECT{0, 0, 200, 100}, RGB(0x20, 0x80, 0xE0));

    ASSERT_EQ(SdlDisplay::Start("Quillet test screen", GetParam()), 0);
    EXPECT_TRUE(SdlDisplay::IsRunning());
    EXPECT_EQ(SdlDisplay::Start("again"), 0) << "starting twice is harmless";
    const SdlDisplay::enPresentPath taken = SdlDisplay::PresentPath();
    if (GetParam() == SdlDisplay::enPresentAuto) {
        EXPECT_EQ(taken, SdlDisplay::enPresentWindowSurface);
        EXPECT_EQ(MappedGlLibrary(), "") << "Xvfb offers no direct rendering: no OpenGL stack is loaded to learn it";
    } else
        EXPECT_EQ(taken, GetParam());
    // The SDL window shows the composed screen.
    EXPECT_EQ(WaitForRootPixel(server.Display(), 150, 130, 0x2080E0), 0x2080E0ul);
    // A change of a small part reaches the window; the rest stays.
    Fill(target, RECT{10, 10, 30, 30}, RGB(0xF0, 0x40, 0x10));
    EXPECT_EQ(WaitForRootPixel(server.Display(), 120, 120, 0xF04010), 0xF04010ul);
    EXPECT_EQ(RootPixel(server.Display(), 150, 130), 0x2080E0ul);
    // Pushed from a thread of its own, whose SDL thread data ends with it.
    std::thread([] {
        for (Uint32 type : {static_cast<Uint32>(SDL_MOUSEBUTTONDOWN), static_cast<Uint32>(SDL_MOUSEBUTTONUP)}) {
            SDL_Event event{};
            event.type = type;
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.button.clicks = 1;
            event.button.x = 150;
            event.button.y = 130;
            EXPECT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        }
    }).join();
    EXPECT_TRUE(HeadlessDesktop::PumpUntil([] { return g_pressed != nullptr; }, 15000));
    EXPECT_EQ(g_pressed, target);
    EXPECT_EQ(g_press.x, 50);
    EXPECT_EQ(g_press.y, 30);

    SdlDisplay::Stop();
    EXPECT_FALSE(SdlDisplay::IsRunning());
    EXPECT_FALSE(SdlDisplay::ClosedByUser());
    DestroyWindow(target);
    DestroyWindow(behind);
}

std::string PathName(const testing::TestParamInfo<SdlDisplay::enPresentPath>& info) {
    switch (info.param) {
    case SdlDisplay::enPresentRenderer:
        return "Renderer";
    case SdlDisplay::enPresentWindowSurface:
        return "WindowSurface";
    default:
        return "Auto";
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, SdlDisplayPath,
                         testing::Values(SdlDisplay::enPresentAuto, SdlDisplay::enPresentRenderer,
                                         SdlDisplay::enPresentWindowSurface),
                         PathName);

TEST(SdlRendererProbe, WhatTheMachineTellsDecidesWithoutAProbe) {
    struct Case {
        const char* label;
        SdlDisplay::RendererFacts facts;
        SdlDisplay::enRendererGuess guess;
    } cases[] = {
        {"no GPU device node", {nullptr, nullptr, false, true, false}, SdlDisplay::enRendererSoftware},
        {"X server without direct rendering", {nullptr, nullptr, true, true, false}, SdlDisplay::enRendererSoftware},
        {"SDL's software driver asked for", {nullptr, "software", true, true, true}, SdlDisplay::enRendererSoftware},
        {"override: surface", {"surface", nullptr, true, true, true}, SdlDisplay::enRendererSoftware},
        {"override: renderer", {"renderer", nullptr, false, true, false}, SdlDisplay::enRendererAccelerated},
        {"an unknown override word is ignored", {"fast", nullptr, false, true, false}, SdlDisplay::enRendererSoftware},
        {"GPU and direct rendering: probe", {nullptr, "opengl", true, true, true}, SdlDisplay::enRendererUnknown},
        {"GPU under Wayland: probe", {nullptr, nullptr, true, false, false}, SdlDisplay::enRendererUnknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SdlDisplay::GuessRenderer(c.facts), c.guess) << c.label;
}

TEST(SdlRendererProbe, TellsSoftwareRenderersFromAcceleratedOnes) {
    struct Case {
        const char* name;
        Uint32 flags;
        const char* glRenderer;
        bool software;
    } cases[] = {
        {"software", SDL_RENDERER_SOFTWARE, nullptr, true},
        {"opengl", SDL_RENDERER_ACCELERATED, "llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"opengles2", SDL_RENDERER_ACCELERATED, "softpipe", true},
        {"opengl", SDL_RENDERER_ACCELERATED, "Mesa DRI swrast", true},
        {"opengl", SDL_RENDERER_ACCELERATED, "Software Rasterizer", true},
        {"opengl", 0, "AMD Radeon RX 6600", true},  // not accelerated by its own word
        {"opengl", SDL_RENDERER_ACCELERATED, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"opengles2", SDL_RENDERER_ACCELERATED, "NVIDIA GeForce GTX 1650/PCIe/SSE2", false},
        {"vulkan", SDL_RENDERER_ACCELERATED, nullptr, false},
        {nullptr, SDL_RENDERER_ACCELERATED, nullptr, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SdlDisplay::IsSoftwareRenderer(c.name, c.flags, c.glRenderer), c.software)
            << (c.name ? c.name : "(none)") << " / " << (c.glRenderer ? c.glRenderer : "(no GL)");
}

size_t ThreadCount() {
    size_t count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks))
            count += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return count;
}

// Where only a probe can tell, a probe that finds OpenGL drawn in software
// (as Xvfb's is) leaves neither the OpenGL driver nor its threads in the
// process; a renderer made the same way afterwards shows that the probe did
// load them. The loader libraries stay mapped: SDL never unloads the OpenGL
// library on X11 (it has hooks on the X connections), and what the driver
// links of LLVM is marked never to be unloaded.
TEST(SdlRendererProbe, ASoftwareOpenGlProbeLeavesNoDriverBehind) {
    testsupport::XvfbServer server;
    std::string why;
    if (!server.Start(why)) GTEST_SKIP() << "Xvfb cannot start: " << why;
    ScopedEnv display("DISPLAY", server.Display().c_str());
    ScopedEnv driver("SDL_RENDER_DRIVER", nullptr);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_EQ(MappedGlLibrary(), "");
    const size_t threads = ThreadCount();

    bool accelerated = true;
    ASSERT_TRUE(SdlDisplay::ProbeRendererReleasingSoftware(accelerated)) << SDL_GetError();
    const std::string leftMapped = MappedGlDriver();
    const size_t threadsAfter = ThreadCount();

    SDL_Window* window = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    SDL_RendererInfo info{};
    if (renderer) SDL_GetRendererInfo(renderer, &info);
    const std::string loaded = MappedGlDriver();
    const size_t threadsLoaded = ThreadCount();
    if (renderer) SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (loaded.empty()) GTEST_SKIP() << "SDL's renderer here loads no OpenGL driver: " << (info.name ? info.name : "none");

    EXPECT_FALSE(accelerated) << "Xvfb draws OpenGL in software";
    EXPECT_EQ(leftMapped, "") << "the probe loaded " << loaded;
    EXPECT_EQ(threadsAfter, threads) << "a renderer adds " << threadsLoaded - threads << " threads";
}

}  // namespace
