// The control inside a plain Xlib window of a host, driven from the host's
// own loop over the wakeup descriptor: pixels are read back from the X
// server and pointer input arrives through XTest, as a person's would.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "HostLoop.h"
#include "NativeEmbedding.h"
#include "TestSupport.h"
// After GoogleTest: Xlib's macros break its templates.
#include "X11TestScreen.h"

using namespace controltest;

namespace {

constexpr int kHostX = 40, kHostY = 30;
constexpr unsigned long kVideo = 0x3050C0;

bool NearX(unsigned long a, unsigned long b) { return testsupport::X11TestScreen::Near(a, b, 16); }

// Long enough to outlast the test: it is stopped, never ended.
std::string FlatClip() {
    return testsupport::CachedClip(
        "x11-flat-30s.mp4", "-f lavfi -i color=c=0x3050C0:size=160x120:rate=25 -t 30 -c:v libx264 -pix_fmt yuv420p -g 25");
}

class ControlInX11Window : public testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!m_screen.Start(why)) GTEST_SKIP() << "Xvfb cannot start: " << why;
        HeadlessDesktop::ResetInput();
        m_host = m_screen.CreateWindow(kHostX, kHostY, 320, 240);
        m_parent = CreateX11ParentWindow(m_host);
        ASSERT_TRUE(m_parent) << GetLastError();
        m_ctrl = CreateWatchedControl(m_parent, 320, 240, &m_sink, &m_factory);
        ASSERT_TRUE(m_ctrl);
    }
    void TearDown() override {
        m_ctrl.reset();
        if (m_parent && IsWindow(m_parent)) DestroyWindow(m_parent);
        HeadlessDesktop::ResetInput();
    }

    // Where a window of the control shows on the X screen: its centre.
    POINT OnScreen(HWND hwnd) {
        RECT parent{}, r{};
        GetWindowRect(m_parent, &parent);
        GetWindowRect(hwnd, &r);
        return POINT{kHostX + (r.left + r.right) / 2 - parent.left, kHostY + (r.top + r.bottom) / 2 - parent.top};
    }
    bool Shows(int x, int y, unsigned long colour) {
        return DispatchUntil([&] { return NearX(m_screen.Pixel(x, y), colour); });
    }

    testsupport::X11TestScreen m_screen;
    Window m_host = 0;
    HWND m_parent = nullptr;
    CountingSink m_sink;
    WatchingFactory* m_factory = nullptr;
    std::unique_ptr<CQuilletCtrl> m_ctrl;
};

TEST_F(ControlInX11Window, PlaysPausesFollowsTheWindowGoesFullScreenAndEndsWithIt) {
    const std::string clip = FlatClip();
    ASSERT_FALSE(clip.empty());
    QuilletWnd& wnd = *m_factory->window;
    ASSERT_EQ(S_OK, PlayUrl(*m_ctrl, clip));
    ASSERT_TRUE(DispatchUntil([&] { return m_sink.Count(EVENT_PREVIEW_SUCCESS) == 1; }, 20000));
    EXPECT_TRUE(Shows(kHostX + 160, kHostY + 100, kVideo)) << std::hex << m_screen.Pixel(kHostX + 160, kHostY + 100);
    EXPECT_FALSE(NearX(m_screen.Pixel(kHostX + 330, kHostY + 100), kVideo)) << "nothing beyond the window";

    // The bar comes up under the pointer; its play button pauses and resumes.
    m_screen.MoveTo(kHostX + 160, kHostY + 225);
    ASSERT_TRUE(DispatchUntil([&] { return wnd.PlayButton().IsWindowVisible(); }));
    POINT button = OnScreen(wnd.PlayButton().m_hWnd);
    m_screen.Click(button.x, button.y);
    ASSERT_TRUE(DispatchUntil([&] { return wnd.GetViewState() == VIEW_PAUSED; }));
    m_screen.Click(button.x, button.y);
    ASSERT_TRUE(DispatchUntil([&] { return wnd.GetViewState() == VIEW_PLAYING; }));

    // The host resizes its window: the control follows, the picture fills it.
    m_screen.ResizeWindow(m_host, 480, 360);
    ASSERT_TRUE(DispatchUntil([&] {
        RECT r{};
        GetClientRect(wnd.GetHwnd(), &r);
        return r.right == 480 && r.bottom == 360;
    }));
    EXPECT_TRUE(Shows(kHostX + 470, kHostY + 150, kVideo));

    // A double click goes full screen, over the whole X screen, and back.
    m_screen.MoveTo(kHostX + 240, kHostY + 100);
    m_screen.Click(kHostX + 240, kHostY + 100);
    m_screen.Click(kHostX + 240, kHostY + 100);
    ASSERT_TRUE(DispatchUntil([&] { return wnd.IsFullScreen(); }));
    EXPECT_TRUE(Shows(5, 5, kVideo));
    EXPECT_TRUE(Shows(634, 5, kVideo));
    m_screen.Click(320, 200);
    m_screen.Click(320, 200);
    ASSERT_TRUE(DispatchUntil([&] { return !wnd.IsFullScreen(); }));
    EXPECT_TRUE(DispatchUntil([&] { return !NearX(m_screen.Pixel(5, 5), kVideo); })) << "the screen is uncovered";
    EXPECT_TRUE(Shows(kHostX + 470, kHostY + 150, kVideo)) << "back in the host's window";

    // The host destroys its window: the control's window and run end.
    m_screen.DestroyWindow(m_host);
    ASSERT_TRUE(DispatchUntil([&] { return !m_ctrl->GetHwnd() && !m_ctrl->WorkPending(); }));
    EXPECT_FALSE(IsWindow(m_parent));
    EXPECT_EQ(0u, m_sink.Count(EVENT_ERROR));
    EXPECT_EQ(S_OK, m_ctrl->StopPlayVod());
}

// The retry button of a failed start and shape drawing, from the server's pointer.
TEST_F(ControlInX11Window, RetryButtonAndShapeDrawingAnswerTheServersPointer) {
    QuilletWnd& wnd = *m_factory->window;
    ASSERT_EQ(S_OK, PlayUrl(*m_ctrl, "file:///nonexistent.mp4"));
    ASSERT_TRUE(DispatchUntil([&] {
        return m_sink.events.size() == 1 && !m_ctrl->WorkPending() && wnd.RetryButton().IsWindowVisible();
    }));
    POINT retry = OnScreen(wnd.RetryButton().m_hWnd);
    m_screen.Click(retry.x, retry.y);
    ASSERT_TRUE(DispatchUntil([&] { return m_sink.events.size() == 2 && !m_ctrl->WorkPending(); }));
    EXPECT_EQ(std::make_pair(LONG{0}, std::string("parameter error")), m_sink.events[1]) << "the retry ran again";

    ASSERT_EQ(S_OK, PlayUrl(*m_ctrl, FlatClip()));
    ASSERT_TRUE(DispatchUntil([&] { return m_sink.Count(EVENT_PREVIEW_SUCCESS) == 1; }, 20000));
    // The renderer takes the line being drawn once a picture has given it
    // its size; the event comes as that first picture is on its way.
    ASSERT_TRUE(Shows(kHostX + 160, kHostY + 100, kVideo));
    ASSERT_EQ(S_OK, m_ctrl->DrawRect1());
    m_screen.Click(kHostX + 40, kHostY + 40);
    m_screen.MoveTo(kHostX + 200, kHostY + 150);
    EXPECT_TRUE(Shows(kHostX + 120, kHostY + 40, 0x09FF00)) << "the outline follows the pointer";
    m_screen.Click(kHostX + 200, kHostY + 150);
    ASSERT_TRUE(DispatchUntil([&] { return m_sink.Count(EVENT_SHAPE) == 1; }));
    EXPECT_TRUE(Shows(kHostX + 120, kHostY + 40, 0xFF0000)) << "the finished outline";
    EXPECT_EQ(S_OK, m_ctrl->StopPlayVod());
}

// Two views in two windows of the host, each with its own clip; the end of
// one window ends its view alone.
TEST_F(ControlInX11Window, TwoWindowsEachShowTheirOwnViewAndEndAlone) {
    const std::string red = testsupport::CachedClip(
        "x11-red-30s.mp4", "-f lavfi -i color=c=0xC03020:size=160x120:rate=25 -t 30 -c:v libx264 -pix_fmt yuv420p -g 25");
    constexpr unsigned long kRed = 0xC03020;
    Window otherHost = m_screen.CreateWindow(kHostX, kHostY + 250, 320, 200);
    HWND otherParent = CreateX11ParentWindow(otherHost);
    ASSERT_TRUE(otherParent);
    CountingSink otherSink;
    WatchingFactory* otherFactory = nullptr;
    std::unique_ptr<CQuilletCtrl> other = CreateWatchedControl(otherParent, 320, 200, &otherSink, &otherFactory);
    ASSERT_TRUE(other);

    ASSERT_EQ(S_OK, PlayUrl(*m_ctrl, FlatClip()));
    ASSERT_EQ(S_OK, PlayUrl(*other, red));
    ASSERT_TRUE(DispatchUntil(
        [&] { return m_sink.Count(EVENT_PREVIEW_SUCCESS) == 1 && otherSink.Count(EVENT_PREVIEW_SUCCESS) == 1; }, 20000));
    EXPECT_TRUE(Shows(kHostX + 160, kHostY + 100, kVideo));
    EXPECT_TRUE(Shows(kHostX + 160, kHostY + 250 + 100, kRed));

    m_screen.DestroyWindow(otherHost);
    ASSERT_TRUE(DispatchUntil([&] { return !other->GetHwnd() && !other->WorkPending(); }));
    EXPECT_FALSE(IsWindow(otherParent));
    EXPECT_EQ(VIEW_PLAYING, m_factory->window->GetViewState()) << "the other view plays on";
    EXPECT_TRUE(Shows(kHostX + 160, kHostY + 100, kVideo));
    EXPECT_EQ(S_OK, m_ctrl->StopPlayVod());
}

// Idle before a run and after one: no timer, message or picture is due.
TEST_F(ControlInX11Window, AnIdleViewLeavesTheWakeupDescriptorQuiet) {
    ASSERT_TRUE(DispatchUntil([] { return !WakesWithin(0); }));
    EXPECT_FALSE(WakesWithin(1000)) << "a new view";

    ASSERT_EQ(S_OK, PlayUrl(*m_ctrl, FlatClip()));
    ASSERT_TRUE(DispatchUntil([&] { return m_sink.Count(EVENT_PREVIEW_SUCCESS) == 1; }, 20000));
    m_screen.MoveTo(kHostX + 160, kHostY + 225);
    ASSERT_TRUE(DispatchUntil([&] { return m_factory->window->PlayButton().IsWindowVisible(); }));
    EXPECT_EQ(S_OK, m_ctrl->StopPlayVod());
    ASSERT_TRUE(DispatchUntil([&] { return !m_ctrl->WorkPending() && !WakesWithin(0); }));
    EXPECT_FALSE(WakesWithin(1000)) << "a stopped view";
}

}  // namespace
