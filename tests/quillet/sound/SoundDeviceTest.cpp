// A recorder's G.711 through the recorder simulator (its channel's clip
// carries an 8 kHz A-law or mu-law tone): the Hik live view's program
// stream brings it to the output as it arrives, at the tone's frequency.
#include <memory>

#include "AdapterTestSupport.h"
#include "DevsimProcess.h"
#include "DiskAudio.h"
#include "HikAdapter.h"
#include "SoundOutput.h"
#include "TestSupport.h"

using namespace soundtest;

namespace {

class SoundDevice : public ::testing::TestWithParam<const char*> {
protected:
    testsupport::TempDir m_dir;
    adaptertest::NotifyRecorder m_recorder;
    rendertest::PlainWindow m_video{160, 120};
    Parameter m_params;
};

TEST_P(SoundDevice, HikLiveViewPlaysTheRecordersTone) {
    const std::string codec = GetParam();
    const std::string clip = testsupport::CachedClip(
        "sound-device-" + codec + "-4s.mkv",
        "-f lavfi -i color=c=red:s=160x120:r=25:d=4 -f lavfi -i sine=frequency=1000:sample_rate=8000:duration=4 "
        "-c:v libx264 -g 25 -bf 0 -pix_fmt yuv420p -c:a " +
            codec + " -ar 8000 -ac 1");
    ASSERT_FALSE(clip.empty());
    testsupport::DevsimOptions options;
    options.channels = {{clip, "2024-05-01T10:00:00"}};
    testsupport::DevsimProcess device(options);
    ASSERT_TRUE(device.Running());

    const std::string out = m_dir.File("out.raw");
    UseDiskAudio(out);
    ASSERT_TRUE(SoundOutput::Shared().Open());
    m_params.Set("devtype", "hik");
    m_params.Set("devaddress", "127.0.0.1");
    m_params.Set("devport", std::to_string(device.Port()));
    m_params.Set("username", options.user);
    m_params.Set("password", options.password);
    m_params.Set("channel", "1");
    HikAdapter adapter(&m_params, m_recorder.Handle());
    adapter.SetSound(true);
    ASSERT_EQ(0, adapter.CheckParameters(false));
    ASSERT_EQ(0, adapter.StartRealPlay(m_video.Handle()));
    ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_FIRST_FRAME, 20000));
    DiskAudio audio(out);
    long start = -1;
    // A second and a half of tone after it began.
    ASSERT_TRUE(HeadlessDesktop::PumpUntil(
        [&] {
            const std::vector<int16_t> left = audio.Left();
            start = FirstLoud(left);
            return start >= 0 && left.size() > static_cast<size_t>(start) + kRate * 3 / 2;
        },
        10000))
        << "no sound from the recorder";
    adapter.EndRealPlay();
    EXPECT_NEAR(PeakFrequency(audio.Left(), static_cast<size_t>(start) + kRate / 4), 1000.0, 10.0);
}

INSTANTIATE_TEST_SUITE_P(G711, SoundDevice, ::testing::Values("pcm_alaw", "pcm_mulaw"));

}  // namespace
