// The C entry points: each clears the last error, checks its thread and its
// arguments, then goes to the view's EmbeddedView.
#include <quillet/quillet_embed.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "EmbedErrors.h"
#include "EmbedLog.h"
#include <NativeEmbedding.h>
#include "EmbeddedView.h"
#include "HostThread.h"
#include "ViewRegistry.h"

using embed::EmbeddedView;
using embed::Fail;
using embed::ViewRegistry;

namespace {

// QUILLET_OK with *view the live view of `handle`, called on the host's
// thread; a failure code with the last error set otherwise.
int Enter(quillet_view* handle, EmbeddedView** view) {
    embed::ClearLastError();
    *view = nullptr;
    if (const int entered = embed::EnterHostThread(false); entered != QUILLET_OK) return entered;
    *view = ViewRegistry::Instance().Find(handle);
    return *view ? QUILLET_OK : QUILLET_E_NO_VIEW;
}

// The first steps of a creation: the error cleared, the host's thread bound.
bool EnterCreation() {
    embed::ClearLastError();
    return embed::EnterHostThread(true) == QUILLET_OK;
}

quillet_view* AddView(std::unique_ptr<EmbeddedView> view, const std::string& error) {
    if (!view) {
        Fail(QUILLET_E_FAILED, error);
        return nullptr;
    }
    return ViewRegistry::Instance().Add(std::move(view));
}

}  // namespace

extern "C" {

quillet_view* quillet_view_create_x11(unsigned long x11_window) {
    if (!EnterCreation()) return nullptr;
    if (x11_window == 0) {
        Fail(QUILLET_E_INVALID, "the X11 window is 0");
        return nullptr;
    }
    std::string error;
    return AddView(EmbeddedView::CreateX11(x11_window, &error), error);
}

quillet_view* quillet_view_create_offscreen(int width, int height, quillet_frame_cb on_frame, void* user) {
    if (!EnterCreation()) return nullptr;
    if (width <= 0 || height <= 0) {
        Fail(QUILLET_E_INVALID, "an offscreen view needs a width and a height above 0");
        return nullptr;
    }
    if (!on_frame) {
        Fail(QUILLET_E_INVALID, "an offscreen view needs a frame callback");
        return nullptr;
    }
    std::string error;
    return AddView(EmbeddedView::CreateOffscreen(width, height, on_frame, user, &error), error);
}

void quillet_view_pointer(quillet_view* handle, int kind, int x, int y) {
    EmbeddedView* view;
    if (Enter(handle, &view) != QUILLET_OK) return;
    if (!view->Offscreen()) {
        Fail(QUILLET_E_INVALID, "pointer input goes to offscreen views only (an X11 view has the real pointer)");
    } else if (kind < QUILLET_POINTER_MOVE || kind > QUILLET_POINTER_RIGHT_UP) {
        Fail(QUILLET_E_INVALID, "unknown pointer kind " + std::to_string(kind));
    } else if (view->Pointer(kind, x, y) != 0) {
        Fail(QUILLET_E_FAILED, "the pointer input was refused");
    }
}

int quillet_view_wheel(quillet_view* handle, int x, int y, int notches) {
    EmbeddedView* view;
    if (const int entered = Enter(handle, &view); entered != QUILLET_OK) return entered;
    if (!view->Offscreen())
        return Fail(QUILLET_E_INVALID, "wheel input goes to offscreen views only (an X11 view has the real pointer)");
    if (notches == 0 || notches > NATIVE_WHEEL_MAX_NOTCHES || notches < -NATIVE_WHEEL_MAX_NOTCHES)
        return Fail(QUILLET_E_INVALID, "a wheel input turns 1 to " + std::to_string(NATIVE_WHEEL_MAX_NOTCHES) +
                                           " notches either way, not " + std::to_string(notches));
    if (view->Wheel(x, y, notches) != 0) return Fail(QUILLET_E_FAILED, "the wheel input was refused");
    return QUILLET_OK;
}

int quillet_view_resize(quillet_view* handle, int width, int height) {
    EmbeddedView* view;
    if (const int entered = Enter(handle, &view); entered != QUILLET_OK) return entered;
    if (!view->Offscreen()) return Fail(QUILLET_E_INVALID, "an X11 view follows the size of its window");
    if (width <= 0 || height <= 0) return Fail(QUILLET_E_INVALID, "a view needs a width and a height above 0");
    if (view->Resize(width, height) != 0) return Fail(QUILLET_E_FAILED, "the offscreen window cannot be resized");
    return QUILLET_OK;
}

int quillet_view_call(quillet_view* handle, const char* method, int argc, const char* const* argv, char** result) {
    if (result) *result = nullptr;
    EmbeddedView* view;
    if (const int entered = Enter(handle, &view); entered != QUILLET_OK) return entered;
    if (!method) return Fail(QUILLET_E_INVALID, "the method name is NULL");
    if (argc < 0 || (argc > 0 && !argv)) return Fail(QUILLET_E_INVALID, "the arguments are missing");
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        if (!argv[i]) return Fail(QUILLET_E_INVALID, "argument " + std::to_string(i + 1) + " is NULL");
        args.emplace_back(argv[i]);
    }
    const embed::MethodResult called = view->Call(method, args);
    if (called.code < 0) return Fail(called.code, called.error);
    if (result && called.hasOutput) *result = strdup(called.output.c_str());
    return called.code;
}

void quillet_view_set_event_callback(quillet_view* handle, quillet_event_cb cb, void* user) {
    EmbeddedView* view;
    if (Enter(handle, &view) == QUILLET_OK) view->SetEventCallback(cb, user);
}

void quillet_view_destroy(quillet_view* handle) {
    EmbeddedView* view;
    if (Enter(handle, &view) == QUILLET_OK) ViewRegistry::Instance().Remove(handle);
}

int quillet_wakeup_fd(void) {
    embed::ClearLastError();
    if (const int entered = embed::EnterHostThread(true); entered != QUILLET_OK) return -1;
    const int fd = GetMessageWakeupFd();
    if (fd < 0) Fail(QUILLET_E_FAILED, "the wakeup descriptor cannot be made");
    return fd;
}

void quillet_dispatch(void) {
    embed::ClearLastError();
    if (embed::EnterHostThread(true) != QUILLET_OK) return;
    DispatchPendingMessages();
    ViewRegistry::Instance().AfterDispatch();
}

void quillet_free(void* text) { std::free(text); }

const char* quillet_last_error(void) { return embed::LastError(); }

void quillet_set_log_callback(quillet_log_cb cb, void* user) {
    embed::ClearLastError();
    embed::EmbedLog::Instance().SetCallback(cb, user);
}

int quillet_set_log_levels(const char* levels) {
    embed::ClearLastError();
    if (levels == nullptr) return Fail(QUILLET_E_INVALID, "levels is NULL");
    if (quillet::SetLogLevels(levels) != 0) return Fail(QUILLET_E_INVALID, std::string("unknown log levels ") + levels);
    return QUILLET_OK;
}

}  // extern "C"
