// The silence watch on its own: a hold keeps a silent source from being
// lost, its end (told or not) gives the source a whole silence again, and a
// stop returns at once whatever the watch waits for.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "SilenceWatch.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSilenceMs = 300;

class SilenceWatchTest : public testing::Test {
protected:
    void Watch() {
        m_watch.Start(kSilenceMs, [this] { return m_held.load(); },
                      [this] {
                          std::lock_guard<std::mutex> lock(m_lock);
                          m_lostAt.push_back(Clock::now());
                          m_lostWake.notify_all();
                      });
    }
    // True once the watch reported `count` losses within timeoutMs.
    bool WaitForLosses(size_t count, int timeoutMs) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_lostWake.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [&] { return m_lostAt.size() >= count; });
    }
    Clock::time_point LostAt(size_t i) {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_lostAt.at(i);
    }

    std::atomic<bool> m_held{false};
    std::mutex m_lock;  // guards m_lostAt
    std::condition_variable m_lostWake;
    std::vector<Clock::time_point> m_lostAt;
    SilenceWatch m_watch;
};

TEST_F(SilenceWatchTest, ASilentSourceIsLostOncePerSilenceAndAFeedPutsTheLossOff) {
    const auto started = Clock::now();
    Watch();
    ASSERT_TRUE(WaitForLosses(1, 5000));
    EXPECT_GE(LostAt(0) - started, std::chrono::milliseconds(kSilenceMs));
    m_watch.Feed();
    const auto fed = Clock::now();
    ASSERT_TRUE(WaitForLosses(2, 5000));
    EXPECT_GE(LostAt(1) - fed, std::chrono::milliseconds(kSilenceMs)) << "counted afresh from the feed";
}

// A release without the note is caught at the watch's next look, a silence
// later at most: the loss may come late, never early.
TEST_F(SilenceWatchTest, TheEndOfAHoldGivesTheSourceAWholeSilence) {
    for (bool told : {true, false}) {
        SCOPED_TRACE(told ? "release told" : "release not told");
        m_held = true;
        Watch();
        m_watch.HoldChanged();
        EXPECT_FALSE(WaitForLosses(m_lostAt.size() + 1, 3 * kSilenceMs)) << "held: never lost";
        const size_t before = m_lostAt.size();
        m_held = false;
        if (told) m_watch.HoldChanged();
        const auto released = Clock::now();
        ASSERT_TRUE(WaitForLosses(before + 1, 5000));
        EXPECT_GE(LostAt(before) - released, std::chrono::milliseconds(kSilenceMs));
        if (told) {
            EXPECT_LT(LostAt(before) - released, std::chrono::milliseconds(4 * kSilenceMs));
        }
        m_watch.Stop();
    }
}

TEST_F(SilenceWatchTest, StopReturnsAtOnceWhileHeldOrWaiting) {
    for (bool held : {true, false}) {
        m_held = held;
        m_watch.Start(60000, [this] { return m_held.load(); }, [] {});
        const auto stopping = Clock::now();
        m_watch.Stop();
        EXPECT_LT(Clock::now() - stopping, std::chrono::seconds(1)) << (held ? "held" : "waiting");
    }
}

}  // namespace
