// When packets of a paced stream are due, on a made-up clock: recorded time
// is kept exactly, gaps and leaps fall back to the frame interval.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "PacketPacer.h"

namespace {

using Clock = PacketPacer::Clock;
using std::chrono::microseconds;
constexpr int64_t kNo = PacketPacer::kNoTimestamp;

int64_t Us(Clock::duration d) { return std::chrono::duration_cast<microseconds>(d).count(); }

// Feeds the timestamps to a pacer whose reader is ready lateUs after each
// packet was due (the sleep's overshoot, the read, the callback), and
// returns each packet's due time relative to the first.
std::vector<int64_t> DueOffsets(const std::vector<int64_t>& stampsUs, int64_t intervalUs, int64_t lateUs) {
    PacketPacer pacer;
    const Clock::time_point start = Clock::now();
    Clock::time_point now = start;
    std::vector<int64_t> offsets;
    for (int64_t stamp : stampsUs) {
        Clock::time_point due = pacer.Due(stamp, intervalUs, now);
        offsets.push_back(Us(due - start));
        now = std::max(now, due) + microseconds(lateUs);
    }
    return offsets;
}

TEST(PacketPacer, ConstantRateKeepsRecordedTimeWithoutDrift) {
    // 60 s at 25 fps: the last of 1500 frames is due 59.96 s after the first,
    // however late each wake-up is.
    std::vector<int64_t> stamps;
    for (int i = 0; i < 1500; ++i)
        stamps.push_back(i * 40000);
    for (int64_t late : {0, 700, 999, 5000})
        EXPECT_EQ(DueOffsets(stamps, 40000, late).back(), 59960000) << late;
}

TEST(PacketPacer, TimestampsDecideAndTheIntervalFillsGaps) {
    struct Case {
        const char* label;
        std::vector<int64_t> stamps;
        std::vector<int64_t> due;
    };
    const Case cases[] = {
        {"variable rate", {1000000, 1040000, 1200000, 1210000, 2000000}, {0, 40000, 200000, 210000, 1000000}},
        {"missing stamps", {0, kNo, kNo, 120000, 160000}, {0, 40000, 80000, 120000, 160000}},
        // B-frames: decoding times start below 0 and keep their spacing.
        {"negative decoding times", {-80000, -40000, 0, 200000, 240000}, {0, 40000, 80000, 280000, 320000}},
        {"backwards: a new timeline", {0, 40000, 10000, 50000}, {0, 40000, 80000, 120000}},
        {"repeated stamp", {0, 40000, 40000, 120000}, {0, 40000, 80000, 160000}},
        {"leap of a minute", {0, 40000, 60000000, 60040000}, {0, 40000, 80000, 120000}},
        {"no stamp at all", {kNo, kNo, kNo}, {0, 40000, 80000}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DueOffsets(c.stamps, 40000, 0), c.due) << c.label;
}

TEST(PacketPacer, ResetAndALongStallAnchorAgainAtTheNextPacket) {
    PacketPacer pacer;
    const Clock::time_point t0 = Clock::now();
    EXPECT_EQ(pacer.Due(0, 40000, t0), t0);
    EXPECT_EQ(pacer.Due(40000, 40000, t0), t0 + microseconds(40000));
    // Paused for 5 s: the next packet is due at once, the one after 40 ms on.
    pacer.Reset();
    const Clock::time_point t1 = t0 + std::chrono::seconds(5);
    EXPECT_EQ(pacer.Due(80000, 40000, t1), t1);
    EXPECT_EQ(pacer.Due(120000, 40000, t1), t1 + microseconds(40000));
    // Anchored at the time the first bytes came: what the opening held back
    // since then goes at once, the rest keeps the clock.
    const Clock::time_point bytes = t1 + std::chrono::seconds(1);
    pacer.ResetAt(bytes);
    const Clock::time_point opened = bytes + microseconds(100000);
    EXPECT_EQ(pacer.Due(0, 40000, opened), bytes);
    EXPECT_EQ(pacer.Due(40000, 40000, opened), bytes + microseconds(40000));
    EXPECT_EQ(pacer.Due(160000, 40000, opened), bytes + microseconds(160000));
    // A reader 3 s behind its clock does not burst through the backlog.
    const Clock::time_point t2 = t1 + std::chrono::seconds(3);
    EXPECT_EQ(pacer.Due(160000, 40000, t2), t2);
    EXPECT_EQ(pacer.Due(200000, 40000, t2), t2 + microseconds(40000));
}

}  // namespace

// Play speeds on the same made-up clock: a 10 s recording at 25 fps ends
// after 10 s / 2^step, a speed changed midway counts from the last packet,
// and a pause (Reset) keeps the speed.
TEST(PacketPacer, PlaySpeedDividesTheRecordedTime) {
    struct Case {
        int step;
        int64_t lastDueUs;  // of frame 250, the end of the 10 s file
    };
    const Case cases[] = {{-3, 80000000}, {-1, 20000000}, {0, 10000000}, {2, 2500000}, {4, 625000}};
    for (const Case& c : cases) {
        PacketPacer pacer;
        ASSERT_TRUE(pacer.SetSpeedStep(c.step));
        const Clock::time_point start = Clock::now();
        Clock::time_point due = start;
        for (int i = 0; i <= 250; ++i)
            due = pacer.Due(int64_t{i} * 40000, 40000, std::max(due, start));
        EXPECT_EQ(Us(due - start), c.lastDueUs) << "step " << c.step;
    }
    PacketPacer pacer;
    for (int bad : {-4, 5})
        EXPECT_FALSE(pacer.SetSpeedStep(bad)) << bad;
    EXPECT_EQ(pacer.SpeedStep(), 0);
}

TEST(PacketPacer, ASpeedChangeCountsFromTheLastPacketAndSurvivesAPause) {
    PacketPacer pacer;
    const Clock::time_point t0 = Clock::now();
    EXPECT_EQ(pacer.Due(0, 40000, t0), t0);
    EXPECT_EQ(pacer.Due(1000000, 40000, t0), t0 + microseconds(1000000));
    ASSERT_TRUE(pacer.SetSpeedStep(3));  // 8x from the packet at 1 s
    EXPECT_EQ(pacer.Due(2000000, 40000, t0), t0 + microseconds(1125000));
    // Paused: the clock starts anew at the next packet, still at 8x.
    pacer.Reset();
    const Clock::time_point t1 = t0 + std::chrono::seconds(5);
    EXPECT_EQ(pacer.Due(2040000, 40000, t1), t1);
    EXPECT_EQ(pacer.Due(2840000, 40000, t1), t1 + microseconds(100000));
    // Missing stamps fall back to the interval at the speed too.
    EXPECT_EQ(pacer.Due(kNo, 40000, t1), t1 + microseconds(105000));
}
