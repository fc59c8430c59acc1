#pragma once
// Clips and tuning shared by the libdurnel tests.
#include <ostream>
#include <string>

#include "DurnelTuning.h"

struct TestClip {
    const char* name;  // file name in the clip cache, with extension
    int codecFmt;      // 1 H.264, 2 H.265
    int fps;
    int seconds;
    const char* extraArgs = "";   // output options after the encoder settings
    const char* extraInput = "";  // a second input (an audio source), or ""
};

inline void PrintTo(const TestClip& clip, std::ostream* out) { *out << clip.name; }

// Generates the clip (once per build tree) with the ffmpeg CLI: a test
// pattern of the given length and rate, one key frame per second, no
// B-frames, so packets come in presentation order.
std::string MakeClip(const TestClip& clip);

// Sets the read tuning for one test and restores the product defaults.
class ScopedTuning {
public:
    explicit ScopedTuning(const DurnelTuning& tuning) { SetDurnelTuningForTesting(tuning); }
    ~ScopedTuning() { SetDurnelTuningForTesting(DurnelTuning()); }
    ScopedTuning(const ScopedTuning&) = delete;
    ScopedTuning& operator=(const ScopedTuning&) = delete;
};

// Retries 20 ms apart, RTSP reads time out after 500 ms: failure paths end
// in a few seconds instead of minutes.
DurnelTuning FastFailureTuning();
