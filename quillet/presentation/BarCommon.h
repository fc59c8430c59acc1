#pragma once
// What the playback bar's widgets share: the bar font, the clock texts, the
// rounded window shape, the icon paint and the module holding the bitmaps.
// All on the user-interface thread.
#include <string>

#include <windows.h>

namespace bar {

// Hours, minutes and seconds of a number of milliseconds (hours not wrapped).
struct ClockValues {
    int hours;
    int minutes;
    int seconds;
};
ClockValues ToClock(int ms);
// "%02d:%02d:%02d" of the three values.
std::string ClockText(int hours, int minutes, int seconds);
std::string ClockText(int ms);

// The bar font (12 px "宋体"); the caller deletes it after use.
HFONT CreateBarFont();
// Width of text in the bar font on hwnd's window DC, plus 6.
int BarTextWidth(HWND hwnd, const char* text);

// Gives the window the region CreateRoundRectRgn(0, 0, w, h, 4, 4) of its
// window rectangle; the window owns the region from then on.
void SetRoundedRegion(HWND hwnd);

// Paints bitmap resource id stretched over the whole client area; nothing
// when it cannot be loaded (the erased background shows). icon holds the
// bitmap of the last paint and is replaced by this one.
void PaintIcon(HWND hwnd, int id, HBITMAP& icon);

// The module whose resources hold the bar's bitmaps: the one this code is in.
HINSTANCE ResourceModule();

}  // namespace bar
