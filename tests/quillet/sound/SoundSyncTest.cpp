// Sound and picture on one clock: a clip whose picture flashes white for one
// frame each second while its sound beeps at the same moments. The time each
// beep reaches the output (SDL's disk driver writes each buffer as it is
// mixed) lies near the time its flash was presented. The bound is generous
// (the file's write buffering, a loaded machine); the benchmark measures the
// offset itself.
#include <chrono>
#include <cstdlib>
#include <vector>

#include "BeepOffsets.h"

using namespace soundtest;

namespace {

TEST(SoundSync, BeepsReachTheOutputWhenTheirFlashesAreShown) {
    const std::string clip = testsupport::CachedClip(
        "sound-flash-beeps-5s.mp4",
        "-f lavfi -i 'color=c=black:s=160x120:r=25:d=5,drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:"
        "enable=lt(mod(t\\,1)\\,0.04)' -f lavfi -i 'sine=frequency=1000:sample_rate=48000:duration=5,"
        "volume=volume=0:enable=gte(mod(t\\,1)\\,0.05)' -ac 2 -c:v libx264 -g 25 -bf 0 -pix_fmt yuv420p "
        "-c:a aac -b:a 128k");
    ASSERT_FALSE(clip.empty());
    SoundingRun<FlashTimingAdapter> run;
    run.params.Set("url", clip);
    ASSERT_TRUE(run.Start());
    const std::vector<long> offsetsMs = BeepOffsetsMs(run, std::chrono::seconds(20));
    ASSERT_FALSE(offsetsMs.empty()) << "the clip did not end, or no beep was heard";
    ASSERT_GE(offsetsMs.size(), 4u) << "beeps heard";
    for (long ms : offsetsMs)
        EXPECT_LT(std::labs(ms), 100) << "a beep this far from its flash (ms)";
}

}  // namespace
