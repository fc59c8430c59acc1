#pragma once
// One thread's connection to the X server named by DISPLAY: its descriptor
// is a source of the thread's wakeup descriptor, its events go to the
// windows that listen for them. X errors never end the process: they are
// recorded per connection and read with SyncErrors; after an I/O error
// (the server went away) the connection is marked dead and left alone.
//
// Threads: made, used and destroyed on one thread only.
#include <X11/Xlib.h>

#include <memory>
#include <unordered_map>

#include "windows.h"

namespace embedding {

class IX11EventCallback {
public:
    virtual void OnX11Event(const XEvent& event) = 0;

protected:
    virtual ~IX11EventCallback() = default;
};

class X11Connection {
public:
    // Null with ERROR_DEVICE_NOT_CONNECTED when no X server answers.
    static std::unique_ptr<X11Connection> Open(DWORD& error);
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    Display* Get() const { return m_display; }
    int Fd() const { return ConnectionNumber(m_display); }
    bool HasShm() const { return m_hasShm; }
    bool Alive() const;

    // Events whose window is `window` go to callback until Forget.
    void Listen(Window window, IX11EventCallback* callback);
    void Forget(Window window);
    bool Listened(Window window) const { return m_listeners.count(window) != 0; }
    // Hands on every event that is queued or readable now.
    void ProcessEvents();
    // Events Xlib has read but nobody took yet (the descriptor will not show them).
    bool HasQueuedEvents() const;
    // A round trip; the first error code since the last call, 0 for none.
    int SyncErrors();

private:
    explicit X11Connection(Display* display);

    Display* m_display;
    bool m_hasShm = false;
    std::unordered_map<Window, IX11EventCallback*> m_listeners;
};

}  // namespace embedding
