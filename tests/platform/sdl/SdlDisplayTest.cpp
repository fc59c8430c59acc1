// The SDL display under a real X server (Xvfb): SDL mouse input reaches the
// window under it; without a display the backend refuses clearly.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "HeadlessDesktop.h"
#include "SdlDisplay.h"
#include "TestSupport.h"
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

// An Xvfb server on a display number nothing else uses, stopped by PID.
class XvfbServer {
public:
    // SIGTERM lets Xvfb remove its lock file and socket.
    ~XvfbServer() {
        if (!m_server || !m_server->Running()) return;
        m_server->Signal(SIGTERM);
        m_server->Wait();
    }
    bool Start(std::string& why) {
        for (int display = 90 + getpid() % 50; display < 200; ++display) {
            std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
            std::string lock = "/tmp/.X" + std::to_string(display) + "-lock";
            if (access(socket.c_str(), F_OK) == 0 || access(lock.c_str(), F_OK) == 0) continue;
            m_server = std::make_unique<testsupport::ChildProcess>(std::vector<std::string>{
                "Xvfb", ":" + std::to_string(display), "-screen", "0", "640x480x24", "-nolisten", "tcp"});
            for (int i = 0; i < 200 && m_server->Running(); ++i) {
                if (access(socket.c_str(), F_OK) == 0) {
                    m_display = ":" + std::to_string(display);
                    return true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            m_server.reset();
        }
        why = "no display number could be served";
        return false;
    }
    const std::string& Display() const { return m_display; }

private:
    std::unique_ptr<testsupport::ChildProcess> m_server;
    std::string m_display;
};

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

TEST(SdlDisplay, AnSdlClickReachesTheWindowUnderIt) {
    XvfbServer server;
    std::string why;
    if (!server.Start(why)) GTEST_SKIP() << "Xvfb cannot start: " << why;
    ScopedEnv display("DISPLAY", server.Display().c_str());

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
    HDC hdc = GetDC(target);
    RECT all{0, 0, 200, 100};
    HBRUSH brush = CreateSolidBrush(RGB(0x20, 0x80, 0xE0));
    FillRect(hdc, &all, brush);
    DeleteObject(brush);
    ReleaseDC(target, hdc);

    ASSERT_EQ(SdlDisplay::Start("Quillet test screen"), 0);
    EXPECT_TRUE(SdlDisplay::IsRunning());
    EXPECT_EQ(SdlDisplay::Start("again"), 0) << "starting twice is harmless";
    // The SDL window shows the composed screen.
    unsigned long shown = 0;
    for (int i = 0; i < 200 && (shown = RootPixel(server.Display(), 150, 130)) != 0x2080E0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(shown, 0x2080E0ul);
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

}  // namespace
