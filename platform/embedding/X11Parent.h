#pragma once
// An embedded parent inside a window of the host's toolkit. It draws into an
// X window of its own made inside the host's (so neither the toolkit's
// painting nor its input selection gets in the way), keeps that window the
// host window's size, and feeds the pointer events of it to the desktop's
// input. When the host destroys its window (or its X server goes away),
// HostGone turns true.
//
// Threads: the connection's thread (the owner of the parent window) only.
#include <memory>

#include "EmbeddedParent.h"
#include "ParentCompositor.h"
#include "X11Image.h"
#include "XPressTiming.h"

namespace embedding {

class X11Parent final : public IEmbeddedParent, private IX11EventCallback {
public:
    // Null with `error` set: ERROR_INVALID_WINDOW_HANDLE when host is not a
    // window, ERROR_ALREADY_EXISTS when it holds a parent of this thread
    // already, ERROR_NOT_SUPPORTED when its visual is not 24/32-bit true colour.
    static std::unique_ptr<X11Parent> Create(X11Connection& x11, ::Window host, DWORD& error);
    ~X11Parent() override;

    HWND Window() const override { return m_hwnd; }
    void Present() override;
    bool HostGone() const override { return m_hostGone || !m_x11.Alive(); }

private:
    X11Parent(X11Connection& x11, ::Window host, ::Window own, HWND hwnd, Visual* visual, int depth);
    void OnX11Event(const XEvent& event) override;
    void OnHostResized(int width, int height);

    X11Connection& m_x11;
    ::Window m_host;
    ::Window m_own;
    HWND m_hwnd;
    ParentCompositor m_compositor;
    X11Image m_image;
    XPressTiming m_presses;
    bool m_whole = true;  // the window needs all of the picture again (exposed)
    bool m_hostGone = false;
};

}  // namespace embedding
