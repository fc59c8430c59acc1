// The pull source against a real RTSP server (GStreamer) on loopback: H.264
// and H.265 over TCP and UDP, and how the run ends when the server dies or
// freezes, and how promptly Stop returns while a read or an opening hangs.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <thread>

#include "PacketRecorder.h"
#include "TestClips.h"
#include "TestSupport.h"

namespace {

using testsupport::RtspTestServer;
using testsupport::TempDir;

struct RtspCase {
    const char* label;
    const char* codec;
    bool useTcp;
    int codecFmt;
};

class PullRtsp : public testing::TestWithParam<RtspCase> {};

TEST_P(PullRtsp, PlaysLiveWithoutPacingOrDuration) {
    const RtspCase& c = GetParam();
    TempDir dir;
    RtspTestServer server(c.codec, dir.File("server.log"));
    ASSERT_TRUE(server.WaitReady());
    PacketRecorder recorder;
    ClientHolder client(ActivePull);
    ASSERT_EQ(client->Start(server.Url().c_str(), c.useTcp, &recorder), 0);
    ASSERT_TRUE(recorder.WaitForPackets(30, 30000));
    EXPECT_EQ(client->GetDuration(), 0);
    EXPECT_EQ(client->GetFrameRate(), 25);
    EXPECT_EQ(client->Pause(), -1);
    EXPECT_EQ(client->CheckPaused(), -1);
    bool keyWithParameterSet = false;
    for (const RecordedPacket& p : recorder.Packets()) {
        EXPECT_EQ(p.codecFmt, c.codecFmt);
        EXPECT_TRUE(p.annexB);
        keyWithParameterSet = keyWithParameterSet || (p.frameType == 1 && p.hasParameterSet);
    }
    EXPECT_TRUE(keyWithParameterSet);
    EXPECT_LT(ElapsedMs([&] { client->Stop(); }), 1000);
    EXPECT_TRUE(recorder.Events().empty());
}

const RtspCase kRtspCases[] = {
    {"H264Tcp", "h264", true, 1},
    {"H264Udp", "h264", false, 1},
    {"H265Tcp", "h265", true, 2},
    {"H265Udp", "h265", false, 2},
};

INSTANTIATE_TEST_SUITE_P(Transports, PullRtsp, testing::ValuesIn(kRtspCases),
                         [](const testing::TestParamInfo<RtspCase>& info) { return info.param.label; });

// A server that is streaming to the client over TCP.
class RtspRun : public testing::Test {
protected:
    // Opens the stream with the given tuning, which also sets the socket
    // time-out of the opening. A server starved of CPU on a loaded machine
    // can miss a short time-out while it sets up its media; the opening is
    // not what these tests are about, so it gets a few attempts, each with a
    // fresh client.
    void StartStreaming(const DurnelTuning& tuning = DurnelTuning(), bool useTcp = true) {
        ASSERT_TRUE(m_server.WaitReady());
        SetDurnelTuningForTesting(tuning);
        int result = -1;
        for (int attempt = 0; attempt < 5 && result != 0; ++attempt) {
            m_client = std::make_unique<ClientHolder>(ActivePull);
            result = Client()->Start(m_server.Url().c_str(), useTcp, &m_recorder);
        }
        ASSERT_EQ(result, 0);
        ASSERT_TRUE(m_recorder.WaitForPackets(10, 30000));
    }
    IStreamClient* Client() { return m_client->client; }
    void TearDown() override {
        m_client.reset();
        SetDurnelTuningForTesting(DurnelTuning());
    }

    TempDir m_dir;
    RtspTestServer m_server{"h264", m_dir.File("server.log")};
    PacketRecorder m_recorder;
    std::unique_ptr<ClientHolder> m_client;
};

// A live camera that goes away is lost, not ended: the client reports the
// loss at once and reconnects on every retry, over either transport.
class RtspLoss : public RtspRun, public testing::WithParamInterface<bool> {
protected:
    // Retries 300 ms, 600 ms, ... apart: about 16 s for the server to return.
    static DurnelTuning ReconnectTuning() {
        DurnelTuning tuning;
        tuning.retryStepMs = 300;
        tuning.rtspTimeoutUs = 2000000;
        return tuning;
    }
};

TEST_P(RtspLoss, ServerRestartedOnTheSamePortIsPickedUpAgain) {
    StartStreaming(ReconnectTuning(), GetParam());
    m_server.Process().Kill();
    ASSERT_TRUE(m_recorder.WaitForEvent(30000));
    EXPECT_EQ(m_recorder.EventCodes(), std::vector<int>{StreamEventLost});
    EXPECT_EQ(m_recorder.Events()[0].url, m_server.Url());
    m_server.Restart(m_dir.File("server2.log"));
    ASSERT_TRUE(m_server.WaitReady());
    size_t before = m_recorder.PacketCount();
    EXPECT_TRUE(m_recorder.WaitForPackets(before + 25, 30000)) << "the picture resumes";
    EXPECT_EQ(m_recorder.EventCodes(), std::vector<int>{StreamEventLost}) << "neither an end nor an abort";
}

TEST_P(RtspLoss, ServerGoneForGoodAbortsAfterTheSchedule) {
    StartStreaming(FastFailureTuning(), GetParam());
    m_server.Process().Kill();
    ASSERT_TRUE(m_recorder.WaitForEvents(2, 60000));
    Client()->Stop();
    EXPECT_EQ(m_recorder.EventCodes(), (std::vector<int>{StreamEventLost, StreamEventAbort}));
    for (const RecordedEvent& e : m_recorder.Events()) {
        EXPECT_EQ(e.url, m_server.Url());
        EXPECT_EQ(e.reserved, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, RtspLoss, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Tcp" : "Udp"; });

// The reconnection meets a server that accepts and never answers: the stop
// still cuts it short.
TEST_F(RtspRun, StopIsPromptDuringAReconnection) {
    StartStreaming();  // product schedule and time-outs
    int port = m_server.Port();
    m_server.Process().Kill();
    testsupport::SilentTcpListener silent(port);
    ASSERT_TRUE(m_recorder.WaitForEvent(30000));
    ASSERT_TRUE(silent.WaitForConnection(30000)) << "the reconnection after the first 1 s wait";
    EXPECT_LT(ElapsedMs([&] { Client()->Stop(); }), 1000);
    EXPECT_EQ(m_recorder.EventCodes(), std::vector<int>{StreamEventLost});
}

TEST_F(RtspRun, FrozenServerTimesOutIntoTheRetriesAndAborts) {
    StartStreaming(FastFailureTuning());
    testing::internal::CaptureStderr();
    m_server.Process().Signal(SIGSTOP);
    bool ended = m_recorder.WaitForEvents(2, 60000);
    Client()->Stop();  // the abort message follows the event; the join waits for it
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ended);
    EXPECT_EQ(m_recorder.EventCodes(), (std::vector<int>{StreamEventLost, StreamEventAbort}));
    EXPECT_NE(err.find("av_read_fram failed, av_read_frame return result: "), std::string::npos);
    EXPECT_NE(err.find("StreamClientImpl::ReadLoopThreadProcess() ERROR(abort stream)"), std::string::npos);
    m_server.Process().Signal(SIGCONT);
}

TEST_F(RtspRun, StopReturnsPromptlyFromAFrozenRead) {
    StartStreaming();  // product tuning: a 10 s socket time-out
    m_server.Process().Signal(SIGSTOP);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_LT(ElapsedMs([&] { Client()->Stop(); }), 1000);
    EXPECT_TRUE(m_recorder.Events().empty());
    m_server.Process().Signal(SIGCONT);
}

TEST(RtspOpen, StopFromAnotherThreadCutsAnOpeningShort) {
    testsupport::SilentTcpListener listener;
    std::string url = "rtsp://127.0.0.1:" + std::to_string(listener.Port()) + "/stream";
    PacketRecorder recorder;
    ClientHolder client(ActivePull);
    int result = 0;
    int64_t startMs = 0;
    std::thread opener([&] { startMs = ElapsedMs([&] { result = client->Start(url.c_str(), true, &recorder); }); });
    EXPECT_TRUE(listener.WaitForConnection(10000)) << "the opening waits for an answer";
    client->Stop();
    opener.join();
    EXPECT_EQ(result, -1);
    EXPECT_LT(startMs, 3000);  // the socket time-out alone would be 10 s
    EXPECT_TRUE(recorder.Events().empty());
}

TEST(RtspOpen, LogsTheUrlWithoutItsPassword) {
    // Nothing listens on the port, so the opening fails at once. A scheme in
    // capitals counts as RTSP as well.
    std::string hostPort = "127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort());
    for (const std::string scheme : {"rtsp", "RTSP"}) {
        std::string url = scheme + "://viewer:s3cr3t@" + hostPort + "/stream";
        PacketRecorder recorder;
        ClientHolder client(ActivePull);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(client->Start(url.c_str(), true, &recorder), -1);
        std::string out = testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(out.find("StreamClientImpl::Start(), RTSP URL=" + scheme + "://viewer:***@" + hostPort + "/stream\n"),
                  std::string::npos)
            << out;
        EXPECT_EQ(out.find("s3cr3t"), std::string::npos) << out;
        EXPECT_EQ(err.find("s3cr3t"), std::string::npos) << err;
        EXPECT_NE(err.find("StreamClientImpl::Start(), Couldn't open input stream, retVal="), std::string::npos);
    }
}

}  // namespace
