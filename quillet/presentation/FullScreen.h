#pragma once
// Full-screen mode for a child window T (a CWindowImpl with m_hWnd):
// entering moves the window to the desktop, maximised over the primary
// screen from (0, 0) and topmost; leaving puts it back under its old parent
// at its old placement and gives the focus back. On the window's thread.
#include <windows.h>

template <class T>
class FullScreen {
public:
    virtual ~FullScreen() = default;

    void ToggleFullScreen() {
        HWND hwnd = static_cast<T*>(this)->m_hWnd;
        if (!m_isFullScreen) {
            GetWindowPlacement(hwnd, &m_savedPlacement);
            const int cx = GetSystemMetrics(SM_CXSCREEN);
            const int cy = GetSystemMetrics(SM_CYSCREEN);
            m_savedParent = GetParent(hwnd);
            SetParent(hwnd, GetDesktopWindow());
            WINDOWPLACEMENT placement{};
            placement.length = 44;
            placement.flags = 0;
            placement.showCmd = SW_SHOWMAXIMIZED;
            placement.ptMinPosition = POINT{0, 0};
            placement.ptMaxPosition = POINT{0, 0};
            placement.rcNormalPosition = RECT{0, 0, cx, cy};
            SetWindowPlacement(hwnd, &placement);
            SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
        } else {
            SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
            LockWindowUpdate(hwnd);
            SetParent(hwnd, m_savedParent);
            SetWindowPlacement(hwnd, &m_savedPlacement);
            SetForegroundWindow(m_savedParent);
            SetFocus(m_savedParent);
            SetFocus(hwnd);
            LockWindowUpdate(nullptr);
            UpdateWindow(hwnd);
        }
        m_isFullScreen = !m_isFullScreen;
    }

    bool IsFullScreen() const { return m_isFullScreen; }

private:
    bool m_isFullScreen = false;
    HWND m_savedParent = nullptr;        // the parent before entering
    WINDOWPLACEMENT m_savedPlacement{};  // the placement before entering
};
