#pragma once
// One channel's media: every access unit of a file's video stream, in decode
// order, as Annex B bytes with 90 kHz timestamps relative to the first frame,
// and between them, by time, the packets of its G.711 audio stream (A-law or
// mu-law, 8 kHz mono) when it has one.
// Loaded once at start-up (read with libavformat) and read-only afterwards,
// so every connection thread may share it.
#include <cstdint>
#include <string>
#include <vector>

struct MediaFrame {
    std::vector<uint8_t> data;
    int64_t pts = 0;  // 90 kHz, first frame's pts is 0
    int64_t dts = 0;  // 90 kHz
    bool key = false;
    bool audio = false;  // a G.711 packet, not an access unit
};

class ChannelMedia {
public:
    // Reads the file; 0 on success, -1 (with a logged reason) otherwise.
    int Load(const std::string& path);

    const std::vector<MediaFrame>& Frames() const { return m_frames; }
    uint8_t Codec() const { return m_codec; }  // enWireCodec
    // The audio's kWireFrame flags (kWireFrameAudio, with kWireFrameMuLaw); 0 without audio.
    uint8_t AudioFlags() const { return m_audioFlags; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int FrameRate() const { return m_frameRate; }
    // Length of one pass through the file in 90 kHz units: the stream plays
    // in a loop, each pass shifted by this much.
    int64_t LoopDuration90k() const { return m_loopDuration; }

private:
    std::vector<MediaFrame> m_frames;
    uint8_t m_codec = 0;
    uint8_t m_audioFlags = 0;
    int m_width = 0;
    int m_height = 0;
    int m_frameRate = 25;
    int64_t m_loopDuration = 0;
};
