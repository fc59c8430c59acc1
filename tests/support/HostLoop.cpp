#include "HostLoop.h"

#include <poll.h>

#include <chrono>

#include "NativeEmbedding.h"

bool WakesWithin(int timeoutMs) {
    pollfd wakeup{GetMessageWakeupFd(), POLLIN, 0};
    return poll(&wakeup, 1, timeoutMs) == 1;
}

bool DispatchUntil(const std::function<bool()>& done, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        DispatchPendingMessages();
        if (done()) return true;
        if (Clock::now() >= deadline) return false;
        WakesWithin(50);
    }
}
