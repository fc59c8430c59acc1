// A recorder's G.711 through the recorder simulator (its channel's clip
// carries an 8 kHz A-law or mu-law tone): the Hik live view's program
// stream, the Hik playback's sound packets and the Dahua frame container
// (live and played back, through the passive stream client) bring it to
// the output as it arrives, at the tone's frequency and level: lavfi's sine
// is an eighth of full scale, spread over the output's two channels (3 dB
// down each), an RMS of 2048.
#include <memory>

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
    run.params.Set("devtype", devtype);
    run.params.Set("devaddress", "127.0.0.1");
    run.params.Set("devport", std::to_string(device.Port()));
    run.params.Set("username", options.user);
    run.params.Set("password", options.password);
    run.params.Set("channel", "1");
    run.params.Set("begintime", "2024-05-01 10:00:00");
    run.params.Set("endtime", "2024-05-01 10:00:04");
    run.playback = playback;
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

INSTANTIATE_TEST_SUITE_P(G711, SoundDevice, ::testing::Values("pcm_alaw", "pcm_mulaw"));

}  // namespace
