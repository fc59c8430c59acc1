// The shape overlay end to end: the control with its real video window and
// URL adapter playing a 1920x1080 clip in an 800x600 window, shapes drawn
// with injected mouse input and pushed by the host, and the green and red
// outlines checked on the composed screen where the picture puts them.
#include <algorithm>
#include <chrono>
#include <string>

#include "ControlTestSupport.h"
#include "ShapeTexts.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "d3d9_testhooks.h"

using namespace windowtest;
using namespace controltest;

namespace {

constexpr int kX = 50, kY = 50, kW = 800, kH = 600;
const COLORREF kGreen = RGB(0x09, 0xFF, 0x00);
const COLORREF kRed = RGB(0xFF, 0x00, 0x00);
const COLORREF kVideo = RGB(0x30, 0x50, 0xC0);

using testsupport::RectangleText;

class ShapeOverlay : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        m_clip = testsupport::CachedClip("shapes-flat-1080p-60s.mp4",
                                         "-f lavfi -i color=c=0x3050C0:size=1920x1080:rate=25 -t 60 -c:v libx264 "
                                         "-preset ultrafast -pix_fmt yuv420p -g 25");
        ASSERT_FALSE(m_clip.empty());
        m_host = CreateHost(kX, kY, kW, kH);
        m_ctrl = CreateWatchedControl(m_host, kW, kH, &m_sink, &m_factory);
        ASSERT_TRUE(m_ctrl);
        Pump();
    }
    void TearDown() override {
        if (m_ctrl) {
            m_ctrl->StopPlayVod();
            Pump();
            m_ctrl->DestroyControlWindow();
            m_ctrl.reset();
        }
        DestroyWindow(m_host);
        WindowTest::TearDown();
    }

    void StartPlaying() {
        ASSERT_EQ(S_OK, PlayUrl(*m_ctrl, m_clip));
        ASSERT_TRUE(PumpUntil([&] { return m_sink.Count(EVENT_PREVIEW_SUCCESS) == 1; }, 30000));
        ASSERT_TRUE(ShowsVideo(kW / 2, kH / 2));
    }

    COLORREF At(int x, int y) { return ScreenPixel(kX + x, kY + y); }
    // Waits (generously) until the client pixel shows the colour.
    bool Shows(int x, int y, COLORREF colour) {
        return PumpUntil([&] { return At(x, y) == colour; }, 10000);
    }
    bool ShowsVideo(int x, int y) {
        return PumpUntil([&] { return Near(At(x, y), kVideo, 16); }, 10000);
    }
    // Pumps until the renderer has presented a few more pictures.
    void LetPicturesPass(int count = 5) {
        const long until = D3d9Test_PresentCount() + count;
        PumpUntil([&] { return D3d9Test_PresentCount() >= until; }, 10000);
    }
    void ClickAt(int x, int y) {
        HeadlessDesktop::Click(kX + x, kY + y);
        Pump();
    }
    void MoveTo(int x, int y) {
        HeadlessDesktop::MouseMove(kX + x, kY + y);
        Pump();
    }
    void DoubleClickAt(int x, int y) {
        HeadlessDesktop::DoubleClick(kX + x, kY + y);
        Pump();
    }
    std::string LastShapeText() const { return m_sink.LastText(EVENT_SHAPE); }

    std::string m_clip;
    HWND m_host = nullptr;
    WatchingFactory* m_factory = nullptr;
    std::unique_ptr<CQuilletCtrl> m_ctrl;
    CountingSink m_sink;
};

TEST_F(ShapeOverlay, RectangleFollowsTheCursorThenStaysRedAndIsReportedInPicturePixels) {
    StartPlaying();
    ASSERT_EQ(S_OK, m_ctrl->DrawRect1());
    ClickAt(100, 50);
    MoveTo(300, 200);
    EXPECT_TRUE(Shows(200, 50, kGreen)) << "top edge";
    EXPECT_TRUE(Shows(300, 125, kGreen)) << "right edge";
    MoveTo(400, 300);
    EXPECT_TRUE(Shows(400, 250, kGreen));
    EXPECT_TRUE(ShowsVideo(300, 125)) << "the line follows the cursor";
    EXPECT_EQ(0u, m_sink.Count(EVENT_SHAPE));

    ClickAt(300, 200);
    ASSERT_TRUE(PumpUntil([&] { return m_sink.Count(EVENT_SHAPE) == 1; }));
    const std::string text = LastShapeText();
    EXPECT_EQ("[[240,90],[720,90],[720,360],[240,360],[240,90]]", text);
    const POINT edges[] = {{200, 50}, {300, 125}, {200, 200}, {100, 125}};
    for (const POINT& p : edges)
        EXPECT_TRUE(Shows(p.x, p.y, kRed)) << p.x << "," << p.y;
    EXPECT_TRUE(ShowsVideo(400, 250)) << "the green line is gone";
    EXPECT_TRUE(ShowsVideo(200, 125)) << "an outline, not a filled rectangle";

    // The mode stays: a second rectangle at once.
    ClickAt(500, 300);
    ClickAt(600, 400);
    ASSERT_TRUE(PumpUntil([&] { return m_sink.Count(EVENT_SHAPE) == 2; }));
    EXPECT_TRUE(Shows(550, 300, kRed));
    EXPECT_TRUE(Shows(200, 50, kRed)) << "the first one stays";

    ASSERT_EQ(S_OK, m_ctrl->ClearShape());
    EXPECT_TRUE(ShowsVideo(200, 50));
    EXPECT_TRUE(ShowsVideo(550, 300));

    // The event's text handed back shows the same outline.
    ASSERT_EQ(S_OK, m_ctrl->PushMultiShape(Bstr(text)));
    for (const POINT& p : edges)
        EXPECT_TRUE(Shows(p.x, p.y, kRed)) << p.x << "," << p.y;
    EXPECT_EQ(2u, m_sink.Count(EVENT_SHAPE)) << "host shapes are not reported";
}

// Client point (x, y) lands on picture point (x * 2.4, y * 1.8) and back.
TEST_F(ShapeOverlay, QuadrilateralsAndPolygonsCloseAsTheirModeSays) {
    enum enInput { enClick, enDoubleClick, enForget };
    struct Input {
        enInput kind;
        int x, y;
    };
    struct Case {
        const char* what;
        HRESULT (CQuilletCtrl::*mode)();
        std::vector<Input> input;
        const char* text;  // null: no event
        POINT red;         // a client pixel on the outline, or where nothing may be drawn
    };
    const Case cases[] = {
        {"a quadrilateral closes at its fourth distinct corner; a repeated click counts once",
         &CQuilletCtrl::DrawRect,
         {{enClick, 100, 100},
          {enForget, 0, 0},
          {enClick, 100, 100},
          {enClick, 400, 100},
          {enClick, 400, 300},
          {enClick, 100, 300}},
         "[[240,180],[960,180],[960,540],[240,540],[240,180]]",
         {400, 200}},
        {"a polygon of three clicks and a double click",
         &CQuilletCtrl::DrawPolygon,
         {{enClick, 100, 100}, {enClick, 500, 100}, {enClick, 500, 400}, {enDoubleClick, 100, 400}},
         "[[240,180],[1200,180],[1200,720],[240,720],[240,180]]",
         {100, 250}},
        {"a triangle closed by a double click in quadrilateral mode",
         &CQuilletCtrl::DrawRect,
         {{enClick, 100, 100}, {enClick, 500, 100}, {enDoubleClick, 300, 400}},
         "[[240,180],[1200,180],[720,720],[240,180]]",
         {300, 100}},
        {"a double click as the first action is dropped",
         &CQuilletCtrl::DrawPolygon,
         {{enDoubleClick, 200, 200}},
         nullptr,
         {200, 200}},
    };
    StartPlaying();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessDesktop::ResetInput();
        ASSERT_EQ(S_OK, (m_ctrl.get()->*c.mode)());
        const size_t before = m_sink.Count(EVENT_SHAPE);
        for (const Input& in : c.input) {
            if (in.kind == enClick) ClickAt(in.x, in.y);
            if (in.kind == enDoubleClick) DoubleClickAt(in.x, in.y);
            if (in.kind == enForget) HeadlessDesktop::ResetInput();  // the next click is no double click
        }
        if (c.text) {
            ASSERT_TRUE(PumpUntil([&] { return m_sink.Count(EVENT_SHAPE) == before + 1; }));
            EXPECT_EQ(c.text, LastShapeText());
            EXPECT_TRUE(Shows(c.red.x, c.red.y, kRed));
        } else {
            LetPicturesPass();
            EXPECT_EQ(before, m_sink.Count(EVENT_SHAPE));
            EXPECT_TRUE(Near(At(c.red.x, c.red.y), kVideo, 16));
        }
        ASSERT_EQ(S_OK, m_ctrl->ClearShape());
        EXPECT_TRUE(ShowsVideo(c.red.x, c.red.y));
    }
}

// Each text ends with a marker rectangle in another place: once the marker
// shows, the same push has shown whatever it kept.
TEST_F(ShapeOverlay, PushMultiShapeKeepsOnlyWellFormedOutlinesOfFivePoints) {
    const std::string marker = RectangleText(1440, 900, 1680, 1008);  // client (600, 500)-(700, 560)
    struct Case {
        const char* what;
        std::string text;
        bool kept;
    };
    const Case cases[] = {
        {"a closed quadrilateral", "[[240,180],[960,180],[960,540],[240,540],[240,180]]", true},
        {"a closed triangle", "[[240,180],[960,180],[960,540],[240,180]]", false},
        {"a blank inside a pair ends the segment", "[[240,180],[960, 180],[960,540],[240,540],[240,180]]", false},
        {"a non-number after two good pairs", "[[240,180],[960,180],[a,5],[240,540],[240,180]]", false},
        {"a non-number after five good pairs", "[[240,180],[960,180],[960,540],[240,540],[240,180],[a,5]]", true},
    };
    StartPlaying();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(S_OK, m_ctrl->PushMultiShape(Bstr(c.text + ";" + marker)));
        ASSERT_TRUE(Shows(650, 500, kRed)) << "the marker";
        if (c.kept)
            EXPECT_EQ(kRed, At(250, 100));
        else
            EXPECT_TRUE(Near(At(250, 100), kVideo, 16));
        ASSERT_EQ(S_OK, m_ctrl->ClearShape());
        ASSERT_TRUE(ShowsVideo(650, 500));
    }
}

TEST_F(ShapeOverlay, MethodsAnswerSFalseBeforeTheFirstPictureAndAfterTheEnd) {
    using Method = HRESULT (CQuilletCtrl::*)();
    const Method methods[] = {&CQuilletCtrl::DrawRect1, &CQuilletCtrl::DrawRect, &CQuilletCtrl::DrawPolygon,
                              &CQuilletCtrl::StopDraw, &CQuilletCtrl::ClearShape};
    const Bstr shape(RectangleText(0, 0, 100, 100));
    auto expectAll = [&](HRESULT expected) {
        for (Method m : methods)
            EXPECT_EQ(expected, (m_ctrl.get()->*m)());
        EXPECT_EQ(expected, m_ctrl->PushMultiShape(shape));
    };

    ASSERT_EQ(S_OK, PlayUrl(*m_ctrl, m_clip));
    // Handle the connecting notice alone: the first picture's notice waits.
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, m_ctrl->GetHwnd(), WM_PLAY_NOTIFY, WM_PLAY_NOTIFY, PM_REMOVE));
    ASSERT_EQ(static_cast<WPARAM>(NOTIFY_CONNECTING), msg.wParam);
    DispatchMessageW(&msg);
    ASSERT_EQ(VIEW_CONNECTING, m_factory->window->GetViewState());
    expectAll(S_FALSE);

    ASSERT_TRUE(PumpUntil([&] { return m_sink.Count(EVENT_PREVIEW_SUCCESS) == 1; }, 30000));
    expectAll(S_OK);

    ASSERT_EQ(S_OK, m_ctrl->StopPlayVod());
    Pump();
    ASSERT_EQ(VIEW_ENDED, m_factory->window->GetViewState());
    expectAll(S_FALSE);
}

TEST_F(ShapeOverlay, StopDrawLeavesTheHalfDrawnLineUntilClearShapeAndDoubleClicksToggleFullScreenAgain) {
    StartPlaying();
    ASSERT_EQ(S_OK, m_ctrl->DrawPolygon());
    ClickAt(100, 100);
    ClickAt(400, 100);
    ASSERT_TRUE(Shows(250, 100, kGreen));
    ASSERT_EQ(S_OK, m_ctrl->StopDraw());
    LetPicturesPass();
    EXPECT_EQ(kGreen, At(250, 100)) << "the line stays over later pictures";
    ClickAt(400, 300);
    LetPicturesPass();
    EXPECT_TRUE(Near(At(400, 200), kVideo, 16)) << "clicks draw nothing without a mode";

    // Without a drawing mode a double click toggles full screen again.
    QuilletWnd& wnd = *m_factory->window;
    DoubleClickAt(300, 300);
    EXPECT_TRUE(wnd.IsFullScreen());
    HeadlessDesktop::DoubleClick(300, 300);
    Pump();
    EXPECT_FALSE(wnd.IsFullScreen());
    EXPECT_EQ((RECT{kX, kY, kX + kW, kY + kH}), WindowRect(wnd.GetHwnd()));

    ASSERT_EQ(S_OK, m_ctrl->ClearShape());
    EXPECT_TRUE(ShowsVideo(250, 100));
}

// The window can shrink to nothing between a post and its handling: nothing
// is scaled, drawn or fired, and the run plays on once the window is back.
TEST_F(ShapeOverlay, ZeroClientSizeDrawsAndFiresNothing) {
    StartPlaying();
    ASSERT_EQ(S_OK, m_ctrl->DrawRect1());
    HWND video = m_factory->window->GetHwnd();
    ClickAt(100, 50);
    HeadlessDesktop::MouseMove(kX + 300, kY + 200);
    // Only the video window's move: its notice to the control waits.
    MSG msg;
    while (PeekMessageW(&msg, video, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    struct Size {
        int width, height;
    } sizes[] = {{0, kH}, {kW, 0}};
    for (const Size& size : sizes) {
        MoveWindow(video, 0, 0, size.width, size.height, TRUE);
        Pump();
        PostMessageW(m_ctrl->GetHwnd(), WM_SHAPE_NOTIFY, 0, 0);
        PostMessageW(m_ctrl->GetHwnd(), WM_SHAPE_NOTIFY, 1, 0);
        PumpFor(300);
    }
    EXPECT_EQ(0u, m_sink.Count(EVENT_SHAPE));
    MoveWindow(video, 0, 0, kW, kH, TRUE);
    EXPECT_TRUE(ShowsVideo(200, 50)) << "no line was drawn";
    ClickAt(100, 50);
    ClickAt(300, 200);
    ASSERT_TRUE(PumpUntil([&] { return m_sink.Count(EVENT_SHAPE) == 1; }));
    EXPECT_TRUE(Shows(200, 50, kRed));
}

// The cap's worth of shapes (4096 closed 16-point outlines, 65536 points)
// over a playing run: the video keeps its frame rate, host calls that take
// the renderer's lock come back at once, and shapes beyond the cap (a
// megabyte of them) are dropped with one log line. The strict figures are the benchmark's (bench/shapes).
TEST_F(ShapeOverlay, CapOfShapesKeepsTheFrameRateAndTheHostResponsive) {
    // 64 x 64 small closed outlines over the whole picture.
    const std::string cap = testsupport::OutlineGridText(64, 64, 30, 16);
    const RECT screen = {kX, kY, kX + kW, kY + kH};
    StartPlaying();
    auto rate = [&] {
        const long before = D3d9Test_PresentCount();
        PumpFor(2000);
        return (D3d9Test_PresentCount() - before) / 2.0;
    };
    const double without = rate();

    testing::internal::CaptureStderr();
    ASSERT_EQ(S_OK, m_ctrl->PushMultiShape(Bstr(cap)));
    // Then a hostile host's megabyte of valid rectangles, all beyond the cap.
    std::string hostile = RectangleText(0, 0, 100, 100);
    for (int i = 0; i < 21000; ++i)
        hostile += ";" + RectangleText(i % 1900, 200 + i % 800, i % 1900 + 20, 220 + i % 800);
    ASSERT_GT(hostile.size(), 1000000u);
    ASSERT_EQ(S_OK, m_ctrl->PushMultiShape(Bstr(hostile)));
    const double with = rate();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_GT(with, without * 0.5) << "pictures per second without " << without << ", with " << with;
    size_t logged = 0;
    for (size_t at = log.find("overlay full"); at != std::string::npos; at = log.find("overlay full", at + 1))
        ++logged;
    EXPECT_EQ(1u, logged) << log;
    EXPECT_GT(CountNear(screen, kRed, 0), 30000) << "every kept outline is drawn";
    EXPECT_TRUE(Near(At(60, 0), kVideo, 16)) << "the dropped rectangles' top edge is not drawn";

    // Mouse moves in rectangle mode: each handling takes the renderer's lock.
    ASSERT_EQ(S_OK, m_ctrl->DrawRect1());
    ClickAt(100, 50);
    double longest = 0;
    for (int i = 0; i < 100; ++i) {
        HeadlessDesktop::MouseMove(kX + 200 + i, kY + 200 + i);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            const auto start = std::chrono::steady_clock::now();
            DispatchMessageW(&msg);
            if (msg.message == WM_SHAPE_NOTIFY)
                longest =
                    std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    }
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(S_OK, m_ctrl->ClearShape());
    const double clear = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(longest, 0.5) << "slowest shape notice handling, seconds";
    EXPECT_LT(clear, 0.5) << "ClearShape, seconds";
    LetPicturesPass();
    EXPECT_EQ(0, CountNear(screen, kRed, 0));
}

}  // namespace
