// Capture, focus, activation, cursor and keys; metrics and system colours.
#include "Desktop.h"
#include "HeadlessDesktop.h"

using win32::Desktop;
using win32::Effects;
using win32::InputState;
using win32::WindowRecord;

namespace {
// One field of the input state, read under the desktop lock.
template <typename T>
T ReadInput(T InputState::*field) {
    // The member pointer picks the field, and the value is copied before the lock is released.
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    return desktop.InputLocked().*field;
}
}  // namespace

extern "C" {

HWND SetCapture(HWND hwnd) {
    Desktop& desktop = Desktop::Instance();
    Effects effects;
    HWND old;
    {
        auto lock = desktop.Lock();
        WindowRecord* w = desktop.FindLocked(hwnd);
        // An unknown window or the desktop leaves the present capture in place.
        if (!w || desktop.IsDesktop(w)) return nullptr;
        InputState& input = desktop.InputLocked();
        old = input.capture;
        input.capture = hwnd;
        // The earlier holder learns who took over; capturing the same window again sends nothing.
        if (old && old != hwnd) effects.notices.push_back({old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd)});
    }
    desktop.Deliver(effects);
    return old;
}

BOOL ReleaseCapture() {
    Desktop& desktop = Desktop::Instance();
    Effects effects;
    {
        auto lock = desktop.Lock();
        InputState& input = desktop.InputLocked();
        // Without a capture there is no one to tell, and the call still succeeds.
        if (input.capture) effects.notices.push_back({input.capture, WM_CAPTURECHANGED, 0, 0});
        input.capture = nullptr;
    }
    desktop.Deliver(effects);
    return TRUE;
}

HWND GetCapture() { return ReadInput(&InputState::capture); }

HWND SetFocus(HWND hwnd) {
    Desktop& desktop = Desktop::Instance();
    Effects effects;
    HWND old;
    {
        auto lock = desktop.Lock();
        InputState& input = desktop.InputLocked();
        old = input.focus;
        if (hwnd) {
            WindowRecord* w = desktop.FindOwnedLocked(hwnd);
            // Leaves before anything is written, so a refused window costs the old one neither
            // focus nor activation.
            if (!w) return nullptr;
            if (old == hwnd) return old;
            // Focus on a child activates its top-level window. Clearing the focus with null leaves
            // the active window as it is.
            input.active = desktop.RootLocked(w)->handle;
        }
        input.focus = hwnd;
        // The loser is told before the winner, and each message names the other window. Moving
        // from A to B sends WM_KILLFOCUS with B to A, then WM_SETFOCUS with A to B.
        if (old) effects.notices.push_back({old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0});
        if (hwnd) effects.notices.push_back({hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0});
    }
    desktop.Deliver(effects);
    return old;
}

HWND GetFocus() {
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    WindowRecord* w = desktop.FindLocked(desktop.InputLocked().focus);
    // The desktop keeps one focus for all threads, so a thread that does not own the window gets
    // null.
    return w && win32::IsOwnerThread(w) ? w->handle : nullptr;
}

BOOL SetForegroundWindow(HWND hwnd) {
    HWND root;
    {
        Desktop& desktop = Desktop::Instance();
        auto lock = desktop.Lock();
        WindowRecord* w = desktop.FindLocked(hwnd);
        if (!w || desktop.IsDesktop(w)) return FALSE;
        // A child stands for its top-level window. The handle is kept instead of the record, as it
        // is used after the lock is released.
        root = desktop.RootLocked(w)->handle;
        desktop.InputLocked().foreground = root;
        desktop.InputLocked().active = root;
    }
    // Called outside the block because it takes the lock itself and then delivers its own effects.
    BringWindowToTop(root);
    return TRUE;
}

HWND GetForegroundWindow() { return ReadInput(&InputState::foreground); }

HWND SetActiveWindow(HWND hwnd) {
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    WindowRecord* w = desktop.FindLocked(hwnd);
    // Null is allowed and clears the active window, while an unknown handle or the desktop changes
    // nothing.
    if (hwnd && (!w || desktop.IsDesktop(w))) return nullptr;
    HWND old = desktop.InputLocked().active;
    desktop.InputLocked().active = w ? desktop.RootLocked(w)->handle : nullptr;
    return old;
}

HWND GetActiveWindow() { return ReadInput(&InputState::active); }

BOOL GetCursorPos(LPPOINT point) {
    if (!point) return FALSE;
    *point = ReadInput(&InputState::cursor);
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    // Goes through the simulated mouse, so the window under the cursor or holding the capture also
    // gets WM_MOUSEMOVE.
    HeadlessDesktop::MouseMove(x, y);
    return TRUE;
}

SHORT GetKeyState(int virtualKey) {
    // Keeps the index within the key table of 256 entries.
    if (virtualKey < 0 || virtualKey > 255) return 0;
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    // The high bit makes the result negative, -32768, so callers may test for a value below zero.
    return desktop.InputLocked().keys[virtualKey] ? static_cast<SHORT>(0x8000) : 0;
}

UINT GetDoubleClickTime() { return ReadInput(&InputState::doubleClickTime); }

BOOL SetDoubleClickTime(UINT milliseconds) {
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    // Zero brings back 500 milliseconds. MouseDown compares the time between presses with this
    // value.
    desktop.InputLocked().doubleClickTime = milliseconds ? milliseconds : 500;
    return TRUE;
}

int GetSystemMetrics(int index) {
    // The full width of the area; MouseDown allows half of it to either side of the first click.
    if (index == SM_CXDOUBLECLK || index == SM_CYDOUBLECLK) return win32::kDoubleClickSize;
    SIZE screen = Desktop::Instance().ScreenSize();
    switch (index) {
    // With a single monitor the full-screen and virtual sizes equal the screen size.
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXVIRTUALSCREEN:
        return screen.cx;
    case SM_CYSCREEN:
    case SM_CYFULLSCREEN:
    case SM_CYVIRTUALSCREEN:
        return screen.cy;
    case SM_CMOUSEBUTTONS:
        return 3;
    case SM_CMONITORS:
        return 1;
    default:
        return 0;  // SM_XVIRTUALSCREEN, SM_YVIRTUALSCREEN and the unknown
    }
}

// The classic light scheme; COLOR_WINDOW is white.
DWORD GetSysColor(int index) {
    switch (index) {
    case COLOR_WINDOW:
    case COLOR_HIGHLIGHTTEXT:
        return RGB(255, 255, 255);
    case COLOR_SCROLLBAR:
        return RGB(200, 200, 200);
    case COLOR_ACTIVECAPTION:
        return RGB(153, 180, 209);
    case COLOR_INACTIVECAPTION:
        return RGB(191, 205, 219);
    case COLOR_MENU:
    case COLOR_BTNFACE:
        return RGB(240, 240, 240);
    case COLOR_WINDOWFRAME:
        return RGB(100, 100, 100);
    case COLOR_HIGHLIGHT:
        // RGB puts red in the lowest byte, so this value is 0x00D77800.
        return RGB(0, 120, 215);
    case COLOR_BTNSHADOW:
        return RGB(160, 160, 160);
    case COLOR_GRAYTEXT:
        return RGB(109, 109, 109);
    case COLOR_INFOBK:
        return RGB(255, 255, 225);
    default:
        return RGB(0, 0, 0);  // background, texts
    }
}
}
