// The play/pause and retry buttons: icons, clicks and their notices.
#include "BarPlayButton.h"
#include "BarRetryButton.h"
#include "WindowTestSupport.h"

using namespace windowtest;

namespace {
// Drives the two bar buttons with simulated mouse input and checks them from outside, by the
// pixels on the screen and by the notices that reach a recorder window. Each test creates its own
// popup button over the fixture's host, points it at the recorder and moves it to (200, 100).
// Notices are counted only after Pump has run the message loop. Each test destroys its button at
// its end, before TearDown destroys the host.
class BarButtons : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        m_host = CreateHost(0, 0, 400, 300);
    }
    void TearDown() override {
        DestroyWindow(m_host);
        WindowTest::TearDown();
    }
    HWND m_host = nullptr;
    NoticeRecorder m_recorder;
};
}  // namespace

TEST_F(BarButtons, PlayButtonClickPostsPlayPauseAndFlipsTheIcon) {
    BarPlayButton button;
    ASSERT_TRUE(button.Create(m_host, RECT{0, 0, 0, 0}, u"", WS_POPUP | WS_VISIBLE));
    button.SetNotifyWindow(m_recorder.Hwnd());
    button.MoveWindow(200, 100, 24, 24, TRUE);

    // Pause icon: two white bars with slate between them and around them.
    EXPECT_FALSE(button.IsPaused());
    EXPECT_EQ(RGB(255, 255, 255), ScreenPixel(209, 112));
    EXPECT_EQ(RGB(255, 255, 255), ScreenPixel(215, 112));
    EXPECT_EQ(RGB(133, 137, 152), ScreenPixel(212, 112));
    EXPECT_EQ(RGB(255, 255, 255), ScreenPixel(200, 100)) << "rounded corner";

    HeadlessDesktop::Click(212, 112);
    Pump();
    // Has to end the test on a mismatch, because the next lines index notices[0].
    ASSERT_EQ(1u, m_recorder.notices.size());
    EXPECT_EQ(static_cast<WPARAM>(NOTIFY_PLAY_PAUSE), m_recorder.notices[0].code);
    EXPECT_EQ(0, m_recorder.notices[0].value);
    EXPECT_TRUE(button.IsPaused());
    // Play icon: the triangle covers the middle, where the gap was.
    EXPECT_EQ(RGB(255, 255, 255), ScreenPixel(212, 112));
    EXPECT_EQ(RGB(133, 137, 152), ScreenPixel(220, 107)) << "right of the triangle's upper edge";

    button.SetPaused(false);
    EXPECT_EQ(RGB(133, 137, 152), ScreenPixel(212, 112));
    // A press alone does nothing, the release posts; without a notify window
    // a click only flips.
    HeadlessDesktop::MouseDown();
    Pump();
    // Still one notice: neither SetPaused(false) nor the press has posted anything.
    EXPECT_EQ(1u, m_recorder.notices.size());
    HeadlessDesktop::MouseUp();
    Pump();
    EXPECT_EQ(2u, m_recorder.notices.size());
    button.SetNotifyWindow(nullptr);
    HeadlessDesktop::Click(212, 112);
    Pump();
    EXPECT_EQ(2u, m_recorder.notices.size());
    // SetPaused(false) cleared the state, the release set it again, and this last click clears it
    // although there is no window to notify.
    EXPECT_FALSE(button.IsPaused());
    button.DestroyWindow();
}

TEST_F(BarButtons, RetryButtonClickPostsRetry) {
    BarRetryButton button;
    ASSERT_TRUE(button.Create(m_host, RECT{0, 0, 0, 0}, u"", WS_POPUP | WS_VISIBLE));
    button.SetNotifyWindow(m_recorder.Hwnd());
    button.MoveWindow(200, 100, 32, 32, TRUE);
    EXPECT_EQ(RGB(219, 81, 54), ScreenPixel(202, 116)) << "red-orange face";
    int white = 0;
    for (int y = 100; y < 132; ++y)
        for (int x = 200; x < 232; ++x)
            white += ScreenPixel(x, y) == RGB(255, 255, 255);
    // Only exactly white pixels of the 32 x 32 = 1024 count, so blended edges add nothing. A lower
    // bound leaves the icon's exact shape open.
    EXPECT_GT(white, 60) << "arrow and triangle";

    HeadlessDesktop::Click(216, 116);
    Pump();
    ASSERT_EQ(1u, m_recorder.notices.size());
    EXPECT_EQ(static_cast<WPARAM>(NOTIFY_RETRY), m_recorder.notices[0].code);
    button.DestroyWindow();
}
