/*
 * Reads a window's client size and copies pixels to it through GDI when winuser.h is available.
 * Otherwise both functions report failure, so callers need no platform check of their own.
 */
#include "WindowBridge.h"

#if __has_include("winuser.h")
#include "windows.h"

namespace d3d9 {

bool QueryClientSize(HWND window, UINT* width, UINT* height) {
    RECT client = {};
    // On failure the outputs are left untouched, so the caller must test the result before using
    // them.
    if (!window || !GetClientRect(window, &client)) return false;
    *width = static_cast<UINT>(client.right > client.left ? client.right - client.left : 0);
    *height = static_cast<UINT>(client.bottom > client.top ? client.bottom - client.top : 0);
    return true;
}

bool CopyToClientArea(HWND window, const BYTE* pixels, int width, int height, int pitch, int x, int y) {
    if (pitch != width * 4) return false;  // a DIB's 32-bit rows are packed
    HDC dc = GetDC(window);
    if (!dc) return false;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    int lines = SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                                  static_cast<UINT>(height), pixels, &info, DIB_RGB_COLORS);
    // Released before the result is examined, so a failed copy does not keep the device context.
    ReleaseDC(window, dc);
    return lines > 0;
}

}  // namespace d3d9
#else
namespace d3d9 {
bool QueryClientSize(HWND, UINT*, UINT*) { return false; }
bool CopyToClientArea(HWND, const BYTE*, int, int, int, int, int) { return false; }
}  // namespace d3d9
#endif
