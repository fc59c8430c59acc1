#include "ParentCompositor.h"

#include "Desktop.h"
#include "WindowGraphics.h"

namespace embedding {

namespace {
constexpr uint32_t kBlack = 0xFF000000u;

RECT Offset(RECT r, const RECT& origin) {
    OffsetRect(&r, -origin.left, -origin.top);
    return r;
}

void MakeOpaque(const gdi::Surface& picture, const RECT& area) {
    for (int y = area.top; y < area.bottom; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(picture.Row(y));
        for (int x = area.left; x < area.right; ++x)
            row[x] |= 0xFF000000u;
    }
}
}  // namespace

ParentCompositor::ParentCompositor(HWND parent) : m_parent(parent), m_compositor(1, 1, kBlack) {}

void ParentCompositor::Compose(bool whole,
                               const std::function<void(const gdi::Surface& picture, const RECT& changed)>& use) {
    win32::Desktop& desktop = win32::Desktop::Instance();
    win32::WindowInfo parent;
    if (!desktop.GetWindowInfo(m_parent, parent)) return;
    const RECT& area = parent.screenRect;
    std::vector<gdi::ComposeLayer> layers;
    for (const win32::WindowInfo& info : desktop.VisibleWindowsBottomToTop()) {
        if (info.hwnd == m_parent) continue;  // it draws nothing of its own
        RECT shown = gdi::Intersect(gdi::Intersect(info.screenRect, info.clipRect), area);
        if (gdi::IsEmpty(shown)) continue;
        std::shared_ptr<gdi::WindowSurface> surface = gdi::WindowGraphics::Instance().SurfaceOf(info.hwnd);
        if (surface)
            layers.push_back(
                gdi::ComposeLayer{info.hwnd, Offset(info.screenRect, area), Offset(info.clipRect, area), surface});
    }
    gdi::GdiGuard guard(gdi::GdiLock());
    m_compositor.Resize(area.right - area.left, area.bottom - area.top);
    RECT changed = m_compositor.Compose(layers);
    if (whole) changed = m_compositor.Screen().Bounds();
    if (gdi::IsEmpty(changed)) return;
    MakeOpaque(m_compositor.Screen(), changed);
    use(m_compositor.Screen(), changed);
}

}  // namespace embedding
