#pragma once
// Timing knobs of the read side. The product always runs on the defaults;
// tests and benchmarks shorten them through SetDurnelTuningForTesting, which
// is internal (not exported from libdurnel.so). A source copies the values
// when it starts, so a change reaches only clients started afterwards.
#include <cstdint>

struct DurnelTuning {
    // The n-th failed read in a row waits n * retryStepMs; the eleventh
    // failure (a wait above 10 steps) abandons the stream.
    int retryStepMs = 1000;
    // RTSP socket I/O time-out ("timeout" of the RTSP demuxer), microseconds.
    int64_t rtspTimeoutUs = 10000000;
    // Pace file and web URLs at their frame rate. Off only for measurements.
    bool pacePull = true;
};

DurnelTuning CurrentDurnelTuning();
void SetDurnelTuningForTesting(const DurnelTuning& tuning);
