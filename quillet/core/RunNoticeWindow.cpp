/*
 * Turns the messages posted to a hidden child window into callback calls tagged with one run's
 * serial. Create passes a heap object as the creation parameter; WindowProc stores it in the
 * window's user data on WM_NCCREATE and finds it there for later messages. The object then lives
 * as long as its window.
 */
#include "RunNoticeWindow.h"

namespace {
const WCHAR kWindowClass[] = u"QuilletRunNotices";
}  // namespace

HWND RunNoticeWindow::Create(HWND parent, uint32_t serial, RunNoticeCallback* callback) {
    // Registered on the first call only, as a class name can be registered just once; a failure is
    // remembered too, so later calls return null.
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &RunNoticeWindow::WindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kWindowClass;
        return RegisterClassExW(&wc) != 0;
    }();
    if (!registered || !parent) return nullptr;
    auto* self = new RunNoticeWindow(serial, callback);
    // Hidden and empty: it only receives posted messages.
    HWND hwnd =
        CreateWindowExW(0, kWindowClass, u"", WS_CHILD, 0, 0, 0, 0, parent, nullptr, GetModuleHandleW(nullptr), self);
    if (!hwnd) delete self;
    return hwnd;
}

LRESULT CALLBACK RunNoticeWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<RunNoticeWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self && msg == WM_NCCREATE) {
        self = static_cast<RunNoticeWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    // True before WM_NCCREATE and after WM_NCDESTROY, when no object is attached.
    if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_PLAY_NOTIFY:
        self->m_callback->OnRunNotice(self->m_serial, wParam, lParam);
        return 0;
    case WM_RUN_STARTED:
        self->m_callback->OnRunStarted(self->m_serial);
        return 0;
    case WM_RUN_SEEKED:
        self->m_callback->OnRunSeeked(self->m_serial);
        return 0;
    case WM_RUN_RETIRED:
        DestroyWindow(hwnd);
        return 0;
    case WM_NCDESTROY:
        // Cleared before the delete so a later message finds null; the default handling below
        // needs only hwnd.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        delete self;
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}
