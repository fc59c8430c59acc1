#pragma once
// Timing knobs of the read side. The product always runs on the defaults;
// tests and benchmarks shorten them through SetDurnelTuningForTesting, which
// is internal (not exported from libdurnel.so), or, from outside the library,
// through the schedule scale (ScheduleScale.h), which scales the retry step
// and the socket time-out. A source copies the values when it starts, so a
// change reaches only clients started afterwards.
#include <cstdint>

struct DurnelTuning {
    // The n-th failed read in a row waits n * retryStepMs; the eleventh
    // failure (a wait above 10 steps) abandons the stream.
    int retryStepMs = 1000;
    // Socket time-out of every network URL (connect and each read; the RTSP
    // socket time-out), microseconds.
    int64_t rtspTimeoutUs = 10000000;
    // Stream analysis of a live (RTSP, RTMP) source ends after at most this
    // much stream time, microseconds.
    int64_t liveAnalyzeUs = 500000;
    // Pace file and web URLs at their frame rate. Off only for measurements.
    bool pacePull = true;
};

// The values set, with the schedule scale applied.
DurnelTuning CurrentDurnelTuning();
void SetDurnelTuningForTesting(const DurnelTuning& tuning);
