// A recorder's G.711 through the recorder simulator (its channel's clip
// carries an 8 kHz A-law or mu-law tone): the Hik live view's program
// stream brings it to the output as it arrives, at the tone's frequency.
#include <memory>

#include "DevsimProcess.h"
#include "HikAdapter.h"
#include "SoundingRun.h"

using namespace soundtest;

namespace {

class SoundDevice : public ::testing::TestWithParam<const char*> {};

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

    SoundingRun<HikAdapter> run;
    run.params.Set("devtype", "hik");
    run.params.Set("devaddress", "127.0.0.1");
    run.params.Set("devport", std::to_string(device.Port()));
    run.params.Set("username", options.user);
    run.params.Set("password", options.password);
    run.params.Set("channel", "1");
    ASSERT_TRUE(run.Start());
    EXPECT_NEAR(run.HeardFrequency(), 1000.0, 10.0);
}

INSTANTIATE_TEST_SUITE_P(G711, SoundDevice, ::testing::Values("pcm_alaw", "pcm_mulaw"));

}  // namespace
