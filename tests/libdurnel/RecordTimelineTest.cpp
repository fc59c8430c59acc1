// The recorder's clock on tables of (stream timestamp, arrival) pairs: the
// stream's own steps pass, a pause of a playback leaves no gap, a restarted
// or jumping clock continues after the time that really passed.
#include <gtest/gtest.h>

#include <vector>

#include "RecordTimeline.h"

namespace {

struct Step {
    int64_t timestamp;  // 90 kHz
    int64_t arrivalMs;
    int64_t expected;  // on the file's line, 90 kHz
};

struct TimelineCase {
    const char* name;
    std::vector<Step> steps;
};

class RecordTimelineTest : public ::testing::TestWithParam<TimelineCase> {};

TEST_P(RecordTimelineTest, MapsEachStep) {
    RecordTimeline timeline;
    for (const Step& step : GetParam().steps)
        EXPECT_EQ(step.expected, timeline.Map(step.timestamp, step.arrivalMs)) << step.timestamp;
}

const TimelineCase kCases[] = {
    {"StartsAtZeroAndKeepsTheStreamsSteps", {{900000, 0, 0}, {903600, 40, 3600}, {907200, 80, 7200}}},
    {"PauseOfAPlaybackLeavesNoGap", {{0, 0, 0}, {3600, 40, 3600}, {7200, 9000, 7200}}},
    // A reconnection restarts the stream's clock: the file goes on after the
    // 2 s that passed.
    {"ClockRestartContinuesAfterTheRealGap", {{500000, 0, 0}, {503600, 40, 3600}, {0, 2040, 183600}, {3600, 2080, 187200}}},
    {"JumpForwardContinuesAfterTheRealGap", {{0, 0, 0}, {3600, 40, 3600}, {3600 + 20 * 90000, 80, 7200}}},
    // A restart that arrives at once still moves on by one frame.
    {"RestartAtOnceMovesOneFrame", {{90000, 0, 0}, {93600, 40, 3600}, {0, 40, 7200}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, RecordTimelineTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TimelineCase>& info) { return info.param.name; });

TEST(RecordTimeline, RestartBeginsANewLine) {
    RecordTimeline timeline;
    timeline.Map(1000, 0);
    timeline.Map(4600, 40);
    timeline.Restart();
    EXPECT_EQ(0, timeline.Map(8200, 80));
    EXPECT_EQ(3600, timeline.Map(11800, 120));
}

}  // namespace
