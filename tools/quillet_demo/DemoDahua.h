#pragma once
// The demo's Dahua step: live view and a recorded playback from a recorder
// simulator that the step starts itself (tools/devsim beside the demo, on a
// free loopback port, serving the sample clip) and stops by its PID
// afterwards; both views in one view of quillet-host.
#include "DemoHostRun.h"

// Writes `<shots>/8-dahua-live.png` and `<shots>/9-dahua-playback.png`.
// True when the simulator started and every line and wait of the script
// succeeded (both views showed pictures and ended when stopped).
bool RunDahuaDemo(const DemoSession& session);
