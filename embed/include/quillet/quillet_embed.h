/*
 * Quillet views inside an application of any toolkit: plain C, opaque
 * handles, usable from C, C++ and Python ctypes.
 *
 * Each view is the Quillet control itself, created by its class id through
 * the registry (register the control once with `regsvr libquillet.so`) and
 * activated in place in a window of the host: an X11 window of the host's
 * toolkit, or an offscreen window whose pictures the host is handed and
 * draws itself.
 *
 * Threads: every function is called on one thread, the host's main-loop
 * thread: the one that created the first view (or first asked for the wakeup
 * descriptor, or first dispatched). Calls from any other thread fail with QUILLET_E_THREAD and
 * change nothing. Callbacks (pictures, events) run on that thread, from
 * inside quillet_dispatch or a view call.
 *
 * Main loop: add quillet_wakeup_fd() to the host's loop as a readable
 * descriptor and call quillet_dispatch() when it is readable; it runs every
 * window message, timer and notice that is due and never blocks.
 *
 * Errors: functions returning int give 0 (or 1 where noted) on success and a
 * negative QUILLET_E_* code on failure; functions returning a pointer give
 * NULL on failure. quillet_last_error() then says what was wrong.
 */
#ifndef QUILLET_EMBED_H
#define QUILLET_EMBED_H

#if defined(__GNUC__)
#define QUILLET_EMBED_API __attribute__((visibility("default")))
#else
#define QUILLET_EMBED_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One embedded view. */
typedef struct quillet_view quillet_view;

/* Results (negative codes are failures). */
enum {
    QUILLET_OK = 0,
    QUILLET_FALSE = 1,                /* the control's method answered S_FALSE */
    QUILLET_E_INVALID = -1,           /* a null or out-of-range argument */
    QUILLET_E_NO_VIEW = -2,           /* a null, unknown or destroyed view */
    QUILLET_E_THREAD = -3,            /* called from another thread */
    QUILLET_E_UNKNOWN_METHOD = -4,    /* no such method of the control */
    QUILLET_E_ARGUMENT_COUNT = -5,    /* the method takes another number of arguments */
    QUILLET_E_ARGUMENT_TYPE = -6,     /* an argument does not convert to the method's type */
    QUILLET_E_FAILED = -7             /* the control or the platform failed */
};

/* Pointer input of an offscreen view: DOWN, UP and DOUBLE are the left
 * button, RIGHT_DOWN and RIGHT_UP the right one. */
enum {
    QUILLET_POINTER_MOVE = 0,
    QUILLET_POINTER_DOWN = 1,
    QUILLET_POINTER_UP = 2,
    QUILLET_POINTER_DOUBLE = 3,
    QUILLET_POINTER_LEAVE = 4,
    QUILLET_POINTER_RIGHT_DOWN = 5,
    QUILLET_POINTER_RIGHT_UP = 6
};

/* The composed picture of an offscreen view, after each change: width x
 * height pixels, 4 bytes each (blue, green, red, unused), rows `stride`
 * bytes apart; the rectangle that changed since the last call. The bytes are
 * valid only during the call. */
typedef void (*quillet_frame_cb)(void* user, const unsigned char* bgra, int stride, int width, int height,
                                 int dirty_x, int dirty_y, int dirty_w, int dirty_h);

/* The control's EventAction: its type, value and description (UTF-8, valid
 * only during the call). */
typedef void (*quillet_event_cb)(void* user, long type, long value, const char* desc);

/* A view filling the X11 window `x11_window` (on the X server of $DISPLAY)
 * and following its size; NULL on failure. */
QUILLET_EMBED_API quillet_view* quillet_view_create_x11(unsigned long x11_window);

/* A view of width x height pixels drawn offscreen; on_frame (not NULL) gets
 * its pictures. NULL on failure. */
QUILLET_EMBED_API quillet_view* quillet_view_create_offscreen(int width, int height, quillet_frame_cb on_frame, void* user);

/* Pointer input for an offscreen view, in its pixels; `kind` is one of
 * QUILLET_POINTER_*. */
QUILLET_EMBED_API void quillet_view_pointer(quillet_view* view, int kind, int x, int y);

/* Mouse wheel input for an offscreen view: the pointer at (x, y) of its
 * pixels and `notches` steps of the wheel, positive away from the user
 * (zooming in where digital zoom is on), negative towards; 0, or
 * QUILLET_E_INVALID for 0 notches or more than 100 either way. */
QUILLET_EMBED_API int quillet_view_wheel(quillet_view* view, int x, int y, int notches);

/* A new size for an offscreen view (an X11 view follows its window). */
QUILLET_EMBED_API int quillet_view_resize(quillet_view* view, int width, int height);

/* Calls the control's method `method` (PushParameter, PlayVod, VideoWidth,
 * ...) with argc UTF-8 texts, each converted to the type of its parameter.
 * 0 for S_OK, 1 for S_FALSE, negative for an error. When result is not NULL
 * it receives the method's out value as UTF-8 text (free it with
 * quillet_free), or NULL when the method has none or the call failed. */
QUILLET_EMBED_API int quillet_view_call(quillet_view* view, const char* method, int argc, const char* const* argv, char** result);

/* Sets (or, with cb NULL, removes) the receiver of the view's events. */
QUILLET_EMBED_API void quillet_view_set_event_callback(quillet_view* view, quillet_event_cb cb, void* user);

/* Ends the view's run and removes it; the handle is invalid afterwards. */
QUILLET_EMBED_API void quillet_view_destroy(quillet_view* view);

/* A descriptor that is readable while the host's thread has window messages,
 * timers or notices due; -1 on failure. */
QUILLET_EMBED_API int quillet_wakeup_fd(void);

/* Runs everything that is due without blocking. */
QUILLET_EMBED_API void quillet_dispatch(void);

/* Frees a text handed out by this library. */
QUILLET_EMBED_API void quillet_free(void* text);

/* Log lines of every Quillet library in the process, for a host that keeps
 * its own log: level 0 error, 1 warning, 2 info, 3 debug; component names
 * the library part ("control", "durnel", "voram", "hik", ...); text has no
 * line end. Only lines that pass the levels (QUILLET_LOG, or
 * quillet_set_log_levels) arrive. Called on whichever thread logs, one call
 * at a time; the callback must not call into Quillet. NULL sends the lines
 * back to standard output and standard error. Unlike the view functions,
 * these two may be called from any thread. */
typedef void (*quillet_log_cb)(void* user, int level, const char* component, const char* text);
QUILLET_EMBED_API void quillet_set_log_callback(quillet_log_cb cb, void* user);

/* Replaces the levels, in QUILLET_LOG's form ("error", "info,durnel:debug");
 * 0, or QUILLET_E_INVALID (nothing changed) for an unknown item. */
QUILLET_EMBED_API int quillet_set_log_levels(const char* levels);

/* What the last call on this thread got wrong; "" when it succeeded (every
 * function but this one clears it first). */
QUILLET_EMBED_API const char* quillet_last_error(void);

#ifdef __cplusplus
}
#endif

#endif /* QUILLET_EMBED_H */
