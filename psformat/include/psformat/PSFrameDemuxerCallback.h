#pragma once
#include <cstdint>

// Receiver of what PsFrameDemuxer finds in a program-stream pack. Both calls
// run on the thread that called PsFrameDemuxer::InputData, before it returns;
// the data pointer is valid only during the call (copy what you keep).
//   streamType: the stream-type byte of the program stream map entry
//               (0x1B H.264, 0x24 H.265; 0x90 or 0x91 for audio)
//   pts:        33-bit presentation timestamp in 90 kHz units, 0 when none
class PSFrameDemuxerCallback {
public:
    virtual ~PSFrameDemuxerCallback() = default;
    // One whole video access unit of the pack.
    virtual void OnVideoFrame(const unsigned char* data, int size, int streamType, int64_t pts) {
        (void)data, (void)size, (void)streamType, (void)pts;
    }
    // One audio PES payload.
    virtual void OnAudioFrame(const unsigned char* data, int size, int streamType, int64_t pts) {
        (void)data, (void)size, (void)streamType, (void)pts;
    }
};
