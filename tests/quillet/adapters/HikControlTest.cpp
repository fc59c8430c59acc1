// Live view and playback of a recorder through the control with its real
// factory (Hik adapter, video window, bar), against the recorder simulator;
// pixels are read from the composed screen and input goes through the
// headless desktop.
#include <signal.h>

#include <chrono>
#include <memory>
#include <string>

#include "CQuilletCtrl.h"
#include "DevsimProcess.h"
#include "QuilletWnd.h"
#include "TestSupport.h"
#include "d3d9_testhooks.h"
#include "presentation/ControlTestSupport.h"
#include "presentation/WindowTestSupport.h"

using namespace windowtest;
using controltest::Bstr;
using controltest::CountingSink;
using controltest::CreateWatchedControl;
using controltest::WatchingFactory;

namespace {

constexpr int kX = 100, kY = 100, kW = 640, kH = 360;
const COLORREF kFirstPart = RGB(0x30, 0x50, 0xC0), kLastPart = RGB(0xC0, 0x40, 0x30), kGreen = RGB(0x20, 0xA0, 0x40);

// Channel 1: a minute of H.264, its first 40 s in one colour and its last
// 20 s in another; channel 2: 4 s of H.265 in a third. 25 fps, a key frame
// every second, recorded (in a loop) from 2024-05-01 10:00:00.
std::string MinuteH264() {
    return testsupport::CachedClip(
        "hik_minute_h264.mp4",
        "-f lavfi -i color=c=0x3050C0:s=160x120:r=25:d=40 -f lavfi -i color=c=0xC04030:s=160x120:r=25:d=20 "
        "-filter_complex '[0][1]concat=n=2:v=1:a=0' -c:v libx264 -g 25 -bf 0 -pix_fmt yuv420p");
}
std::string GreenH265() {
    return testsupport::CachedClip("hik_green_h265.mp4",
                                   "-f lavfi -i color=c=0x20A040:s=160x120:r=25:d=4 -pix_fmt yuv420p -c:v libx265 "
                                   "-x265-params log-level=error:bframes=0:keyint=25:min-keyint=25");
}

POINT Centre(HWND hwnd) {
    const RECT r = WindowRect(hwnd);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class HikControlTest : public WindowTest {
protected:
    // The whole suite runs its schedules (device playback pace and the
    // adapter's pacing, the silence of a lost device, the SDK's reconnection)
    // at a quarter of their length; the simulator inherits the scale.
    static void SetUpTestSuite() {
        s_scale = std::make_unique<testsupport::ScopedScheduleScale>(0.25);
        testsupport::DevsimOptions options;
        options.firstDigitalChannel = 33;
        options.channels = {{MinuteH264(), "2024-05-01T10:00:00"}, {GreenH265(), "2024-05-01T10:00:00"}};
        s_device = std::make_unique<testsupport::DevsimProcess>(options);
    }
    static void TearDownTestSuite() {
        s_device.reset();
        s_scale.reset();
    }

    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(s_device->Running());
        for (const char* verb : {"accept-logins", "resume", "show-frame-rate"})
            s_device->Control(verb);
        m_host = CreateHost(kX, kY, kW, kH);
        m_ctrl = CreateWatchedControl(m_host, kW, kH, &m_sink, &m_factory);
        ASSERT_TRUE(m_ctrl);
        Pump();
        Push("devtype", "HIK");
        Push("devaddress", "127.0.0.1");
        Push("devport", std::to_string(s_device->Port()));
        Push("username", "operator");
        Push("password", "s3cret-pass");
        Push("channel", "1");
        Push("begintime", "2024-05-01 10:00:00");
        Push("endtime", "2024-05-01 10:01:00");
    }
    void TearDown() override {
        if (m_ctrl) m_ctrl->DestroyControlWindow();
        m_ctrl.reset();
        DestroyWindow(m_host);
        WindowTest::TearDown();
    }

    void Push(const std::string& key, const std::string& value) { m_ctrl->PushParameter(Bstr(key), Bstr(value)); }
    QuilletWnd& Wnd() { return *m_factory->window; }
    bool WaitForSuccess(size_t count = 1) {
        return PumpUntil([&] { return m_sink.Count(EVENT_PREVIEW_SUCCESS) >= count; }, 20000);
    }
    bool ShowsSignalLost(DWORD timeoutMs) { return controltest::ShowsSignalLost(Wnd(), timeoutMs); }
    bool WaitForVideo(COLORREF colour, DWORD timeoutMs = 10000) {
        return PumpUntil([&] { return Near(ScreenPixel(kX + kW / 2, kY + 100), colour, 20); }, timeoutMs);
    }
    // Stops through the control; the time the call took.
    std::chrono::milliseconds TimedStop() {
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(S_OK, m_ctrl->StopRealPlay());
        const auto took = std::chrono::steady_clock::now() - started;
        Pump();
        return std::chrono::duration_cast<std::chrono::milliseconds>(took);
    }

    static std::unique_ptr<testsupport::ScopedScheduleScale> s_scale;
    static std::unique_ptr<testsupport::DevsimProcess> s_device;
    HWND m_host = nullptr;
    CountingSink m_sink;
    WatchingFactory* m_factory = nullptr;  // owned by m_ctrl
    std::unique_ptr<CQuilletCtrl> m_ctrl;
};

std::unique_ptr<testsupport::ScopedScheduleScale> HikControlTest::s_scale;
std::unique_ptr<testsupport::DevsimProcess> HikControlTest::s_device;

TEST_F(HikControlTest, LiveViewShowsTheChannelAndStopsPromptly) {
    struct Case {
        const char* channel;
        COLORREF colour;
    } cases[] = {{"1", kFirstPart}, {"2", kGreen}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel[0] == '1' ? "H.264 channel" : "H.265 channel");
        m_sink.events.clear();
        Push("channel", c.channel);
        ASSERT_EQ(S_OK, m_ctrl->RealPlay());
        ASSERT_TRUE(WaitForSuccess());
        EXPECT_EQ("preview success", m_sink.events[0].second);
        EXPECT_EQ(VIEW_PLAYING, Wnd().GetViewState());
        EXPECT_TRUE(WaitForVideo(c.colour)) << std::hex << ScreenPixel(kX + kW / 2, kY + 100);
        LONG width = 0;
        EXPECT_EQ(S_OK, m_ctrl->VideoWidth(&width));
        EXPECT_EQ(160, width);
        PumpFor(1200);
        EXPECT_EQ(0, Wnd().Slider().Pos()) << "live view moves no slider";

        EXPECT_LT(TimedStop().count(), 3000);
        EXPECT_EQ(VIEW_ENDED, Wnd().GetViewState());
        ASSERT_EQ(2u, m_sink.events.size());
        EXPECT_EQ(std::make_pair(LONG{EVENT_PREVIEW_EOF}, std::string("preview eof")), m_sink.events[1]);
    }
}

// A minute of recording: progress, pause and resume with the play button, a
// seek to about 70 % with the slider (into the last part's colour), and the
// end of the range.
TEST_F(HikControlTest, PlayBackOfAMinuteWithPauseSeekAndEnd) {
    ASSERT_EQ(S_OK, m_ctrl->PlayBack());
    ASSERT_TRUE(WaitForSuccess());
    EXPECT_TRUE(WaitForVideo(kFirstPart));

    HeadlessDesktop::MouseMove(kX + kW / 2, kY + kH - 60);
    ASSERT_TRUE(PumpUntil([&] { return Wnd().Slider().IsWindowVisible(); }, 10000));
    EXPECT_TRUE(PumpUntil([&] { return Wnd().Slider().Pos() >= 1000; }, 10000)) << "progress";

    POINT button = Centre(Wnd().PlayButton().m_hWnd);
    HeadlessDesktop::Click(button.x, button.y);
    ASSERT_TRUE(PumpUntil([&] { return Wnd().GetViewState() == VIEW_PAUSED; }));
    PumpFor(s_scale->Ms(500));  // the pictures in flight are shown
    const int pausedAt = Wnd().Slider().Pos();
    PumpFor(s_scale->Ms(1500));
    EXPECT_EQ(pausedAt, Wnd().Slider().Pos()) << "no progress while paused";
    HeadlessDesktop::Click(button.x, button.y);
    ASSERT_TRUE(PumpUntil([&] { return Wnd().GetViewState() == VIEW_PLAYING; }));
    EXPECT_TRUE(PumpUntil([&] { return Wnd().Slider().Pos() > pausedAt; }, 10000)) << "progress after the pause";

    const RECT slider = WindowRect(Wnd().Slider().m_hWnd);
    const int margin = Wnd().Slider().Margin();
    const int x = slider.left + margin + (slider.right - slider.left - 2 * margin) * 7 / 10;
    HeadlessDesktop::Click(x, (slider.top + slider.bottom) / 2);
    Pump();
    const int target = Wnd().Slider().Pos();
    EXPECT_NEAR(42000, target, 1000);
    EXPECT_TRUE(WaitForVideo(kLastPart)) << "the picture from the seek's target";
    EXPECT_TRUE(PumpUntil([&] { return Wnd().Slider().Pos() > target + 1000; }, 10000)) << "progress after the seek";

    ASSERT_TRUE(PumpUntil([&] { return m_sink.Count(EVENT_PREVIEW_EOF) == 1; }, 40000));
    EXPECT_EQ(VIEW_ENDED, Wnd().GetViewState());
    PumpFor(500);
    EXPECT_EQ(1u, m_sink.Count(EVENT_PREVIEW_EOF)) << "the end of the range is told once";
    EXPECT_EQ(0u, m_sink.Count(EVENT_ERROR));
}

// A dropped connection shows the signal-lost picture with the retry button
// until the SDK connects again after its reconnection interval (10 s); then
// the view plays again and the host gets a second "preview success".
TEST_F(HikControlTest, DroppedConnectionShowsLostUntilTheSdkReconnects) {
    ASSERT_EQ(S_OK, m_ctrl->RealPlay());
    ASSERT_TRUE(WaitForSuccess());
    ASSERT_TRUE(WaitForVideo(kFirstPart));
    ASSERT_TRUE(s_device->Control("drop"));
    ASSERT_TRUE(ShowsSignalLost(15000)) << "a silent device is not shown as playing";
    const long lostAt = D3d9Test_PresentCount();
    PumpFor(1000);
    EXPECT_LE(D3d9Test_PresentCount(), lostAt + 2) << "no picture covers the signal-lost picture";
    ASSERT_TRUE(WaitForSuccess(2)) << "the reconnected stream tells the host the view is live again";
    EXPECT_EQ(VIEW_PLAYING, Wnd().GetViewState());
    EXPECT_TRUE(WaitForVideo(kFirstPart));
    EXPECT_EQ(0u, m_sink.Count(EVENT_ERROR));
    EXPECT_LT(TimedStop().count(), 3000);
}

// A frozen device (its process stopped) keeps the connection open and sends
// nothing: shown lost, a prompt stop in that state, and when it thaws the
// view plays again with a second "preview success".
TEST_F(HikControlTest, FrozenDeviceIsShownLostAndPlaysAgainWhenItThaws) {
    for (bool thaw : {true, false}) {
        SCOPED_TRACE(thaw ? "thawed" : "stopped while frozen");
        m_sink.events.clear();
        ASSERT_EQ(S_OK, m_ctrl->RealPlay());
        ASSERT_TRUE(WaitForSuccess());
        s_device->Signal(SIGSTOP);
        const bool lost = ShowsSignalLost(15000);
        if (!thaw) {
            EXPECT_LT(TimedStop().count(), 1000);
            EXPECT_EQ(VIEW_ENDED, Wnd().GetViewState());
        }
        s_device->Signal(SIGCONT);
        ASSERT_TRUE(lost);
        if (!thaw) continue;
        ASSERT_TRUE(WaitForSuccess(2));
        EXPECT_EQ(VIEW_PLAYING, Wnd().GetViewState());
        EXPECT_TRUE(WaitForVideo(kFirstPart));
        EXPECT_LT(TimedStop().count(), 3000);
    }
    EXPECT_EQ(0u, m_sink.Count(EVENT_ERROR));
}

TEST_F(HikControlTest, StalledDeviceLeavesTheViewWaitingAndAStopReturns) {
    for (bool live : {true, false}) {
        SCOPED_TRACE(live ? "live" : "playback");
        m_sink.events.clear();
        ASSERT_TRUE(s_device->Control("stall"));
        ASSERT_EQ(S_OK, live ? m_ctrl->RealPlay() : m_ctrl->PlayBack());
        PumpFor(s_scale->Ms(2000));  // well within the silence that would show it lost
        EXPECT_EQ(VIEW_CONNECTING, Wnd().GetViewState());
        EXPECT_TRUE(m_sink.events.empty());
        EXPECT_LT(TimedStop().count(), 3000);
        EXPECT_EQ(VIEW_ENDED, Wnd().GetViewState());
        ASSERT_EQ(1u, m_sink.events.size());
        EXPECT_EQ("preview eof", m_sink.events[0].second);
        ASSERT_TRUE(s_device->Control("resume"));
    }
}

}  // namespace
