#pragma once
// An Xvfb screen for the embedding tests and a host's own connection to it,
// as a toolkit has: the host's windows, pixels read back from the server
// (XGetImage of the root window) and pointer input sent through XTest, as a
// person's pointer would arrive. DISPLAY names the screen while it lives.
//
// Threads: the test's thread only.
//
// Include it after GoogleTest: Xlib's macros (None, Bool) break its templates.
#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "XvfbServer.h"

namespace testsupport {

// A window's place on the screen, in root coordinates.
struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
};

class X11TestScreen {
public:
    X11TestScreen() = default;
    ~X11TestScreen();
    X11TestScreen(const X11TestScreen&) = delete;
    X11TestScreen& operator=(const X11TestScreen&) = delete;

    // False with `why` when the server cannot start or be reached; options
    // as for XvfbServer::Start.
    bool Start(std::string& why, const std::string& screen = "640x480x24",
               const std::vector<std::string>& options = {});
    Display* Host() const { return m_host; }

    // A mapped top-level window of the host at (x, y), the server's own
    // green background until something draws there.
    Window CreateWindow(int x, int y, int width, int height);
    void DestroyWindow(Window window);
    // A new size for any top-level window, the host's or another program's,
    // as the window manager gives it.
    void ResizeWindow(Window window, int width, int height);
    // What a window manager sends a top-level window when the user closes it.
    void RequestClose(Window window);
    // Where a window of the screen (any client's) lies, while it exists.
    ScreenRect Place(Window window);
    int Width() const;
    int Height() const;

    // The colour the server shows at (x, y) of the screen, 0xRRGGBB.
    unsigned long Pixel(int x, int y);
    // Whether two 0xRRGGBB colours are within `tolerance` in each channel.
    static bool Near(unsigned long a, unsigned long b, int tolerance = 40);
    // Whether every sampled point of `rect` (a 5 x 5 grid inside a margin
    // of 8 pixels) is near `colour`; false for a rectangle too small for it.
    bool Filled(const ScreenRect& rect, unsigned long colour);

    void MoveTo(int x, int y);
    // A press and release of an X button (1 left, 3 right, 4 and 5 the
    // wheel's steps) at (x, y).
    void Click(int x, int y, unsigned button = 1);
    // Two left clicks at (x, y), as quickly as a person makes a double click.
    void DoubleClick(int x, int y);

private:
    XvfbServer m_server;
    Display* m_host = nullptr;
};

}  // namespace testsupport
