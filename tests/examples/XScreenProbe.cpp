#include "XScreenProbe.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>

namespace embedtest {

bool Rgb::Near(const Rgb& other, int tolerance) const {
    return std::abs(r - other.r) <= tolerance && std::abs(g - other.g) <= tolerance &&
           std::abs(b - other.b) <= tolerance;
}

XScreenProbe::XScreenProbe(const std::string& display) : m_display(XOpenDisplay(display.c_str())) {}

XScreenProbe::~XScreenProbe() {
    if (m_display) XCloseDisplay(m_display);
}

Rgb XScreenProbe::Pixel(int x, int y) {
    XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return Rgb{-1000, -1000, -1000};
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return Rgb{static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
               static_cast<int>(pixel & 0xFF)};
}

bool XScreenProbe::Filled(const ScreenRect& rect, const Rgb& colour) {
    if (rect.width <= 16 || rect.height <= 16) return false;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            if (!Pixel(rect.x + 8 + (rect.width - 17) * i / 4, rect.y + 8 + (rect.height - 17) * j / 4).Near(colour))
                return false;
    return true;
}

ScreenRect XScreenProbe::Place(unsigned long window) {
    XWindowAttributes attributes{};
    Window child = 0;
    ScreenRect rect;
    if (!XGetWindowAttributes(m_display, window, &attributes) ||
        !XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &rect.x, &rect.y, &child))
        return ScreenRect{};
    rect.width = attributes.width;
    rect.height = attributes.height;
    return rect;
}

int XScreenProbe::ScreenWidth() const { return DisplayWidth(m_display, DefaultScreen(m_display)); }
int XScreenProbe::ScreenHeight() const { return DisplayHeight(m_display, DefaultScreen(m_display)); }

void XScreenProbe::MoveTo(int x, int y) {
    XTestFakeMotionEvent(m_display, DefaultScreen(m_display), x, y, CurrentTime);
    XFlush(m_display);
}

void XScreenProbe::Click(int x, int y) {
    MoveTo(x, y);
    XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
    XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
    XFlush(m_display);
}

void XScreenProbe::DoubleClick(int x, int y) {
    Click(x, y);
    Click(x, y);
}

void XScreenProbe::Resize(unsigned long window, int width, int height) {
    XResizeWindow(m_display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(m_display);
}

void XScreenProbe::RequestClose(unsigned long window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_display, window, False, NoEventMask, &event);
    XFlush(m_display);
}

}  // namespace embedtest
