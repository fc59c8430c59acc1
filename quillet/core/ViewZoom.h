#pragma once
// The operator's framing of the picture: the aspect mode and the digital
// zoom (the part of the picture shown, in picture pixels). The control keeps
// one for its life; the zoom goes back to the whole picture with each new run
// (another picture), the aspect mode stays. Control's thread only.
#include <string>

#include "ViewPlacement.h"

class ViewZoom {
public:
    // false for a value that is no enAspectMode.
    bool SetAspectMode(int aspectMode);
    int AspectMode() const { return m_aspectMode; }
    const RECT& Zoom() const { return m_zoom; }
    bool Zoomed() const { return m_zoom.right > m_zoom.left; }
    // Where a picture of that size lands in that client rectangle now.
    ViewPlacement Placement(int videoWidth, int videoHeight, const RECT& client) const;

    // Each answers whether the zoom changed.
    bool ZoomToClientRect(const ViewPlacement& placement, POINT a, POINT b, int videoWidth, int videoHeight);
    bool ZoomByWheel(const ViewPlacement& placement, POINT client, int wheelDelta, int videoWidth, int videoHeight);
    bool Reset();
    // "left,top,right,bottom" of the part shown, in picture pixels.
    std::string ShownText(int videoWidth, int videoHeight) const;

private:
    int m_aspectMode = AspectStretch;
    RECT m_zoom = {0, 0, 0, 0};  // empty: the whole picture
};
