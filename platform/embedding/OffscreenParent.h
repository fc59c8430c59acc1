#pragma once
// An embedded parent whose composed picture goes to the host's callback.
// Owner thread only.
#include "EmbeddedParent.h"
#include "NativeEmbedding.h"
#include "ParentCompositor.h"

namespace embedding {

class OffscreenParent final : public IEmbeddedParent {
public:
    OffscreenParent(HWND hwnd, OffscreenFrameCallback onFrame, void* user);
    HWND Window() const override { return m_hwnd; }
    void Present() override;
    bool HostGone() const override { return false; }

private:
    HWND m_hwnd;
    OffscreenFrameCallback m_onFrame;
    void* m_user;
    ParentCompositor m_compositor;
};

}  // namespace embedding
