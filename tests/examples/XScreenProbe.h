#pragma once
// The X server as a person at it sees and uses it: pixels read back from
// the root window (XGetImage), a window's place on the screen, pointer input
// sent through XTest, and the window manager's part for a program's
// top-level window (a new size, a close request).
#include <X11/Xlib.h>

#include <string>

namespace embedtest {

struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
};

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool Near(const Rgb& other, int tolerance = 40) const;
};

class XScreenProbe {
public:
    // Connects to `display` (":N"); Connected() says whether it worked.
    explicit XScreenProbe(const std::string& display);
    ~XScreenProbe();
    XScreenProbe(const XScreenProbe&) = delete;
    XScreenProbe& operator=(const XScreenProbe&) = delete;

    bool Connected() const { return m_display != nullptr; }
    Rgb Pixel(int x, int y);
    // Whether every sampled point of `rect` (a 5 x 5 grid inside a margin
    // of 8 pixels) is near `colour`.
    bool Filled(const ScreenRect& rect, const Rgb& colour);
    // The window's place in root coordinates (its size 0 when it is gone).
    ScreenRect Place(unsigned long window);
    int ScreenWidth() const;
    int ScreenHeight() const;

    void MoveTo(int x, int y);
    void Click(int x, int y);
    void DoubleClick(int x, int y);
    void Resize(unsigned long window, int width, int height);
    // What a window manager sends when the user closes the window.
    void RequestClose(unsigned long window);

private:
    Display* m_display = nullptr;
};

}  // namespace embedtest
