#pragma once
// The composed screen of our Win32 layer: every visible window's surface in
// z-order (children clipped to their parents' client areas, window regions
// cutting their shapes) in one 32 bpp framebuffer of the desktop's size.
// Composition runs on demand (here, and in the SDL display) and redoes only
// what changed. Callable from any thread.
#include <vector>

#include "windows.h"

namespace VirtualScreen {

// Recomposes what changed; returns the screen area recomposed (empty when
// nothing had changed).
RECT Compose();
// Composes, then copies area (clipped to the screen) as 0x00RRGGBB values,
// row by row; false when the area lies outside the screen.
bool ReadPixels(const RECT& area, std::vector<uint32_t>& pixels, int& width, int& height);
// One composed pixel; CLR_INVALID outside the screen.
COLORREF GetScreenPixel(int x, int y);
// Compose, then write the screen, or the window's rectangle on it (what is
// shown there, covering windows included), as a PNG file. 0 or -1.
int SaveScreenshot(const char* path);
int SaveWindowScreenshot(HWND hwnd, const char* path);

}  // namespace VirtualScreen
