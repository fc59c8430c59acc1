// The view's sound through the control with its real parts: a clip whose
// audio is a known tone plays out of SDL's disk driver at its frequency and
// at the level the volume sets; a clip without audio and a process without
// an audio device play their pictures silently.
#include <cmath>

#include "ControlTestSupport.h"
#include "DiskAudio.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"

using namespace controltest;
using namespace soundtest;
using namespace windowtest;

namespace {

constexpr int kW = 320, kH = 240;

// 3 s of a 1000 Hz tone at an eighth of full scale, in stereo AAC, with a picture.
std::string ToneClip() {
    return testsupport::CachedClip("sound-tone-1000-3s.mp4",
                                   "-f lavfi -i color=c=blue:s=160x120:r=25:d=3 -f lavfi -i sine=frequency=1000:sample_rate=48000:duration=3 "
                                   "-ac 2 -c:v libx264 -g 25 -bf 0 -pix_fmt yuv420p -c:a aac -b:a 192k -shortest");
}

std::string SilentClip() {
    return testsupport::CachedClip("sound-none-2s.mp4",
                                   "-f lavfi -i color=c=blue:s=160x120:r=25:d=2 -c:v libx264 -g 25 -bf 0 -pix_fmt yuv420p");
}

class SoundControl : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        m_host = CreateHost(0, 0, kW, kH);
        m_ctrl = CreateWatchedControl(m_host, kW, kH, &m_sink, &m_factory);
        ASSERT_TRUE(m_ctrl);
    }
    void TearDown() override {
        if (m_ctrl) {
            m_ctrl->StopPlayVod();
            PumpUntil([&] { return !m_ctrl->WorkPending(); }, 10000);
            m_ctrl->DestroyControlWindow();
            m_ctrl.reset();
        }
        DestroyWindow(m_host);
        WindowTest::TearDown();
    }
    // Plays url to its end.
    void PlayToEnd(const std::string& url) {
        ASSERT_EQ(S_OK, PlayUrl(*m_ctrl, url));
        ASSERT_TRUE(PumpUntil([&] { return m_sink.Count(EVENT_PREVIEW_SUCCESS) == 1; }, 30000));
        ASSERT_TRUE(PumpUntil([&] { return m_sink.Count(EVENT_PREVIEW_EOF) == 1; }, 30000));
        PumpFor(200);  // the last buffers reach the file
    }

    testsupport::TempDir m_dir;
    HWND m_host = nullptr;
    CountingSink m_sink;
    WatchingFactory* m_factory = nullptr;
    std::unique_ptr<CQuilletCtrl> m_ctrl;
};

class SoundVolume : public SoundControl, public ::testing::WithParamInterface<int> {};

TEST_P(SoundVolume, ToneComesOutAtItsFrequencyAndTheVolumesLevel) {
    const std::string clip = ToneClip();
    ASSERT_FALSE(clip.empty());
    const std::string out = m_dir.File("out.raw");
    UseDiskAudio(out);
    const DiskWrites writes(out);
    const int volume = GetParam();
    ASSERT_EQ(S_OK, m_ctrl->SetVolume(volume));
    ASSERT_EQ(S_OK, m_ctrl->OpenSound());
    EXPECT_EQ(1u, m_sink.Count(EVENT_SOUND, "sound opened"));
    PlayToEnd(clip);

    const std::vector<int16_t> left = DiskAudio(out).Left();
    // An eighth of full scale spread over two channels (3 dB down each): a
    // sine of peak 4096/sqrt(2) and RMS 2048, scaled by the volume.
    const double expectedRms = 2048.0 * volume / 100.0;
    if (volume == 0) {
        EXPECT_LT(Peak(left), 2) << "volume 0 is silent";
        return;
    }
    const long start = FirstLoud(left, 0, static_cast<int>(expectedRms / 4));
    ASSERT_GE(start, 0) << "no tone in " << left.size() << " frames";
    const size_t from = static_cast<size_t>(start) + kRate / 4;  // past the codec's ramp
    ASSERT_GE(left.size(), from + 48000) << "less than a second of tone";
    EXPECT_NEAR(PeakFrequency(left, from), 1000.0, 10.0 + 1000.0 * writes.PaceOff());
    EXPECT_NEAR(Rms(left, from, 48000), expectedRms, expectedRms * 0.08);
}

INSTANTIATE_TEST_SUITE_P(Volumes, SoundVolume, ::testing::Values(100, 40, 0));

// The codecs a camera or a file brings, each carrying a 1000 Hz tone.
struct Codec {
    const char* name;
    const char* file;
    const char* audioArgs;
};

void PrintTo(const Codec& codec, std::ostream* out) { *out << codec.name; }

class SoundCodec : public SoundControl, public ::testing::WithParamInterface<Codec> {};

TEST_P(SoundCodec, ToneComesOutAtItsFrequency) {
    const Codec& codec = GetParam();
    const std::string clip = testsupport::CachedClip(
        codec.file, std::string("-f lavfi -i color=c=blue:s=160x120:r=25:d=3 -f lavfi -i sine=frequency=1000:duration=3 "
                                "-c:v libx264 -g 25 -bf 0 -pix_fmt yuv420p ") +
                        codec.audioArgs);
    ASSERT_FALSE(clip.empty());
    const std::string out = m_dir.File("out.raw");
    UseDiskAudio(out);
    const DiskWrites writes(out);
    ASSERT_EQ(S_OK, m_ctrl->OpenSound());
    PlayToEnd(clip);
    const std::vector<int16_t> left = DiskAudio(out).Left();
    const long start = FirstLoud(left);
    ASSERT_GE(start, 0) << codec.name << ": no sound";
    EXPECT_NEAR(PeakFrequency(left, static_cast<size_t>(start) + kRate / 4), 1000.0, 10.0 + 1000.0 * writes.PaceOff())
        << codec.name;
}

INSTANTIATE_TEST_SUITE_P(Codecs, SoundCodec,
                         ::testing::Values(Codec{"G.711 A-law", "sound-alaw-3s.mkv", "-c:a pcm_alaw -ar 8000 -ac 1"},
                                           Codec{"G.711 mu-law", "sound-mulaw-3s.mkv", "-c:a pcm_mulaw -ar 8000 -ac 1"},
                                           Codec{"MP3", "sound-mp3-3s.mkv", "-c:a libmp3lame -ar 44100 -ac 2"},
                                           Codec{"Opus", "sound-opus-3s.mkv", "-c:a libopus -ar 48000 -ac 2"}),
                         [](const ::testing::TestParamInfo<Codec>& info) {
                             std::string name = info.param.file;
                             name = name.substr(6, name.find('-', 6) - 6);
                             return name;
                         });

TEST_F(SoundControl, ClipWithoutAudioPlaysItsPictureSilently) {
    const std::string clip = SilentClip();
    const std::string out = m_dir.File("out.raw");
    UseDiskAudio(out);
    ASSERT_EQ(S_OK, m_ctrl->OpenSound());
    PlayToEnd(clip);
    EXPECT_GT(DiskAudio(out).Frames(), 0u) << "the output ran";
    EXPECT_EQ(0, Peak(DiskAudio(out).Left()));
    EXPECT_EQ(0u, m_sink.Count(EVENT_ERROR));
}

TEST_F(SoundControl, NoAudioDeviceIsReportedAndThePicturePlays) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_EQ(S_FALSE, m_ctrl->OpenSound());
    EXPECT_EQ(1u, m_sink.Count(EVENT_SOUND, "no audio device"));
    EXPECT_EQ(S_FALSE, m_ctrl->SetVolume(101));
    EXPECT_EQ(S_FALSE, m_ctrl->SetVolume(-1));
    LONG volume = -1;
    EXPECT_EQ(S_OK, m_ctrl->GetVolume(&volume));
    EXPECT_EQ(100, volume) << "the default, untouched by refused values";
    PlayToEnd(ToneClip());
    EXPECT_EQ(0u, m_sink.Count(EVENT_ERROR));
}

}  // namespace
