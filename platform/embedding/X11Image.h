#pragma once
// Shows 32-bit B,G,R,X pictures in one X window: the rectangles that changed
// go through a shared-memory image (MIT-SHM) when the server offers it for
// this client, else through plain XPutImage. Each shared-memory put is
// waited for, so the segment is never rewritten while the server reads it.
//
// Threads: the connection's thread only.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include "Surface.h"
#include "X11Connection.h"

namespace embedding {

class X11Image {
public:
    X11Image(X11Connection& x11, Window window, Visual* visual, int depth);
    ~X11Image();
    X11Image(const X11Image&) = delete;
    X11Image& operator=(const X11Image&) = delete;

    // Puts `area` of picture at the same place in the window.
    void Show(const gdi::Surface& picture, const RECT& area);

private:
    bool Resize(int width, int height);
    bool MakeShared(int width, int height);
    bool MakePlain(int width, int height);
    void Release();

    X11Connection& m_x11;
    Window m_window;
    Visual* m_visual;
    int m_depth;
    GC m_gc;
    XImage* m_image = nullptr;
    XShmSegmentInfo m_shm{};
    bool m_shmAttached = false;
    bool m_shmRefused = false;  // the server refused it once: plain from then on
};

}  // namespace embedding
