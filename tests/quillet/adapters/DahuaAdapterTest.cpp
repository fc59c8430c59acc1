// The Dahua adapter end to end against the recorder simulator: the SDK
// stand-in's bytes through the passive stream client and the decoder into a
// plain window, with the notices the control would receive.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DahuaTestSupport.h"
#include "AdapterTestSupport.h"
#include "DahuaAdapter.h"

namespace {

using adaptertest::NotifyRecorder;
using adaptertest::WaitForColour;
using dahuatest::Recorder;
using rendertest::Rgb;

constexpr Rgb kRed = {255, 0, 0}, kBlue = {0, 0, 255};
constexpr int kFullBuffer = 1048576;

// Looks at the stream client the adapter pushes into.
class ProbedDahuaAdapter : public DahuaAdapter {
public:
    using DahuaAdapter::DahuaAdapter;
    int Buffered() { return m_streamClient ? m_streamClient->GetBufferedSize() : -1; }
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The texts in order, each after the one before it.
bool InOrder(const std::string& log, const std::vector<std::string>& texts) {
    size_t at = 0;
    for (const std::string& text : texts) {
        at = log.find(text, at);
        if (at == std::string::npos) return false;
        at += text.size();
    }
    return true;
}

class DahuaAdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Recorder::Get().Running()) << "the simulator did not start";
        m_liveBefore = D3d9Test_LiveObjects();
    }
    void TearDown() override {
        Delete();
        EXPECT_EQ(D3d9Test_LiveObjects(), m_liveBefore) << "Direct3D objects left unreleased";
    }

    // Ends the run, then deletes the adapter, the way the control does.
    void Delete() {
        if (m_adapter) m_adapter->EndPlayBack();
        m_adapter.reset();
    }
    // Makes the adapter for a run on `channel` (a playback when begin is
    // given) and checks its parameters.
    ProbedDahuaAdapter& Make(int channel, const std::string& begin = "", const std::string& end = "") {
        for (const auto& p : dahuatest::DeviceParameters(channel, begin, end))
            m_params.Set(p.first, p.second);
        Delete();
        m_adapter = std::make_unique<ProbedDahuaAdapter>(&m_params, m_recorder.Handle());
        EXPECT_EQ(m_adapter->CheckParameters(!begin.empty()), 0);
        return *m_adapter;
    }
    int LastProgress() const {
        auto progress = m_recorder.Of(NOTIFY_PROGRESS);
        return progress.empty() ? -1 : progress.back().value;
    }
    bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
        return HeadlessDesktop::PumpUntil(done, timeoutMs);
    }
    // Stops the run and returns how long the stop took, in seconds.
    double TimedStop() {
        auto start = std::chrono::steady_clock::now();
        m_adapter->EndPlayBack();
        return SecondsSince(start);
    }

    NotifyRecorder m_recorder;
    rendertest::PlainWindow m_video{160, 120};
    Parameter m_params;
    std::unique_ptr<ProbedDahuaAdapter> m_adapter;
    long m_liveBefore = 0;
};

TEST_F(DahuaAdapterTest, ChannelParameterPicksTheSdkChannel) {
    struct Case {
        int channel;
        bool plays;
        Rgb colour;  // "channel" 1 and 0 open SDK channel 0 (red), 2 opens 1 (blue)
    };
    const Case cases[] = {{1, true, kRed}, {0, true, kRed}, {2, true, kBlue}, {-1, false, kRed}};
    for (const Case& c : cases) {
        SCOPED_TRACE("channel " + std::to_string(c.channel));
        m_recorder.Clear();
        testing::internal::CaptureStderr();
        ProbedDahuaAdapter& adapter = Make(c.channel);
        const int result = adapter.StartRealPlay(m_video.Handle());
        const std::string errors = testing::internal::GetCapturedStderr();
        if (!c.plays) {
            // -1 goes to the SDK unchanged, and the device has no such channel.
            EXPECT_EQ(result, -1);
            EXPECT_NE(errors.find("CLIENT_RealPlayEx() error"), std::string::npos) << errors;
            continue;
        }
        ASSERT_EQ(result, 0) << errors;
        ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_FIRST_FRAME, 20000));
        EXPECT_EQ(m_recorder.Of(NOTIFY_FIRST_FRAME)[0].value, 0) << "live view has no duration";
        EXPECT_TRUE(WaitForColour(m_video.Handle(), c.colour, 5000));
        EXPECT_EQ(adapter.GetVideoWidth(), 160);
        m_recorder.PumpFor(1200);
        EXPECT_TRUE(m_recorder.Of(NOTIFY_PROGRESS).empty());
        EXPECT_EQ(adapter.EndRealPlay(), 0);
        Delete();
    }
}

TEST_F(DahuaAdapterTest, FailedStartsLogTheirMessagesInOrder) {
    struct Case {
        const char* name;
        bool playback;
        int channel;
        const char* key;  // replaced parameter, with its value
        const char* value;
        bool window;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"no window", false, 1, "channel", "1", false, {"init d3d failed", "initialize failed", "InitDevice() ERROR"}},
        {"refused login",
         false,
         1,
         "password",
         "wrong",
         true,
         {"DahuaAdapter::DeviceLogin() Login failed, error code:1", "DeviceLogin failed", "InitDevice() ERROR"}},
        {"refused live stream", false, 9, "channel", "9", true, {"CLIENT_RealPlayEx() error"}},
        {"refused playback",
         true,
         1,
         "endtime",
         "2020-01-01 10:01:00",
         true,
         {"CLIENT_PlayBackByTimeEx ERROR", "DahuaPlayBack failed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbedDahuaAdapter& adapter =
            c.playback ? Make(c.channel, "2020-01-01 10:00:00", "2020-01-01 10:01:00") : Make(c.channel);
        m_params.Set(c.key, c.value);
        testing::internal::CaptureStderr();
        HWND window = c.window ? m_video.Handle() : nullptr;
        EXPECT_EQ(c.playback ? adapter.StartPlayBack(window) : adapter.StartRealPlay(window), -1);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(InOrder(errors, c.messages)) << errors;
        Delete();
    }
    EXPECT_EQ(Recorder::Get().Log().find(devsimtest::kPassword), std::string::npos);
}

TEST_F(DahuaAdapterTest, PlaybackRangeGoesUnchangedAndASeekRestartsTheDevicePlayback) {
    ProbedDahuaAdapter& adapter = Make(dahuatest::CHANNEL_RED_H264, "2024-05-01 10:00:00", "2024-05-01 10:05:00");
    ASSERT_EQ(adapter.StartPlayBack(m_video.Handle()), 0);
    ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_FIRST_FRAME, 20000));
    EXPECT_EQ(m_recorder.Of(NOTIFY_FIRST_FRAME)[0].value, 300000) << "the duration of the range";
    EXPECT_NE(Recorder::Get().Log().find("from 2024-05-01 10:00:00 to 2024-05-01 10:05:00"), std::string::npos)
        << "the end time goes to the device unchanged";
    EXPECT_TRUE(WaitForColour(m_video.Handle(), kRed, 5000));
    ASSERT_TRUE(PumpUntil([&] { return LastProgress() >= 1000; }, 20000));

    EXPECT_EQ(adapter.Seek(65500), 0);
    // The simulator writes its line once it has taken the request, which may
    // be a moment after the SDK call returned.
    EXPECT_TRUE(PumpUntil(
        [] {
            return Recorder::Get().Log().find("from 2024-05-01 10:01:05 to 2024-05-01 10:05:00") != std::string::npos;
        },
        10000))
        << Recorder::Get().Log();
    ASSERT_TRUE(PumpUntil([&] { return LastProgress() >= 66000; }, 20000)) << "progress from the new position";
    EXPECT_LT(LastProgress(), 70000);
    EXPECT_TRUE(m_recorder.Of(NOTIFY_END).empty());

    // Into the last second: only the end notice, the device playback stays.
    const size_t opens = Recorder::Get().Log().find("from 2024-05-01 10:04:59");
    EXPECT_EQ(adapter.Seek(299000), 0);
    ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_END, 5000));
    EXPECT_EQ(m_recorder.Of(NOTIFY_END)[0].value, 300000);
    EXPECT_EQ(Recorder::Get().Log().find("from 2024-05-01 10:04:59"), opens);
}

// The device reports the end while the paused client still holds a few
// hundred KB: the end notice waits for the reader; a stop instead ends the
// wait at once and leaves no notice behind.
TEST_F(DahuaAdapterTest, PlaybackEndWaitsForTheClientToDrainUnlessStopped) {
    for (bool resume : {true, false}) {
        SCOPED_TRACE(resume ? "resumed" : "stopped");
        m_recorder.Clear();
        ProbedDahuaAdapter& adapter = Make(dahuatest::CHANNEL_NOISE_H264, "2024-05-01 10:00:00", "2024-05-01 10:00:01");
        auto started = std::chrono::steady_clock::now();
        ASSERT_EQ(adapter.StartPlayBack(m_video.Handle()), 0);
        ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_FIRST_FRAME, 20000));
        ASSERT_EQ(adapter.TogglePause(), 0);
        // One second of recording takes one second to arrive; wait well past that.
        ASSERT_TRUE(PumpUntil([&] { return SecondsSince(started) > 3.5; }, 10000));
        const int held = adapter.Buffered();
        EXPECT_GT(held, 300000);
        EXPECT_LT(held, kFullBuffer);
        m_recorder.PumpFor(1000);
        EXPECT_EQ(adapter.Buffered(), held) << "nothing read while paused";
        EXPECT_TRUE(m_recorder.Of(NOTIFY_END).empty()) << "no end while the client holds bytes";

        if (resume) {
            ASSERT_EQ(adapter.TogglePause(), 0);
            ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_END, 20000));
            EXPECT_EQ(adapter.Buffered(), 0);
            EXPECT_EQ(m_recorder.Of(NOTIFY_END)[0].value, 1000);
        } else {
            EXPECT_LT(TimedStop(), 3.0) << "the stop does not wait for the drain";
            m_recorder.PumpFor(500);
            EXPECT_TRUE(m_recorder.Of(NOTIFY_END).empty()) << "a stopped run leaves no end notice";
        }
        Delete();
    }
}

// Paused longer than the device takes to send 1 MiB: the SDK's thread waits
// inside PushData with the buffer full; resuming lets it go on; a stop while
// it waits returns promptly.
TEST_F(DahuaAdapterTest, FullBufferHoldsTheDeviceUntilResumedOrStopped) {
    ProbedDahuaAdapter& adapter = Make(dahuatest::CHANNEL_NOISE_H264, "2024-05-01 10:00:00", "2024-05-01 10:10:00");
    ASSERT_EQ(adapter.StartPlayBack(m_video.Handle()), 0);
    ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_FIRST_FRAME, 20000));
    auto full = [&] { return adapter.Buffered() == kFullBuffer; };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "then resumed" : "then stopped");
        ASSERT_EQ(adapter.TogglePause(), 0);
        ASSERT_TRUE(PumpUntil(full, 20000)) << adapter.Buffered();
        m_recorder.PumpFor(1000);
        EXPECT_TRUE(full()) << "the buffer stays full: the device is held back";
        if (round == 1) break;
        const int progress = LastProgress();
        ASSERT_EQ(adapter.TogglePause(), 0);
        EXPECT_TRUE(PumpUntil([&] { return LastProgress() > progress + 2000; }, 20000)) << "the playback goes on";
        EXPECT_TRUE(PumpUntil([&] { return !full(); }, 20000)) << "the device delivers again";
    }
    EXPECT_LT(TimedStop(), 3.0);
}

// A seek while the old playback's end waits for its paused client: the old
// playback goes without a notice, the new one plays to its own end.
TEST_F(DahuaAdapterTest, SeekDuringTheEndWaitLeavesNoNoticeOfTheOldPlayback) {
    ProbedDahuaAdapter& adapter = Make(dahuatest::CHANNEL_RED_H264, "2024-05-01 10:00:00", "2024-05-01 10:00:04");
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(adapter.StartPlayBack(m_video.Handle()), 0);
    ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_FIRST_FRAME, 20000));
    ASSERT_EQ(adapter.TogglePause(), 0);
    ASSERT_TRUE(PumpUntil([&] { return SecondsSince(started) > 6.0; }, 10000));
    ASSERT_GT(adapter.Buffered(), 0) << "the old client still holds bytes";

    EXPECT_EQ(adapter.Seek(2000), 0);
    EXPECT_EQ(adapter.CheckPaused(), -1) << "the new client plays";
    ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_END, 20000));
    m_recorder.PumpFor(500);
    EXPECT_EQ(m_recorder.Of(NOTIFY_END).size(), 1u);
    EXPECT_GE(LastProgress(), 2000) << "the end came after the new playback's pictures";
}

TEST_F(DahuaAdapterTest, DeviceDisconnectDuringLiveViewIsLoggedAndTheViewWaits) {
    ProbedDahuaAdapter& adapter = Make(dahuatest::CHANNEL_RED_H264);
    ASSERT_EQ(adapter.StartRealPlay(m_video.Handle()), 0);
    ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_FIRST_FRAME, 20000));
    testing::internal::CaptureStdout();
    Recorder::Get().Signal(SIGUSR1);  // the device drops every connection
    m_recorder.PumpFor(2500);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Device disconnect, IP(127.0.0.1) Port(" + std::to_string(Recorder::Get().Port()) + ")"),
              std::string::npos)
        << out;
    EXPECT_TRUE(m_recorder.Of(NOTIFY_END).empty());
    EXPECT_TRUE(m_recorder.Of(NOTIFY_START_FAILED).empty());
    EXPECT_EQ(adapter.EndRealPlay(), 0);
}

}  // namespace

namespace {

// A start on another thread that waits in a login to a device that never
// answers: the stop returns at once, and the start gives up after the login.
TEST_F(DahuaAdapterTest, StopDuringALoginOnAnotherThreadReturnsAtOnce) {
    testsupport::SilentTcpListener silent;
    ProbedDahuaAdapter& adapter = Make(dahuatest::CHANNEL_RED_H264);
    m_params.Set("devport", std::to_string(silent.Port()));
    ASSERT_EQ(adapter.CheckParameters(false), 0);
    std::atomic<int> result{1};
    std::thread start([&] { result = adapter.StartRealPlay(m_video.Handle()); });
    EXPECT_TRUE(silent.WaitForConnection(10000)) << "the login has connected";
    EXPECT_EQ(result.load(), 1) << "the login is still waiting";
    auto stopped = std::chrono::steady_clock::now();
    EXPECT_EQ(adapter.EndRealPlay(), 0);
    EXPECT_LT(SecondsSince(stopped), 0.5);
    start.join();
    EXPECT_EQ(result.load(), -1);
}

// A seek that cannot restart the device playback (the recorder is gone)
// shows the run as lost instead of a frozen picture.
TEST_F(DahuaAdapterTest, SeekThatCannotRestartThePlaybackReportsTheRunLost) {
    testsupport::TempDir dir;
    devsimtest::SimulatorProcess own = devsimtest::StartSimulator({dahuatest::RedH264Clip()}, dir.File("devsim.log"));
    ProbedDahuaAdapter& adapter = Make(1, "2024-05-01 10:00:00", "2024-05-01 10:01:00");
    m_params.Set("devport", std::to_string(own.port));
    ASSERT_EQ(adapter.CheckParameters(true), 0);
    ASSERT_EQ(adapter.StartPlayBack(m_video.Handle()), 0);
    ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_FIRST_FRAME, 20000));
    own.process->Kill();
    testing::internal::CaptureStderr();
    EXPECT_EQ(adapter.Seek(30000), -1);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(InOrder(errors, {"CLIENT_PlayBackByTimeEx ERROR", "DahuaPlayBack failed"})) << errors;
    ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_START_FAILED, 5000));
    EXPECT_TRUE(m_recorder.Of(NOTIFY_END).empty());
    EXPECT_LT(TimedStop(), 3.0);
}

}  // namespace
