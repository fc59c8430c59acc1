// The fault matrix: live RTSP and RTMP sources and the recorder simulator
// (through the Dahua and the Hik adapter) behind a fault proxy, played through the whole control
// on the product's time-outs and retry schedule, scaled down (the schedule
// scale) so a case takes seconds.
// For each source and fault (server killed, frozen, refusing, connection
// dropped mid-stream, garbage bytes, a 64 kbit/s link) the test checks the
// notice and the view state the host sees and how long the stop takes in
// that state, and times every control call and every message the host's
// thread handles. Each case prints one line of the matrix.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <ostream>

#include "ControlTestSupport.h"
#include "DevsimFixture.h"
#include "WindowTestSupport.h"
#include "TcpFaultProxy.h"
#include "TestSupport.h"

using namespace windowtest;
using namespace controltest;

namespace {

enum class Fault { Killed, Frozen, Refusing, Dropping, Garbage, Slow };
enum class Source { Rtsp, Rtmp, DahuaLive, HikLive };

struct FaultCase {
    const char* label;
    Source source;
    Fault fault;
    int expectedView;        // the view the fault leads to
    bool playsAgain;         // pictures come back by themselves (a second "preview success")
    const char* startEvent;  // an error event the start fires, or nullptr
    // The schedule scale of the case: a fifth, but half for a device on the
    // slow link, whose key frames take longer than a fifth of the silence.
    double scale = 0.2;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.label; }

const char* ViewName(int view) {
    static const char* const kNames[] = {"idle", "connecting", "playing", "paused", "ended", "signal lost"};
    return view >= 0 && view <= 5 ? kNames[view] : "?";
}

class ControlFaultMatrix : public WindowTest, public testing::WithParamInterface<FaultCase> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        m_host = CreateHost(100, 100, 640, 360);
        m_ctrl = CreateWatchedControl(m_host, 640, 360, &m_sink, &m_factory);
        ASSERT_TRUE(m_ctrl);
    }
    void TearDown() override {
        m_ctrl->DestroyControlWindow();
        m_ctrl.reset();
        if (m_frozen) m_frozen->Signal(SIGCONT);
        DestroyWindow(m_host);
        WindowTest::TearDown();
    }

    // Starts the server and its publisher; returns the server's port.
    int StartServer(Source source) {
        if (IsDevice(source)) {
            // About 75 kbit/s: more than the slow link carries.
            const std::string clip = testsupport::CachedClip(
                "matrix_device_4s.mp4",
                "-f lavfi -i testsrc=size=320x240:rate=25:duration=4 -c:v libx264 -g 25 -bf 0 -pix_fmt yuv420p");
            m_simulator = devsimtest::StartSimulator({clip}, m_dir.File("devsim.log"));
            EXPECT_TRUE(m_simulator.process && m_simulator.process->Running());
            return m_simulator.port;
        }
        if (source == Source::Rtsp) {
            m_rtsp = std::make_unique<testsupport::RtspTestServer>("h264", m_dir.File("rtsp.log"));
            EXPECT_TRUE(m_rtsp->WaitReady());
            return m_rtsp->Port();
        }
        m_rtmp = std::make_unique<testsupport::NginxRtmpServer>(m_dir.Path());
        EXPECT_TRUE(m_rtmp->WaitReady());
        const std::string clip = testsupport::CachedClip(
            "matrix_rtmp_4s.flv",
            "-f lavfi -i testsrc=size=160x120:rate=25:duration=4 -c:v libx264 -g 25 -bf 0 -pix_fmt yuv420p -f flv");
        m_publisher = m_rtmp->Publish(clip, "cam", m_dir.File("publisher.log"));
        EXPECT_TRUE(m_publisher) << "the stream exists once published";
        const std::string url = m_rtmp->Url("cam");
        return std::stoi(url.substr(url.rfind(':') + 1));
    }
    static bool IsDevice(Source source) { return source == Source::DahuaLive || source == Source::HikLive; }
    std::string UrlThrough(Source source, int port) const {
        const std::string hostPort = "127.0.0.1:" + std::to_string(port);
        return source == Source::Rtsp ? "rtsp://" + hostPort + "/stream" : "rtmp://" + hostPort + "/live/cam";
    }
    testsupport::ChildProcess& ServerProcess() {
        return m_rtsp ? m_rtsp->Process() : m_rtmp ? m_rtmp->Process() : *m_simulator.process;
    }
    // Pushes what the source needs and starts its run.
    HRESULT Start(Source source, int port) {
        if (!IsDevice(source)) return PlayUrl(*m_ctrl, UrlThrough(source, port));
        const std::map<std::string, std::string> params{{"devtype", source == Source::HikLive ? "HIK" : "dahua"},
                                                        {"devaddress", "127.0.0.1"},
                                                        {"devport", std::to_string(port)},
                                                        {"username", devsimtest::kUser},
                                                        {"password", devsimtest::kPassword},
                                                        {"channel", "1"}};
        for (const auto& p : params)
            m_ctrl->PushParameter(Bstr(p.first), Bstr(p.second));
        return m_ctrl->RealPlay();
    }

    // Pumps the host's messages, timing each, until done() or the time-out.
    template <class Done>
    bool TimedPumpUntil(Done done, int timeoutMs) {
        return controltest::TimedPumpUntil(done, timeoutMs, m_slowestMessageMs);
    }
    int View() { return m_factory->window->GetViewState(); }
    size_t Successes() { return m_sink.Count(EVENT_PREVIEW_SUCCESS); }

    testsupport::TempDir m_dir;
    std::unique_ptr<testsupport::RtspTestServer> m_rtsp;
    std::unique_ptr<testsupport::NginxRtmpServer> m_rtmp;
    std::unique_ptr<testsupport::ChildProcess> m_publisher;
    devsimtest::SimulatorProcess m_simulator;
    testsupport::ChildProcess* m_frozen = nullptr;
    HWND m_host = nullptr;
    CountingSink m_sink;
    WatchingFactory* m_factory = nullptr;
    std::unique_ptr<CQuilletCtrl> m_ctrl;
    double m_slowestMessageMs = 0;
};

TEST_P(ControlFaultMatrix, NoticeViewAndPromptStop) {
    const FaultCase& c = GetParam();
    const testsupport::ScopedScheduleScale scale(c.scale);
    const int serverPort = StartServer(c.source);
    std::unique_ptr<testsupport::TcpFaultProxy> proxy;
    int port = 0;
    if (c.fault == Fault::Refusing) {
        port = testsupport::FreeLoopbackPort();
    } else {
        proxy = std::make_unique<testsupport::TcpFaultProxy>(serverPort);
        if (c.fault == Fault::Slow) proxy->SetRateLimit(64000);
        port = proxy->Port();
    }
    HRESULT started = S_FALSE;
    const double startMs = TimedMs([&] { started = Start(c.source, port); });

    if (c.startEvent != nullptr) {
        // The start reports its failure (synchronously or, with an opening
        // off the host's thread, once it is known).
        EXPECT_TRUE(TimedPumpUntil([&] { return m_sink.Count(EVENT_ERROR, c.startEvent) == 1; }, 30000));
    } else {
        ASSERT_EQ(S_OK, started);
        const bool firstPicture = TimedPumpUntil([&] { return Successes() >= 1; }, 30000);
        if (c.fault == Fault::Slow) {
            // A link slower than the stream: the view must not claim to play
            // a stream that never arrives, nor hang the host.
            EXPECT_TRUE(firstPicture || View() == VIEW_CONNECTING || View() == VIEW_FAILED);
        } else {
            ASSERT_TRUE(firstPicture);
        }
        switch (c.fault) {
        case Fault::Killed:
            ServerProcess().Kill();
            break;
        case Fault::Frozen:
            m_frozen = &ServerProcess();
            m_frozen->Signal(SIGSTOP);
            break;
        case Fault::Dropping:
            proxy->DropConnections();
            break;
        case Fault::Garbage:
            proxy->SetGarbage(true);
            break;
        default:
            break;
        }
    }
    // The frozen reads wait out the socket or read time-out (10 s, scaled).
    if (c.expectedView >= 0) {
        const bool reached = TimedPumpUntil([&] { return View() == c.expectedView; }, 45000);
        EXPECT_TRUE(reached) << "view " << ViewName(View());
        if (c.fault == Fault::Slow && reached) {
            // A source that still delivers, however slowly, is not lost:
            // watched for longer than the read time-out and the silence.
            TimedPumpUntil([] { return false; }, scale.Ms(15000));
            EXPECT_EQ(c.expectedView, View()) << "view " << ViewName(View());
        }
    } else {
        TimedPumpUntil([] { return false; }, scale.Ms(15000));  // what the host sees after a while
    }
    if (c.playsAgain) {
        EXPECT_TRUE(TimedPumpUntil([&] { return Successes() >= 2 && View() == VIEW_PLAYING; }, 45000))
            << "back to playing with a new preview success";
    }
    const int viewAtStop = View();
    const double stopMs = TimedMs([&] { m_ctrl->StopPlayVod(); });
    TimedPumpUntil([] { return false; }, 100);
    EXPECT_EQ(VIEW_ENDED, View());
    // Generous bounds for a loaded machine; the figures are printed.
    EXPECT_LT(stopMs, 1000);
    EXPECT_LT(m_slowestMessageMs, 1000);
    std::string events;
    for (const auto& e : m_sink.events)
        events += (events.empty() ? "" : ", ") + std::to_string(e.first) + " \"" + e.second + "\"";
    std::printf(
        "\nfault-matrix %-22s | view before stop: %-11s | events: %s | start %.0f ms | stop %.1f ms | "
        "slowest message %.1f ms\n",
        c.label, ViewName(viewAtStop), events.c_str(), startMs, stopMs, m_slowestMessageMs);
}

const FaultCase kCases[] = {
    {"RtspKilled", Source::Rtsp, Fault::Killed, VIEW_FAILED, false, nullptr},
    {"RtspFrozen", Source::Rtsp, Fault::Frozen, VIEW_FAILED, false, nullptr},
    {"RtspRefusing", Source::Rtsp, Fault::Refusing, VIEW_FAILED, false, "parameter error"},
    {"RtspDropping", Source::Rtsp, Fault::Dropping, VIEW_FAILED, true, nullptr},
    {"RtspGarbage", Source::Rtsp, Fault::Garbage, VIEW_FAILED, false, nullptr},
    {"RtspSlow64k", Source::Rtsp, Fault::Slow, VIEW_PLAYING, false, nullptr},
    {"RtmpKilled", Source::Rtmp, Fault::Killed, VIEW_FAILED, false, nullptr},
    {"RtmpFrozen", Source::Rtmp, Fault::Frozen, VIEW_FAILED, false, nullptr},
    {"RtmpRefusing", Source::Rtmp, Fault::Refusing, VIEW_FAILED, false, "parameter error"},
    {"RtmpDropping", Source::Rtmp, Fault::Dropping, VIEW_FAILED, true, nullptr},
    {"RtmpGarbage", Source::Rtmp, Fault::Garbage, VIEW_FAILED, false, nullptr},
    {"RtmpSlow64k", Source::Rtmp, Fault::Slow, VIEW_PLAYING, false, nullptr},
    // The device adapters against the recorder simulator. A refused login
    // is a failed start; a device that goes silent is lost (the Dahua SDK's
    // disconnect callback tells a closed login at once). Only the Hik SDK
    // reconnects, every 10 s.
    {"DahuaKilled", Source::DahuaLive, Fault::Killed, VIEW_FAILED, false, nullptr},
    {"DahuaFrozen", Source::DahuaLive, Fault::Frozen, VIEW_FAILED, false, nullptr},
    {"DahuaRefusing", Source::DahuaLive, Fault::Refusing, VIEW_FAILED, false, "realplay error"},
    {"DahuaDropping", Source::DahuaLive, Fault::Dropping, VIEW_FAILED, false, nullptr},
    {"DahuaGarbage", Source::DahuaLive, Fault::Garbage, VIEW_FAILED, false, nullptr},
    {"DahuaSlow64k", Source::DahuaLive, Fault::Slow, VIEW_PLAYING, false, nullptr, 0.5},
    {"HikKilled", Source::HikLive, Fault::Killed, VIEW_FAILED, false, nullptr},
    {"HikFrozen", Source::HikLive, Fault::Frozen, VIEW_FAILED, false, nullptr},
    {"HikRefusing", Source::HikLive, Fault::Refusing, VIEW_FAILED, false, "realplay error"},
    {"HikDropping", Source::HikLive, Fault::Dropping, VIEW_FAILED, true, nullptr},
    {"HikGarbage", Source::HikLive, Fault::Garbage, VIEW_FAILED, false, nullptr},
    {"HikSlow64k", Source::HikLive, Fault::Slow, VIEW_PLAYING, false, nullptr, 0.5},
};

INSTANTIATE_TEST_SUITE_P(Faults, ControlFaultMatrix, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FaultCase>& info) { return info.param.label; });

}  // namespace
