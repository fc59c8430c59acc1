#pragma once
// Walks a channel's endless recording: the media file played in a loop from
// the moment the recording began. Frame k of pass n was recorded at
// recordStart + n * loop duration + its pts (in ms).
#include <cstdint>

#include "ChannelMedia.h"

struct RecordedFrame {
    const MediaFrame* frame = nullptr;
    int64_t pts = 0;     // 90 kHz, continuous over passes
    int64_t dts = 0;     // 90 kHz
    int64_t timeMs = 0;  // wall-clock recording time, ms since the epoch
};

class RecordingCursor {
public:
    RecordingCursor(const ChannelMedia& media, int64_t recordStartMs)
        : m_media(media), m_recordStartMs(recordStartMs) {}

    // Moves to the first key frame recorded at or after timeMs.
    void SeekToKeyFrame(int64_t timeMs) {
        int64_t loopMs = m_media.LoopDuration90k() / 90;
        m_pass = timeMs > m_recordStartMs && loopMs > 0 ? (timeMs - m_recordStartMs) / loopMs : 0;
        m_index = 0;
        while (!(Current().frame->key && Current().timeMs >= timeMs))
            Advance();
    }
    RecordedFrame Current() const {
        RecordedFrame r;
        r.frame = &m_media.Frames()[m_index];
        int64_t shift = m_pass * m_media.LoopDuration90k();
        r.pts = r.frame->pts + shift;
        r.dts = r.frame->dts + shift;
        r.timeMs = m_recordStartMs + r.pts / 90;
        return r;
    }
    void Advance() {
        if (++m_index >= m_media.Frames().size()) {
            m_index = 0;
            ++m_pass;
        }
    }

private:
    const ChannelMedia& m_media;
    int64_t m_recordStartMs;
    int64_t m_pass = 0;
    size_t m_index = 0;
};
