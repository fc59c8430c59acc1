#pragma once
// The two things the device needs from our window layer: a window's client
// size, and copying 32-bit BGRA rows into its client area through the
// window's device context (GetDC + SetDIBitsToDevice + ReleaseDC), the way a
// software device presents.
#include "wintypes.h"

namespace d3d9 {

// False when the window does not exist.
bool QueryClientSize(HWND window, UINT* width, UINT* height);

// Copies width x height pixels (rows of `pitch` bytes, top row first) to
// (x, y) of the client area; false when nothing could be copied.
bool CopyToClientArea(HWND window, const BYTE* pixels, int width, int height, int pitch, int x, int y);

}  // namespace d3d9
