#pragma once
// Start/stop cycles of one mode through the control, as a host and an
// operator would drive it: PlayVod, a random short play time with pauses
// and seeks through the playback bar's notices, then a stop. Measures the
// process before and after, resident memory every 10 cycles (with no run
// left to end), and the time
// every control call holds the host's thread. Runs on the host's thread.
#include <cstdint>
#include <random>
#include <vector>

#include "CQuilletCtrl.h"
#include "ProcessProbe.h"
#include "SoakSource.h"

struct SoakResult {
    const char* mode = "";
    int cycles = 0;
    int firstPictures = 0;       // cycles that reached their first picture
    double rssSlopeKb = 0;       // resident memory, KB per 100 cycles over the second half
    bool slopeMeasured = false;  // enough cycles (40) for a slope
    ProcessSample before;        // after a warm-up
    ProcessSample after;
    int64_t slowestStopUs = 0;
    int64_t slowestStartUs = 0;  // recorded only: a start hands the opening to a worker thread
    int64_t slowestOtherUs = 0;  // pause, seek and notice handling
};

class SoakRun : private QuilletCtrlEventsCallback {
public:
    SoakRun(CQuilletCtrl& ctrl, SoakSource& source, unsigned seed);
    ~SoakRun();
    // Runs up to `cycles` cycles, ending early once `deadline` has passed.
    SoakResult Run(int cycles, int64_t deadlineMs);

private:
    void Cycle(SoakResult& result);
    // Pumps the host's messages for about ms milliseconds, timing each one,
    // or until the count of first pictures reaches untilSuccesses (true).
    bool PumpFor(int ms, SoakResult& result, int untilSuccesses = 1 << 30);
    void PostBarNotice(int code, int value);
    // Counts the first pictures of the runs ("preview success").
    HRESULT EventAction(LONG eventType, LONG eventValue, BSTR eventDesc) override;
    // The process once the control has no run left to end and no more
    // threads than `threads`.
    ProcessSample IdleSample(SoakResult& result, int threads);
    // The process once its counts have held still for a moment.
    ProcessSample SettledSample(SoakResult& result);
    // Least-squares slope of the second half of the samples, per sample.
    static double SecondHalfSlope(const std::vector<int64_t>& samples);

    CQuilletCtrl& m_ctrl;
    SoakSource& m_source;
    std::mt19937 m_random;
    DWORD m_cookie = 0;
    int m_successes = 0;
};
