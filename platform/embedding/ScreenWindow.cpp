#include "ScreenWindow.h"

#include "Desktop.h"
#include "ParentPointer.h"
#include "WindowGraphics.h"

namespace embedding {

ScreenWindow::ScreenWindow(X11Connection& x11) : m_x11(x11) {}

ScreenWindow::~ScreenWindow() {
    if (!m_window) return;
    m_x11.Forget(m_window);
    m_image.reset();
    if (m_x11.Alive()) {
        XDestroyWindow(m_x11.Get(), m_window);
        m_x11.SyncErrors();
    }
}

bool ScreenWindow::ThreadShowsOnScreen() const {
    SIZE size = HeadlessDesktop::GetScreenSize();
    RECT screen{0, 0, size.cx, size.cy};
    DWORD thread = GetCurrentThreadId();
    for (const win32::WindowInfo& info : win32::Desktop::Instance().VisibleWindowsBottomToTop()) {
        if (info.threadId != thread) continue;
        RECT shown{};
        if (IntersectRect(&shown, &info.screenRect, &screen) && IntersectRect(&shown, &shown, &info.clipRect))
            return true;
    }
    return false;
}

void ScreenWindow::Update() {
    if (!m_x11.Alive()) return;
    Display* display = m_x11.Get();
    bool wanted = ThreadShowsOnScreen();
    if (wanted && !m_window) {
        int screen = DefaultScreen(display);
        XSetWindowAttributes a{};
        a.override_redirect = True;
        a.background_pixmap = None;
        a.border_pixel = 0;
        a.event_mask = ExposureMask | PointerMotionMask | ButtonPressMask | ButtonReleaseMask;
        m_window = XCreateWindow(display, RootWindow(display, screen), 0, 0,
                                 static_cast<unsigned>(DisplayWidth(display, screen)),
                                 static_cast<unsigned>(DisplayHeight(display, screen)), 0, DefaultDepth(display, screen),
                                 InputOutput, DefaultVisual(display, screen),
                                 CWOverrideRedirect | CWBackPixmap | CWBorderPixel | CWEventMask, &a);
        m_x11.Listen(m_window, this);
        m_image = std::make_unique<X11Image>(m_x11, m_window, DefaultVisual(display, screen),
                                             DefaultDepth(display, screen));
    }
    if (wanted != m_mapped && m_window) {
        if (wanted) {
            XMapRaised(display, m_window);
            m_whole = true;
        } else {
            XUnmapWindow(display, m_window);
        }
        m_mapped = wanted;
    }
    if (!m_mapped) return;
    gdi::WindowGraphics::Instance().Compose([&](const gdi::Surface& screen, const RECT& changed) {
        m_image->Show(screen, m_whole ? screen.Bounds() : changed);
    });
    m_whole = false;
}

void ScreenWindow::OnX11Event(const XEvent& event) {
    HeadlessDesktop::enMouseButton button;
    switch (event.type) {
    case Expose:
        if (event.xexpose.count == 0) m_whole = true;
        break;
    case MotionNotify:
        HeadlessDesktop::MouseMove(event.xmotion.x, event.xmotion.y);
        break;
    case ButtonPress:
        if (!MouseButtonOf(event.xbutton.button, button)) break;
        RoutePress(POINT{event.xbutton.x, event.xbutton.y}, button,
                   m_presses.IsSecondPress(event.xbutton.button, event.xbutton.time));
        break;
    case ButtonRelease:
        if (!MouseButtonOf(event.xbutton.button, button)) break;
        HeadlessDesktop::MouseMove(event.xbutton.x, event.xbutton.y);
        HeadlessDesktop::MouseUp(button);
        break;
    default:
        break;
    }
}

}  // namespace embedding
