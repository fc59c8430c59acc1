#include "ViewZoom.h"

#include <winuser.h>

namespace {
bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
}  // namespace

bool ViewZoom::SetAspectMode(int aspectMode) {
    if (aspectMode != AspectStretch && aspectMode != AspectFit && aspectMode != AspectFill) return false;
    m_aspectMode = aspectMode;
    return true;
}

ViewPlacement ViewZoom::Placement(int videoWidth, int videoHeight, const RECT& client) const {
    return PlaceView(videoWidth, videoHeight, client, m_aspectMode, m_zoom);
}

bool ViewZoom::ZoomToClientRect(const ViewPlacement& placement, POINT a, POINT b, int videoWidth, int videoHeight) {
    const RECT zoom = ::ZoomToClientRect(placement, a, b, videoWidth, videoHeight);
    if (zoom.right <= zoom.left || Same(zoom, m_zoom)) return false;  // a click, not a drag
    m_zoom = zoom;
    return true;
}

bool ViewZoom::ZoomByWheel(const ViewPlacement& placement, POINT client, int wheelDelta, int videoWidth,
                           int videoHeight) {
    // Fine-grained wheels send less than a notch at a time: each counts as one.
    int notches = wheelDelta / WHEEL_DELTA;
    if (notches == 0 && wheelDelta != 0) notches = wheelDelta > 0 ? 1 : -1;
    if (notches == 0 || (notches < 0 && !Zoomed())) return false;
    const RECT zoom = ::ZoomByWheel(m_zoom, ClientToVideo(placement, client), notches, videoWidth, videoHeight);
    if (Same(zoom, m_zoom)) return false;
    m_zoom = zoom;
    return true;
}

bool ViewZoom::Reset() {
    if (!Zoomed()) return false;
    m_zoom = RECT{0, 0, 0, 0};
    return true;
}

std::string ViewZoom::ShownText(int videoWidth, int videoHeight) const {
    const RECT shown = PlaceView(videoWidth, videoHeight, RECT{0, 0, 0, 0}, AspectStretch, m_zoom).source;
    return std::to_string(shown.left) + "," + std::to_string(shown.top) + "," + std::to_string(shown.right) + "," +
           std::to_string(shown.bottom);
}
