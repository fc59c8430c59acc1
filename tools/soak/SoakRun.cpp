#include "SoakRun.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "HeadlessDesktop.h"
#include "PlayNotify.h"

namespace {

int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

template <typename F>
int64_t TimedUs(F&& f) {
    const int64_t start = NowUs();
    f();
    return NowUs() - start;
}

constexpr int kWarmUpCycles = 3;
constexpr int kFirstPictureWaitMs = 10000;
constexpr int kCyclesPerSample = 10;
constexpr int kSettleStepMs = 300;
constexpr int kIdleStepMs = 5;
constexpr int kSettleLimitMs = 10000;

}  // namespace

SoakRun::SoakRun(CQuilletCtrl& ctrl, SoakSource& source, unsigned seed)
    : m_ctrl(ctrl), m_source(source), m_random(seed) {
    m_cookie = m_ctrl.Advise(this);
}

SoakRun::~SoakRun() { m_ctrl.Unadvise(m_cookie); }

HRESULT SoakRun::EventAction(LONG eventType, LONG, BSTR) {
    m_successes += eventType == EVENT_PREVIEW_SUCCESS;
    return S_OK;
}

void SoakRun::PostBarNotice(int code, int value) {
    PostMessageW(m_ctrl.GetHwnd(), WM_PLAY_NOTIFY, static_cast<WPARAM>(code), value);
}

bool SoakRun::PumpFor(int ms, SoakResult& result, int untilSuccesses) {
    const int64_t until = NowUs() + int64_t{ms} * 1000;
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            const int64_t us = TimedUs([&] { DispatchMessageW(&msg); });
            result.slowestOtherUs = std::max(result.slowestOtherUs, us);
        }
        if (m_successes >= untilSuccesses) return true;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    } while (NowUs() < until);
    return false;
}

void SoakRun::Cycle(SoakResult& result) {
    const int successes = m_successes;
    result.slowestStartUs = std::max(result.slowestStartUs, TimedUs([&] {
                                         if (m_source.DeviceLive())
                                             m_ctrl.RealPlay();
                                         else if (m_source.DevicePlayback())
                                             m_ctrl.PlayBack();
                                         else
                                             m_ctrl.PlayVod();
                                     }));
    std::uniform_int_distribution<int> playMs(20, 600);
    // Every tenth run waits for its first picture; the others stop wherever
    // the random play time ends, often before it.
    if (result.cycles % 10 == 0) PumpFor(kFirstPictureWaitMs, result, successes + 1);
    PumpFor(playMs(m_random), result);
    if (m_source.SeekableMs() > 0) {
        std::uniform_int_distribution<int> action(0, 3);
        const int what = action(m_random);
        if (what == 1 || what == 3) {  // pause, hold, play on
            PostBarNotice(NOTIFY_PLAY_PAUSE, 0);
            PumpFor(playMs(m_random) / 4, result);
            PostBarNotice(NOTIFY_PLAY_PAUSE, 0);
        }
        if (what >= 2) {  // a seek anywhere before the last second
            std::uniform_int_distribution<int> position(0, m_source.SeekableMs() - 1500);
            PostBarNotice(NOTIFY_SEEK, position(m_random));
        }
        PumpFor(playMs(m_random) / 2, result);
    }
    result.slowestStopUs = std::max(result.slowestStopUs, TimedUs([&] { m_ctrl.StopPlayVod(); }));
    PumpFor(0, result);
    result.firstPictures += m_successes > successes;
    ++result.cycles;
}

SoakResult SoakRun::Run(int cycles, int64_t deadlineMs) {
    SoakResult result;
    result.mode = m_source.Name();
    auto pastDeadline = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
                   .count() >= deadlineMs;
    };
    // The first runs load codecs, fonts and pictures once for the process.
    SoakResult warmUp;
    for (int i = 0; i < kWarmUpCycles; ++i)
        Cycle(warmUp);
    result.before = SettledSample(result);
    std::vector<int64_t> rssSamples{result.before.rssKb};
    while (result.cycles < cycles && !pastDeadline()) {
        Cycle(result);
        if (result.cycles % kCyclesPerSample != 0) continue;
        const ProcessSample sample = IdleSample(result, result.before.threads);
        rssSamples.push_back(sample.rssKb);
        if (result.cycles % 100 == 0)
            std::printf("\nsoak-progress %s cycles %d rss %lld KB heap in use %lld KB\n", result.mode, result.cycles,
                        static_cast<long long>(sample.rssKb), static_cast<long long>(sample.heapInUseKb));
    }
    result.after = SettledSample(result);
    result.rssSlopeKb = SecondHalfSlope(rssSamples) * (100 / kCyclesPerSample);
    result.slopeMeasured = rssSamples.size() >= 4;
    return result;
}

ProcessSample SoakRun::IdleSample(SoakResult& result, int threads) {
    // The run just stopped still frees its decoder and buffers on a worker
    // thread, and the SDK's stream threads wind down on their own: memory is
    // read once the control has no work left and the threads are back to
    // their count before the cycles, so no run is counted in it.
    for (int waitedMs = 0; waitedMs < kSettleLimitMs && (m_ctrl.WorkPending() || ProcessProbe::Threads() > threads);
         waitedMs += kIdleStepMs)
        PumpFor(kIdleStepMs, result);
    return ProcessProbe::Take();
}

ProcessSample SoakRun::SettledSample(SoakResult& result) {
    // A stop ends its run on a worker thread after it has returned, and a
    // slow machine may take a while to close connections and join threads:
    // wait until the control has no work left and the counts hold still.
    ProcessSample last = ProcessProbe::Take();
    for (int waitedMs = 0; waitedMs < kSettleLimitMs; waitedMs += kSettleStepMs) {
        PumpFor(kSettleStepMs, result);
        const ProcessSample now = ProcessProbe::Take();
        const bool still = now.fds == last.fds && now.threads == last.threads && now.gdiObjects == last.gdiObjects;
        last = now;
        if (still && !m_ctrl.WorkPending()) return now;
    }
    return last;
}

double SoakRun::SecondHalfSlope(const std::vector<int64_t>& samples) {
    const size_t first = samples.size() / 2;
    const size_t n = samples.size() - first;
    if (n < 2) return 0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = first; i < samples.size(); ++i) {
        const double x = static_cast<double>(i), y = static_cast<double>(samples[i]);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double d = static_cast<double>(n) * sxx - sx * sx;
    return d == 0 ? 0 : (static_cast<double>(n) * sxy - sx * sy) / d;
}
