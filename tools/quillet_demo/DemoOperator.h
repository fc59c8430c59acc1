#pragma once
// The demo's operator-tools step: the sample clip in one view, a snapshot,
// a 5 s recording, and meanwhile a dragged zoom, a wheel zoom, a right click
// back and the fit aspect mode, each with a screenshot.
#include "DemoHostRun.h"

// Writes `<shots>/10-snapshot.png` (the control's own snapshot), the
// screenshots 11-zoomed, 12-wheel and 13-fit, and
// `<build>/demo-media/recording.mp4`. True when every wait was met.
bool RunOperatorDemo(const DemoSession& session);
