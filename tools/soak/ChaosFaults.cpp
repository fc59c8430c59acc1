#include "ChaosFaults.h"

#include "ScheduleScale.h"

namespace {
constexpr int kThrottleBitsPerSecond = 64000;
}  // namespace

ChaosFaults::ChaosFaults(int serverPort, unsigned seed) : m_proxy(serverPort), m_random(seed) {}

int64_t ChaosFaults::ScaledMs(int lowMs, int highMs) {
    return ScheduleMs(std::uniform_int_distribution<int>(lowMs, highMs)(m_random));
}

int64_t ChaosFaults::NextGapMs() { return ScaledMs(3000, 10000); }

bool ChaosFaults::EndDue(int64_t nowMs) {
    if (m_endMs < 0 || nowMs < m_endMs) return false;
    m_proxy.SetFrozen(false);
    m_proxy.SetGarbage(false);
    m_proxy.SetRateLimit(0);
    m_endMs = -1;
    return true;
}

const char* ChaosFaults::Inject(int64_t nowMs) {
    ++m_injected;
    switch (std::uniform_int_distribution<int>(0, 3)(m_random)) {
    case 0:
        m_proxy.DropConnections();
        m_endMs = nowMs;
        return "drop";
    case 1:
        m_proxy.SetFrozen(true);
        m_endMs = nowMs + ScaledMs(2000, 20000);
        return "freeze";
    case 2:
        m_proxy.SetGarbage(true);
        m_endMs = nowMs + ScaledMs(1000, 5000);
        return "garbage";
    default:
        m_proxy.SetRateLimit(kThrottleBitsPerSecond);
        m_endMs = nowMs + ScaledMs(5000, 15000);
        return "throttle";
    }
}
