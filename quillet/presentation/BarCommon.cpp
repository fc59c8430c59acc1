#include "BarCommon.h"

#include <cstdio>

#include "winresource.h"

namespace bar {

ClockValues ToClock(int ms) {
    // The part of a second is dropped: 3725999 ms gives s = 3725, h = 1, m = 125 / 60 = 2 and 5
    // seconds.
    const int s = ms / 1000;
    const int h = s / 3600;
    const int m = (s - 3600 * h) / 60;
    return ClockValues{h, m, (s - 3600 * h) - 60 * m};
}

std::string ClockText(int hours, int minutes, int seconds) {
    char text[40];  // room for three full ints, the colons and the NUL
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", hours, minutes, seconds);
    return text;
}

std::string ClockText(int ms) {
    const ClockValues c = ToClock(ms);
    return ClockText(c.hours, c.minutes, c.seconds);
}

HFONT CreateBarFont() {
    return CreateFontW(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_RASTER_PRECIS,
                       CLIP_DEFAULT_PRECIS, PROOF_QUALITY, DEFAULT_PITCH | FF_DONTCARE, u"宋体");
}

int BarTextWidth(HWND hwnd, const char* text) {
    SIZE size{0, 0};
    HDC hdc = GetDC(hwnd);
    if (hdc) {
        HFONT font = CreateBarFont();
        HGDIOBJ old = SelectObject(hdc, font);
        GetTextExtentPoint32A(hdc, text, static_cast<int>(std::char_traits<char>::length(text)), &size);
        SelectObject(hdc, old);
        DeleteObject(font);
        ReleaseDC(hwnd, hdc);
    }
    return size.cx + 6;
}

void SetRoundedRegion(HWND hwnd) {
    RECT rect{};
    GetWindowRect(hwnd, &rect);
    // Region coordinates count from the window's own corner, so only the size of the screen
    // rectangle goes in.
    HRGN region = CreateRoundRectRgn(0, 0, rect.right - rect.left, rect.bottom - rect.top, 4, 4);
    SetWindowRgn(hwnd, region, TRUE);
}

void PaintIcon(HWND hwnd, int id, HBITMAP& icon) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT client{};
    GetClientRect(hwnd, &client);
    // The previous paint deselected this bitmap before it ended, so it can be deleted here; the
    // last one is left to the caller.
    if (icon) DeleteObject(icon);
    icon = static_cast<HBITMAP>(
        LoadImageW(ResourceModule(), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (icon && hdc) {
        BITMAP info{};
        GetObjectW(icon, sizeof(info), &info);
        HDC memory = CreateCompatibleDC(hdc);
        HGDIOBJ old = SelectObject(memory, icon);
        StretchBlt(hdc, 0, 0, client.right, client.bottom, memory, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    EndPaint(hwnd, &ps);
}

HINSTANCE ResourceModule() {
    static const HINSTANCE module = [] {
        // The address of this function identifies the module, which need not be the program's
        // executable.
        HMODULE handle = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                           reinterpret_cast<LPCWSTR>(reinterpret_cast<const void*>(&ResourceModule)), &handle);
        return handle;
    }();
    return module;
}

}  // namespace bar
