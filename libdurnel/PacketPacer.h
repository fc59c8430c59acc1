#pragma once
// When each packet of a paced stream is due: the wall clock runs against the
// packets' timestamps, anchored at the first packet, so a stream plays in its
// recorded time whatever its frame rate does and without rounding drift.
// Where a timestamp is missing, goes backwards or leaps (a discontinuity),
// the packet is due one frame interval after the one before, and the clock
// is anchored again there. Reset (after a pause or a seek) anchors the clock
// at the next packet. A reader more than a second behind its clock (a
// stalled source) anchors it again rather than bursting through the backlog.
// A play speed divides the stream time between packets (2^step: step -3 is
// 1/8x, 4 is 16x); a change takes effect from the last packet on.
//
// Used by one thread (the read loop); no lock.
#include <chrono>
#include <cstdint>

class PacketPacer {
public:
    using Clock = std::chrono::steady_clock;

    // A packet without a timestamp. Negative timestamps are real ones (the
    // decoding times of a file with B-frames start below 0).
    static constexpr int64_t kNoTimestamp = INT64_MIN;

    // timestampUs: the packet's timestamp in microseconds, kNoTimestamp when
    // it has none; intervalUs: the nominal frame interval; now: the time the
    // packet is ready. Returns the time it is due (never before now when the
    // clock was just anchored).
    Clock::time_point Due(int64_t timestampUs, int64_t intervalUs, Clock::time_point now);
    // Step -3 ... 4 (0 is 1x); the clock goes on from the last packet at the
    // new rate. False (nothing changes) for another step.
    bool SetSpeedStep(int step);
    int SpeedStep() const { return m_speedStep; }
    static constexpr int kMinSpeedStep = -3;
    static constexpr int kMaxSpeedStep = 4;

    // Where timestampUs lies on the clock anchored by the packets so far;
    // false before the first packet anchored it. Does not move the clock.
    bool WallOf(int64_t timestampUs, Clock::time_point& wall) const {
        if (!m_anchored) return false;
        wall = m_anchorWall + Scaled(timestampUs - m_anchorUs);
        return true;
    }
    void Reset() {
        m_anchored = false;
        m_hasFirstDue = false;
    }
    // As Reset, with the next packet due at `firstDue` (when its bytes
    // arrived): packets held back since then go at once until the clock is
    // met again.
    void ResetAt(Clock::time_point firstDue) {
        m_anchored = false;
        m_hasFirstDue = true;
        m_firstDue = firstDue;
    }

private:
    void Anchor(int64_t timestampUs, Clock::time_point wall);
    // Stream time in microseconds as wall time at the play speed.
    Clock::duration Scaled(int64_t streamUs) const;

    bool m_anchored = false;
    Clock::time_point m_anchorWall;
    int64_t m_anchorUs = 0;
    int64_t m_lastUs = 0;  // the last packet's place on the timeline
    Clock::time_point m_lastDue;
    bool m_hasFirstDue = false;
    Clock::time_point m_firstDue;
    int m_speedStep = 0;
};
