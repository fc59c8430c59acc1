#pragma once
// What one host thread embeds: its parents (X11 and offscreen), its X
// connection and the full-screen window, and the dispatch that serves them
// from the host's main loop.
//
// Threads: one instance per thread (thread_local), used only by that thread.
// Pictures drawn on other threads (the decode threads present into windows)
// reach it through the draw hook, which wakes every thread that has parents.
#include <memory>
#include <vector>

#include "EmbeddedParent.h"
#include "ThreadQueue.h"

namespace embedding {

class X11Connection;
class ScreenWindow;

class EmbeddingThread {
public:
    static EmbeddingThread& Current();
    ~EmbeddingThread();

    // The thread's X connection, opened on first use (and the screen made
    // the X screen's size); null with `error` set when there is no X server.
    X11Connection* X11(DWORD& error);
    // True when the connection is open and its server has gone away.
    bool ConnectionBroken() const;
    void Add(std::unique_ptr<IEmbeddedParent> parent);
    IEmbeddedParent* Find(HWND hwnd);
    // From the parent window's WM_DESTROY: its presenter ends, and the X
    // connection with the last X11 parent.
    void OnParentDestroyed(HWND hwnd);

    int WakeupFd();
    // X events, posted and sent messages, paints, due timers, then the
    // pictures; rearms the wakeup descriptor. Returns the messages dispatched.
    int Dispatch();

private:
    EmbeddingThread();
    void ProcessX11Events();
    void DestroyGoneParents();
    void DropBrokenConnection();
    // The screen window, the connection's wakeup source and the connection.
    void CloseConnection();
    int PumpMessages();
    void PresentAll();

    std::shared_ptr<win32::ThreadQueue> m_queue;
    // Declared first, so the parents and the screen window end before it.
    std::unique_ptr<X11Connection> m_x11;
    std::vector<std::unique_ptr<IEmbeddedParent>> m_parents;
    std::unique_ptr<ScreenWindow> m_screen;
    bool m_drawHookRegistered = false;
};

}  // namespace embedding
