#include "X11TestScreen.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>

namespace testsupport {

X11TestScreen::~X11TestScreen() {
    if (m_host) XCloseDisplay(m_host);
}

bool X11TestScreen::Start(std::string& why, const std::string& screen, const std::vector<std::string>& options) {
    if (!m_server.Start(why, screen, options)) return false;
    m_host = XOpenDisplay(m_server.Display().c_str());
    if (!m_host) {
        why = "the X server at " + m_server.Display() + " does not answer";
        return false;
    }
    setenv("DISPLAY", m_server.Display().c_str(), 1);
    return true;
}

Window X11TestScreen::CreateWindow(int x, int y, int width, int height) {
    Window w = XCreateSimpleWindow(m_host, DefaultRootWindow(m_host), x, y, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), 0, 0, 0x00FF00);
    XMapWindow(m_host, w);
    XSync(m_host, False);
    return w;
}

void X11TestScreen::DestroyWindow(Window window) {
    XDestroyWindow(m_host, window);
    XSync(m_host, False);
}

void X11TestScreen::ResizeWindow(Window window, int width, int height) {
    XResizeWindow(m_host, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(m_host, False);
}

void X11TestScreen::RequestClose(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_host, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_host, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_host, window, False, NoEventMask, &event);
    XSync(m_host, False);
}

ScreenRect X11TestScreen::Place(Window window) {
    XWindowAttributes attributes{};
    Window child = 0;
    ScreenRect rect;
    if (!XGetWindowAttributes(m_host, window, &attributes) ||
        !XTranslateCoordinates(m_host, window, DefaultRootWindow(m_host), 0, 0, &rect.x, &rect.y, &child))
        return ScreenRect{};
    rect.width = attributes.width;
    rect.height = attributes.height;
    return rect;
}

int X11TestScreen::Width() const { return DisplayWidth(m_host, DefaultScreen(m_host)); }

int X11TestScreen::Height() const { return DisplayHeight(m_host, DefaultScreen(m_host)); }

bool X11TestScreen::Near(unsigned long a, unsigned long b, int tolerance) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

bool X11TestScreen::Filled(const ScreenRect& rect, unsigned long colour) {
    if (rect.width <= 16 || rect.height <= 16) return false;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            if (!Near(Pixel(rect.x + 8 + (rect.width - 17) * i / 4, rect.y + 8 + (rect.height - 17) * j / 4), colour))
                return false;
    return true;
}

unsigned long X11TestScreen::Pixel(int x, int y) {
    XImage* image = XGetImage(m_host, DefaultRootWindow(m_host), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return ~0ul;
    unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

void X11TestScreen::MoveTo(int x, int y) {
    XTestFakeMotionEvent(m_host, -1, x, y, 0);
    XSync(m_host, False);
}

void X11TestScreen::Click(int x, int y, unsigned button) {
    XTestFakeMotionEvent(m_host, -1, x, y, 0);
    XTestFakeButtonEvent(m_host, button, True, 0);
    XTestFakeButtonEvent(m_host, button, False, 0);
    XSync(m_host, False);
}

void X11TestScreen::DoubleClick(int x, int y) {
    Click(x, y);
    Click(x, y);
}

}  // namespace testsupport
