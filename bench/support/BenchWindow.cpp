/*
 * Registers a plain window class on first use and creates visible popups of it.
 */
#include "BenchWindow.h"

#include "HeadlessDesktop.h"

namespace bench {

HWND MakeBenchWindow(int width, int height) {
    // Runs once per process, since registering the same class name again would fail; later calls
    // reuse the first outcome, even a failure.
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"QuilletBenchWindow";
        return RegisterClassExW(&wc) != 0;
    }();
    if (!registered) return nullptr;
    HWND hwnd = CreateWindowExW(0, u"QuilletBenchWindow", u"", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                                nullptr, nullptr, nullptr);
    HeadlessDesktop::PumpMessages();
    return hwnd;
}

}  // namespace bench
