#pragma once
// The headless desktop behind our Win32 layer: a virtual screen (default
// 1920 x 1080) and input injection for tests and hosts. Injected input is
// hit-tested by z-order and visibility (or routed to the capture window) and
// posted to the owner thread of the target window, with client coordinates in
// lParam, exactly as a window would receive real input. Callable from any
// thread; the messages are handled when the owner thread pumps.
#include <functional>

#include "windows.h"

namespace HeadlessDesktop {

enum enMouseButton { enMouseButtonLeft, enMouseButtonRight, enMouseButtonMiddle };

// Resizes the screen (GetSystemMetrics, the desktop window, maximized
// windows keep their size until they are maximized again).
void SetScreenSize(int width, int height);
SIZE GetScreenSize();

// Moves the cursor and posts WM_MOUSEMOVE to the window under it. A move
// right behind an unhandled move to the same window replaces it.
void MouseMove(int x, int y);
// A press at the cursor. A second press of the same button within
// GetDoubleClickTime() ms and SM_CXDOUBLECLK / SM_CYDOUBLECLK of the first, on
// the same window whose class has CS_DBLCLKS, becomes WM_xBUTTONDBLCLK.
void MouseDown(enMouseButton button = enMouseButtonLeft);
void MouseUp(enMouseButton button = enMouseButtonLeft);
// Move, press, release.
void Click(int x, int y, enMouseButton button = enMouseButtonLeft);
// Two clicks: down, up, dblclk, up on a CS_DBLCLKS window.
void DoubleClick(int x, int y, enMouseButton button = enMouseButtonLeft);
// WM_MOUSEWHEEL with a rotation of delta (WHEEL_DELTA per notch, positive
// away from the user) to the window under the cursor (or the capture
// window), lParam the cursor in screen coordinates.
void MouseWheel(int delta);
// WM_KEYDOWN / WM_KEYUP to the focus window (dropped when no window has it).
void KeyDown(UINT virtualKey);
void KeyUp(UINT virtualKey);
// Cursor to (0, 0); no capture, focus, active window, pressed buttons or keys;
// the last click is forgotten; double-click time back to 500 ms.
void ResetInput();

// Dispatches every message the calling thread can take now (posted, paints,
// due timers). A WM_QUIT stops it and is posted again. Returns the number
// dispatched.
int PumpMessages();
// Dispatches the calling thread's messages as they come until done() is
// true (checked before each wait) or timeoutMs passes; returns done().
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs);

}  // namespace HeadlessDesktop
