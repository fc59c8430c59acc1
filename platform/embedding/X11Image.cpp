#include "X11Image.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>

#include "Diagnostics.h"

namespace embedding {

X11Image::X11Image(X11Connection& x11, Window window, Visual* visual, int depth)
    : m_x11(x11), m_window(window), m_visual(visual), m_depth(depth) {
    m_gc = XCreateGC(m_x11.Get(), m_window, 0, nullptr);
    m_shmRefused = !m_x11.HasShm();
}

X11Image::~X11Image() {
    Release();
    if (m_x11.Alive()) XFreeGC(m_x11.Get(), m_gc);
}

void X11Image::Release() {
    if (!m_image) return;
    Display* display = m_x11.Get();
    if (m_shmAttached) {
        if (m_x11.Alive()) {
            XShmDetach(display, &m_shm);
            m_x11.SyncErrors();
        }
        XDestroyImage(m_image);  // the data is the segment's: detached below
        shmdt(m_shm.shmaddr);
        m_shmAttached = false;
    } else {
        XDestroyImage(m_image);  // frees the malloc'd rows
    }
    m_image = nullptr;
}

bool X11Image::MakeShared(int width, int height) {
    Display* display = m_x11.Get();
    m_image = XShmCreateImage(display, m_visual, static_cast<unsigned>(m_depth), ZPixmap, nullptr, &m_shm,
                              static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!m_image) return false;
    m_shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(m_image->bytes_per_line) * height, IPC_CREAT | 0600);
    m_shm.shmaddr = m_shm.shmid < 0 ? reinterpret_cast<char*>(-1) : static_cast<char*>(shmat(m_shm.shmid, nullptr, 0));
    if (m_shm.shmaddr == reinterpret_cast<char*>(-1)) {
        if (m_shm.shmid >= 0) shmctl(m_shm.shmid, IPC_RMID, nullptr);
        m_image->data = nullptr;
        XDestroyImage(m_image);
        m_image = nullptr;
        return false;
    }
    m_image->data = m_shm.shmaddr;
    m_shm.readOnly = False;
    m_x11.SyncErrors();
    XShmAttach(display, &m_shm);
    bool attached = m_x11.SyncErrors() == 0;
    shmctl(m_shm.shmid, IPC_RMID, nullptr);  // freed once both sides detach
    if (!attached) {
        m_image->data = nullptr;
        XDestroyImage(m_image);
        shmdt(m_shm.shmaddr);
        m_image = nullptr;
        return false;
    }
    m_shmAttached = true;
    return true;
}

bool X11Image::MakePlain(int width, int height) {
    int stride = width * 4;
    char* data = static_cast<char*>(std::calloc(static_cast<size_t>(stride), static_cast<size_t>(height)));
    if (!data) return false;
    m_image = XCreateImage(m_x11.Get(), m_visual, static_cast<unsigned>(m_depth), ZPixmap, 0, data,
                           static_cast<unsigned>(width), static_cast<unsigned>(height), 32, stride);
    if (!m_image) std::free(data);
    return m_image != nullptr;
}

bool X11Image::Resize(int width, int height) {
    if (m_image && m_image->width == width && m_image->height == height) return true;
    Release();
    if (!m_shmRefused && !MakeShared(width, height)) {
        LogInfo("X11Image: the X server refuses shared memory here; pictures go through XPutImage");
        m_shmRefused = true;
    }
    if (!m_image && !MakePlain(width, height)) return false;
    // The picture's bytes are B,G,R,X: only a 32-bit little-endian layout takes them as they are.
    if (m_image->bits_per_pixel != 32 || m_image->byte_order != LSBFirst) {
        LogError("X11Image: the window's pixel layout is not 32-bit B,G,R; nothing is shown");
        Release();
        return false;
    }
    return true;
}

void X11Image::Show(const gdi::Surface& picture, const RECT& area) {
    if (!m_x11.Alive() || !Resize(picture.width, picture.height)) return;
    RECT part = gdi::Intersect(area, picture.Bounds());
    if (gdi::IsEmpty(part)) return;
    int width = part.right - part.left;
    for (int y = part.top; y < part.bottom; ++y) {
        const auto* from = reinterpret_cast<const uint32_t*>(picture.Row(y)) + part.left;
        auto* to = reinterpret_cast<uint32_t*>(m_image->data + static_cast<ptrdiff_t>(y) * m_image->bytes_per_line) +
                   part.left;
        // Opaque, for windows of a 32-bit visual that read the fourth byte.
        for (int x = 0; x < width; ++x)
            to[x] = from[x] | 0xFF000000u;
    }
    Display* display = m_x11.Get();
    auto w = static_cast<unsigned>(width), h = static_cast<unsigned>(part.bottom - part.top);
    if (m_shmAttached) {
        XShmPutImage(display, m_window, m_gc, m_image, part.left, part.top, part.left, part.top, w, h, False);
        XSync(display, False);
    } else {
        XPutImage(display, m_window, m_gc, m_image, part.left, part.top, part.left, part.top, w, h);
        XFlush(display);
    }
}

}  // namespace embedding
