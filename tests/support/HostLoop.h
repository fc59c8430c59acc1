#pragma once
// Running the layer's messages the way a host's own main loop does: waiting
// on the wakeup descriptor and calling DispatchPendingMessages when it fires.
// On the thread that owns the windows.
#include <functional>

// Whether the wakeup descriptor turns readable within timeoutMs.
bool WakesWithin(int timeoutMs);
// Runs DispatchPendingMessages whenever the wakeup descriptor is readable
// (looking at done() at least every 50 ms, for conditions outside this
// process) until done() or timeoutMs.
bool DispatchUntil(const std::function<bool()>& done, int timeoutMs = 10000);
