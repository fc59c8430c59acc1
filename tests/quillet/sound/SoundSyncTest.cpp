// Sound and picture on one clock: a clip whose picture flashes white for one
// frame each second while its sound beeps at the same moments. The time each
// beep reaches the output (SDL's disk driver writes each buffer as it is
// mixed) lies near the time its flash was presented. The bound is generous
// (the file's write buffering, a loaded machine); the benchmark measures the
// offset itself.
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "FlashTimingAdapter.h"
#include "SoundingRun.h"

using namespace soundtest;
using Clock = std::chrono::steady_clock;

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
    FlashTimingAdapter& adapter = *run.adapter;
    adaptertest::NotifyRecorder& recorder = run.recorder;

    // When the output's file grew past each size: the time each frame was written.
    DiskAudio& audio = run.audio;
    std::vector<std::pair<Clock::time_point, size_t>> written;
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (recorder.Of(NOTIFY_END).empty() && Clock::now() < until) {
        HeadlessDesktop::PumpMessages();
        const size_t frames = audio.Frames();
        if (written.empty() || frames != written.back().second) written.emplace_back(Clock::now(), frames);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // sampling the file's growth
    }
    ASSERT_FALSE(recorder.Of(NOTIFY_END).empty()) << "the clip did not end";
    const std::vector<Clock::time_point> flashes = adapter.Flashes();
    ASSERT_GE(flashes.size(), 4u);

    const std::vector<int16_t> left = audio.Left();
    std::vector<long> offsetsMs;
    for (long onset = FirstLoud(left, 0, 1000); onset >= 0;) {
        Clock::time_point heard{};
        for (const auto& sample : written)
            if (sample.second > static_cast<size_t>(onset)) {
                heard = sample.first;
                break;
            }
        if (heard != Clock::time_point{}) {
            long best = 1000000;
            for (const Clock::time_point& flash : flashes) {
                const long ms =
                    static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(heard - flash).count());
                if (std::labs(ms) < std::labs(best)) best = ms;
            }
            offsetsMs.push_back(best);
        }
        onset = FirstLoud(left, static_cast<size_t>(onset) + kRate / 2, 1000);  // the next beep
    }
    ASSERT_GE(offsetsMs.size(), 4u) << "beeps heard";
    for (long ms : offsetsMs)
        EXPECT_LT(std::labs(ms), 100) << "a beep this far from its flash (ms)";
}

}  // namespace
