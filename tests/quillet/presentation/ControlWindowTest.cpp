// The control with its real video window (the default factory): a start
// that cannot get an adapter shows the signal-lost picture and the retry
// button, whose click starts the same kind of run again.
#include "ControlTestSupport.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"

using namespace windowtest;
using namespace controltest;

namespace {
class ControlWindow : public WindowTest {};
}  // namespace

TEST_F(ControlWindow, DefaultFactoryMakesTheVideoWindowThatShowsAFailedStart) {
    HWND host = CreateHost(100, 100, 640, 360);
    CountingSink sink;
    {
        CQuilletCtrl ctrl(IControlFactory::CreateDefault());
        ctrl.Advise(&sink);
        ASSERT_TRUE(ctrl.CreateControlWindow(host, RECT{0, 0, 640, 360}));
        HWND video = GetWindow(ctrl.GetHwnd(), GW_CHILD);
        ASSERT_TRUE(video);
        EXPECT_EQ((RECT{100, 100, 740, 460}), WindowRect(video));
        const COLORREF idle = ScreenPixel(110, 110);
        EXPECT_NE(RGB(255, 255, 255), idle) << "the idle picture, not the erased window";

        BSTR key = SysAllocString(u"url"), value = SysAllocString(u"file:///nonexistent.mp4");
        ctrl.PushParameter(key, value);
        SysFreeString(key);
        SysFreeString(value);
        // The opening fails on the starter thread; the failure arrives
        // through the message loop.
        EXPECT_EQ(S_OK, ctrl.PlayVod());
        EXPECT_TRUE(PumpUntil([&] { return sink.events.size() == 1 && !ctrl.WorkPending(); }, 10000));
        Pump();
        // The red strike of the signal-lost picture runs through the centre.
        EXPECT_GT(CountNear(RECT{340, 200, 500, 360}, RGB(219, 81, 54), 20), 100);
        HWND retry = nullptr;
        for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
            const RECT r = WindowRect(w);
            if (IsWindowVisible(w) && r.right - r.left == 32 && r.bottom - r.top == 32) retry = w;
        }
        ASSERT_TRUE(retry) << "the retry button";
        EXPECT_EQ((RECT{404, 378, 436, 410}), WindowRect(retry));

        HeadlessDesktop::Click(420, 394);
        EXPECT_TRUE(PumpUntil([&] { return sink.events.size() == 2 && !ctrl.WorkPending(); }, 10000));
        ASSERT_EQ(2u, sink.events.size());
        EXPECT_EQ(std::make_pair(LONG{0}, std::string("parameter error")), sink.events[1]) << "the retry failed again";
        ctrl.DestroyControlWindow();
    }
    DestroyWindow(host);
}

namespace {
size_t CountEvents(const CountingSink& sink, LONG type) { return sink.Count(type); }
}  // namespace

// A whole URL run through the control on a 6 s clip of one flat colour:
// connecting picture, video pixels, progress, pause and resume with the play
// button, a seek with the slider, the end and a replay with the play button.
TEST_F(ControlWindow, PlayVodEndToEnd) {
    const std::string clip = testsupport::CachedClip(
        "window-flat-6s.mp4",
        "-f lavfi -i color=c=0x3050C0:size=320x240:rate=25 -t 6 -c:v libx264 -pix_fmt yuv420p -g 25");
    ASSERT_FALSE(clip.empty());
    constexpr int kX = 100, kY = 100, kW = 640, kH = 360;
    HWND host = CreateHost(kX, kY, kW, kH);
    CountingSink sink;
    auto owned = std::make_unique<WatchingFactory>();
    WatchingFactory* factory = owned.get();
    {
        CQuilletCtrl ctrl(std::move(owned));
        ctrl.Advise(&sink);
        ASSERT_TRUE(ctrl.CreateControlWindow(host, RECT{0, 0, kW, kH}));
        QuilletWnd& wnd = *factory->window;
        Pump();

        BSTR key = SysAllocString(u"url");
        BSTR value = SysAllocString(std::u16string(clip.begin(), clip.end()).c_str());
        ctrl.PushParameter(key, value);
        SysFreeString(key);
        SysFreeString(value);
        ASSERT_EQ(S_OK, ctrl.PlayVod());

        // The first notice is the connecting one: handle it alone and paint.
        MSG msg;
        ASSERT_TRUE(PeekMessageW(&msg, ctrl.GetHwnd(), WM_PLAY_NOTIFY, WM_PLAY_NOTIFY, PM_REMOVE));
        EXPECT_EQ(static_cast<WPARAM>(NOTIFY_CONNECTING), msg.wParam);
        DispatchMessageW(&msg);
        EXPECT_EQ(VIEW_CONNECTING, wnd.GetViewState());
        UpdateWindow(wnd.GetHwnd());
        // Read at once: the decoding thread presents the first picture over
        // this one about a tenth of a second after the start.
        EXPECT_GT(CountNear(RECT{kX + 260, kY + 120, kX + 380, kY + 220}, RGB(0, 187, 185), 12), 20)
            << "the spinner dots of the connecting picture";

        ASSERT_TRUE(PumpUntil([&] { return CountEvents(sink, EVENT_PREVIEW_SUCCESS) == 1; }, 20000));
        EXPECT_EQ(VIEW_PLAYING, wnd.GetViewState());
        const COLORREF video = RGB(0x30, 0x50, 0xC0);
        EXPECT_TRUE(PumpUntil([&] { return Near(ScreenPixel(kX + 320, kY + 100), video, 16); }, 10000))
            << std::hex << ScreenPixel(kX + 320, kY + 100);
        LONG width = 0, height = 0;
        EXPECT_EQ(S_OK, ctrl.VideoWidth(&width));
        EXPECT_EQ(S_OK, ctrl.VideoHeight(&height));
        EXPECT_EQ(320, width);
        EXPECT_EQ(240, height);

        // The bar comes up under the cursor and the slider moves with the run.
        HeadlessDesktop::MouseMove(kX + 320, kY + 300);
        ASSERT_TRUE(PumpUntil([&] { return wnd.Slider().IsWindowVisible(); }, 10000));
        EXPECT_TRUE(PumpUntil([&] { return wnd.Slider().Pos() >= 1000; }, 10000));

        // Pause and resume with the play button.
        POINT button = Centre(wnd.PlayButton().m_hWnd);
        HeadlessDesktop::Click(button.x, button.y);
        ASSERT_TRUE(PumpUntil([&] { return wnd.GetViewState() == VIEW_PAUSED; }));
        EXPECT_TRUE(wnd.PlayButton().IsPaused());
        const int pausedAt = wnd.Slider().Pos();
        PumpFor(1500);
        EXPECT_EQ(pausedAt, wnd.Slider().Pos()) << "no progress while paused";
        HeadlessDesktop::Click(button.x, button.y);
        ASSERT_TRUE(PumpUntil([&] { return wnd.GetViewState() == VIEW_PLAYING; }));
        EXPECT_FALSE(wnd.PlayButton().IsPaused());

        // Seek to 70 % with a click on the slider's track.
        const RECT slider = WindowRect(wnd.Slider().m_hWnd);
        const int margin = wnd.Slider().Margin();
        const int x = slider.left + margin + (slider.right - slider.left - 2 * margin) * 7 / 10;
        HeadlessDesktop::Click(x, (slider.top + slider.bottom) / 2);
        Pump();
        const int target = wnd.Slider().Pos();
        EXPECT_NEAR(4200, target, 200);
        EXPECT_TRUE(PumpUntil([&] { return wnd.Slider().Pos() > target; }, 10000)) << "progress after the seek";

        // The end: ended view, the bar stays up with the play icon.
        ASSERT_TRUE(PumpUntil([&] { return CountEvents(sink, EVENT_PREVIEW_EOF) == 1; }, 20000));
        EXPECT_EQ(VIEW_ENDED, wnd.GetViewState());
        EXPECT_TRUE(wnd.PlayButton().IsPaused());
        HeadlessDesktop::MouseMove(kX + 320, kY + 20);
        PumpFor(1200);
        EXPECT_TRUE(wnd.Slider().IsWindowVisible()) << "the bar stays after the end";

        // A click on the play button plays the clip again.
        button = Centre(wnd.PlayButton().m_hWnd);
        HeadlessDesktop::Click(button.x, button.y);
        ASSERT_TRUE(PumpUntil([&] { return CountEvents(sink, EVENT_PREVIEW_SUCCESS) == 2; }, 20000));
        EXPECT_EQ(S_OK, ctrl.StopPlayVod());
        Pump();
        EXPECT_EQ(2u, CountEvents(sink, EVENT_PREVIEW_EOF));
        EXPECT_EQ(0u, CountEvents(sink, EVENT_ERROR));
        ctrl.DestroyControlWindow();
    }
    DestroyWindow(host);
}
