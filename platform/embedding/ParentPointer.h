#pragma once
// Pointer input of an embedded parent, at (x, y) of its client area: moved
// onto the parent's region of the screen and fed to the desktop's input, so
// it reaches the window under the point (or the capture window) with the
// layer's double-click rules, as real input would (presses on X windows are
// double clicks by the server's timing). Owner thread.
#include "HeadlessDesktop.h"

namespace embedding {

// kind: NATIVE_POINTER_*; button for DOWN, UP and DOUBLE (RIGHT_DOWN and
// RIGHT_UP are the right button's).
bool RouteParentPointer(HWND parent, int kind, int x, int y,
                        HeadlessDesktop::enMouseButton button = HeadlessDesktop::enMouseButtonLeft);

// A press at `onScreen`: the second of a double click when secondOfDouble
// (place, window and class still count), else a first press whatever the
// time since the last one.
void RoutePress(POINT onScreen, HeadlessDesktop::enMouseButton button, bool secondOfDouble);
// The same at (x, y) of an embedded parent's client area.
bool RouteParentPress(HWND parent, int x, int y, HeadlessDesktop::enMouseButton button, bool secondOfDouble);

// An X button number (1 left, 2 middle, 3 right) as ours; false for the
// wheel's steps and further buttons.
bool MouseButtonOf(unsigned xButton, HeadlessDesktop::enMouseButton& button);

// An X wheel step (button 4 away from the user, 5 towards) at (x, y) as one
// notch of WM_MOUSEWHEEL; false for any other button.
bool RouteParentWheel(HWND parent, unsigned xButton, int x, int y);

// `notches` wheel steps (positive away from the user) at (x, y) as one
// WM_MOUSEWHEEL; false (ERROR_INVALID_PARAMETER) for 0 or more than
// NATIVE_WHEEL_MAX_NOTCHES either way.
bool RouteParentNotches(HWND parent, int x, int y, int notches);

}  // namespace embedding
