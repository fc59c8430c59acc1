#pragma once
// The demo's Hik step: a recorder simulator started and stopped by the step
// itself, a live view and a playback of a time range from it through the
// Hik adapter in one view of quillet-host, with a screenshot of each.
#include "DemoHostRun.h"

// Writes `<shots>/hik-live.png` and `<shots>/hik-playback.png`. True when the
// simulator started and every line and wait of the script succeeded (both
// runs showed pictures, the live view ended when stopped and the range
// played out to its end).
bool RunHikDemo(const DemoSession& session);
