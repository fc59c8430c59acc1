#pragma once
// Shared harness of the window tests: a headless screen, a host window, a
// notify window that records every WM_PLAY_NOTIFY posted to it, pumping
// helpers and pixel reads of the composed screen.
#include <cstdlib>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include "HeadlessDesktop.h"
#include "PlayNotify.h"
#include "VirtualScreen.h"

inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline void PrintTo(const RECT& r, std::ostream* out) {
    *out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace windowtest {

struct Notice {
    WPARAM code;
    LPARAM value;
};

// A hidden top-level window that keeps the notices it receives: the
// WM_PLAY_NOTIFY ones in `notices`, the wParam of each WM_SHAPE_NOTIFY in
// `shapeNotices`.
class NoticeRecorder {
public:
    NoticeRecorder() {
        static const bool registered = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = &NoticeRecorder::Proc;
            wc.lpszClassName = u"WindowTestNoticeRecorder";
            return RegisterClassExW(&wc) != 0;
        }();
        EXPECT_TRUE(registered);
        m_hwnd =
            CreateWindowExW(0, u"WindowTestNoticeRecorder", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, this);
        SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~NoticeRecorder() {
        if (IsWindow(m_hwnd)) DestroyWindow(m_hwnd);
    }
    HWND Hwnd() const { return m_hwnd; }
    std::vector<Notice> notices;
    std::vector<WPARAM> shapeNotices;

    size_t Count(WPARAM code) const {
        size_t n = 0;
        for (const Notice& notice : notices)
            n += notice.code == code;
        return n;
    }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<NoticeRecorder*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (message == WM_PLAY_NOTIFY && self) {
            self->notices.push_back(Notice{wParam, lParam});
            return 0;
        }
        if (message == WM_SHAPE_NOTIFY && self) {
            self->shapeNotices.push_back(wParam);
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    HWND m_hwnd = nullptr;
};

inline HWND CreateHost(int x, int y, int width, int height) {
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = DefWindowProcW;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
        wc.lpszClassName = u"WindowTestHost";
        return RegisterClassExW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    return CreateWindowExW(0, u"WindowTestHost", u"host", WS_POPUP | WS_VISIBLE, x, y, width, height, nullptr, nullptr,
                           nullptr, nullptr);
}

inline void Pump() { HeadlessDesktop::PumpMessages(); }

// Pumps until done() or timeoutMs (generous: timers tick once a second).
template <class Done>
bool PumpUntil(Done done, DWORD timeoutMs = 5000) {
    return HeadlessDesktop::PumpUntil(done, timeoutMs);
}

// Pumps for about ms milliseconds.
inline void PumpFor(DWORD ms) {
    const ULONGLONG until = GetTickCount64() + ms;
    HeadlessDesktop::PumpUntil([&] { return GetTickCount64() >= until; }, ms + 1000);
}

inline COLORREF ScreenPixel(int x, int y) {
    Pump();
    return VirtualScreen::GetScreenPixel(x, y);
}

inline int Red(COLORREF c) { return GetRValue(c); }
inline int Green(COLORREF c) { return GetGValue(c); }
inline int Blue(COLORREF c) { return GetBValue(c); }

inline bool Near(COLORREF a, COLORREF b, int tolerance = 6) {
    return std::abs(Red(a) - Red(b)) <= tolerance && std::abs(Green(a) - Green(b)) <= tolerance &&
           std::abs(Blue(a) - Blue(b)) <= tolerance;
}

// Pixels of area near colour, read from the screen in one composition (no
// pump), so a picture another thread presents meanwhile cannot mix in.
inline int CountNear(const RECT& area, COLORREF colour, int tolerance) {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    if (!VirtualScreen::ReadPixels(area, pixels, width, height)) return 0;
    int n = 0;
    for (uint32_t p : pixels)
        n += Near(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF), colour, tolerance);
    return n;
}

inline RECT WindowRect(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        HeadlessDesktop::SetScreenSize(1280, 800);
        HeadlessDesktop::ResetInput();
    }
    void TearDown() override {
        Pump();
        HeadlessDesktop::ResetInput();
    }
};

}  // namespace windowtest
