#include "PacketPacer.h"

#include <algorithm>

namespace {
// A step forward longer than this is a discontinuity, not a gap in the
// recording: the stream would stall for as long.
constexpr int64_t kMaxStepUs = 5000000;
// A reader this far behind its clock (a stalled source) starts a new clock
// instead of delivering the backlog in a burst.
constexpr auto kMaxLag = std::chrono::seconds(1);
}  // namespace

void PacketPacer::Anchor(int64_t timestampUs, Clock::time_point wall) {
    m_anchored = true;
    m_anchorWall = wall;
    m_anchorUs = timestampUs;
    m_lastUs = timestampUs;
    m_lastDue = wall;
}

PacketPacer::Clock::duration PacketPacer::Scaled(int64_t streamUs) const {
    // Exact in microseconds: a shift for the fast steps, a product for the slow.
    return std::chrono::microseconds(m_speedStep >= 0 ? streamUs >> m_speedStep : streamUs << -m_speedStep);
}

bool PacketPacer::SetSpeedStep(int step) {
    if (step < kMinSpeedStep || step > kMaxSpeedStep) return false;
    // The last packet stays where it was due; later ones count from it.
    if (m_anchored) Anchor(m_lastUs, m_lastDue);
    m_speedStep = step;
    return true;
}

PacketPacer::Clock::time_point PacketPacer::Due(int64_t timestampUs, int64_t intervalUs, Clock::time_point now) {
    Clock::time_point due;
    if (!m_anchored) {
        due = m_hasFirstDue ? std::min(m_firstDue, now) : now;
        m_hasFirstDue = false;
        Anchor(timestampUs == kNoTimestamp ? 0 : timestampUs, due);
        return due;
    }
    const bool stamped = timestampUs != kNoTimestamp;
    const int64_t step = stamped ? timestampUs - m_lastUs : 0;
    if (!stamped || step <= 0 || step > kMaxStepUs) {
        // No usable timestamp: one frame interval after the last packet. A
        // real timestamp also starts a new timeline here.
        due = m_lastDue + Scaled(intervalUs);
        if (stamped) {
            Anchor(timestampUs, due);
        } else {
            m_lastUs += intervalUs;
            m_lastDue = due;
            // Keep later timestamps on the old timeline.
        }
    } else {
        due = m_anchorWall + Scaled(timestampUs - m_anchorUs);
        m_lastUs = timestampUs;
        m_lastDue = due;
    }
    if (now - due > kMaxLag) {
        Anchor(stamped ? timestampUs : m_lastUs, now);
        return now;
    }
    return due;
}
