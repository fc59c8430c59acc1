#include "X11Parent.h"

#include "Diagnostics.h"
#include "NativeEmbedding.h"
#include "ParentPointer.h"
#include "ParentWindow.h"

namespace embedding {

namespace {

constexpr long kOwnEvents =
    ExposureMask | PointerMotionMask | ButtonPressMask | ButtonReleaseMask | LeaveWindowMask | StructureNotifyMask;

bool IsBgrTrueColour(const XWindowAttributes& a) {
    return a.c_class == InputOutput && a.visual && a.visual->c_class == TrueColor &&
           (a.depth == 24 || a.depth == 32) && a.visual->red_mask == 0xFF0000 && a.visual->green_mask == 0xFF00 &&
           a.visual->blue_mask == 0xFF;
}

}  // namespace

std::unique_ptr<X11Parent> X11Parent::Create(X11Connection& x11, ::Window host, DWORD& error) {
    Display* display = x11.Get();
    XWindowAttributes attributes{};
    x11.SyncErrors();
    Status got = host ? XGetWindowAttributes(display, host, &attributes) : 0;
    if (!got || x11.SyncErrors() != 0) {
        LogError("CreateX11ParentWindow() ", host, " is not a window on this X server");
        error = ERROR_INVALID_WINDOW_HANDLE;
        return nullptr;
    }
    // One parent per window: a second would take the first one's events.
    if (x11.Listened(host)) {
        LogError("CreateX11ParentWindow() window ", host, " holds a parent already");
        error = ERROR_ALREADY_EXISTS;
        return nullptr;
    }
    if (!IsBgrTrueColour(attributes)) {
        LogError("CreateX11ParentWindow() window ", host, " is not a 24/32-bit true-colour window");
        error = ERROR_NOT_SUPPORTED;
        return nullptr;
    }
    HWND hwnd = CreateParentWindow(attributes.width, attributes.height);
    if (!hwnd) {
        error = GetLastError();
        return nullptr;
    }
    XSetWindowAttributes own{};
    own.background_pixmap = None;  // no flash of a background before the picture
    own.border_pixel = 0;
    own.colormap = attributes.colormap;
    own.bit_gravity = NorthWestGravity;
    own.event_mask = kOwnEvents;
    ::Window ownWindow = XCreateWindow(
        display, host, 0, 0, static_cast<unsigned>(std::max(attributes.width, 1)),
        static_cast<unsigned>(std::max(attributes.height, 1)), 0, attributes.depth, InputOutput, attributes.visual,
        CWBackPixmap | CWBorderPixel | CWColormap | CWBitGravity | CWEventMask, &own);
    XSelectInput(display, host, StructureNotifyMask);
    XMapWindow(display, ownWindow);
    if (x11.SyncErrors() != 0) {
        LogError("CreateX11ParentWindow() cannot make a window inside ", host);
        DestroyWindow(hwnd);
        error = ERROR_INVALID_WINDOW_HANDLE;
        return nullptr;
    }
    return std::unique_ptr<X11Parent>(
        new X11Parent(x11, host, ownWindow, hwnd, attributes.visual, attributes.depth));
}

X11Parent::X11Parent(X11Connection& x11, ::Window host, ::Window own, HWND hwnd, Visual* visual, int depth)
    : m_x11(x11),
      m_host(host),
      m_own(own),
      m_hwnd(hwnd),
      m_compositor(hwnd),
      m_image(x11, own, visual, depth) {
    m_x11.Listen(m_host, this);
    m_x11.Listen(m_own, this);
}

X11Parent::~X11Parent() {
    m_x11.Forget(m_host);
    m_x11.Forget(m_own);
    if (m_hostGone || !m_x11.Alive()) return;
    // The host's window stays the host's: only ours goes, and our interest in it.
    Display* display = m_x11.Get();
    XDestroyWindow(display, m_own);
    XSelectInput(display, m_host, NoEventMask);
    m_x11.SyncErrors();
}

void X11Parent::Present() {
    if (m_hostGone) return;
    m_compositor.Compose(m_whole, [&](const gdi::Surface& picture, const RECT& changed) {
        m_image.Show(picture, changed);
    });
    m_whole = false;
}

void X11Parent::OnHostResized(int width, int height) {
    RECT r{};
    GetClientRect(m_hwnd, &r);
    if (r.right == width && r.bottom == height) return;
    XResizeWindow(m_x11.Get(), m_own, static_cast<unsigned>(std::max(width, 1)),
                  static_cast<unsigned>(std::max(height, 1)));
    SetWindowPos(m_hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_whole = true;
}

void X11Parent::OnX11Event(const XEvent& event) {
    HeadlessDesktop::enMouseButton button;
    switch (event.type) {
    case ConfigureNotify:
        if (event.xconfigure.window == m_host) OnHostResized(event.xconfigure.width, event.xconfigure.height);
        break;
    case DestroyNotify:
        if (event.xdestroywindow.window == m_host || event.xdestroywindow.window == m_own) m_hostGone = true;
        break;
    case Expose:
        if (event.xexpose.count == 0) m_whole = true;
        break;
    case MotionNotify:
        RouteParentPointer(m_hwnd, NATIVE_POINTER_MOVE, event.xmotion.x, event.xmotion.y);
        break;
    case ButtonPress:
        if (MouseButtonOf(event.xbutton.button, button))
            RouteParentPress(m_hwnd, event.xbutton.x, event.xbutton.y, button,
                             m_presses.IsSecondPress(event.xbutton.button, event.xbutton.time));
        else
            RouteParentWheel(m_hwnd, event.xbutton.button, event.xbutton.x, event.xbutton.y);
        break;
    case ButtonRelease:
        if (MouseButtonOf(event.xbutton.button, button))
            RouteParentPointer(m_hwnd, NATIVE_POINTER_UP, event.xbutton.x, event.xbutton.y, button);
        break;
    case LeaveNotify:
        if (event.xcrossing.mode == NotifyNormal && event.xcrossing.detail != NotifyInferior)
            RouteParentPointer(m_hwnd, NATIVE_POINTER_LEAVE, 0, 0);
        break;
    default:
        break;
    }
}

}  // namespace embedding
