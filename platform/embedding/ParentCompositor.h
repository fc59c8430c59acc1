#pragma once
// The picture of one embedded parent: every visible window lying over the
// parent's rectangle (its children, and the popups they own, which are
// placed over it in screen coordinates) composed into a framebuffer of the
// parent's size, uncovered areas black.
//
// Threads: the parent's owner thread. Window snapshots are taken before
// GdiLock, the composition runs under it.
#include <functional>

#include "Compositor.h"

namespace embedding {

class ParentCompositor {
public:
    explicit ParentCompositor(HWND parent);
    // Recomposes what changed and, when something did (or `whole` is set),
    // runs use with the picture (alpha set to opaque) and the rectangle to
    // show, in parent coordinates, under GdiLock.
    void Compose(bool whole, const std::function<void(const gdi::Surface& picture, const RECT& changed)>& use);

private:
    HWND m_parent;
    gdi::Compositor m_compositor;
};

}  // namespace embedding
