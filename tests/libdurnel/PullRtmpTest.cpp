// The pull source against a real RTMP server (nginx with its RTMP module) on
// loopback, fed by an ffmpeg process that loops an H.264 FLV clip: live
// playback, the abort after the server dies, and prompt stops while the
// client retries or hangs in a read.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <thread>

#include "PacketRecorder.h"
#include "TestClips.h"
#include "TestSupport.h"

namespace {

using testsupport::ChildProcess;

class PullRtmp : public testing::Test {
protected:
    // Starts nginx and the publisher, then the client; tuning applies to
    // the client's run.
    void StartStreaming(const DurnelTuning& tuning = DurnelTuning()) {
        // A key frame every sixth of a second: the server starts a new
        // player at a key frame, and a client on a short read time-out
        // must get its first picture within that time-out.
        std::string clip = MakeClip({"pull-h264-30-key5.flv", 1, 30, 2, "-g 5"});
        ASSERT_TRUE(m_server.WaitReady());
        m_publisher = m_server.Publish(clip, "cam", m_dir.File("publisher.log"));
        ASSERT_TRUE(m_publisher) << "the stream exists once published";
        SetDurnelTuningForTesting(tuning);
        m_client.reset(new ClientHolder(ActivePull));
        ASSERT_EQ(m_client->client->Start(m_server.Url("cam").c_str(), true, &m_recorder), 0);
        ASSERT_TRUE(m_recorder.WaitForPackets(10, 30000));
    }
    IStreamClient* Client() { return m_client->client; }
    void TearDown() override {
        m_client.reset();
        SetDurnelTuningForTesting(DurnelTuning());
    }

    testsupport::TempDir m_dir;
    testsupport::NginxRtmpServer m_server{m_dir.Path()};
    std::unique_ptr<ChildProcess> m_publisher;
    PacketRecorder m_recorder;
    std::unique_ptr<ClientHolder> m_client;
};

TEST_F(PullRtmp, PlaysLiveAsAnnexBWithoutPacingOrDuration) {
    StartStreaming();
    ASSERT_TRUE(m_recorder.WaitForPackets(45, 30000));
    EXPECT_EQ(Client()->GetDuration(), 0);
    EXPECT_EQ(Client()->Pause(), -1);
    EXPECT_EQ(Client()->CheckPaused(), -1);
    bool keyWithParameterSet = false;
    for (const RecordedPacket& p : m_recorder.Packets()) {
        EXPECT_EQ(p.codecFmt, 1);
        EXPECT_TRUE(p.annexB);
        keyWithParameterSet = keyWithParameterSet || (p.frameType == 1 && p.hasParameterSet);
    }
    EXPECT_TRUE(keyWithParameterSet);
    EXPECT_LT(ElapsedMs([&] { Client()->Stop(); }), 1000);
    EXPECT_TRUE(m_recorder.Events().empty());
}

// A live stream whose server dies or freezes is lost at once and aborted
// after the retries, each of which tried a fresh connection. A frozen server
// fails the reads through the read time-out.
class PullRtmpLoss : public PullRtmp, public testing::WithParamInterface<bool> {};

TEST_P(PullRtmpLoss, ServerIsLostThenAborted) {
    const bool freeze = GetParam();
    StartStreaming(FastFailureTuning());
    if (freeze)
        m_server.Process().Signal(SIGSTOP);
    else
        m_server.Process().Kill();
    ASSERT_TRUE(m_recorder.WaitForEvents(2, 60000));
    Client()->Stop();
    EXPECT_EQ(m_recorder.EventCodes(), (std::vector<int>{StreamEventLost, StreamEventAbort}));
    for (const RecordedEvent& e : m_recorder.Events())
        EXPECT_EQ(e.url, m_server.Url("cam"));
    if (freeze) m_server.Process().Signal(SIGCONT);
}

INSTANTIATE_TEST_SUITE_P(Faults, PullRtmpLoss, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Frozen" : "Killed"; });

TEST_F(PullRtmp, StopReturnsPromptlyWhileRetrying) {
    StartStreaming();  // product schedule: waits of 1 s, 2 s, ... 10 s
    m_server.Process().Kill();
    ASSERT_TRUE(m_recorder.WaitForEvent(30000)) << "lost: the client retries";
    EXPECT_LT(ElapsedMs([&] { Client()->Stop(); }), 1000);
    EXPECT_EQ(m_recorder.EventCodes(), std::vector<int>{StreamEventLost}) << "lost, neither ended nor aborted";
}

TEST_F(PullRtmp, StopReturnsPromptlyFromAFrozenRead) {
    StartStreaming();
    m_server.Process().Signal(SIGSTOP);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_LT(ElapsedMs([&] { Client()->Stop(); }), 1000);
    EXPECT_TRUE(m_recorder.Events().empty());
}

}  // namespace
