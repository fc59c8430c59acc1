/*
 * Reads one pixel of an X server's root window over its own short connection; failure gives ~0ul,
 * which no 24-bit colour can equal.
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

unsigned long RootPixel(const std::string& displayName, int x, int y) {
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display) return ~0ul;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    unsigned long pixel = image ? XGetPixel(image, 0, 0) & 0xFFFFFF : ~0ul;
    if (image) XDestroyImage(image);
    XCloseDisplay(display);
    return pixel;
}
