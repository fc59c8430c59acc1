#pragma once
// Pointer input of an embedded parent, at (x, y) of its client area: moved
// onto the parent's region of the screen and fed to the desktop's input, so
// it reaches the window under the point (or the capture window) with the
// layer's double-click rules, as real input would. Owner thread.
#include "HeadlessDesktop.h"

namespace embedding {

// kind: NATIVE_POINTER_*; button for DOWN, UP and DOUBLE.
bool RouteParentPointer(HWND parent, int kind, int x, int y,
                        HeadlessDesktop::enMouseButton button = HeadlessDesktop::enMouseButtonLeft);

// An X button number (1 left, 2 middle, 3 right) as ours; false for the
// wheel's steps and further buttons.
bool MouseButtonOf(unsigned xButton, HeadlessDesktop::enMouseButton& button);

// An X wheel step (button 4 away from the user, 5 towards) at (x, y) as one
// notch of WM_MOUSEWHEEL; false for any other button.
bool RouteParentWheel(HWND parent, unsigned xButton, int x, int y);

}  // namespace embedding
