#pragma once
// One mode's soak in this process: starts its servers, makes a control in a
// headless host window, runs up to `cycles` start/stop cycles within the
// minutes and prints the mode's result line ("soak NAME ..."). Returns 0
// when every goal was met, 1 otherwise. Runs on the calling (host) thread.
#include <cstdint>
#include <map>
#include <string>

#include "CQuilletCtrl.h"

int SoakOneMode(const std::string& mode, const std::string& folder, int cycles, double minutes, int64_t maxStopUs);

// What both soaks share: the host's window (a 640x360 popup at the screen's
// origin), the parameters pushed to the control, and the allocator's tuning
// for a long run, set before any thread starts.
HWND CreateSoakHostWindow();
void PushSoakParameters(CQuilletCtrl& ctrl, const std::map<std::string, std::string>& params);
void TuneAllocatorForSoak();
