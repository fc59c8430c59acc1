#pragma once
// The sync tests' measure: while a run of a flashing, beeping clip plays
// until its end, when the output's file grew past each size (SDL's disk
// driver writes each buffer as it is mixed); then, for each beep heard, how
// far (ms, positive: later) it reached the output from the nearest flash
// the picture showed.
#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "FlashTimingAdapter.h"
#include "SoundingRun.h"

namespace soundtest {

// Empty when the run did not end within timeout.
template <class Adapter>
std::vector<long> BeepOffsetsMs(SoundingRun<FlashTiming<Adapter>>& run, std::chrono::seconds timeout) {
    using Clock = std::chrono::steady_clock;
    std::vector<std::pair<Clock::time_point, size_t>> written;
    const auto until = Clock::now() + timeout;
    while (run.recorder.Of(NOTIFY_END).empty() && Clock::now() < until) {
        HeadlessDesktop::PumpMessages();
        const size_t frames = run.audio.Frames();
        if (written.empty() || frames != written.back().second) written.emplace_back(Clock::now(), frames);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // sampling the file's growth
    }
    if (run.recorder.Of(NOTIFY_END).empty()) return {};
    const std::vector<Clock::time_point> flashes = run.adapter->Flashes();
    const std::vector<int16_t> left = run.audio.Left();
    std::vector<long> offsetsMs;
    for (long onset = FirstLoud(left, 0, 1000); onset >= 0;) {
        Clock::time_point heard{};
        for (const auto& sample : written)
            if (sample.second > static_cast<size_t>(onset)) {
                heard = sample.first;
                break;
            }
        if (heard != Clock::time_point{} && !flashes.empty()) {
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
    return offsetsMs;
}

}  // namespace soundtest
