#pragma once
// One embedded parent as its thread's dispatch sees it: the window, and
// showing what its children drew. Made, used and destroyed on the parent's
// owner thread; owned by that thread's EmbeddingThread.
#include "windows.h"

namespace embedding {

class IEmbeddedParent {
public:
    virtual ~IEmbeddedParent() = default;
    virtual HWND Window() const = 0;
    // Shows what changed since the last call.
    virtual void Present() = 0;
    // True once the host's side is gone (the X window was destroyed): the
    // dispatch then destroys the parent window.
    virtual bool HostGone() const = 0;
};

}  // namespace embedding
