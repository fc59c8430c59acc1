#pragma once
// The demo's container steps: more than one view in quillet-host.
#include "DemoHostRun.h"

// Two views side by side playing the sample clip through IDispatch; writes
// `<shots>/6-com-host.png`. True when every line and wait of its script
// succeeded.
bool RunComDemo(const DemoSession& session);

// `quillet_demo wall`: 16 views in a 4 x 4 wall on a 1920 x 1080 screen,
// twelve clips of their own (made once with the ffmpeg program) and four
// live channels of a recorder simulator, one screenshot
// `<shots>/7-wall.png` of the whole wall.
bool RunWallDemo(const DemoSession& session);
