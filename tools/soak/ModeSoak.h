#pragma once
// One mode's soak in this process: starts its servers, makes a control in a
// headless host window, runs up to `cycles` start/stop cycles within the
// minutes and prints the mode's result line ("soak NAME ..."). Returns 0
// when every goal was met, 1 otherwise. Runs on the calling (host) thread.
#include <cstdint>
#include <string>

int SoakOneMode(const std::string& mode, const std::string& folder, int cycles, double minutes, int64_t maxStopUs);
