// The video window: background picture per view state, the playback bar's
// placement and visibility rule, the retry button, full screen, and that
// painting leaves no GDI object behind.
#include <string>
#include <vector>

#include "../../platform/gdi/GdiTestUtil.h"
#include "PngCodec.h"
#include "QuilletWnd.h"
#include "WindowTestSupport.h"
#include "gdiplus.h"

using namespace windowtest;

namespace {
// Screen position and size of the host window. The child fills it from its top left corner, so
// client pixel (x, y) is at (kX + x, kY + y) on the screen. The size equals that of the background
// pictures, which lets them be compared pixel by pixel.
constexpr int kX = 100, kY = 100, kW = 640, kH = 360;

// Keeps just the low part of each character, which is enough for the plain ASCII picture names
// printed in failure messages.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// The picture file decoded as 0x00RRGGBB rows.
bool LoadPicture(const std::u16string& path, std::vector<uint32_t>& pixels, int& width, int& height) {
    // GDI+ is started once, at the first call, and the result is remembered: after a failed start
    // each later call returns false without trying again.
    static const bool started = [] {
        ULONG_PTR token = 0;
        Gdiplus::GdiplusStartupInput input;
        return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    }();
    if (!started) return false;
    Gdiplus::Bitmap picture(path.c_str());
    if (picture.GetLastStatus() != Gdiplus::Ok) return false;
    width = static_cast<int>(picture.GetWidth());
    height = static_cast<int>(picture.GetHeight());
    Gdiplus::Rect area{0, 0, width, height};
    Gdiplus::BitmapData data{};
    if (picture.LockBits(&area, Gdiplus::ImageLockModeRead, PixelFormat32bppRGB, &data) != Gdiplus::Ok) return false;
    pixels.clear();
    for (int y = 0; y < height; ++y) {
        // Stride counts bytes and may be larger than width * 4, so the row is found through a char
        // pointer before it is read as pixels.
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const char*>(data.Scan0) + y * data.Stride);
        for (int x = 0; x < width; ++x)
            pixels.push_back(row[x] & 0xFFFFFF);
    }
    picture.UnlockBits(&data);
    return true;
}

// The picture file stretched over width x height with HALFTONE, as the
// window layer draws it, in 0x00RRGGBB rows.
std::vector<uint32_t> StretchedPicture(const std::u16string& path, int width, int height) {
    std::vector<uint32_t> pixels;
    int pw = 0, ph = 0;
    if (!LoadPicture(path, pixels, pw, ph)) return {};
    gditest::DibCanvas source(pw, ph), target(width, height);
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x)
            source.Set(x, y, pixels[static_cast<size_t>(y) * pw + x]);
    SetStretchBltMode(target.Dc(), HALFTONE);
    StretchBlt(target.Dc(), 0, 0, width, height, source.Dc(), 0, 0, pw, ph, SRCCOPY);
    std::vector<uint32_t> stretched;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            stretched.push_back(target.At(x, y));
    return stretched;
}

class VideoWindow : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        m_host = CreateHost(kX, kY, kW, kH);
        // Set before the child is created, so the recorder is in place for whatever the window
        // reports from its creation on.
        m_wnd.SetNotifyWindow(m_recorder.Hwnd());
        HWND child = m_wnd.CreateChild(m_host);
        ASSERT_TRUE(child);
        ShowWindow(child, SW_SHOWNORMAL);
        MoveWindow(child, 0, 0, kW, kH, TRUE);
        // The cursor starts away from the window.
        HeadlessDesktop::MouseMove(1000, 50);
        Pump();
    }
    void TearDown() override {
        // The video window is destroyed on its own and first: in full screen it is no longer a
        // child of the host and would not go down with it.
        m_wnd.DestroyWindow();
        DestroyWindow(m_host);
        WindowTest::TearDown();
    }

    // BarVisible and BarHidden are not opposites. With only some of the three parts showing both
    // are false, so a half-shown bar satisfies neither kind of check.
    bool BarVisible() const {
        return m_wnd.Slider().IsWindowVisible() && m_wnd.PlayButton().IsWindowVisible() &&
               m_wnd.PlayTime().IsWindowVisible();
    }
    bool BarHidden() const {
        return !m_wnd.Slider().IsWindowVisible() && !m_wnd.PlayButton().IsWindowVisible() &&
               !m_wnd.PlayTime().IsWindowVisible();
    }
    // Rows [0, rows) of the window on screen against the same rows of the picture.
    void ExpectPicture(const char16_t* name, int rows) {
        std::vector<uint32_t> expected, shown;
        int pw = 0, ph = 0, sw = 0, sh = 0;
        ASSERT_TRUE(LoadPicture(m_wnd.ModuleDirectory() + name, expected, pw, ph)) << Narrow(name);
        // Equal width also makes the comparison below valid: both arrays then have the same row
        // length, so index i is the same pixel in each, even when only the upper rows were read
        // from the screen.
        ASSERT_EQ(kW, pw) << "the pictures are drawn 1:1 at this size";
        ASSERT_EQ(kH, ph);
        Pump();
        ASSERT_TRUE(VirtualScreen::ReadPixels(RECT{kX, kY, kX + kW, kY + rows}, shown, sw, sh));
        int differing = 0;
        for (size_t i = 0; i < shown.size(); ++i)
            differing += !Near(shown[i], expected[i], 2);
        EXPECT_EQ(0, differing) << Narrow(name);
    }
    int CountPixels(COLORREF colour, int rows) {
        std::vector<uint32_t> shown;
        int sw = 0, sh = 0;
        Pump();
        EXPECT_TRUE(VirtualScreen::ReadPixels(RECT{kX, kY, kX + kW, kY + rows}, shown, sw, sh));
        // A COLORREF holds red in its lowest byte, while screen pixels are 0x00RRGGBB, so the
        // channels are swapped: RGB(255, 0, 0) is 0x0000FF and becomes 0xFF0000.
        const uint32_t rgb = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
        int n = 0;
        for (uint32_t p : shown)
            n += p == rgb;
        return n;
    }

    HWND m_host = nullptr;
    NoticeRecorder m_recorder;
    QuilletWnd m_wnd;
};
}  // namespace

TEST_F(VideoWindow, PaintsTheBackgroundPictureOfEachViewState) {
    EXPECT_EQ(VIEW_IDLE, m_wnd.GetViewState());
    const std::u16string& dir = m_wnd.ModuleDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(u'/', dir.back());

    const struct {
        int state;
        const char16_t* picture;
    } cases[] = {
        {VIEW_IDLE, u"res/bg_default.png"},  {VIEW_CONNECTING, u"res/bg_connecting.png"},
        {VIEW_ENDED, u"res/bg_default.png"}, {VIEW_FAILED, u"res/bg_signal_lost.png"},
        {6, u"res/bg_signal_lost.png"},
    };
    for (const auto& c : cases) {
        m_wnd.SetViewState(c.state);
        // Above the retry button, which shows in VIEW_FAILED.
        ExpectPicture(c.picture, kH - 90);
        EXPECT_EQ(c.state == VIEW_FAILED, m_wnd.RetryButton().IsWindowVisible()) << c.state;
    }

    // Playing and paused are not erased: the window keeps what it showed
    // (here the last picture, in a run the renderer's) until the renderer
    // presents again, and each paint asks the control for that redraw.
    m_wnd.SetViewState(VIEW_PLAYING);
    ExpectPicture(u"res/bg_signal_lost.png", kH);
    EXPECT_EQ(0, CountPixels(RGB(255, 255, 255), kH)) << "the window colour never shows";
    EXPECT_EQ(1u, m_recorder.Count(NOTIFY_REDRAW));
    m_wnd.SetViewState(VIEW_PAUSED);
    Pump();
    EXPECT_EQ(2u, m_recorder.Count(NOTIFY_REDRAW));
    InvalidateRect(m_wnd.GetHwnd(), nullptr, TRUE);
    Pump();
    EXPECT_EQ(3u, m_recorder.Count(NOTIFY_REDRAW));
}

// The picture is kept resampled at the size last painted: each paint, after
// a change of state, of size or both, shows exactly the picture of its
// state stretched to its size, and the first paint of the video lets it go.
TEST_F(VideoWindow, ABackgroundRepaintShowsThePictureOfItsStateAtItsSize) {
    const struct {
        int state, width, height;
        const char16_t* picture;
    } steps[] = {
        {VIEW_IDLE, 240, 135, u"res/bg_default.png"},         {VIEW_CONNECTING, 240, 135, u"res/bg_connecting.png"},
        {VIEW_CONNECTING, 320, 180, u"res/bg_connecting.png"}, {VIEW_IDLE, 320, 180, u"res/bg_default.png"},
        {VIEW_IDLE, 240, 135, u"res/bg_default.png"},         {VIEW_PLAYING, 240, 135, nullptr},
        {VIEW_ENDED, 240, 135, u"res/bg_default.png"},
    };
    for (const auto& step : steps) {
        MoveWindow(m_wnd.GetHwnd(), 0, 0, step.width, step.height, TRUE);
        m_wnd.SetViewState(step.state);
        Pump();
        if (!step.picture) continue;  // the video's paint: the renderer shows it
        const std::vector<uint32_t> expected =
            StretchedPicture(m_wnd.ModuleDirectory() + step.picture, step.width, step.height);
        std::vector<uint32_t> shown;
        int sw = 0, sh = 0;
        ASSERT_TRUE(VirtualScreen::ReadPixels(RECT{kX, kY, kX + step.width, kY + step.height}, shown, sw, sh));
        ASSERT_EQ(expected.size(), shown.size());
        int differing = 0;
        for (size_t i = 0; i < shown.size(); ++i)
            differing += shown[i] != expected[i];
        EXPECT_EQ(0, differing) << Narrow(step.picture) << " at " << step.width << "x" << step.height;
    }
}

TEST_F(VideoWindow, BarShowsOnlyAfterStartProgressAndWhileTheCursorIsInTheLowerHalf) {
    HeadlessDesktop::MouseMove(kX + 300, kY + 300);
    // That something does not appear can only be checked by letting time pass, hence a fixed wait
    // here and PumpUntil where the bar is expected. The cursor is already in the lower half, so
    // only the missing StartProgress keeps the bar away.
    PumpFor(1300);
    EXPECT_TRUE(BarHidden()) << "no progress display yet";

    m_wnd.SetViewState(VIEW_PLAYING);
    m_wnd.StartProgress(10000, "");
    EXPECT_TRUE(m_wnd.Slider().IsEnabled());
    EXPECT_EQ("00:00:10:", m_wnd.PlayTime().Text());
    ASSERT_TRUE(PumpUntil([&] { return BarVisible(); }));

    // The layout: button 8 px above the bottom, slider and time 10 px, the
    // time ending 10 px before the right edge, 5 px gaps.
    const int w = m_wnd.PlayTime().TextWidth();
    // The slider takes what the fixed parts leave over: 10 margin + 24 button + 5 gap + 5 gap + 10
    // margin = 54, plus the width of the time text. That width is measured, since it depends on
    // the font.
    const int s = kW - w - 54;
    const RECT button = WindowRect(m_wnd.PlayButton().m_hWnd);
    const RECT slider = WindowRect(m_wnd.Slider().m_hWnd);
    const RECT time = WindowRect(m_wnd.PlayTime().m_hWnd);
    EXPECT_EQ((RECT{kX + 10, kY + kH - 32, kX + 34, kY + kH - 8}), button);
    EXPECT_EQ((RECT{kX + 39, kY + kH - 30, kX + 39 + s, kY + kH - 10}), slider);
    // The left edge is 39 + s + 5 = 44 + s, and adding the text width w gives 630, which is kW -
    // 10.
    EXPECT_EQ((RECT{kX + 44 + s, kY + kH - 30, kX + kW - 10, kY + kH - 10}), time);

    // Progress moves the slider and the time left.
    m_wnd.SetProgress(4000);
    EXPECT_EQ(4000, m_wnd.Slider().Pos());
    // Progress is in milliseconds and the text counts down: 10000 - 4000 leaves 6 seconds.
    EXPECT_EQ("00:00:06", m_wnd.PlayTime().Text());

    HeadlessDesktop::MouseMove(kX + 300, kY + kH / 2 - 1);  // just inside the upper half
    ASSERT_TRUE(PumpUntil([&] { return BarHidden(); }));
    // Row 180 of 360 is the first that counts as the lower half; row 179 above it has just hidden
    // the bar.
    HeadlessDesktop::MouseMove(kX + 300, kY + kH / 2);
    ASSERT_TRUE(PumpUntil([&] { return BarVisible(); }));

    // A drawing mode hides the bar and keeps it hidden.
    m_wnd.SetDrawMode(DrawModeRect);
    // Checked without pumping messages: SetDrawMode hides the bar itself and does not leave it to
    // the next check of the cursor. The cursor stays in the lower half, so the wait that follows
    // shows that the rule is really suspended.
    EXPECT_TRUE(BarHidden());
    PumpFor(1300);
    EXPECT_TRUE(BarHidden());
    m_wnd.SetDrawMode(DrawModeNone);
    ASSERT_TRUE(PumpUntil([&] { return BarVisible(); }));

    // HideBar stops the rule until the next StartProgress.
    m_wnd.HideBar();
    EXPECT_TRUE(BarHidden());
    // HideBar also puts the slider back to its starting state, disabled and at position 0, so
    // nothing of the last playback is carried into the next one.
    EXPECT_FALSE(m_wnd.Slider().IsEnabled());
    EXPECT_EQ(0, m_wnd.Slider().Pos());
    PumpFor(1300);
    EXPECT_TRUE(BarHidden());
}

TEST_F(VideoWindow, BarStaysUpAfterTheEndUnlessTheWindowTouchesTheScreenEdge) {
    m_wnd.SetViewState(VIEW_PLAYING);
    m_wnd.StartProgress(10000, "");
    m_wnd.SetViewState(VIEW_ENDED);
    m_wnd.EndProgress(10000);
    EXPECT_TRUE(m_wnd.PlayButton().IsPaused()) << "the play icon";
    EXPECT_EQ("00:00:00", m_wnd.PlayTime().Text());
    // SetUp left the cursor outside the window, so during playback the bar would stay hidden;
    // after the end its position no longer matters.
    ASSERT_TRUE(PumpUntil([&] { return BarVisible(); })) << "the cursor is far away";
    // The play icon's triangle is white in the button's middle.
    EXPECT_EQ(RGB(255, 255, 255), ScreenPixel(kX + 22, kY + kH - 20));

    // Only the host is moved. The child sits at its left edge, so its own screen position becomes
    // 0 as well, and that alone has to hide the bar.
    MoveWindow(m_host, 0, kY, kW, kH, TRUE);
    EXPECT_TRUE(PumpUntil([&] { return BarHidden(); })) << "left edge at 0";
}

TEST_F(VideoWindow, RetryButtonIsCentredAboveTheBottomAndFollowsTheWindow) {
    m_wnd.SetViewState(VIEW_FAILED);
    ASSERT_TRUE(m_wnd.RetryButton().IsWindowVisible());
    // The button is 32 pixels square: (640 - 32) / 2 = 304 from the left, with its lower edge 50
    // pixels above the bottom, so its top is at kH - 82.
    const int left = kX + (kW - 32) / 2;
    EXPECT_EQ((RECT{left, kY + kH - 82, left + 32, kY + kH - 50}), WindowRect(m_wnd.RetryButton().m_hWnd));

    MoveWindow(m_host, kX + 50, kY + 20, kW, kH, TRUE);
    // The button is given time to follow, as its new place need not be set by the time MoveWindow
    // returns. The host moved by (50, 20), and the vertical part is checked next.
    ASSERT_TRUE(PumpUntil([&] { return WindowRect(m_wnd.RetryButton().m_hWnd).left == left + 50; }));
    EXPECT_EQ(kY + 20 + kH - 82, WindowRect(m_wnd.RetryButton().m_hWnd).top);

    // The middle of the moved button: 16 pixels in from its left edge and 16 below its top, kH -
    // 82 + 16 = kH - 66.
    HeadlessDesktop::Click(left + 50 + 16, kY + 20 + kH - 66);
    Pump();
    EXPECT_EQ(1u, m_recorder.Count(NOTIFY_RETRY));

    m_wnd.SetViewState(VIEW_CONNECTING);
    EXPECT_FALSE(m_wnd.RetryButton().IsWindowVisible());
}

TEST_F(VideoWindow, DoubleClickTogglesFullScreenAndBackButNotWhileDrawing) {
    const SIZE screen = HeadlessDesktop::GetScreenSize();
    HWND hwnd = m_wnd.GetHwnd();
    HeadlessDesktop::DoubleClick(kX + 200, kY + 100);
    Pump();
    EXPECT_TRUE(m_wnd.IsFullScreen());
    EXPECT_EQ((RECT{0, 0, screen.cx, screen.cy}), WindowRect(hwnd));
    EXPECT_NE(m_host, GetParent(hwnd));

    // Plain screen coordinates this time, because the window now starts at (0, 0).
    HeadlessDesktop::DoubleClick(300, 300);
    Pump();
    EXPECT_FALSE(m_wnd.IsFullScreen());
    EXPECT_EQ(m_host, GetParent(hwnd));
    EXPECT_EQ((RECT{kX, kY, kX + kW, kY + kH}), WindowRect(hwnd));
    // Leaving full screen has to restore more than the rectangle: the parent, the keyboard focus
    // and the painted picture are checked too.
    EXPECT_EQ(hwnd, GetFocus());
    ExpectPicture(u"res/bg_default.png", kH);

    // In a drawing mode a double click closes the shape, so it must not switch to full screen as
    // well.
    m_wnd.SetDrawMode(DrawModePolygon);
    HeadlessDesktop::DoubleClick(kX + 200, kY + 100);
    Pump();
    EXPECT_FALSE(m_wnd.IsFullScreen());
    EXPECT_EQ((RECT{kX, kY, kX + kW, kY + kH}), WindowRect(hwnd));
}

// Point capture in the three drawing modes, with injected input: the points
// in client pixels after the input and the WM_SHAPE_NOTIFY posted on the way.
TEST_F(VideoWindow, DrawingModesCaptureThePointsOfTheirShape) {
    // enForget is no user action: it clears the input history, so that two clicks at the same
    // place arrive as two single clicks and not as a double click.
    enum enInput { enClick, enMove, enDoubleClick, enForget };
    struct Input {
        enInput kind;
        int x, y;
    };
    struct Case {
        const char* what;
        int mode;
        std::vector<Input> input;
        std::vector<POINT> points;
        std::vector<WPARAM> notices;
    };
    // The notices follow one pattern: 0 for each change after the first point, 1 when the shape is
    // closed. A double click counts as a click that adds its point, then as the close. The
    // triangle therefore gives nothing for its first click, 0 for the second, and 0 and 1 for the
    // double click. A closed shape repeats its first point at the end, so a rectangle has five
    // points.
    const Case cases[] = {
        {"rectangle: click, move, click",
         DrawModeRect,
         {{enClick, 100, 50}, {enMove, 300, 200}},
         {{100, 50}, {300, 50}, {300, 200}, {100, 200}, {100, 50}},
         {0}},
        {"rectangle closed by the second click",
         DrawModeRect,
         {{enClick, 100, 50}, {enMove, 300, 200}, {enClick, 300, 200}},
         {{100, 50}, {300, 50}, {300, 200}, {100, 200}, {100, 50}},
         {0, 0, 1}},  // the click moves the cursor first
        {"quadrilateral closes at its fourth distinct corner, a repeated click counts once",
         DrawModeQuad,
         {{enClick, 10, 10},
          {enForget, 0, 0},
          {enClick, 10, 10},
          {enClick, 200, 10},
          {enClick, 200, 150},
          {enClick, 10, 150}},
         {{10, 10}, {200, 10}, {200, 150}, {10, 150}, {10, 10}},
         {0, 0, 1}},
        {"quadrilateral mode: a double click after two clicks closes a triangle",
         DrawModeQuad,
         {{enClick, 10, 10}, {enClick, 200, 10}, {enDoubleClick, 100, 150}},
         {{10, 10}, {200, 10}, {100, 150}, {10, 10}},
         {0, 0, 1}},
        {"polygon: three clicks and a double click",
         DrawModePolygon,
         {{enClick, 10, 10}, {enClick, 200, 10}, {enClick, 300, 100}, {enDoubleClick, 50, 200}},
         {{10, 10}, {200, 10}, {300, 100}, {50, 200}, {10, 10}},
         {0, 0, 0, 1}},
        {"polygon: a double click as the first action",
         DrawModePolygon,
         {{enDoubleClick, 40, 30}},
         {{40, 30}, {40, 30}},
         {1}},
        {"polygon: moves add nothing", DrawModePolygon, {{enClick, 10, 10}, {enMove, 300, 200}}, {{10, 10}}, {}},
        {"no drawing mode: clicks collect nothing", DrawModeNone, {{enClick, 10, 10}, {enClick, 200, 100}}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Also drops the points of the case before, even when the mode stays the same, as in the
        // two rectangle cases. Otherwise a case would start with points already collected.
        m_wnd.SetDrawMode(c.mode);
        m_recorder.shapeNotices.clear();
        for (const Input& in : c.input) {
            if (in.kind == enClick) HeadlessDesktop::Click(kX + in.x, kY + in.y);
            if (in.kind == enMove) HeadlessDesktop::MouseMove(kX + in.x, kY + in.y);
            if (in.kind == enDoubleClick) HeadlessDesktop::DoubleClick(kX + in.x, kY + in.y);
            if (in.kind == enForget) HeadlessDesktop::ResetInput();  // the next click is no double click
            // Messages are handled after each input, so every click or move is complete before the
            // next and the notices arrive in a fixed order.
            Pump();
        }
        std::vector<POINT> points;
        m_wnd.GetShapePoints(points);
        // Must stop the test on a mismatch, since the loop below indexes both lists by the same i.
        ASSERT_EQ(c.points.size(), points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(c.points[i].x, points[i].x) << "point " << i;
            EXPECT_EQ(c.points[i].y, points[i].y) << "point " << i;
        }
        EXPECT_EQ(c.notices, m_recorder.shapeNotices);
        // Keeps the last click of this case from pairing with the first click of the next into a
        // double click.
        HeadlessDesktop::ResetInput();
    }
}

TEST_F(VideoWindow, DrawingModeHidesTheRetryButtonAndDropsThePoints) {
    m_wnd.SetViewState(VIEW_FAILED);
    ASSERT_TRUE(m_wnd.RetryButton().IsWindowVisible());
    m_wnd.SetDrawMode(DrawModeQuad);
    EXPECT_FALSE(m_wnd.RetryButton().IsWindowVisible());
    HeadlessDesktop::Click(kX + 10, kY + 10);
    Pump();
    std::vector<POINT> points;
    m_wnd.GetShapePoints(points);
    EXPECT_EQ(1u, points.size());
    m_wnd.SetDrawMode(DrawModePolygon);
    // The vector still holds the point from the call above. That it comes back empty shows both
    // that changing the mode drops the points and that GetShapePoints replaces the content instead
    // of appending.
    m_wnd.GetShapePoints(points);
    EXPECT_TRUE(points.empty());
}

TEST_F(VideoWindow, RepeatedPaintsLeaveNoGdiObjectBehind) {
    m_wnd.SetViewState(VIEW_PLAYING);
    m_wnd.StartProgress(60000, "");
    HeadlessDesktop::MouseMove(kX + 300, kY + 300);
    // The bar has to be up, or its button, slider and time text would not be painted and their GDI
    // objects not be covered by the count.
    ASSERT_TRUE(PumpUntil([&] { return BarVisible(); }));
    // Every picture and icon is loaded once before counting: each keeps the
    // last one it loaded until the next paint.
    auto paintRound = [&](int rounds) {
        for (int i = 0; i < rounds; ++i) {
            m_wnd.SetViewState(i % 2 ? VIEW_CONNECTING : VIEW_FAILED);
            m_wnd.SetPlayState(i % 2 == 0);
            m_wnd.SetProgress(1000 * (i + 1));
            Pump();
        }
        // Every round series ends in the same state, so the picture and icon held at that moment
        // are the same for both counts and do not show up as a difference.
        m_wnd.SetViewState(VIEW_CONNECTING);
        m_wnd.SetPlayState(false);
        Pump();
    };
    // Two rounds are enough to load everything, as even and odd rounds together use both pictures
    // and both play icons. The 20 rounds after the count then repeat them, so even one object left
    // per paint would raise the number.
    paintRound(2);
    const DWORD before = GetGuiResources(nullptr, GR_GDIOBJECTS);
    paintRound(20);
    EXPECT_EQ(before, GetGuiResources(nullptr, GR_GDIOBJECTS));
}
