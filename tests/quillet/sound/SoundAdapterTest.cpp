// A URL run's sound through the adapter: a pause, a seek and the stop leave
// nothing of the sound from before them in the output. The clip's tone
// changes from 1000 Hz to 1500 Hz at 3 s, so a seek past it shows which
// sound comes out.
#include <memory>

#include "AdapterTestSupport.h"
#include "DiskAudio.h"
#include "SoundOutput.h"
#include "TestSupport.h"
#include "SoundingRun.h"
#include "VodAdapter.h"

using namespace soundtest;

namespace {

std::string TwoToneClip() {
    return testsupport::CachedClip(
        "sound-two-tones-6s.mp4",
        "-f lavfi -i color=c=blue:s=160x120:r=25:d=6 -f lavfi -i sine=frequency=1000:sample_rate=48000:duration=3 "
        "-f lavfi -i sine=frequency=1500:sample_rate=48000:duration=3 -filter_complex '[1][2]concat=n=2:v=0:a=1[a]' "
        "-map 0:v -map '[a]' -ac 2 -c:v libx264 -g 25 -bf 0 -pix_fmt yuv420p -c:a aac -b:a 128k");
}

void PumpFor(DWORD ms) {
    HeadlessDesktop::PumpUntil([] { return false; }, ms);
}

class SoundAdapter : public ::testing::Test {
protected:
    void SetUp() override {
        UseDiskAudio(m_out);
        ASSERT_TRUE(SoundOutput::Shared().Open());
        m_params.Set("url", TwoToneClip());
        m_adapter = std::make_unique<VodAdapter>(&m_params, m_recorder.Handle());
        m_adapter->SetSound(true);
        ASSERT_EQ(0, m_adapter->CheckParameters(false));
        ASSERT_EQ(0, m_adapter->StartRealPlay(m_video.Handle()));
        ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_FIRST_FRAME, 20000));
    }
    void TearDown() override {
        if (m_adapter) m_adapter->EndRealPlay();
        m_adapter.reset();
    }
    // True once the output has written loud sound after frame `from`.
    bool LoudAfter(size_t from, DWORD timeoutMs) {
        return HeadlessDesktop::PumpUntil([&] { return FirstLoud(m_audio.Left(from)) >= 0; }, timeoutMs);
    }
    // The output's frame count once what was queued before now has gone out
    // (two device buffers and the file's write buffer).
    size_t SettledMark() {
        PumpFor(150);
        return m_audio.Frames();
    }

    testsupport::TempDir m_dir;
    std::string m_out = m_dir.File("out.raw");
    DiskAudio m_audio{m_out};
    DiskWrites m_writes{m_out};
    adaptertest::NotifyRecorder m_recorder;
    rendertest::PlainWindow m_video{160, 120};
    Parameter m_params;
    std::unique_ptr<VodAdapter> m_adapter;
};

TEST_F(SoundAdapter, PauseSilencesAndResumePlaysOn) {
    ASSERT_TRUE(LoudAfter(0, 5000));
    ASSERT_EQ(0, m_adapter->TogglePause());
    const size_t paused = SettledMark();
    PumpFor(500);
    EXPECT_GT(m_audio.Frames(), paused + kRate / 4) << "the output runs on";
    EXPECT_EQ(0, Peak(m_audio.Left(paused))) << "sound after the pause";

    ASSERT_EQ(0, m_adapter->TogglePause());
    EXPECT_TRUE(LoudAfter(paused, 3000)) << "no sound after the resume";
}

TEST_F(SoundAdapter, SeekPlaysTheNewPositionsSound) {
    ASSERT_TRUE(LoudAfter(0, 5000));
    ASSERT_EQ(0, m_adapter->Seek(4000));
    const size_t seeked = SettledMark();
    PumpFor(900);
    EXPECT_NEAR(PeakFrequency(m_audio.Left(), seeked), 1500.0, 15.0 + 1500.0 * m_writes.PaceOff())
        << "the sound from before the seek";
}

TEST_F(SoundAdapter, OtherSpeedsThan1xAreSilent) {
    ASSERT_TRUE(LoudAfter(0, 5000));
    ASSERT_EQ(0, m_adapter->SetPlaySpeed(1));
    const size_t fast = SettledMark();
    PumpFor(400);
    EXPECT_EQ(0, Peak(m_audio.Left(fast))) << "sound at 2x";
    ASSERT_EQ(0, m_adapter->SetPlaySpeed(0));
    EXPECT_TRUE(LoudAfter(fast, 3000)) << "no sound at 1x again";
}

TEST_F(SoundAdapter, StopLeavesSilence) {
    ASSERT_TRUE(LoudAfter(0, 5000));
    m_adapter->EndRealPlay();
    const size_t stopped = SettledMark();
    PumpFor(400);
    EXPECT_EQ(0, Peak(m_audio.Left(stopped)));
}

}  // namespace

namespace {

// A camera's live G.711 over RTSP plays as it arrives, behind the jitter
// buffer, at its tone's frequency.
TEST(SoundLive, RtspCameraToneComesOut) {
    SoundingRun<VodAdapter> run;
    testsupport::RtspTestServer server("h264", run.dir.File("rtsp.log"), {"--tone", "1000"});
    ASSERT_TRUE(server.WaitReady());
    run.params.Set("url", server.Url());
    ASSERT_TRUE(run.Start());
    const auto tone = run.HeardTone();
    EXPECT_NEAR(tone.frequency, 1000.0, 10.0 + 1000.0 * tone.paceOff);
}

}  // namespace
