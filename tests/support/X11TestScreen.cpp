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

}  // namespace testsupport
