// Digital zoom and the aspect modes through the control with its real parts:
// a still picture of coloured quarters (blue top left, green bottom right,
// red elsewhere) at 320x240 in a 640x360 window. Dragging a rectangle, the
// wheel and a right click change the part shown (read back from the composed
// screen and from EventAction 25); fit and fill keep the picture's aspect
// ratio; shapes drawn meanwhile report picture pixels through it all.
#include "ControlTestSupport.h"
#include "PngCodec.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"

using namespace windowtest;
using namespace controltest;

namespace {

constexpr int kX = 100, kY = 100, kW = 640, kH = 360;
const COLORREF kBlue = RGB(0, 0, 255), kRedPicture = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlack = RGB(0, 0, 0);
const COLORREF kOutline = RGB(0xFF, 0x00, 0x00);

class ZoomControl : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        const std::string clip = testsupport::CachedClip(
            "zoom-quarters-30s.mp4",
            "-f lavfi -i 'color=c=red:size=320x240:rate=25,drawbox=x=0:y=0:w=160:h=120:color=blue:t=fill,"
            "drawbox=x=160:y=120:w=160:h=120:color=lime:t=fill' -t 30 -c:v libx264 -qp 0 -pix_fmt yuv420p -g 25");
        ASSERT_FALSE(clip.empty());
        m_host = CreateHost(kX, kY, kW, kH);
        m_ctrl = CreateWatchedControl(m_host, kW, kH, &m_sink, &m_factory);
        ASSERT_TRUE(m_ctrl);
        Pump();
        ASSERT_EQ(S_OK, PlayUrl(*m_ctrl, clip));
        ASSERT_TRUE(PumpUntil([&] { return m_sink.Count(EVENT_PREVIEW_SUCCESS) == 1; }, 30000));
        ASSERT_TRUE(Shows(20, 20, kBlue));
    }
    void TearDown() override {
        if (m_ctrl) {
            m_ctrl->StopPlayVod();
            Pump();
            m_ctrl->DestroyControlWindow();
            m_ctrl.reset();
        }
        DestroyWindow(m_host);
        HeadlessDesktop::ResetInput();
        WindowTest::TearDown();
    }

    COLORREF At(int x, int y) { return ScreenPixel(kX + x, kY + y); }
    bool Shows(int x, int y, COLORREF colour, int tolerance = 24) {
        return PumpUntil([&] { return Near(At(x, y), colour, tolerance); }, 10000);
    }
    void Drag(POINT from, POINT to) {
        HeadlessDesktop::MouseMove(kX + from.x, kY + from.y);
        HeadlessDesktop::MouseDown();
        HeadlessDesktop::MouseMove(kX + (from.x + to.x) / 2, kY + (from.y + to.y) / 2);
        Pump();
        HeadlessDesktop::MouseMove(kX + to.x, kY + to.y);
        HeadlessDesktop::MouseUp();
    }
    // The text of the next zoom event (EventAction 25), once it came.
    std::string NextZoom() {
        const size_t want = ++m_zooms;
        if (!PumpUntil([&] { return m_sink.Count(EVENT_ZOOM) >= want; }, 10000)) return "no zoom event";
        return m_sink.LastText(EVENT_ZOOM);
    }
    // Draws a rectangle (click, move, click) in the rectangle mode; the text
    // of the shape event.
    std::string DrawRectangle(POINT a, POINT b) {
        const size_t shapes = m_sink.Count(EVENT_SHAPE);
        EXPECT_EQ(S_OK, m_ctrl->DrawRect1());
        HeadlessDesktop::Click(kX + a.x, kY + a.y);
        HeadlessDesktop::MouseMove(kX + b.x, kY + b.y);
        HeadlessDesktop::Click(kX + b.x, kY + b.y);
        if (!PumpUntil([&] { return m_sink.Count(EVENT_SHAPE) > shapes; }, 10000)) return "no shape event";
        EXPECT_EQ(S_OK, m_ctrl->StopDraw());
        return m_sink.LastText(EVENT_SHAPE);
    }

    HWND m_host = nullptr;
    CountingSink m_sink;
    WatchingFactory* m_factory = nullptr;
    std::unique_ptr<CQuilletCtrl> m_ctrl;
    size_t m_zooms = 0;
};

TEST_F(ZoomControl, DragWheelAndRightClickZoomAndShapesMapThroughTheZoom) {
    // Without the mode a drag zooms nothing. (Each press below lands away
    // from the one before, so that none makes a double click.)
    Drag({200, 50}, {400, 150});
    PumpFor(200);
    EXPECT_EQ(0u, m_sink.Count(EVENT_ZOOM));
    EXPECT_EQ(S_FALSE, m_ctrl->SetZoomMode(2));
    ASSERT_EQ(S_OK, m_ctrl->SetZoomMode(1));

    // Client (10,10)-(310,170) is picture (5,6)-(155,113), widened to even
    // edges: all blue, over the whole window.
    Drag({10, 10}, {310, 170});
    EXPECT_EQ("4,6,156,114", NextZoom());
    EXPECT_TRUE(Shows(620, 20, kBlue));
    EXPECT_TRUE(Shows(620, 340, kBlue));
    EXPECT_TRUE(Shows(20, 340, kBlue));

    // A snapshot while zoomed is still the whole decoded picture.
    testsupport::TempDir dir;
    ASSERT_EQ(S_OK, m_ctrl->CapturePicture(Bstr(dir.File("zoomed.png"))));
    gdi::PngPicture shot;
    std::string error;
    ASSERT_TRUE(gdi::ReadPng(dir.File("zoomed.png"), shot, error)) << error;
    ASSERT_EQ(320, shot.width);
    ASSERT_EQ(240, shot.height);
    const uint8_t* topRight = &shot.pixels[static_cast<size_t>(10) * shot.stride + 300 * 3];  // B, G, R
    EXPECT_TRUE(Near(RGB(topRight[2], topRight[1], topRight[0]), kRedPicture, 24));

    // A shape drawn while zoomed is in picture pixels, and drawn where it was.
    EXPECT_EQ("[[80,60],[118,60],[118,87],[80,87],[80,60]]", DrawRectangle({320, 180}, {480, 270}));
    EXPECT_TRUE(Shows(400, 180, kOutline, 0));
    m_ctrl->ClearShape();

    // A right click shows the whole picture again.
    HeadlessDesktop::Click(kX + 100, kY + 100, HeadlessDesktop::enMouseButtonRight);
    EXPECT_EQ("0,0,320,240", NextZoom());
    EXPECT_TRUE(Shows(620, 20, kRedPicture));

    // A wheel notch in around picture (80,60) keeps that point under the
    // pointer; a notch out shows everything again.
    HeadlessDesktop::MouseMove(kX + 160, kY + 90);
    HeadlessDesktop::MouseWheel(WHEEL_DELTA);
    EXPECT_EQ("16,12,272,204", NextZoom());
    HeadlessDesktop::MouseWheel(-WHEEL_DELTA);
    EXPECT_EQ("0,0,320,240", NextZoom());

    // ResetZoom after a drag; the drag's rectangle is gone for good, also
    // when the mapping changes.
    Drag({10, 10}, {310, 170});
    EXPECT_EQ("4,6,156,114", NextZoom());
    EXPECT_EQ(S_OK, m_ctrl->ResetZoom());
    EXPECT_EQ("0,0,320,240", NextZoom());
    EXPECT_TRUE(Shows(620, 340, kGreen));
    const RECT blueQuarter = {kX, kY, kX + kW / 2 - 2, kY + kH / 2 - 2};  // where the rectangles lie
    auto rectanglePixels = [&] {
        return CountNear(blueQuarter, RGB(0x00, 0xFF, 0x00), 0) + CountNear(blueQuarter, RGB(0x09, 0xFF, 0x00), 0);
    };
    ASSERT_EQ(S_OK, m_ctrl->SetAspectMode(AspectStretch));
    PumpFor(100);
    EXPECT_EQ(0, rectanglePixels());

    // Ending the mode in the middle of a drag zooms nothing and leaves no
    // rectangle behind.
    HeadlessDesktop::MouseMove(kX + 20, kY + 20);
    HeadlessDesktop::MouseDown();
    HeadlessDesktop::MouseMove(kX + 200, kY + 120);
    ASSERT_TRUE(PumpUntil([&] { return rectanglePixels() > 0; }, 10000)) << "the drag's rectangle shows";
    EXPECT_EQ(S_OK, m_ctrl->SetZoomMode(0));
    HeadlessDesktop::MouseUp();
    PumpFor(100);
    EXPECT_EQ(0, rectanglePixels());
    EXPECT_EQ(m_zooms, m_sink.Count(EVENT_ZOOM));
}

TEST_F(ZoomControl, FitAndFillKeepTheAspectRatioAndTheMouseFollows) {
    EXPECT_EQ(S_FALSE, m_ctrl->SetAspectMode(3));

    // Fit: the 4:3 picture is 480 wide, centred between black bars.
    ASSERT_EQ(S_OK, m_ctrl->SetAspectMode(AspectFit));
    EXPECT_TRUE(Shows(40, 180, kBlack, 0));
    EXPECT_TRUE(Shows(600, 180, kBlack, 0));
    EXPECT_TRUE(Shows(100, 20, kBlue));
    EXPECT_TRUE(Shows(540, 340, kGreen));
    EXPECT_EQ("[[26,30],[293,30],[293,210],[26,210],[26,30]]", DrawRectangle({120, 45}, {520, 315}));
    EXPECT_TRUE(Shows(300, 45, kOutline, 0));
    m_ctrl->ClearShape();

    // Fill: picture rows 30 to 210 fill the window.
    ASSERT_EQ(S_OK, m_ctrl->SetAspectMode(AspectFill));
    EXPECT_TRUE(Shows(10, 10, kBlue));
    EXPECT_TRUE(Shows(630, 10, kRedPicture));
    EXPECT_TRUE(Shows(630, 350, kGreen));
    EXPECT_EQ("[[50,60],[250,60],[250,180],[50,180],[50,60]]", DrawRectangle({100, 60}, {500, 300}));
    m_ctrl->ClearShape();

    // Stretch again, the default.
    ASSERT_EQ(S_OK, m_ctrl->SetAspectMode(AspectStretch));
    EXPECT_TRUE(Shows(40, 90, kBlue));
    EXPECT_TRUE(Shows(600, 90, kRedPicture));
}

}  // namespace
