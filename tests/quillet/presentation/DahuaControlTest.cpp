// Device runs of "devtype" "dahua" through the control with its real video
// window, against the recorder simulator: pixels read from the composed
// screen, the bar driven with injected clicks, the events as the host sees
// them, and stops timed in every state.
#include <chrono>
#include <functional>

#include "ControlTestSupport.h"
#include "DahuaTestSupport.h"
#include "DevsimProcess.h"
#include "WindowTestSupport.h"

using namespace controltest;
using namespace windowtest;

namespace {
constexpr int kX = 100, kY = 100, kW = 640, kH = 360;

POINT Centre(HWND hwnd) {
    const RECT r = WindowRect(hwnd);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A control in a host window, with the events it fires. The suite runs its
// schedules (the recorder's playback pace, the silence of a lost device) at
// a quarter of their length; the recorder, started on first use, inherits
// the scale.
class DahuaControl : public WindowTest {
public:
    static void SetUpTestSuite() { s_scale = std::make_unique<testsupport::ScopedScheduleScale>(0.25); }
    static void TearDownTestSuite() { s_scale.reset(); }
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(dahuatest::Recorder::Get().Running()) << "the simulator did not start";
        m_host = CreateHost(kX, kY, kW, kH);
        m_ctrl = CreateWatchedControl(m_host, kW, kH, &m_events, &m_factory);
        ASSERT_TRUE(m_ctrl);
        Pump();
    }
    void TearDown() override {
        Device("resume");
        if (m_ctrl) m_ctrl->DestroyControlWindow();
        m_ctrl.reset();
        DestroyWindow(m_host);
        WindowTest::TearDown();
    }

    QuilletWnd& Wnd() { return *m_factory->window; }
    // Sends a fault verb to the recorder.
    static bool Device(const char* verb) { return testsupport::DevsimControl(dahuatest::Recorder::Get().Port(), verb); }
    bool ShowsSignalLost(DWORD timeoutMs) { return controltest::ShowsSignalLost(Wnd(), timeoutMs); }
    void Push(const std::map<std::string, std::string>& params) {
        for (const auto& p : params)
            m_ctrl->PushParameter(Bstr(p.first), Bstr(p.second));
    }
    bool WaitForPreview(size_t count = 1) {
        return PumpUntil([&] { return m_events.Count(EVENT_PREVIEW_SUCCESS) >= count; }, 20000);
    }
    // The bar under the cursor, then a click on its play button.
    void ClickPlayButton() {
        HeadlessDesktop::MouseMove(kX + kW / 2, kY + kH - 60);
        ASSERT_TRUE(PumpUntil([&] { return Wnd().Slider().IsWindowVisible(); }, 10000));
        const POINT button = Centre(Wnd().PlayButton().m_hWnd);
        HeadlessDesktop::Click(button.x, button.y);
    }
    // Seconds the stop took.
    double TimedStop() {
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(S_OK, m_ctrl->StopPlayBack());
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    bool CentreShows(COLORREF colour) {
        return PumpUntil([&] { return Near(ScreenPixel(kX + kW / 2, kY + kH / 2), colour, 40); }, 10000);
    }

    static std::unique_ptr<testsupport::ScopedScheduleScale> s_scale;
    HWND m_host = nullptr;
    CountingSink m_events;
    WatchingFactory* m_factory = nullptr;
    std::unique_ptr<CQuilletCtrl> m_ctrl;
};

std::unique_ptr<testsupport::ScopedScheduleScale> DahuaControl::s_scale;
}  // namespace

TEST_F(DahuaControl, LiveViewOfEachCodecShowsItsChannel) {
    struct Case {
        int channel;
        COLORREF colour;
    };
    for (const Case& c :
         {Case{dahuatest::CHANNEL_RED_H264, RGB(255, 0, 0)}, Case{dahuatest::CHANNEL_BLUE_H265, RGB(0, 0, 255)}}) {
        SCOPED_TRACE("channel " + std::to_string(c.channel));
        m_events.events.clear();
        Push(dahuatest::DeviceParameters(c.channel));
        ASSERT_EQ(S_OK, m_ctrl->RealPlay());
        ASSERT_TRUE(WaitForPreview());
        EXPECT_EQ(VIEW_PLAYING, Wnd().GetViewState());
        EXPECT_TRUE(CentreShows(c.colour)) << std::hex << ScreenPixel(kX + kW / 2, kY + kH / 2);
        LONG width = 0;
        EXPECT_EQ(S_OK, m_ctrl->VideoWidth(&width));
        EXPECT_EQ(160, width);
        HeadlessDesktop::MouseMove(kX + kW / 2, kY + kH - 60);
        PumpFor(1200);
        EXPECT_FALSE(Wnd().Slider().IsWindowVisible()) << "live view has no progress bar";
        EXPECT_EQ(S_OK, m_ctrl->StopRealPlay());
        Pump();
        EXPECT_EQ(VIEW_ENDED, Wnd().GetViewState());
        EXPECT_EQ(1u, m_events.Count(EVENT_PREVIEW_EOF));
        EXPECT_EQ(0u, m_events.Count(EVENT_ERROR));
    }
}

// A one-minute range: progress, pause and resume with the play button, a
// seek with the slider near the end, and the end of the recording.
TEST_F(DahuaControl, PlaybackWithPauseSeekAndEnd) {
    Push(dahuatest::DeviceParameters(dahuatest::CHANNEL_BLUE_H265, "2024-05-01 10:00:00", "2024-05-01 10:01:00"));
    ASSERT_EQ(S_OK, m_ctrl->PlayBack());
    ASSERT_TRUE(WaitForPreview());
    EXPECT_TRUE(CentreShows(RGB(0, 0, 255)));
    HeadlessDesktop::MouseMove(kX + kW / 2, kY + kH - 60);
    ASSERT_TRUE(PumpUntil([&] { return Wnd().Slider().IsWindowVisible(); }, 10000));
    EXPECT_TRUE(PumpUntil([&] { return Wnd().Slider().Pos() >= 1000; }, 10000));

    ClickPlayButton();
    ASSERT_TRUE(PumpUntil([&] { return Wnd().GetViewState() == VIEW_PAUSED; }));
    const int pausedAt = Wnd().Slider().Pos();
    PumpFor(s_scale->Ms(1500));
    EXPECT_EQ(pausedAt, Wnd().Slider().Pos()) << "no progress while paused";
    ClickPlayButton();
    ASSERT_TRUE(PumpUntil([&] { return Wnd().GetViewState() == VIEW_PLAYING; }));

    // Seek to 90 % with a click on the slider's track.
    const RECT slider = WindowRect(Wnd().Slider().m_hWnd);
    const int margin = Wnd().Slider().Margin();
    const int x = slider.left + margin + (slider.right - slider.left - 2 * margin) * 9 / 10;
    HeadlessDesktop::Click(x, (slider.top + slider.bottom) / 2);
    Pump();
    const int target = Wnd().Slider().Pos();
    EXPECT_NEAR(54000, target, 1500);
    EXPECT_TRUE(PumpUntil([&] { return Wnd().Slider().Pos() > target; }, 15000)) << "progress after the seek";
    EXPECT_TRUE(CentreShows(RGB(0, 0, 255)));

    ASSERT_TRUE(PumpUntil([&] { return m_events.Count(EVENT_PREVIEW_EOF) == 1; }, 30000));
    EXPECT_EQ(VIEW_ENDED, Wnd().GetViewState());
    EXPECT_EQ(60000, Wnd().Slider().Pos()) << "the end moves the slider to the duration";
    PumpFor(1000);
    EXPECT_EQ(1u, m_events.Count(EVENT_PREVIEW_EOF));
    EXPECT_EQ(0u, m_events.Count(EVENT_ERROR));
}

// Every stop returns at once and ends with exactly one "preview eof", also
// with a pause held across the end of a playback.
TEST_F(DahuaControl, StopsArePromptInEveryState) {
    struct Case {
        const char* name;
        const char* end;  // of a playback from 10:00:00; null for live view
        int channel;
        std::function<void(DahuaControl&)> reach;
    };
    const Case cases[] = {
        {"connecting", nullptr, dahuatest::CHANNEL_RED_H264, [](DahuaControl&) {}},
        {"live", nullptr, dahuatest::CHANNEL_BLUE_H265, [](DahuaControl& t) { ASSERT_TRUE(t.WaitForPreview()); }},
        {"paused playback", "2024-05-01 10:01:00", dahuatest::CHANNEL_RED_H264,
         [](DahuaControl& t) {
             ASSERT_TRUE(t.WaitForPreview());
             t.ClickPlayButton();
             ASSERT_TRUE(PumpUntil([&] { return t.Wnd().GetViewState() == VIEW_PAUSED; }));
         }},
        // Twelve recorded seconds, three at the suite's pace: the pause
        // (at the bar's first tick) comes well before the end.
        {"paused across the end", "2024-05-01 10:00:12", dahuatest::CHANNEL_RED_H264,
         [](DahuaControl& t) {
             ASSERT_TRUE(t.WaitForPreview());
             t.ClickPlayButton();
             ASSERT_TRUE(PumpUntil([&] { return t.Wnd().GetViewState() == VIEW_PAUSED; }));
             // The range has been delivered and reported ended.
             PumpFor(t.s_scale->Ms(16000));
             EXPECT_EQ(0u, t.m_events.Count(EVENT_PREVIEW_EOF)) << "the paused client still holds the end";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_events.events.clear();
        Push(dahuatest::DeviceParameters(c.channel, c.end ? "2024-05-01 10:00:00" : "", c.end ? c.end : ""));
        ASSERT_EQ(S_OK, c.end ? m_ctrl->PlayBack() : m_ctrl->RealPlay());
        c.reach(*this);
        EXPECT_LT(TimedStop(), 3.0);
        PumpFor(800);
        EXPECT_EQ(VIEW_ENDED, Wnd().GetViewState());
        EXPECT_EQ(1u, m_events.Count(EVENT_PREVIEW_EOF)) << "one end, nothing left over";
    }
}

// A device that stops sending while its connections stay open is shown lost
// (no stale picture, the retry button), and when it sends again the view
// plays again with a second "preview success"; live view and playback alike.
TEST_F(DahuaControl, StalledDeviceIsShownLostAndPlaysAgainWhenItResumes) {
    for (bool live : {true, false}) {
        SCOPED_TRACE(live ? "live" : "playback");
        m_events.events.clear();
        Push(dahuatest::DeviceParameters(dahuatest::CHANNEL_RED_H264, live ? "" : "2024-05-01 10:00:00",
                                         live ? "" : "2024-05-01 10:01:00"));
        ASSERT_EQ(S_OK, live ? m_ctrl->RealPlay() : m_ctrl->PlayBack());
        ASSERT_TRUE(WaitForPreview());
        ASSERT_TRUE(Device("stall"));
        ASSERT_TRUE(ShowsSignalLost(15000));
        EXPECT_FALSE(Near(ScreenPixel(kX + kW / 2, kY + kH / 2), RGB(255, 0, 0), 40)) << "no stale picture";
        ASSERT_TRUE(Device("resume"));
        ASSERT_TRUE(WaitForPreview(2));
        EXPECT_EQ(VIEW_PLAYING, Wnd().GetViewState());
        EXPECT_TRUE(CentreShows(RGB(255, 0, 0)));
        EXPECT_LT(TimedStop(), 3.0);
        EXPECT_EQ(0u, m_events.Count(EVENT_ERROR));
    }
}

// A device that drops the login is lost at once through the SDK's disconnect
// callback, sooner than the silence would tell. The SDK does not reconnect:
// the view stays lost until the retry button starts the run again.
TEST_F(DahuaControl, DroppedLoginIsLostAtOnceAndTheRetryButtonPlaysAgain) {
    const testsupport::ScopedScheduleScale productSilence(1.0);  // what the callback is timed against
    Push(dahuatest::DeviceParameters(dahuatest::CHANNEL_RED_H264));
    ASSERT_EQ(S_OK, m_ctrl->RealPlay());
    ASSERT_TRUE(WaitForPreview());
    const auto dropped = std::chrono::steady_clock::now();
    ASSERT_TRUE(Device("drop"));
    ASSERT_TRUE(ShowsSignalLost(15000));
    EXPECT_LT(std::chrono::steady_clock::now() - dropped, std::chrono::milliseconds(4000))
        << "told by the disconnect callback, not by five seconds of silence";
    EXPECT_EQ(1u, m_events.Count(EVENT_PREVIEW_SUCCESS));

    const POINT retry = controltest::Centre(Wnd().RetryButton().m_hWnd);
    HeadlessDesktop::Click(retry.x, retry.y);
    ASSERT_TRUE(WaitForPreview(2));
    EXPECT_EQ(VIEW_PLAYING, Wnd().GetViewState());
    EXPECT_TRUE(CentreShows(RGB(255, 0, 0)));
    EXPECT_LT(TimedStop(), 3.0);
    EXPECT_EQ(0u, m_events.Count(EVENT_ERROR));
}
