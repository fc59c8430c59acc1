// Seeks of a recorder's playback through the control, for both device types,
// posted the way the bar posts them: every message the host's thread
// dispatches is timed, also while the recorder is frozen (its process
// stopped: connections queue in the kernel and hear nothing), and the
// picture shows where the playback went on.
#include <signal.h>

#include <atlbase.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "ControlTestSupport.h"
#include "DevsimFixture.h"
#include "TcpFaultProxy.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"

using namespace windowtest;
using namespace controltest;

namespace {

constexpr int kX = 100, kY = 100, kW = 640, kH = 360;
const COLORREF kFirstPart = RGB(0x30, 0x50, 0xC0), kLastPart = RGB(0xC0, 0x40, 0x30);
constexpr int kIntoLastPartMs = 45000;

// A minute of H.264, its first 40 s in one colour and its last 20 s in
// another (25 fps, a key frame every second).
std::string MinuteClip() {
    return testsupport::CachedClip(
        "seek_minute_h264.mp4",
        "-f lavfi -i color=c=0x3050C0:s=160x120:r=25:d=40 -f lavfi -i color=c=0xC04030:s=160x120:r=25:d=20 "
        "-filter_complex '[0][1]concat=n=2:v=1:a=0' -c:v libx264 -g 25 -bf 0 -pix_fmt yuv420p");
}

class ControlSeek : public WindowTest, public testing::WithParamInterface<const char*> {
protected:
    static void SetUpTestSuite() {
        s_dir = std::make_unique<testsupport::TempDir>();
        s_simulator = devsimtest::StartSimulator({MinuteClip()}, s_dir->File("devsim.log"));
    }
    static void TearDownTestSuite() {
        s_simulator = devsimtest::SimulatorProcess();
        s_dir.reset();
    }

    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(s_simulator.process && s_simulator.process->Running());
        m_host = CreateHost(kX, kY, kW, kH);
        m_ctrl = CreateWatchedControl(m_host, kW, kH, &m_sink, &m_factory);
        ASSERT_TRUE(m_ctrl);
        Pump();
        const std::map<std::string, std::string> params{{"devtype", GetParam()},
                                                        {"devaddress", "127.0.0.1"},
                                                        {"devport", std::to_string(s_simulator.port)},
                                                        {"username", devsimtest::kUser},
                                                        {"password", devsimtest::kPassword},
                                                        {"channel", "1"},
                                                        {"begintime", "2024-05-01 10:00:00"},
                                                        {"endtime", "2024-05-01 10:01:00"}};
        for (const auto& p : params)
            m_ctrl->PushParameter(Bstr(p.first), Bstr(p.second));
    }
    void TearDown() override {
        Freeze(false);
        if (m_ctrl) m_ctrl->DestroyControlWindow();
        m_ctrl.reset();
        DestroyWindow(m_host);
        WindowTest::TearDown();
    }

    void Freeze(bool frozen) {
        if (frozen == m_frozen) return;
        s_simulator.process->Signal(frozen ? SIGSTOP : SIGCONT);
        m_frozen = frozen;
    }
    // Playback started and showing the range's first part.
    void StartPlayBack() {
        ASSERT_EQ(S_OK, m_ctrl->PlayBack());
        ASSERT_TRUE(TimedPumpUntil([&] { return m_sink.Count(EVENT_PREVIEW_SUCCESS) == 1; }, 20000));
        ASSERT_TRUE(TimedPumpUntil([&] { return Shows(kFirstPart); }, 10000));
    }
    // What a click on the bar's slider or play button posts.
    void PostBar(int code, int value = 0) { PostMessageW(m_ctrl->GetHwnd(), WM_PLAY_NOTIFY, code, value); }
    bool Shows(COLORREF colour) { return Near(ScreenPixel(kX + kW / 2, kY + kH / 2), colour, 30); }
    QuilletWnd& Wnd() { return *m_factory->window; }

    // Pumps the host's messages, timing each dispatch, until done() or the
    // time-out.
    template <class Done>
    bool TimedPumpUntil(Done done, int timeoutMs) {
        return controltest::TimedPumpUntil(done, timeoutMs, m_slowestMs);
    }
    // Playbacks the simulator has opened so far.
    static size_t SimulatorPlaybacks() {
        std::ifstream log(s_dir->File("devsim.log"));
        size_t count = 0;
        for (std::string line; std::getline(log, line);)
            if (line.find("ServeStream() playback of channel") != std::string::npos) ++count;
        return count;
    }
    static double MsSince(std::chrono::steady_clock::time_point start) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    void TimedPumpFor(int ms) {
        TimedPumpUntil([] { return false; }, ms);
    }

    static std::unique_ptr<testsupport::TempDir> s_dir;
    static devsimtest::SimulatorProcess s_simulator;
    bool m_frozen = false;
    HWND m_host = nullptr;
    CountingSink m_sink;
    WatchingFactory* m_factory = nullptr;
    std::unique_ptr<CQuilletCtrl> m_ctrl;
    double m_slowestMs = 0;  // the longest dispatch so far
};

std::unique_ptr<testsupport::TempDir> ControlSeek::s_dir;
devsimtest::SimulatorProcess ControlSeek::s_simulator;

// The seek's message returns at once although the recorder does not answer;
// once the recorder thaws (within the SDK's connect wait) the playback goes
// on from the seek's target.
TEST_P(ControlSeek, SeekOnAFrozenRecorderHoldsNoHostAndPlaysOnFromTheTarget) {
    StartPlayBack();
    Freeze(true);
    m_slowestMs = 0;
    PostBar(NOTIFY_SEEK, kIntoLastPartMs);
    TimedPumpFor(1000);
    const double seekHoldMs = m_slowestMs;
    std::printf("\nseek-hold %s frozen recorder: %.1f ms\n", GetParam(), seekHoldMs);
    EXPECT_LT(seekHoldMs, 100);
    Freeze(false);
    EXPECT_TRUE(TimedPumpUntil([&] { return Shows(kLastPart); }, 20000)) << "the picture of the seek's target";
    EXPECT_TRUE(TimedPumpUntil([&] { return Wnd().Slider().Pos() > kIntoLastPartMs + 1000; }, 10000))
        << "progress from the target";
    EXPECT_EQ(VIEW_PLAYING, Wnd().GetViewState());
    EXPECT_EQ(0u, m_sink.Count(EVENT_ERROR));
    EXPECT_LT(m_slowestMs, 100);
}

// A recorder that stays frozen past the SDK's connect wait: the seek gives up
// and the run is shown lost (signal-lost picture, retry button), never as
// playing a frozen picture; the host's thread is not held meanwhile.
TEST_P(ControlSeek, SeekOnARecorderFrozenForGoodShowsTheRunLost) {
    StartPlayBack();
    Freeze(true);
    m_slowestMs = 0;
    PostBar(NOTIFY_SEEK, kIntoLastPartMs);
    // The seek tells its failure (901, "stream lost"); on a slow machine the
    // silence watch may show the loss before the seek gives up.
    EXPECT_TRUE(TimedPumpUntil(
        [&] {
            return Wnd().GetViewState() == VIEW_FAILED && Wnd().RetryButton().IsWindowVisible() &&
                   m_sink.Count(EVENT_ERROR, "stream lost") > 0;
        },
        20000));
    EXPECT_EQ(1u, m_sink.Count(EVENT_ERROR, "stream lost"));
    EXPECT_LT(m_slowestMs, 100);
    EXPECT_EQ(0u, m_sink.Count(EVENT_PREVIEW_EOF));
    EXPECT_LT(TimedMs([&] { EXPECT_EQ(S_OK, m_ctrl->StopPlayBack()); }), 100);
}

// A stop while the seek waits for the frozen recorder returns at once, and
// so does the run's end on its worker: the seek gives up its wait. The
// playback call given up on completes once the recorder thaws, on a thread
// of its own, and nothing of it reaches the host or the ended run.
TEST_P(ControlSeek, StopDuringASeekOnAFrozenRecorderIsPrompt) {
    StartPlayBack();
    Freeze(true);
    m_slowestMs = 0;
    PostBar(NOTIFY_SEEK, kIntoLastPartMs);
    TimedPumpFor(300);
    const auto stopped = std::chrono::steady_clock::now();
    const double stopMs = TimedMs([&] { EXPECT_EQ(S_OK, m_ctrl->StopPlayBack()); });
    EXPECT_TRUE(TimedPumpUntil([&] { return !m_ctrl->WorkPending(); }, 5000)) << "the adapter is ended";
    const double endMs = MsSince(stopped);
    std::printf("\nseek-stop %s frozen recorder: stop %.1f ms, run ended %.1f ms, slowest message %.1f ms\n",
                GetParam(), stopMs, endMs, m_slowestMs);
    EXPECT_LT(stopMs, 100);
    EXPECT_LT(endMs, 1000.0) << "the SDK waits 3 s for the frozen recorder";
    EXPECT_EQ(VIEW_ENDED, Wnd().GetViewState());
    Freeze(false);
    EXPECT_TRUE(TimedPumpUntil([] { return AtlModuleLockCount() == 0; }, 10000)) << "the given-up call has ended";
    TimedPumpFor(500);
    EXPECT_EQ(VIEW_ENDED, Wnd().GetViewState());
    ASSERT_EQ(2u, m_sink.events.size());
    EXPECT_EQ("preview eof", m_sink.events[1].second);
    EXPECT_LT(m_slowestMs, 100);
}

// The control destroyed while its seek waits for a frozen link to the
// recorder: the destruction does not wait for the SDK's connect time. The
// playback call given up on completes after the control is gone (the
// recorder answers it while the logout still waits behind the freeze), the
// call's thread stops the stream it opened, and nothing the stream delivered
// meanwhile reaches the adapter (the address sanitiser would tell).
TEST_P(ControlSeek, DestroyingTheControlDuringASeekOnAFrozenRecorderIsPrompt) {
    testsupport::TcpFaultProxy proxy(s_simulator.port);
    m_ctrl->PushParameter(Bstr("devport"), Bstr(std::to_string(proxy.Port())));
    StartPlayBack();
    const size_t playbacks = SimulatorPlaybacks();
    proxy.SetFrozen(true);
    PostBar(NOTIFY_SEEK, kIntoLastPartMs);
    TimedPumpFor(300);
    const double destroyMs = TimedMs([&] {
        m_ctrl->DestroyControlWindow();
        m_ctrl.reset();
    });
    std::printf("\nseek-destroy %s frozen recorder: %.1f ms\n", GetParam(), destroyMs);
    EXPECT_LT(destroyMs, 1000.0) << "the SDK waits 3 s for the frozen recorder";
    proxy.ThawLatest();  // the seek's connection: its request and the reply go through
    EXPECT_TRUE(TimedPumpUntil([&] { return SimulatorPlaybacks() > playbacks; }, 5000)) << "the recorder opened it";
    EXPECT_TRUE(TimedPumpUntil([] { return AtlModuleLockCount() == 0; }, 10000)) << "the given-up call has ended";
    proxy.SetFrozen(false);
}

// A start whose login went through and whose live stream waits for a frozen
// link to the recorder: the stop ends the run at once. The stream opened
// after that (the logout still held) delivers only to the revoked route and
// is stopped on the call's thread.
TEST_P(ControlSeek, StopWhileTheLiveStreamOpensBehindAFrozenLinkIsPrompt) {
    testsupport::TcpFaultProxy proxy(s_simulator.port);
    m_ctrl->PushParameter(Bstr("devport"), Bstr(std::to_string(proxy.Port())));
    proxy.SetFrozen(true);
    ASSERT_EQ(S_OK, m_ctrl->RealPlay());
    TimedPumpFor(200);
    proxy.ThawLatest();  // the login's connection
    TimedPumpFor(400);   // the stream's opening is carried and held by now
    ASSERT_EQ(VIEW_CONNECTING, Wnd().GetViewState());
    const auto stopped = std::chrono::steady_clock::now();
    EXPECT_EQ(S_OK, m_ctrl->StopRealPlay());
    EXPECT_TRUE(TimedPumpUntil([&] { return !m_ctrl->WorkPending(); }, 5000));
    EXPECT_LT(MsSince(stopped), 1000.0) << "the SDK waits 3 s for the frozen recorder";
    proxy.ThawLatest();  // the stream's connection: it opens, the logout stays held
    EXPECT_TRUE(TimedPumpUntil([] { return AtlModuleLockCount() == 0; }, 10000)) << "the given-up call has ended";
    proxy.SetFrozen(false);
    TimedPumpFor(300);
    EXPECT_EQ(VIEW_ENDED, Wnd().GetViewState());
    EXPECT_EQ(0u, m_sink.Count(EVENT_PREVIEW_SUCCESS));
}

// Two seeks in quick succession (the second arrives while the first runs):
// the playback goes on from the later one.
TEST_P(ControlSeek, QuickSeeksEndAtTheLatestPosition) {
    StartPlayBack();
    PostBar(NOTIFY_SEEK, 10000);
    PostBar(NOTIFY_SEEK, kIntoLastPartMs);
    EXPECT_TRUE(TimedPumpUntil([&] { return Shows(kLastPart); }, 20000)) << "the picture of the later target";
    EXPECT_TRUE(TimedPumpUntil([&] { return Wnd().Slider().Pos() > kIntoLastPartMs + 1000; }, 10000));
    TimedPumpFor(1500);
    EXPECT_TRUE(Shows(kLastPart)) << "not taken back to the earlier target";
    EXPECT_GT(Wnd().Slider().Pos(), kIntoLastPartMs);
    EXPECT_EQ(VIEW_PLAYING, Wnd().GetViewState());
    EXPECT_EQ(0u, m_sink.Count(EVENT_ERROR));
}

// The host's wall-clock seek lands on the picture of that time; times
// outside the range or malformed are refused with an event.
TEST_P(ControlSeek, SeekToTimeLandsWithinTheRangeAndRefusesTimesOutsideIt) {
    StartPlayBack();
    size_t refused = 0;
    for (const char* time : {"2024-05-01 10:01:00", "2024-05-01 09:59:59", "10:00:45", "2024-05-01 10:00:45 "}) {
        EXPECT_EQ(S_FALSE, m_ctrl->SeekToTime(Bstr(time))) << time;
        EXPECT_EQ(++refused, m_sink.Count(EVENT_SEEK_TIME_ERROR, "seek time error")) << time;
    }
    EXPECT_EQ(S_FALSE, m_ctrl->StepFrame()) << "not paused, and a device cannot step";
    ASSERT_EQ(S_OK, m_ctrl->SeekToTime(Bstr("2024-05-01 10:00:45")));
    EXPECT_TRUE(TimedPumpUntil([&] { return Shows(kLastPart); }, 20000)) << "the picture of the seek's time";
    EXPECT_EQ(VIEW_PLAYING, Wnd().GetViewState());
    EXPECT_EQ(0u, m_sink.Count(EVENT_ERROR));
}

// 16x reaches the recorder: its minute is sent (and played out) in a few
// seconds, which no local buffer could do.
TEST_P(ControlSeek, SixteenTimesMakesTheRecorderSendTheRangeInSeconds) {
    StartPlayBack();
    ASSERT_EQ(S_OK, m_ctrl->SetPlaySpeed(4));
    EXPECT_TRUE(TimedPumpUntil([&] { return m_sink.Count(EVENT_PREVIEW_EOF) == 1; }, 20000));
    EXPECT_EQ(0u, m_sink.Count(EVENT_ERROR));
}

// A live view of the same recorder refuses every review method.
TEST_P(ControlSeek, LiveViewRefusesReviewPlayback) {
    ASSERT_EQ(S_OK, m_ctrl->RealPlay());
    ASSERT_TRUE(TimedPumpUntil([&] { return m_sink.Count(EVENT_PREVIEW_SUCCESS) == 1; }, 20000));
    LONG speed = 7;
    EXPECT_EQ(S_FALSE, m_ctrl->SetPlaySpeed(1));
    EXPECT_EQ(S_FALSE, m_ctrl->GetPlaySpeed(&speed));
    EXPECT_EQ(0, speed);
    EXPECT_EQ(S_FALSE, m_ctrl->StepFrame());
    EXPECT_EQ(S_FALSE, m_ctrl->StepFrameBack());
    EXPECT_EQ(S_FALSE, m_ctrl->SeekTo(1000));
    EXPECT_EQ(S_FALSE, m_ctrl->SeekToTime(Bstr("2024-05-01 10:00:45")));
    EXPECT_EQ(VIEW_PLAYING, Wnd().GetViewState());
}

INSTANTIATE_TEST_SUITE_P(Devices, ControlSeek, testing::Values("HIK", "dahua"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param[0] == 'H' ? "Hik" : "Dahua");
                         });

}  // namespace
