#pragma once
// Embedding our windows in another program's user interface, driven from
// that program's own main loop.
//
// Parents: an X11 parent wraps a window of the host's toolkit (its XID) as an
// HWND; an offscreen parent hands its composed picture to a callback. Either
// is a window of our layer like any other: create children under it (the
// control's window, say), and DestroyWindow(parent) ends it and them. What
// its children draw (and the popups they own) is composed for that parent
// alone and shown in the X window, or passed to the callback; pointer input
// reaches the child under the point as real input would, with the usual
// double-click rules. A child that leaves such a parent for the desktop (full
// screen) is shown in an X window of its own covering the X screen.
//
// Main loop: the host's thread owns the parents and their children, and
// runs every message handler. GetMessageWakeupFd() is readable whenever that
// thread has work (posted or sent messages, paints, due timers, X events,
// pictures to show); the host adds it to its loop (g_unix_fd_add,
// QSocketNotifier) and calls DispatchPendingMessages() when it fires.
//
// Threads: every function here on the thread that owns the parent (the host
// thread), except GetMessageWakeupFd, which names the calling thread's queue.
#include "winuser.h"

#ifdef __cplusplus
extern "C" {
#endif

// Wraps the host's X window (an XID on the X server named by DISPLAY) as a
// parent that follows its size (a child that filled it keeps filling it,
// with its WM_SIZE, as the toolkit resizes it) and its mouse input. The X
// window must stay the host's: it is never destroyed here; when the host
// destroys it (or its X server goes away), the parent and its children end
// (WM_DESTROY reaches them). NULL on failure (no X server, not a window, a
// window that holds a parent of this thread already), with GetLastError set.
HWND WINAPI CreateX11ParentWindow(unsigned long x11Window);

// Called on the owner thread with the composed picture (32-bit B,G,R,X rows,
// top row first) whenever it changes; the dirty rectangle is what changed
// since the last call. The pixels are valid only during the call.
typedef void (*OffscreenFrameCallback)(void* user, const unsigned char* bgra, int stride, int width, int height,
                                       int dirtyX, int dirtyY, int dirtyW, int dirtyH);

// A parent of width x height whose composed picture goes to onFrame. NULL
// (ERROR_INVALID_PARAMETER) for a missing callback or a size below 1 x 1.
HWND WINAPI CreateOffscreenParentWindow(int width, int height, OffscreenFrameCallback onFrame, void* user);

// New size for an offscreen parent (its children see WM_SIZE of the parent
// as when a container resizes it). FALSE for another kind of window.
BOOL WINAPI ResizeOffscreenParentWindow(HWND parent, int width, int height);

enum {
    NATIVE_POINTER_MOVE,
    NATIVE_POINTER_DOWN,
    NATIVE_POINTER_UP,
    NATIVE_POINTER_DOUBLE,
    NATIVE_POINTER_LEAVE,
    NATIVE_POINTER_RIGHT_DOWN,
    NATIVE_POINTER_RIGHT_UP,
};

// Pointer input for an offscreen parent at (x, y) of its client area, routed
// to the child under the point (or the capture window). DOWN, UP and DOUBLE
// are the left button, RIGHT_DOWN and RIGHT_UP the right one. A
// NATIVE_POINTER_DOUBLE is a second press that is a double click whatever
// the timing (WM_LBUTTONDBLCLK on a CS_DBLCLKS window, else a press). FALSE
// (ERROR_INVALID_PARAMETER) for an unknown kind.
BOOL WINAPI InjectParentPointer(HWND parent, int kind, int x, int y);

// Mouse wheel input for an offscreen parent: the pointer moves to (x, y) of
// its client area and `notches` steps turn the wheel, positive away from the
// user, as one WM_MOUSEWHEEL of notches * WHEEL_DELTA to the window under the
// point (or the capture window). FALSE
// (ERROR_INVALID_PARAMETER) for 0 notches or more than
// NATIVE_WHEEL_MAX_NOTCHES either way (a rotation that still fits
// WM_MOUSEWHEEL's signed 16 bits).
enum { NATIVE_WHEEL_MAX_NOTCHES = 100 };
BOOL WINAPI InjectParentWheel(HWND parent, int x, int y, int notches);

// A descriptor that polls readable whenever the calling thread has work
// waiting (see above). It stays valid for the thread's lifetime; do not read
// from or close it. -1 on failure.
int WINAPI GetMessageWakeupFd(void);

// Dispatches everything of the calling thread that is due now (X events,
// posted and sent messages, paints, due timers, pictures to show) without
// blocking, and rearms the descriptor. Returns the number of messages
// dispatched. A WM_QUIT stops it and stays queued.
int WINAPI DispatchPendingMessages(void);

#ifdef __cplusplus
}
#endif
