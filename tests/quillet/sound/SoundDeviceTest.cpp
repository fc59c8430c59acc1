// A recorder's G.711 through the recorder simulator (its channel's clip
// carries an 8 kHz A-law or mu-law tone): the Hik live view's program
// stream, the Hik playback's sound packets and the Dahua frame container
// (live and played back, through the passive stream client) bring it to
// the output at the tone's frequency and level: lavfi's sine
// is an eighth of full scale, spread over the output's two channels (3 dB
// down each), an RMS of 2048.
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "BeepOffsets.h"
#include "DahuaAdapter.h"
#include "DevsimProcess.h"
#include "HikAdapter.h"
#include "SoundingRun.h"

using namespace soundtest;

namespace {

class SoundDevice : public ::testing::TestWithParam<const char*> {};

// The tone heard from the live view (or the playback of the first 4 s) of
// a simulated recorder whose one channel carries a 1000 Hz tone in G.711
// `codec`.
// A run of `devtype`'s live view (or playback of the first `seconds`) of
// `device`, whose one channel `options` gives.
template <class Adapter>
void SetDeviceRun(SoundingRun<Adapter>& run, const std::string& devtype, const testsupport::DevsimOptions& options,
                  const testsupport::DevsimProcess& device, bool playback, int seconds) {
    run.params.Set("devtype", devtype);
    run.params.Set("devaddress", "127.0.0.1");
    run.params.Set("devport", std::to_string(device.Port()));
    run.params.Set("username", options.user);
    run.params.Set("password", options.password);
    run.params.Set("channel", "1");
    run.params.Set("begintime", "2024-05-01 10:00:00");
    run.params.Set("endtime", "2024-05-01 10:00:0" + std::to_string(seconds));
    run.playback = playback;
}

// The tone heard from the live view (or the playback of the first 4 s) of
// a simulated recorder whose one channel carries a 1000 Hz tone in G.711
// `codec`.
template <class Adapter>
typename SoundingRun<Adapter>::Tone HeardFromDevice(const std::string& devtype, const std::string& codec,
                                                   bool playback = false) {
    const std::string clip = testsupport::CachedClip(
        "sound-device-" + codec + "-4s.mkv",
        "-f lavfi -i color=c=red:s=160x120:r=25:d=4 -f lavfi -i sine=frequency=1000:sample_rate=8000:duration=4 "
        "-c:v libx264 -g 25 -bf 0 -pix_fmt yuv420p -c:a " +
            codec + " -ar 8000 -ac 1");
    if (clip.empty()) return {};
    testsupport::DevsimOptions options;
    options.channels = {{clip, "2024-05-01T10:00:00"}};
    testsupport::DevsimProcess device(options);
    if (!device.Running()) return {};

    SoundingRun<Adapter> run;
    SetDeviceRun(run, devtype, options, device, playback, 4);
    if (!run.Start()) return {};
    return run.HeardTone();
}

template <class Tone>
void ExpectTheChannelsTone(const Tone& tone) {
    EXPECT_NEAR(tone.frequency, 1000.0, 10.0 + 1000.0 * tone.paceOff);
    EXPECT_NEAR(tone.rms, 2048.0, 2048.0 * 0.08);
}

TEST_P(SoundDevice, HikLiveViewPlaysTheRecordersTone) {
    ExpectTheChannelsTone(HeardFromDevice<HikAdapter>("hik", GetParam()));
}

TEST_P(SoundDevice, HikPlaybackPlaysTheRecordedTone) {
    ExpectTheChannelsTone(HeardFromDevice<HikAdapter>("hik", GetParam(), true));
}

TEST_P(SoundDevice, DahuaPlaybackPlaysTheRecordedTone) {
    ExpectTheChannelsTone(HeardFromDevice<DahuaAdapter>("dahua", GetParam(), true));
}

TEST_P(SoundDevice, DahuaLiveViewPlaysTheRecordersTone) {
    ExpectTheChannelsTone(HeardFromDevice<DahuaAdapter>("dahua", GetParam()));
}

// A recording's picture flashes white for one frame each second while its
// G.711 sound beeps at the same moments: played back, each beep reaches the
// output (SDL's disk driver writes each buffer as it is mixed) near the
// time its flash was presented. Sound played as it arrives lands 80-140 ms
// late; in step, the median offset is within 40 ms. A single beep may be
// later on a loaded machine (the first after the start most of all), so
// each is held only to a wider bound; the offsets are printed.
template <class Adapter>
void ExpectBeepsWithFlashesPlayedBack(const std::string& devtype) {
    const std::string clip = testsupport::CachedClip(
        "sound-device-flash-beeps-6s.mkv",
        "-f lavfi -i 'color=c=black:s=160x120:r=25:d=6,drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:"
        "enable=lt(mod(t\\,1)\\,0.04)' -f lavfi -i 'aevalsrc=0.125*sin(2*PI*1000*t)*lt(mod(t\\,1)\\,0.05):s=8000:d=6' "
        "-c:v libx264 -g 25 -bf 0 -pix_fmt yuv420p "
        "-c:a pcm_alaw -ar 8000 -ac 1");
    ASSERT_FALSE(clip.empty());
    testsupport::DevsimOptions options;
    options.channels = {{clip, "2024-05-01T10:00:00"}};
    testsupport::DevsimProcess device(options);
    ASSERT_TRUE(device.Running());
    SoundingRun<FlashTiming<Adapter>> run;
    SetDeviceRun(run, devtype, options, device, true, 6);
    ASSERT_TRUE(run.Start());
    const std::vector<long> offsetsMs = BeepOffsetsMs(run, std::chrono::seconds(20));
    for (long ms : offsetsMs) {
        std::cout << devtype << " playback beep after its flash: " << ms << " ms\n";
        EXPECT_LT(std::labs(ms), 80) << "a beep this far from its flash (ms)";
    }
    ASSERT_GE(offsetsMs.size(), 4u) << "the playback did not end, or too few beeps were heard";
    std::vector<long> sorted = offsetsMs;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_LT(std::labs(sorted[sorted.size() / 2]), 40) << "the median beep is this far from its flash (ms)";
}

TEST(SoundDeviceSync, DahuaPlaybackBeepsWithItsFlashes) { ExpectBeepsWithFlashesPlayedBack<DahuaAdapter>("dahua"); }
TEST(SoundDeviceSync, HikPlaybackBeepsWithItsFlashes) { ExpectBeepsWithFlashesPlayedBack<HikAdapter>("hik"); }

INSTANTIATE_TEST_SUITE_P(G711, SoundDevice, ::testing::Values("pcm_alaw", "pcm_mulaw"));

}  // namespace
