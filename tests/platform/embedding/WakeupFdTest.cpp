// The wakeup descriptor turns readable exactly when the thread has work: a
// post from another thread, a due timer; an idle thread leaves it quiet.
#include <gtest/gtest.h>

#include <thread>

#include "EmbeddingTestSupport.h"

namespace {

class WakeupFdTest : public testing::Test {
protected:
    void SetUp() override {
        ChildMessages().clear();
        ASSERT_GE(GetMessageWakeupFd(), 0);
        m_window = CreatePaintedChild(nullptr, RECT{0, 0, 10, 10}, 0);
        ASSERT_TRUE(m_window);
        DispatchPendingMessages();
    }
    void TearDown() override { DestroyWindow(m_window); }

    HWND m_window = nullptr;
};

TEST_F(WakeupFdTest, APostFromAnotherThreadWakesItAndADispatchQuietsIt) {
    EXPECT_FALSE(WakesWithin(0));
    std::thread([this] { PostMessageW(m_window, WM_LBUTTONDOWN, 0, MAKELPARAM(3, 4)); }).join();
    ASSERT_TRUE(WakesWithin(5000));
    EXPECT_EQ(DispatchPendingMessages(), 1);
    EXPECT_EQ(MessagesOf(m_window, {WM_LBUTTONDOWN}).size(), 1u);
    EXPECT_FALSE(WakesWithin(0));
}

int g_ticks = 0;

TEST_F(WakeupFdTest, ADueTimerWakesIt) {
    ASSERT_NE(SetTimer(m_window, 1, 100, [](HWND, UINT, UINT_PTR, DWORD) { ++g_ticks; }), 0u);
    DispatchPendingMessages();  // arms the descriptor for the timer
    ASSERT_TRUE(WakesWithin(5000));
    EXPECT_EQ(g_ticks, 0);
    DispatchPendingMessages();
    EXPECT_EQ(g_ticks, 1);
    EXPECT_FALSE(WakesWithin(0)) << "rearmed for the next period, not due yet";
    ASSERT_TRUE(WakesWithin(5000));
    DispatchPendingMessages();
    EXPECT_EQ(g_ticks, 2);
    KillTimer(m_window, 1);
}

TEST_F(WakeupFdTest, StaysQuietForASecondWhenIdle) { EXPECT_FALSE(WakesWithin(1000)); }

}  // namespace
