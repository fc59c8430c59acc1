#pragma once
// Harness for the adapter tests: a window that records the WM_PLAY_NOTIFY
// notices posted to it, a plain video window, and a look at what the
// adapter's renderer presented. Everything runs on the test's thread, which
// owns both windows and pumps their messages.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "../RenderTestSupport.h"
#include "HeadlessDesktop.h"
#include "PlayNotify.h"
#include "windows.h"

namespace adaptertest {

struct Notice {
    int code;
    int value;
};

// A hidden top-level window standing in for the control's window.
class NotifyRecorder {
public:
    NotifyRecorder() {
        static bool registered = false;
        if (!registered) {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = &NotifyRecorder::Proc;
            wc.lpszClassName = u"QuilletNotifyRecorder";
            RegisterClassExW(&wc);
            registered = true;
        }
        m_hwnd =
            CreateWindowExW(0, u"QuilletNotifyRecorder", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, this);
        EXPECT_NE(m_hwnd, nullptr);
    }
    ~NotifyRecorder() { DestroyWindow(m_hwnd); }
    NotifyRecorder(const NotifyRecorder&) = delete;
    NotifyRecorder& operator=(const NotifyRecorder&) = delete;

    HWND Handle() const { return m_hwnd; }
    const std::vector<Notice>& Notices() const { return m_notices; }
    void Clear() { m_notices.clear(); }
    // Notices handled so far with this code.
    std::vector<Notice> Of(int code) const {
        std::vector<Notice> found;
        for (const Notice& notice : m_notices)
            if (notice.code == code) found.push_back(notice);
        return found;
    }
    // Pumps until a notice with this code has arrived (or timeoutMs passes).
    bool WaitFor(int code, DWORD timeoutMs) {
        return HeadlessDesktop::PumpUntil([&] { return !Of(code).empty(); }, timeoutMs);
    }
    // Pumps for about ms milliseconds.
    void PumpFor(DWORD ms) {
        HeadlessDesktop::PumpUntil([] { return false; }, ms);
    }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_CREATE) {
            auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        } else if (message == WM_PLAY_NOTIFY) {
            auto* self = reinterpret_cast<NotifyRecorder*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
            if (self) self->m_notices.push_back({static_cast<int>(wParam), static_cast<int32_t>(lParam)});
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    HWND m_hwnd = nullptr;
    std::vector<Notice> m_notices;
};

// Pumps until the centre of the window shows `colour`.
inline bool WaitForColour(HWND window, rendertest::Rgb colour, DWORD timeoutMs, int tolerance = 40) {
    return HeadlessDesktop::PumpUntil(
        [&] {
            rendertest::Frame frame;
            return frame.ReadWindow(window) && frame.width > 0 &&
                   rendertest::Near(frame.RgbAt(frame.width / 2, frame.height / 2), colour, tolerance);
        },
        timeoutMs);
}

}  // namespace adaptertest
