#include "X11Connection.h"

#include <X11/extensions/XShm.h>

#include <mutex>
#include <unordered_map>

#include "Diagnostics.h"

namespace embedding {

namespace {

// Per display of ours: the first error since the last SyncErrors, and
// whether the connection broke. Guarded by its lock: Xlib's handlers are
// process-wide. The handlers that were installed before ours (the host
// toolkit's, say GTK's error traps) keep serving every other display.
struct ErrorTable {
    std::mutex lock;
    std::unordered_map<Display*, int> firstError;
    std::unordered_map<Display*, bool> dead;
    XErrorHandler previousError = nullptr;
    XIOErrorHandler previousIoError = nullptr;
};
ErrorTable& Errors() {
    static auto* table = new ErrorTable();
    return *table;
}

int RecordError(Display* display, XErrorEvent* event) {
    ErrorTable& table = Errors();
    XErrorHandler previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(table.lock);
        auto it = table.firstError.find(display);
        if (it != table.firstError.end()) {
            if (it->second == 0) it->second = event->error_code;
            return 0;
        }
        previous = table.previousError;
    }
    return previous ? previous(display, event) : 0;
}

// Ours return, so that the exit handler marks the connection dead instead
// of ending the process; the host's go on to the host's handler.
int RecordIoError(Display* display) {
    ErrorTable& table = Errors();
    XIOErrorHandler previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(table.lock);
        if (table.dead.count(display)) return 0;
        previous = table.previousIoError;
    }
    return previous ? previous(display) : 0;
}

void MarkDead(Display* display, void*) {
    ErrorTable& table = Errors();
    std::lock_guard<std::mutex> lock(table.lock);
    table.dead[display] = true;
    LogError("X11Connection: the X server connection broke; embedded views there stop showing");
}

void InstallHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        ErrorTable& table = Errors();
        XErrorHandler previousError = XSetErrorHandler(RecordError);
        XIOErrorHandler previousIoError = XSetIOErrorHandler(RecordIoError);
        std::lock_guard<std::mutex> lock(table.lock);
        table.previousError = previousError;
        table.previousIoError = previousIoError;
    });
}

}  // namespace

std::unique_ptr<X11Connection> X11Connection::Open(DWORD& error) {
    InstallHandlers();
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        LogError("X11Connection::Open() no X server (DISPLAY is not set or does not answer)");
        error = ERROR_DEVICE_NOT_CONNECTED;
        return nullptr;
    }
    return std::unique_ptr<X11Connection>(new X11Connection(display));
}

X11Connection::X11Connection(Display* display) : m_display(display) {
    XSetIOErrorExitHandler(m_display, MarkDead, nullptr);
    {
        ErrorTable& table = Errors();
        std::lock_guard<std::mutex> lock(table.lock);
        table.firstError[m_display] = 0;
        table.dead[m_display] = false;
    }
    m_hasShm = XShmQueryExtension(m_display) == True;
}

X11Connection::~X11Connection() {
    // A broken connection is left open: Xlib cannot close it safely. The
    // display stays in the table while it closes, so that a server gone in
    // the meantime is taken as ours and does not end the process.
    if (Alive()) XCloseDisplay(m_display);
    ErrorTable& table = Errors();
    std::lock_guard<std::mutex> lock(table.lock);
    table.firstError.erase(m_display);
    table.dead.erase(m_display);
}

bool X11Connection::Alive() const {
    ErrorTable& table = Errors();
    std::lock_guard<std::mutex> lock(table.lock);
    auto it = table.dead.find(m_display);
    return it != table.dead.end() && !it->second;
}

void X11Connection::Listen(Window window, IX11EventCallback* callback) { m_listeners[window] = callback; }

void X11Connection::Forget(Window window) { m_listeners.erase(window); }

void X11Connection::ProcessEvents() {
    while (Alive() && XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        auto it = m_listeners.find(event.xany.window);
        if (it != m_listeners.end()) it->second->OnX11Event(event);
    }
}

bool X11Connection::HasQueuedEvents() const { return Alive() && XQLength(m_display) > 0; }

int X11Connection::SyncErrors() {
    if (!Alive()) return BadImplementation;
    XSync(m_display, False);
    ErrorTable& table = Errors();
    std::lock_guard<std::mutex> lock(table.lock);
    int code = table.firstError[m_display];
    table.firstError[m_display] = 0;
    return code;
}

}  // namespace embedding
