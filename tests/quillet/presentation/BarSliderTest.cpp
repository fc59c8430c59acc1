// The progress slider: mapping, press/drag/release, keys, the guard after a
// release, disabling, painting and the time tooltip.
#include "BarProgressSlider.h"
#include "BarResources.h"
#include "WindowTestSupport.h"

using namespace windowtest;

namespace {
// A 220 px slider at (100, 500): margin 10, so the thumb centre runs over
// 200 px; with the range 0..20000 each pixel is 100 ms.
constexpr int kLeft = 100, kTop = 500, kWidth = 220, kHeight = 20;
constexpr int kMax = 20000;

class BarSlider : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        m_host = CreateHost(0, 0, 640, 400);
        ASSERT_TRUE(m_slider.Create(m_host, RECT{0, 0, 0, 0}, u"", WS_POPUP | WS_VISIBLE));
        m_slider.LoadBitmaps(IDB_SLIDER_REST, IDB_SLIDER_PLAYED, IDB_SLIDER_THUMB);
        m_slider.SetNotifyWindow(m_recorder.Hwnd());
        m_slider.MoveWindow(kLeft, kTop, kWidth, kHeight, TRUE);
        m_slider.SetRange(0, kMax, "");
        Pump();
    }
    void TearDown() override {
        m_slider.DestroyWindow();
        DestroyWindow(m_host);
        WindowTest::TearDown();
    }
    // Client x of the slider to screen coordinates, vertically centred.
    static void MoveTo(int clientX) { HeadlessDesktop::MouseMove(kLeft + clientX, kTop + kHeight / 2); }
    static void Press(int clientX) {
        MoveTo(clientX);
        HeadlessDesktop::MouseDown();
        Pump();
    }
    static void Release() {
        HeadlessDesktop::MouseUp();
        Pump();
    }
    // Waits out the 1000 ms in which positions are ignored after a release.
    static void Settle() { PumpFor(1100); }
    std::vector<LPARAM> Seeks() const {
        std::vector<LPARAM> values;
        for (const Notice& n : m_recorder.notices)
            if (n.code == NOTIFY_SEEK) values.push_back(n.value);
        return values;
    }

    HWND m_host = nullptr;
    NoticeRecorder m_recorder;
    BarProgressSlider m_slider;
};
}  // namespace

TEST_F(BarSlider, PressOnTheTrackJumpsThereAndReleasePostsTheValue) {
    EXPECT_EQ(10, m_slider.Margin());
    Press(110);
    EXPECT_TRUE(m_slider.IsDragging());
    EXPECT_EQ(10000, m_slider.Pos());
    EXPECT_EQ(110, m_slider.ThumbX());
    EXPECT_TRUE(Seeks().empty()) << "nothing is posted while the button is down";
    Release();
    EXPECT_FALSE(m_slider.IsDragging());
    EXPECT_EQ(std::vector<LPARAM>{10000}, Seeks());

    // A press and release without moving posts the value again.
    Press(110);
    Release();
    EXPECT_EQ((std::vector<LPARAM>{10000, 10000}), Seeks());
}

TEST_F(BarSlider, PressOnTheThumbKeepsTheGrabOffset) {
    Press(110);
    Release();
    Press(117);  // 7 px right of the thumb centre: within half a thumb width
    EXPECT_EQ(10000, m_slider.Pos()) << "the thumb does not jump";
    EXPECT_EQ(110, m_slider.ThumbX());
    MoveTo(137);
    Pump();
    EXPECT_EQ(130, m_slider.ThumbX());
    EXPECT_EQ(12000, m_slider.Pos());
    Release();
    EXPECT_EQ(12000, Seeks().back());

    Press(150);  // 20 px away: on the track, the centre jumps to the cursor
    EXPECT_EQ(150, m_slider.ThumbX());
    EXPECT_EQ(14000, m_slider.Pos());
    Release();
}

TEST_F(BarSlider, DraggingPastEitherEndStopsAtTheEnds) {
    Press(50);
    MoveTo(-60);
    Pump();
    EXPECT_EQ(10, m_slider.ThumbX());
    EXPECT_EQ(0, m_slider.Pos());
    MoveTo(400);  // the capture keeps the moves coming outside the window
    Pump();
    EXPECT_EQ(210, m_slider.ThumbX());
    EXPECT_EQ(kMax, m_slider.Pos());
    Release();
    EXPECT_EQ(kMax, Seeks().back());
}

TEST_F(BarSlider, PositionsAreIgnoredWhileDraggingAndForASecondAfterTheRelease) {
    m_slider.SetPos(4000);
    EXPECT_EQ(4000, m_slider.Pos());
    EXPECT_EQ(50, m_slider.ThumbX());
    Press(110);
    m_slider.SetPos(6000);
    EXPECT_EQ(10000, m_slider.Pos()) << "while dragging";
    Release();
    m_slider.SetPos(6000);
    EXPECT_EQ(10000, m_slider.Pos()) << "right after the release";
    // A key within the guard posts the unchanged value.
    HeadlessDesktop::KeyDown(VK_RIGHT);
    Pump();
    EXPECT_EQ(10000, Seeks().back());
    Settle();
    m_slider.SetPos(6000);
    EXPECT_EQ(6000, m_slider.Pos());
    EXPECT_EQ(70, m_slider.ThumbX());
}

TEST_F(BarSlider, KeysMoveByOneMillisecondAndStopAtTheEnds) {
    Press(110);  // gives the slider the focus
    Release();
    Settle();
    const struct {
        UINT key;
        LPARAM posted;
    } steps[] = {
        {VK_RIGHT, 10001}, {VK_DOWN, 10002}, {VK_LEFT, 10001}, {VK_UP, 10000}, {VK_END, kMax},
        {VK_RIGHT, kMax},  {VK_HOME, 0},     {VK_LEFT, 0},     {VK_SPACE, -1},
    };
    for (const auto& step : steps) {
        const size_t before = Seeks().size();
        HeadlessDesktop::KeyDown(step.key);
        HeadlessDesktop::KeyUp(step.key);
        Pump();
        if (step.posted < 0) {
            EXPECT_EQ(before, Seeks().size()) << "other keys do nothing";
        } else {
            ASSERT_EQ(before + 1, Seeks().size()) << step.key;
            EXPECT_EQ(step.posted, Seeks().back()) << step.key;
        }
    }
}

TEST_F(BarSlider, DisablingDuringADragEndsItWithoutASeekAndIgnoresInput) {
    Press(110);
    m_slider.SetEnabled(false);
    EXPECT_FALSE(m_slider.IsDragging());
    EXPECT_EQ(nullptr, GetCapture());
    Release();
    Press(50);
    Release();
    HeadlessDesktop::KeyDown(VK_END);
    Pump();
    EXPECT_TRUE(Seeks().empty());
    m_slider.SetPos(3000);
    EXPECT_EQ(10000, m_slider.Pos()) << "SetPos is ignored while disabled";
}

TEST_F(BarSlider, AnEmptyRangeKeepsTheThumbAtTheLeftEnd) {
    m_slider.SetRange(0, 0, "");
    m_slider.SetPos(5000);
    EXPECT_EQ(10, m_slider.ThumbX());
    EXPECT_EQ(0, m_slider.Pos());
    Press(150);
    EXPECT_EQ(0, m_slider.Pos());
    Release();
    EXPECT_EQ(0, Seeks().back());
}

TEST_F(BarSlider, PaintsTealLeftOfTheThumbAndGreyRightOfIt) {
    m_slider.SetPos(10000);
    const int y = kTop + kHeight / 2;
    const COLORREF played = ScreenPixel(kLeft + 50, y);
    const COLORREF rest = ScreenPixel(kLeft + 170, y);
    const COLORREF knob = ScreenPixel(kLeft + 110, y);
    EXPECT_TRUE(Near(played, RGB(0, 187, 185))) << std::hex << played;
    EXPECT_TRUE(Near(rest, RGB(140, 143, 153))) << std::hex << rest;
    EXPECT_GT(Red(knob), 220) << "the light knob";
    EXPECT_TRUE(Near(ScreenPixel(kLeft + 110, kTop + 1), RGB(133, 137, 152))) << "the slate bar above the track";
    // The pressed knob is darker than the normal one.
    Press(110);
    EXPECT_LT(Red(ScreenPixel(kLeft + 110, y)), Red(knob));
    Release();
}

TEST_F(BarSlider, TooltipShowsThePositionOrTheWallClockTimeUnderTheCursor) {
    EXPECT_EQ("00:00:00", m_slider.Tooltip().Text());
    // Range 0..200000 ms: 1000 ms per pixel, so x = 10 + 90 is 90 000 ms.
    m_slider.SetRange(0, 200000, "");
    MoveTo(100);
    ASSERT_TRUE(PumpUntil([&] { return m_slider.Tooltip().IsWindowVisible(); }));
    EXPECT_EQ("00:01:30", m_slider.Tooltip().Text());
    const RECT tip = WindowRect(m_slider.Tooltip().m_hWnd);
    EXPECT_EQ(kLeft + 100 + 1, tip.left);
    EXPECT_EQ(kTop - 25, tip.top);

    m_slider.SetRange(0, 200000, "2020-09-08 10:00:00");
    ASSERT_TRUE(PumpUntil([&] { return m_slider.Tooltip().Text() == "10:01:30"; }));

    HeadlessDesktop::MouseMove(kLeft + 100, kTop - 100);
    EXPECT_TRUE(PumpUntil([&] { return !m_slider.Tooltip().IsWindowVisible(); }));
}
