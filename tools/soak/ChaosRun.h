#pragma once
// One live view under chaos, driven as a restless host would: the source
// behind ChaosFaults, and random host actions (stop and start again, pause
// and play on, shape pushes). Every second it samples the view's state and
// its picture (the pixels on the screen) and the process: a view must not
// show "playing" with a still picture for longer than the silence bound, and
// must play again within its retry schedule once its source is healthy and
// the host wants it to play. A start that fails (a refused login, garbage
// for an answer), and a lost view of a source that does not reconnect by
// itself (Dahua), shows signal lost until the retry button is pressed: with
// the source healthy, the host presses it, as an operator would. Every
// control call and every message the host's
// thread handles is timed. Runs on the host's thread.
#include <cstdint>
#include <random>
#include <vector>

#include "CQuilletCtrl.h"
#include "ChaosFaults.h"
#include "ProcessProbe.h"
#include "SoakSource.h"

class QuilletWnd;

struct ChaosResult {
    const char* mode = "";
    int faults = 0;
    int losses = 0;            // a playing view that turned to connecting or signal lost
    int recoveries = 0;        // losses after which it played again in time
    int missedRecoveries = 0;  // times it did not play within the schedule
    int hostRetries = 0;       // failed starts and lost views the host pressed retry for
    int64_t worstFrozenPlayingMs = 0;
    int64_t frozenBoundMs = 0;
    double worstCallMs = 0;
    double worstMessageMs = 0;
    ProcessSample firstWindow;  // the most over the first window of the run
    ProcessSample lastWindow;   // the least over the last window
};

class ChaosRun {
public:
    ChaosRun(CQuilletCtrl& ctrl, QuilletWnd& wnd, SoakSource& source, ChaosFaults& faults, unsigned seed);
    ChaosResult Run(int64_t durationMs);

private:
    void Pump(int ms);
    template <class F>
    void Call(F&& f);
    void Start(int64_t nowMs);
    void HostAction(int64_t nowMs);
    void Sample(int64_t nowMs, ChaosResult& result);
    // The host now wants a playing view from this time on.
    void ExpectPlaying(int64_t fromMs);
    uint64_t PictureHash() const;

    CQuilletCtrl& m_ctrl;
    QuilletWnd& m_wnd;
    SoakSource& m_source;
    ChaosFaults& m_faults;
    std::mt19937 m_random;
    double m_worstMessageMs = 0;
    double m_worstCallMs = 0;
    bool m_started = false;
    bool m_paused = false;
    int64_t m_resumeAtMs = -1;    // a stopped or paused view's next start or play on
    int64_t m_expectFromMs = -1;  // playing is due from then; -1 once it plays
    int64_t m_nextFaultMs = 0;
    int64_t m_nextActionMs = 0;
    int m_lastView = -1;
    uint64_t m_lastHash = 0;
    int64_t m_lastChangeMs = 0;
    bool m_lostSinceExpected = false;
    bool m_playedSinceStart = false;
};
