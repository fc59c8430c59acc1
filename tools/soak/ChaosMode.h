#pragma once
// One live mode's chaos soak in this process: starts its servers, puts a
// fault proxy in front of them, makes a control in a headless host window,
// runs ChaosRun for the minutes and prints the mode's row ("chaos NAME ...").
// With smoke, the host-call time and the flat counts are reported, not
// goals (a short run on a loaded machine cannot judge them). Returns 0 when
// every goal was met, 1 otherwise. Runs on the calling (host) thread.
#include <string>

int ChaosOneMode(const std::string& mode, const std::string& folder, double minutes, unsigned seed, bool smoke);

// The table's heading, matching the rows' columns.
const char* ChaosTableHeading();
