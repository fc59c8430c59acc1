#pragma once
// The recorder's clock: maps a stream's 90 kHz timestamps onto the file's
// time line, which starts at 0 and only moves forward. Steps of the stream
// pass through unchanged (a pause of a playback, whose timestamps go on where
// they stopped, leaves no gap); a step back or of more than kMaxStep (a
// reconnection that restarted the stream's clock, a seek) continues after the
// time that really passed between the two packets' arrivals, at least one
// frame. Used on the recorder's writer thread only.
#include <cstdint>

class RecordTimeline {
public:
    static constexpr int64_t kMaxStep = 10 * 90000;

    // timestamp: the stream's, 90 kHz; arrivalMs: when the packet arrived
    // (any monotonic clock). The time on the file's line, 90 kHz.
    int64_t Map(int64_t timestamp, int64_t arrivalMs);
    // Starts a new file's line at 0 with the next packet.
    void Restart() { m_started = false; }

private:
    bool m_started = false;
    int64_t m_offset = 0;
    int64_t m_lastInput = 0;
    int64_t m_lastOutput = 0;
    int64_t m_lastArrivalMs = 0;
    int64_t m_lastStep = 3600;  // one frame at 25 frames a second until a step was seen
};
