// The schedule scale read from the environment: only a factor from 0.01 to 1
// changes a duration; anything else leaves the product's own.
#include <cstdlib>

#include <gtest/gtest.h>

#include "ScheduleScale.h"

namespace {

struct ScaleCase {
    const char* value;  // nullptr: unset
    int64_t ms;
    int64_t expected;
};

TEST(ScheduleScale, OnlyAFactorFromAHundredthToOneScales) {
    const ScaleCase cases[] = {
        {nullptr, 10000, 10000}, {"", 10000, 10000},      {"0.1", 10000, 1000}, {"0.25", 1000, 250},
        {"1", 5000, 5000},       {"0.01", 30, 1},          {"0.1", 0, 0},        {"0.005", 10000, 10000},
        {"2", 10000, 10000},     {"0.1s", 10000, 10000},   {"abc", 10000, 10000}, {"-0.5", 10000, 10000},
        {"nan", 10000, 10000},
    };
    for (const ScaleCase& c : cases) {
        if (c.value)
            setenv("QUILLET_SCHEDULE_SCALE", c.value, 1);
        else
            unsetenv("QUILLET_SCHEDULE_SCALE");
        EXPECT_EQ(c.expected, ScheduleMs(c.ms)) << (c.value ? c.value : "unset") << " on " << c.ms << " ms";
    }
    unsetenv("QUILLET_SCHEDULE_SCALE");
    EXPECT_EQ(1.0, ScheduleScale());
}

}  // namespace
