// The run's state: which event moves it from which state, and the picture
// generations that keep stale pictures and double announcements away.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <tuple>

#include "RunState.h"

namespace {

const char* const kStateNames[] = {"idle", "starting", "playing", "paused", "seeking", "lost", "ended"};
const char* const kEventNames[] = {"start", "picture", "pause", "resume",  "seek",
                                   "seek done", "loss", "return", "end", "stop"};

// Every allowed move; whatever is not listed is refused and leaves the state.
struct Move {
    enRunState from;
    enRunEvent event;
    enRunState to;
};
const Move kAllowed[] = {
    {RUN_IDLE, RUN_EVENT_START, RUN_STARTING},
    {RUN_STARTING, RUN_EVENT_PICTURE, RUN_PLAYING},
    {RUN_STARTING, RUN_EVENT_PAUSE, RUN_PAUSED},
    {RUN_STARTING, RUN_EVENT_SEEK, RUN_SEEKING},
    {RUN_PLAYING, RUN_EVENT_PICTURE, RUN_PLAYING},
    {RUN_PLAYING, RUN_EVENT_PAUSE, RUN_PAUSED},
    {RUN_PLAYING, RUN_EVENT_SEEK, RUN_SEEKING},
    {RUN_PAUSED, RUN_EVENT_PICTURE, RUN_PAUSED},
    {RUN_PAUSED, RUN_EVENT_RESUME, RUN_PLAYING},
    {RUN_SEEKING, RUN_EVENT_PICTURE, RUN_SEEKING},
    {RUN_SEEKING, RUN_EVENT_PAUSE, RUN_PAUSED},
    {RUN_SEEKING, RUN_EVENT_SEEK, RUN_SEEKING},
    {RUN_SEEKING, RUN_EVENT_SEEK_DONE, RUN_PLAYING},
    {RUN_LOST, RUN_EVENT_RETURN, RUN_STARTING},
    {RUN_ENDED, RUN_EVENT_PICTURE, RUN_ENDED},
    {RUN_ENDED, RUN_EVENT_END, RUN_ENDED},
};

bool AllowedMove(enRunState from, enRunEvent event, enRunState& to) {
    for (const Move& m : kAllowed) {
        if (m.from == from && m.event == event) {
            to = m.to;
            return true;
        }
    }
    // Any run may be lost (once), ended and stopped, but an idle one only stopped.
    const bool active = from != RUN_IDLE;
    if ((event == RUN_EVENT_LOSS && active && from != RUN_LOST && from != RUN_ENDED) ||
        (event == RUN_EVENT_END && active)) {
        to = event == RUN_EVENT_LOSS ? RUN_LOST : RUN_ENDED;
        return true;
    }
    if (event == RUN_EVENT_STOP) {
        to = RUN_IDLE;
        return true;
    }
    return false;
}

TEST(RunStateTest, EveryEventInEveryStateMovesAsTheTableSays) {
    for (int f = RUN_IDLE; f <= RUN_ENDED; ++f) {
        for (int e = RUN_EVENT_START; e <= RUN_EVENT_STOP; ++e) {
            const auto from = static_cast<enRunState>(f);
            const auto event = static_cast<enRunEvent>(e);
            enRunState expected = from, actual = from;
            const bool allowed = AllowedMove(from, event, expected);
            EXPECT_EQ(RunState::Next(from, event, actual), allowed) << kStateNames[f] << " + " << kEventNames[e];
            if (allowed) {
                EXPECT_EQ(actual, expected) << kStateNames[f] << " + " << kEventNames[e];
            }
        }
    }
    enRunState to = RUN_PLAYING;
    EXPECT_FALSE(RunState::Next(static_cast<enRunState>(RUN_ENDED + 1), RUN_EVENT_STOP, to));
    EXPECT_FALSE(RunState::Next(RUN_PLAYING, static_cast<enRunEvent>(RUN_EVENT_STOP + 1), to));
    EXPECT_EQ(to, RUN_PLAYING);
}

// A run's pictures, as the decoder's thread takes them: shown or not, first
// of a generation, announced.
struct Taken {
    bool shown, first, announce;
    bool operator==(const Taken& o) const { return std::tie(shown, first, announce) == std::tie(o.shown, o.first, o.announce); }
};
Taken Take(RunState& run, uint64_t frameSeq) {
    Taken t{};
    t.shown = run.Locked([&] { return run.TakePictureLocked(frameSeq, t.first, t.announce); });
    return t;
}

TEST(RunStateTest, GenerationsDropStalePicturesAndAnnounceTheStartAndEachReturn) {
    RunState run;
    EXPECT_EQ(Take(run, 0), (Taken{false, false, false})) << "idle";
    ASSERT_TRUE(run.Apply(RUN_EVENT_START));
    for (int i = 0; i < 3; ++i)
        run.CountFrame();  // frames 0..2
    EXPECT_EQ(Take(run, 0), (Taken{true, false, true})) << "the run's first picture";
    EXPECT_EQ(run.State(), RUN_PLAYING);
    EXPECT_EQ(Take(run, 1), (Taken{true, false, false}));

    // A seek carried out: frames from 3 on are the new generation.
    ASSERT_TRUE(run.Apply(RUN_EVENT_SEEK));
    run.StartGeneration();
    EXPECT_EQ(run.State(), RUN_PLAYING);
    run.CountFrame();  // frames 3 and 4
    run.CountFrame();
    EXPECT_EQ(Take(run, 2), (Taken{false, false, false})) << "queued before the seek";
    EXPECT_EQ(Take(run, 3), (Taken{true, true, false})) << "first after the seek: not announced";
    EXPECT_EQ(Take(run, 4), (Taken{true, false, false}));

    // A loss shows nothing until the source delivers; its next frame (5)
    // begins the generation its first picture announces.
    ASSERT_TRUE(run.Apply(RUN_EVENT_LOSS));
    EXPECT_FALSE(run.Apply(RUN_EVENT_LOSS)) << "one loss per outage";
    EXPECT_EQ(Take(run, 4), (Taken{false, false, false})) << "lost";
    run.CountFrame();
    EXPECT_EQ(run.State(), RUN_STARTING);
    EXPECT_EQ(Take(run, 4), (Taken{false, false, false})) << "queued before the loss";
    EXPECT_EQ(Take(run, 5), (Taken{true, true, true}));
    EXPECT_EQ(Take(run, 6), (Taken{true, false, false}));

    run.Apply(RUN_EVENT_STOP);
    EXPECT_FALSE(run.Running());
    EXPECT_EQ(Take(run, 7), (Taken{false, false, false})) << "stopped";
}

TEST(RunStateTest, PausedAndEndedRunsAreHeldAndAPauseBeforeThePictureKeepsItsAnnouncement) {
    RunState run;
    run.Apply(RUN_EVENT_START);
    EXPECT_FALSE(run.Held());
    run.Apply(RUN_EVENT_PAUSE);
    EXPECT_TRUE(run.Held());
    EXPECT_EQ(Take(run, 0), (Taken{true, false, true})) << "the first picture, though paused";
    EXPECT_EQ(run.State(), RUN_PAUSED);
    run.Apply(RUN_EVENT_END);
    EXPECT_TRUE(run.Held());
    EXPECT_FALSE(run.Apply(RUN_EVENT_RESUME)) << "an ended run stays ended";
    run.Reset();
    EXPECT_EQ(run.State(), RUN_IDLE);
    EXPECT_TRUE(run.Apply(RUN_EVENT_START));
}

// A waiter wakes for the transition it waits for, and on Wake for what
// changed outside the state.
TEST(RunStateTest, WaitersWakeOnTransitionsAndOnWake) {
    RunState run;
    run.Apply(RUN_EVENT_START);
    run.Apply(RUN_EVENT_PAUSE);
    std::atomic<bool> outside{false};
    std::thread waiter([&] {
        run.Wait([&] { return run.StateLocked() != RUN_PAUSED; });
        run.Wait([&] { return outside.load(); });
    });
    run.Apply(RUN_EVENT_RESUME);
    outside = true;
    run.Wake();
    waiter.join();
    EXPECT_FALSE(run.WaitFor(std::chrono::milliseconds(1), [] { return false; }));
}

}  // namespace
