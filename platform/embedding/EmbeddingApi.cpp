// The embedding functions of NativeEmbedding.h.
#include "NativeEmbedding.h"

#include "Diagnostics.h"
#include "EmbeddingThread.h"
#include "OffscreenParent.h"
#include "ParentPointer.h"
#include "ParentWindow.h"
#include "X11Connection.h"
#include "X11Parent.h"

using embedding::EmbeddingThread;

namespace {
embedding::OffscreenParent* FindOffscreen(HWND parent) {
    auto* found = dynamic_cast<embedding::OffscreenParent*>(EmbeddingThread::Current().Find(parent));
    if (!found) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return found;
}
}  // namespace

extern "C" {

HWND CreateX11ParentWindow(unsigned long x11Window) {
    EmbeddingThread& thread = EmbeddingThread::Current();
    DWORD error = ERROR_SUCCESS;
    std::unique_ptr<embedding::X11Parent> parent;
    // A server that went away unnoticed since the last call shows only now:
    // once more on a fresh connection.
    for (int attempt = 0; attempt < 2 && !parent; ++attempt) {
        embedding::X11Connection* x11 = thread.X11(error);
        if (!x11) break;
        parent = embedding::X11Parent::Create(*x11, x11Window, error);
        if (!thread.ConnectionBroken()) break;
    }
    if (!parent) {
        SetLastError(error);
        return nullptr;
    }
    HWND hwnd = parent->Window();
    thread.Add(std::move(parent));
    return hwnd;
}

HWND CreateOffscreenParentWindow(int width, int height, OffscreenFrameCallback onFrame, void* user) {
    if (!onFrame || width < 1 || height < 1) {
        LogError("CreateOffscreenParentWindow() needs a callback and a size of at least 1 x 1");
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HWND hwnd = embedding::CreateParentWindow(width, height);
    if (!hwnd) return nullptr;
    EmbeddingThread::Current().Add(std::make_unique<embedding::OffscreenParent>(hwnd, onFrame, user));
    return hwnd;
}

BOOL ResizeOffscreenParentWindow(HWND parent, int width, int height) {
    if (!FindOffscreen(parent)) return FALSE;
    if (width < 1 || height < 1 || width > embedding::kMaxParentSize || height > embedding::kMaxParentSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return SetWindowPos(parent, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL InjectParentPointer(HWND parent, int kind, int x, int y) {
    if (!FindOffscreen(parent)) return FALSE;
    return embedding::RouteParentPointer(parent, kind, x, y) ? TRUE : FALSE;
}

BOOL InjectParentWheel(HWND parent, int x, int y, int notches) {
    if (!FindOffscreen(parent)) return FALSE;
    return embedding::RouteParentNotches(parent, x, y, notches) ? TRUE : FALSE;
}

int GetMessageWakeupFd() { return EmbeddingThread::Current().WakeupFd(); }

int DispatchPendingMessages() { return EmbeddingThread::Current().Dispatch(); }
}
