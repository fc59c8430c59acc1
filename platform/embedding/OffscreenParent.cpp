#include "OffscreenParent.h"

namespace embedding {

OffscreenParent::OffscreenParent(HWND hwnd, OffscreenFrameCallback onFrame, void* user)
    : m_hwnd(hwnd), m_onFrame(onFrame), m_user(user), m_compositor(hwnd) {}

// The callback runs under GdiLock: it copies or uploads the pixels and
// returns; windows drawing on other threads wait for it meanwhile.
void OffscreenParent::Present() {
    m_compositor.Compose(false, [&](const gdi::Surface& picture, const RECT& changed) {
        m_onFrame(m_user, picture.bits, picture.stride, picture.width, picture.height, changed.left, changed.top,
                  changed.right - changed.left, changed.bottom - changed.top);
    });
}

}  // namespace embedding
