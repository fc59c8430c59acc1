#include "ChaosRun.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "PlayNotify.h"
#include "QuilletWnd.h"
#include "ScheduleScale.h"
#include "ShapeTexts.h"
#include "VirtualScreen.h"

namespace {

constexpr int kSampleMs = 1000;
constexpr int kPumpStepMs = 20;
// The silence after which a live source counts as lost.
constexpr int kSilenceMs = 5000;
// What the bounds allow beyond the schedule: a sample's interval, and a
// loaded machine's decoding and composing behind the stream.
constexpr int kFrozenMarginMs = 3000;
// A view plays again within its retry schedule: the longest wait between
// retries (10 steps of 1 s, or the recorder's 10 s reconnection), a socket
// time-out (10 s), and a first picture's margin.
constexpr int kRetryScheduleMs = 20000;
constexpr int kRecoveryMarginMs = 8000;
constexpr int kWindowMs = 60000;

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

BSTR NewBstr(const std::string& text) { return SysAllocString(std::u16string(text.begin(), text.end()).c_str()); }

void KeepMost(ProcessSample& into, const ProcessSample& s) {
    into.rssKb = std::max(into.rssKb, s.rssKb);
    into.fds = std::max(into.fds, s.fds);
    into.threads = std::max(into.threads, s.threads);
}

void KeepLeast(ProcessSample& into, const ProcessSample& s, bool first) {
    into.rssKb = first ? s.rssKb : std::min(into.rssKb, s.rssKb);
    into.fds = first ? s.fds : std::min(into.fds, s.fds);
    into.threads = first ? s.threads : std::min(into.threads, s.threads);
}

}  // namespace

ChaosRun::ChaosRun(CQuilletCtrl& ctrl, QuilletWnd& wnd, SoakSource& source, ChaosFaults& faults, unsigned seed)
    : m_ctrl(ctrl), m_wnd(wnd), m_source(source), m_faults(faults), m_random(seed) {}

template <class F>
void ChaosRun::Call(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    m_worstCallMs = std::max(m_worstCallMs, MsSince(start));
}

void ChaosRun::Pump(int ms) {
    const int64_t until = NowMs() + ms;
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            const auto start = std::chrono::steady_clock::now();
            DispatchMessageW(&msg);
            m_worstMessageMs = std::max(m_worstMessageMs, MsSince(start));
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    } while (NowMs() < until);
}

void ChaosRun::ExpectPlaying(int64_t fromMs) {
    m_expectFromMs = std::max(m_expectFromMs, fromMs);
}

void ChaosRun::Start(int64_t nowMs) {
    Call([&] { m_source.DeviceLive() ? m_ctrl.RealPlay() : m_ctrl.PlayVod(); });
    m_started = true;
    m_paused = false;
    m_lostSinceExpected = false;
    m_playedSinceStart = false;
    m_expectFromMs = -1;
    // Started into a fault, the view is due to play once the fault ends.
    if (!m_faults.Active()) ExpectPlaying(nowMs);
}

void ChaosRun::HostAction(int64_t nowMs) {
    std::uniform_int_distribution<int> soon(500, 3000);
    int what = std::uniform_int_distribution<int>(0, 2)(m_random);
    // Only a playing view is paused: a failed one takes no pause, and its
    // play-on would pause it once it plays again.
    if (what == 1 && m_wnd.GetViewState() != VIEW_PLAYING) what = 2;
    switch (what) {
    case 0:  // stop, and start again a little later
        Call([&] { m_source.DeviceLive() ? m_ctrl.StopRealPlay() : m_ctrl.StopPlayVod(); });
        m_started = false;
        m_expectFromMs = -1;
        m_resumeAtMs = nowMs + soon(m_random);
        break;
    case 1:  // pause through the bar, play on a little later
        Call([&] { SendMessageW(m_ctrl.GetHwnd(), WM_PLAY_NOTIFY, NOTIFY_PLAY_PAUSE, 0); });
        m_paused = true;
        m_expectFromMs = -1;
        m_resumeAtMs = nowMs + soon(m_random);
        break;
    default: {  // a few rectangles over the picture
        std::uniform_int_distribution<int> corner(0, 150);
        std::string shapes;
        for (int i = std::uniform_int_distribution<int>(1, 4)(m_random); i > 0; --i) {
            const int x = corner(m_random), y = corner(m_random);
            shapes += (shapes.empty() ? "" : ";") + testsupport::RectangleText(x, y, x + 60, y + 40);
        }
        BSTR text = NewBstr(shapes);
        Call([&] { m_ctrl.PushMultiShape(text); });
        SysFreeString(text);
        break;
    }
    }
}

uint64_t ChaosRun::PictureHash() const {
    RECT area{};
    GetWindowRect(m_wnd.GetHwnd(), &area);
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    if (!VirtualScreen::ReadPixels(area, pixels, width, height)) return 0;
    uint64_t hash = 1469598103934665603ull;
    for (size_t i = 0; i < pixels.size(); i += 7)
        hash = (hash ^ pixels[i]) * 1099511628211ull;
    return hash;
}

void ChaosRun::Sample(int64_t nowMs, ChaosResult& result) {
    const int view = m_wnd.GetViewState();
    const uint64_t hash = PictureHash();
    const bool moved = hash != m_lastHash;
    if (view != VIEW_PLAYING || m_lastView != VIEW_PLAYING || moved) m_lastChangeMs = nowMs;
    if (view == VIEW_PLAYING) {
        const int64_t frozenMs = nowMs - m_lastChangeMs;
        if (frozenMs > result.frozenBoundMs && frozenMs > result.worstFrozenPlayingMs)
            std::printf("chaos-event %s playing with a still picture for %lld ms\n", result.mode,
                        static_cast<long long>(frozenMs));
        result.worstFrozenPlayingMs = std::max(result.worstFrozenPlayingMs, frozenMs);
    }
    if (m_started && !m_paused && m_lastView == VIEW_PLAYING && (view == VIEW_CONNECTING || view == VIEW_FAILED)) {
        ++result.losses;
        m_lostSinceExpected = true;
    }
    if (view == VIEW_PLAYING && moved) m_playedSinceStart = true;
    const bool waitsForRetry = !m_playedSinceStart || !m_source.ReconnectsItself();
    if (m_started && !m_paused && waitsForRetry && view == VIEW_FAILED && !m_faults.Active()) {
        ++result.hostRetries;
        std::printf("chaos-event %s signal lost with its source healthy; the host presses retry\n", result.mode);
        Call([&] { SendMessageW(m_ctrl.GetHwnd(), WM_PLAY_NOTIFY, NOTIFY_RETRY, 0); });
        m_playedSinceStart = false;
        m_expectFromMs = nowMs;
    } else if (m_expectFromMs >= 0 && view == VIEW_PLAYING && moved && nowMs >= m_expectFromMs) {
        result.recoveries += m_lostSinceExpected;
        m_lostSinceExpected = false;
        m_expectFromMs = -1;
    } else if (m_expectFromMs >= 0 && nowMs - m_expectFromMs > ScheduleMs(kRetryScheduleMs) + kRecoveryMarginMs) {
        ++result.missedRecoveries;
        std::printf("chaos-event %s not playing %lld ms after its source was healthy (view %d)\n", result.mode,
                    static_cast<long long>(nowMs - m_expectFromMs), view);
        m_expectFromMs = -1;
    }
    m_lastView = view;
    m_lastHash = hash;
}

ChaosResult ChaosRun::Run(int64_t durationMs) {
    ChaosResult result;
    result.mode = m_source.Name();
    result.frozenBoundMs = ScheduleMs(kSilenceMs) + kFrozenMarginMs;
    const int64_t begin = NowMs();
    const int64_t end = begin + durationMs;
    const int64_t window = std::min<int64_t>(kWindowMs, durationMs / 4);
    Start(begin);
    m_nextFaultMs = begin + m_faults.NextGapMs();
    m_nextActionMs = begin + std::uniform_int_distribution<int>(2000, 8000)(m_random);
    int64_t nextSample = begin + kSampleMs;
    bool firstOfLast = true;
    while (NowMs() < end) {
        Pump(kPumpStepMs);
        const int64_t now = NowMs();
        if (m_faults.EndDue(now)) {
            if (m_started && !m_paused) ExpectPlaying(now);
            m_nextFaultMs = now + m_faults.NextGapMs();
        }
        // A new fault once the view has shown it plays again, so every
        // recovery is measured from a healthy source.
        if (!m_faults.Active() && m_expectFromMs < 0 && now >= m_nextFaultMs) {
            std::printf("chaos-fault %s %s at %.1f s\n", result.mode, m_faults.Inject(now), (now - begin) / 1000.0);
        }
        if (m_resumeAtMs >= 0 && now >= m_resumeAtMs) {
            m_resumeAtMs = -1;
            if (!m_started) {
                Start(now);
            } else {
                if (m_wnd.GetViewState() == VIEW_PAUSED)
                    Call([&] { SendMessageW(m_ctrl.GetHwnd(), WM_PLAY_NOTIFY, NOTIFY_PLAY_PAUSE, 0); });
                m_paused = false;
                if (!m_faults.Active()) ExpectPlaying(now);
            }
        } else if (m_resumeAtMs < 0 && now >= m_nextActionMs) {
            HostAction(now);
            m_nextActionMs = now + std::uniform_int_distribution<int>(3000, 12000)(m_random);
        }
        if (now >= nextSample) {
            nextSample += kSampleMs;
            Sample(now, result);
            const ProcessSample process = ProcessProbe::Take();
            if (now - begin <= window) KeepMost(result.firstWindow, process);
            if (end - now <= window) {
                KeepLeast(result.lastWindow, process, firstOfLast);
                firstOfLast = false;
            }
        }
    }
    Call([&] { m_source.DeviceLive() ? m_ctrl.StopRealPlay() : m_ctrl.StopPlayVod(); });
    Pump(kPumpStepMs);
    result.faults = m_faults.Injected();
    result.worstCallMs = m_worstCallMs;
    result.worstMessageMs = m_worstMessageMs;
    std::fflush(stdout);
    return result;
}
