// The renderer on a plain window: pictures, window and picture size changes,
// device loss, redraw while paused, the overlay, and refused pictures.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "RenderTestSupport.h"

namespace {

using namespace rendertest;

// These overlay colours are compared exactly through At(), while picture colours, which go through
// YUV conversion and stretching, are compared with a tolerance through Near(). The drawing line
// has two values because a device re-creation draws it again in a slightly different green; shapes
// stay red in both cases.
constexpr uint32_t kGreen = 0x09FF00, kRebuiltGreen = 0x00FF00, kRed = 0xFF0000;

class RenderTest : public ::testing::Test {
protected:
    // The hooks are reset before anything else, so a failure or busy state left by an earlier test
    // cannot reach this one. The live object count is taken before InitD3d, which makes it the
    // level that TearDown has to return to.
    void SetUp() override {
        D3d9Test_ResetHooks();
        m_liveBefore = D3d9Test_LiveObjects();
        m_render.SetTarget(m_window.Handle(), D3DFMT_YV12);
        m_render.ReleaseD3d();
        ASSERT_EQ(m_render.InitD3d(), 0);
    }
    // Uninit has to be called here rather than left to the destructor: the fixture's members are
    // destroyed only after TearDown, so the renderer's objects would still be counted as live.
    void TearDown() override {
        EXPECT_EQ(m_render.Uninit(), 0);
        D3d9Test_ResetHooks();
        EXPECT_EQ(D3d9Test_LiveObjects(), m_liveBefore) << "Direct3D objects left unreleased";
    }

    // What the window shows.
    Frame Presented() {
        Frame frame;
        // EXPECT is used because an ASSERT cannot return from a function with a result. After a
        // failed read the caller still gets a frame, so tests that depend on its size assert that
        // first.
        EXPECT_TRUE(frame.ReadWindow(m_window.Handle()));
        return frame;
    }
    // The device's back buffer, to see at which size the device was made.
    Frame BackBuffer() {
        Frame frame;
        EXPECT_TRUE(frame.ReadBackBuffer(m_render));
        return frame;
    }

    // Declared before the renderer, so the window is created first and destroyed last, and its
    // handle stays valid for the renderer's whole life.
    PlainWindow m_window{320, 240};
    Direct3d9Render m_render;
    long m_liveBefore = 0;
};

TEST_F(RenderTest, StretchesThePictureOverTheClientArea) {
    // The last argument is the column where the second colour starts. 64 columns over 320 pixels
    // give 5 pixels each, so the border lies at x = 160, and the samples at 150 and 170 sit 10
    // pixels to either side of it. The samples 2 pixels from the corners show that the picture
    // reaches the edges.
    Picture picture(64, 48, kRedYuv, kBlueYuv, 32);
    ASSERT_EQ(picture.RenderInto(m_render), 0);
    Frame frame = Presented();
    ASSERT_EQ(frame.width, 320u);
    ASSERT_EQ(frame.height, 240u);
    EXPECT_TRUE(Near(frame.RgbAt(2, 2), ToRgb(kRedYuv)));
    EXPECT_TRUE(Near(frame.RgbAt(150, 120), ToRgb(kRedYuv)));
    EXPECT_TRUE(Near(frame.RgbAt(170, 120), ToRgb(kBlueYuv)));
    EXPECT_TRUE(Near(frame.RgbAt(317, 237), ToRgb(kBlueYuv)));
}

// Y, V and U land in their planes whether the planes go in as three blocks
// or row by row into padded surface rows, and from padded source rows.
TEST_F(RenderTest, CopiesPlanesWithAndWithoutPadding) {
    struct Case {
        UINT surfaceAlignment;
        int sourcePadding;
    } cases[] = {{1, 0}, {64, 0}, {1, 16}, {128, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "surface alignment " << c.surfaceAlignment << ", source padding "
                                        << c.sourcePadding);
        D3d9Test_SetSurfacePitchAlignment(c.surfaceAlignment);
        // The picture size is the same in each case, so a surface from the previous case could be
        // used again. Releasing the device makes the next picture create a surface under the
        // alignment just set.
        m_render.ReleaseD3d();
        ASSERT_EQ(m_render.InitD3d(), 0);
        // The picture is 40 pixels wide, a multiple of neither 64 nor 128, so those alignments
        // need padded surface rows. The colour border at column 20 lands at x = 160, since each
        // column covers 8 pixels; x = 40 and x = 280 are columns 5 and 35. A plane copied with the
        // wrong row step would shift or mix the colours there.
        Picture picture(40, 30, kBlueYuv, kRedYuv, 20, c.sourcePadding);
        ASSERT_EQ(picture.RenderInto(m_render), 0);
        Frame frame = Presented();
        EXPECT_TRUE(Near(frame.RgbAt(40, 120), ToRgb(kBlueYuv)));
        EXPECT_TRUE(Near(frame.RgbAt(280, 120), ToRgb(kRedYuv)));
    }
}

TEST_F(RenderTest, RefusedPicturesChangeNothing) {
    Picture grey(64, 48, kGreyYuv);
    ASSERT_EQ(grey.RenderInto(m_render), 0);
    // Kept to show at the end that no refusal made the renderer replace its device.
    IDirect3DDevice9* device = Direct3d9RenderInspector::Device(m_render);
    Picture red(64, 48, kRedYuv);
    const unsigned char *y = red.y.data(), *u = red.u.data(), *v = red.v.data();
    // Each entry spoils one value and leaves the others valid for a 64x48 picture with pitches 64
    // and 32, so a -1 can be put down to that value alone.
    struct Case {
        const char* what;
        const unsigned char *y, *u, *v;
        int yPitch, chromaPitch, width, height;
    } cases[] = {
        {"no Y plane", nullptr, u, v, 64, 32, 64, 48}, {"no U plane", y, nullptr, v, 64, 32, 64, 48},
        {"no V plane", y, u, nullptr, 64, 32, 64, 48}, {"zero width", y, u, v, 64, 32, 0, 48},
        {"zero height", y, u, v, 64, 32, 64, 0},       {"negative pitch", y, u, v, -64, 32, 64, 48},
        {"zero chroma pitch", y, u, v, 64, 0, 64, 48},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_render.RenderFrame(c.y, c.yPitch, c.u, c.chromaPitch, c.v, c.chromaPitch, c.width, c.height), -1)
            << c.what;
        // The refused data is red and the last accepted picture grey, so a picture that got
        // through in spite of the -1 would show up here.
        EXPECT_TRUE(Near(Presented().RgbAt(160, 120), ToRgb(kGreyYuv))) << c.what;
    }
    EXPECT_EQ(Direct3d9RenderInspector::Device(m_render), device);
    EXPECT_EQ(grey.RenderInto(m_render), 0);
}

// An odd size goes into a surface one pixel larger; the picture fills the
// window up to its edges, with no seam of the padding.
TEST_F(RenderTest, OddSizedPicturesAreShownWhole) {
    for (int width : {63, 64})
        for (int height : {47, 48}) {
            // For width 63 the colour border is at column 31. If the 64-column surface were
            // stretched whole, its padding column would cover the last 5 of the 320 window pixels,
            // 315 to 319, and the right-hand sample at 318 would hit it.
            Picture odd(width, height, kRedYuv, kBlueYuv, width / 2);
            ASSERT_EQ(odd.RenderInto(m_render), 0) << width << "x" << height;
            Frame frame = Presented();
            EXPECT_TRUE(Near(frame.RgbAt(2, 120), ToRgb(kRedYuv), 12)) << width << "x" << height;
            EXPECT_TRUE(Near(frame.RgbAt(frame.width - 2, 120), ToRgb(kBlueYuv), 12)) << width << "x" << height;
            EXPECT_TRUE(Near(frame.RgbAt(frame.width - 2, frame.height / 2 + 80), ToRgb(kBlueYuv), 12))
                << width << "x" << height;
        }
}

TEST_F(RenderTest, NewPictureSizeRecreatesTheSurfaceAndShapesFollowThePicture) {
    // A horizontal shape across the middle of a 64x48 picture.
    ASSERT_EQ(m_render.AddShape({{0, 24}, {64, 24}}), 0) << "stored before the first picture";
    // The shape was given in picture pixels before any picture size was known, so it can only be
    // mapped now: row 24 of 48 becomes y = 24 * 240 / 48 = 120.
    ASSERT_EQ(Picture(64, 48, kGreyYuv).RenderInto(m_render), 0);
    Frame first = Presented();
    EXPECT_EQ(first.At(100, 120), kRed) << "drawn once the first picture set the size";
    EXPECT_NE(first.At(100, 60), kRed);

    // At 128x96 the same picture pixels lie a quarter down the window.
    ASSERT_EQ(Picture(128, 96, kBlueYuv).RenderInto(m_render), 0);
    // Row 24 of 96 now maps to y = 60, and the shape's right end at column 64 of 128 to x = 160,
    // so x = 100 is still on it. The blue at y = 120 shows that the old position is no longer
    // drawn.
    Frame second = Presented();
    EXPECT_EQ(second.At(100, 60), kRed);
    EXPECT_TRUE(Near(second.RgbAt(100, 120), ToRgb(kBlueYuv)));
}

TEST_F(RenderTest, WindowResizeRecreatesTheDeviceAtTheNextPicture) {
    Picture picture(64, 48, kRedYuv, kBlueYuv, 32);
    ASSERT_EQ(picture.RenderInto(m_render), 0);
    m_window.Resize(160, 100);
    ASSERT_EQ(picture.RenderInto(m_render), 0);
    // The back buffer is checked as well as the window, because presenting can stretch an old
    // buffer to the new client area and the window alone would then look right.
    EXPECT_EQ(BackBuffer().width, 160u) << "device re-created at the new client size";
    EXPECT_EQ(BackBuffer().height, 100u);
    Frame frame = Presented();
    ASSERT_EQ(frame.width, 160u);
    ASSERT_EQ(frame.height, 100u);
    // At 160 pixels each picture column is 2.5 pixels wide, so the colour border lies at x = 80,
    // between the two samples.
    EXPECT_TRUE(Near(frame.RgbAt(70, 50), ToRgb(kRedYuv)));
    EXPECT_TRUE(Near(frame.RgbAt(90, 50), ToRgb(kBlueYuv)));
}

TEST_F(RenderTest, LostDeviceDropsPicturesUntilItCanBeReset) {
    Picture grey(64, 48, kGreyYuv), red(64, 48, kRedYuv);
    ASSERT_EQ(grey.RenderInto(m_render), 0);
    IDirect3DDevice9* lost = Direct3d9RenderInspector::Device(m_render);

    // The two codes call for different reactions. D3DERR_DEVICELOST means the device cannot be
    // restored yet, so it is kept and the picture refused; D3DERR_DEVICENOTRESET means it can be,
    // so the renderer re-creates it.
    D3d9Test_SetCooperativeLevel(D3DERR_DEVICELOST);
    EXPECT_EQ(red.RenderInto(m_render), -1);
    EXPECT_EQ(Direct3d9RenderInspector::Device(m_render), lost) << "a lost device is waited out";

    D3d9Test_SetCooperativeLevel(D3DERR_DEVICENOTRESET);
    EXPECT_EQ(red.RenderInto(m_render), -1) << "the picture that finds the device resettable is dropped";
    // Only non-null is checked: a new device may be allocated at the address of the old one, so
    // comparing the pointers would prove nothing.
    EXPECT_NE(Direct3d9RenderInspector::Device(m_render), nullptr);
    // The test does not set the cooperative level back itself; the device made by the previous
    // call has to be usable as it is.
    ASSERT_EQ(red.RenderInto(m_render), 0) << "the re-created device plays";
    EXPECT_TRUE(Near(Presented().RgbAt(160, 120), ToRgb(kRedYuv)));
}

// A re-creation whose surface cannot be made does not leave the renderer
// stuck with a surface-less device: the next picture re-creates again.
TEST_F(RenderTest, FailedRecreationAfterDeviceLossIsRetried) {
    Picture grey(64, 48, kGreyYuv);
    ASSERT_EQ(grey.RenderInto(m_render), 0);
    D3d9Test_SetCooperativeLevel(D3DERR_DEVICENOTRESET);
    // The failure is set before the picture that triggers the re-creation, so the device is
    // replaced but gets no surface. Once the failure is lifted, the very next picture has to be
    // shown, not dropped as the one that found the device resettable was.
    D3d9Test_SetFailure(enD3d9FailCreateSurface, true);
    EXPECT_EQ(grey.RenderInto(m_render), -1);
    EXPECT_FALSE(Direct3d9RenderInspector::HasSurface(m_render));
    D3d9Test_SetFailure(enD3d9FailCreateSurface, false);
    EXPECT_EQ(grey.RenderInto(m_render), 0);
}

TEST_F(RenderTest, FailedDeviceCreationIsSilentAndRefusesPictures) {
    D3d9Test_SetFailure(enD3d9FailCreateDevice, true);
    m_render.ReleaseD3d();
    // InitD3d reports success even though no device could be made; callers learn of it from the -1
    // of RenderFrame and Redraw. SetDrawingLine still returns 0, so its result says nothing about
    // whether a device exists.
    EXPECT_EQ(m_render.InitD3d(), 0);
    Picture grey(64, 48, kGreyYuv);
    EXPECT_EQ(grey.RenderInto(m_render), -1);
    EXPECT_EQ(m_render.Redraw(), -1);
    EXPECT_EQ(m_render.SetDrawingLine({{0, 0}, {10, 10}}), 0);

    // Without the Direct3D object itself InitD3d does fail. This hook can be added to the device
    // failure still in force because Direct3DCreate9 comes before any CreateDevice.
    D3d9Test_SetFailure(enD3d9FailDirect3DCreate9, true);
    m_render.ReleaseD3d();
    EXPECT_EQ(m_render.InitD3d(), -1);
}

TEST_F(RenderTest, BusySurfaceDropsThePictureWithoutWaiting) {
    Picture grey(64, 48, kGreyYuv), red(64, 48, kRedYuv);
    ASSERT_EQ(grey.RenderInto(m_render), 0);
    D3d9Test_SetSurfacesBusy(true);
    // The picture is given up at once instead of being queued, so the caller has to pass it again,
    // as happens below once the surface is free.
    EXPECT_EQ(red.RenderInto(m_render), -1);
    EXPECT_EQ(m_render.Redraw(), 0) << "an unchanged window presents without touching the surface";
    D3d9Test_SetSurfacesBusy(false);
    EXPECT_EQ(red.RenderInto(m_render), 0);
}

TEST_F(RenderTest, RedrawAfterResizeKeepsThePicture) {
    EXPECT_EQ(m_render.Redraw(), -1) << "nothing to redraw before the first picture";
    // The picture is a temporary and gone after this line. The redraw below must therefore bring
    // its content into the re-created device from what the renderer holds itself.
    ASSERT_EQ(Picture(64, 48, kRedYuv, kBlueYuv, 32).RenderInto(m_render), 0);
    m_window.Resize(256, 160);
    ASSERT_EQ(m_render.Redraw(), 0);
    EXPECT_EQ(BackBuffer().width, 256u) << "device re-created at the new client size";
    EXPECT_EQ(BackBuffer().height, 160u);
    Frame frame = Presented();
    ASSERT_EQ(frame.width, 256u);
    ASSERT_EQ(frame.height, 160u);
    // 256 pixels over 64 columns give 4 pixels each, so the colour border is at x = 128, between
    // the samples at 60 and 196.
    EXPECT_TRUE(Near(frame.RgbAt(60, 80), ToRgb(kRedYuv)));
    EXPECT_TRUE(Near(frame.RgbAt(196, 80), ToRgb(kBlueYuv)));
    EXPECT_EQ(m_render.Redraw(), 0) << "unchanged size: presented again";
}

// A lent picture shown smaller than its size is reduced straight from the
// caller's planes: by a whole factor or to two thirds it is averaged over
// what each pixel covers, by less than 2 in both directions it looks exactly
// as the copied picture does, and by more it is averaged by whole factors
// before the bilinear filter. The renderer keeps it
// until the next, so a zoom or a resize while nothing new comes and a capture
// at the picture's size still have the whole picture.
TEST_F(RenderTest, LentPicturesAreReducedWhereShownSmallerAndKeptForRedrawAndCapture) {
    int givenBack = 0;
    // Columns of luma 50 and 150 halved, and columns 50, 200, 50 to two
    // thirds (weights 2 and 1): every pixel the mean of what it covers.
    const struct {
        int width, height, period;
        unsigned char stripe[3];
    } stripeCases[] = {{640, 480, 2, {50, 150}}, {480, 360, 3, {50, 200, 50}}, {704, 576, 2, {50, 150}}};
    std::vector<Picture> lent;  // outlive the renderer's hold
    for (const auto& c : stripeCases) {
        SCOPED_TRACE(c.width);
        Picture& stripes = lent.emplace_back(c.width, c.height, kGreyYuv);
        for (size_t i = 0; i < stripes.y.size(); ++i)
            stripes.y[i] = c.stripe[i % c.width % c.period];
        ASSERT_EQ(stripes.LendTo(m_render, &givenBack), 0);
        EXPECT_TRUE(Direct3d9RenderInspector::Reduced(m_render));
        for (const POINT at : {POINT{0, 0}, POINT{161, 77}, POINT{319, 239}})
            EXPECT_TRUE(Near(Presented().RgbAt(at.x, at.y), ToRgb({100, 128, 128}), 1)) << at.x << "," << at.y;
    }

    // A D1 picture in a tile of an 8x8 wall: averaged 2 across and 4 down
    // first; the halves keep their colours up to the middle.
    m_window.Resize(240, 135);
    const Picture d1(704, 576, kRedYuv, kBlueYuv, 352);
    ASSERT_EQ(d1.LendTo(m_render, &givenBack), 0);
    EXPECT_TRUE(Direct3d9RenderInspector::Reduced(m_render));
    for (const POINT at : {POINT{0, 0}, POINT{117, 67}, POINT{0, 134}})
        EXPECT_TRUE(Near(Presented().RgbAt(at.x, at.y), ToRgb(kRedYuv))) << at.x << "," << at.y;
    for (const POINT at : {POINT{122, 67}, POINT{239, 0}, POINT{239, 134}})
        EXPECT_TRUE(Near(Presented().RgbAt(at.x, at.y), ToRgb(kBlueYuv))) << at.x << "," << at.y;

    m_window.Resize(400, 300);
    const Picture large(640, 480, kRedYuv, kBlueYuv, 320);
    ASSERT_EQ(large.RenderInto(m_render), 0);
    EXPECT_FALSE(Direct3d9RenderInspector::Reduced(m_render));
    EXPECT_EQ(givenBack, 4) << "a copied picture replaces the one kept";
    const Frame copied = Presented();
    ASSERT_EQ(large.LendTo(m_render, &givenBack), 0);
    EXPECT_TRUE(Direct3d9RenderInspector::Reduced(m_render));
    EXPECT_TRUE(Presented().pixels == copied.pixels) << "reduced before the device as the device reduces";
    ASSERT_EQ(large.LendTo(m_render, &givenBack), 0);
    EXPECT_EQ(givenBack, 5) << "the picture kept before goes back with the next";

    // Zoomed into the red left half, then a smaller window: from the kept picture.
    m_render.SetView(AspectStretch, RECT{0, 0, 320, 480});
    ASSERT_EQ(m_render.Redraw(), 0);
    EXPECT_TRUE(Near(Presented().RgbAt(5, 5), ToRgb(kRedYuv)));
    EXPECT_TRUE(Near(Presented().RgbAt(395, 295), ToRgb(kRedYuv)));
    m_render.SetView(AspectStretch, RECT{});
    m_window.Resize(160, 120);
    ASSERT_EQ(m_render.Redraw(), 0);
    Frame resized = Presented();
    ASSERT_EQ(resized.width, 160u);
    EXPECT_TRUE(Near(resized.RgbAt(5, 60), ToRgb(kRedYuv)));
    EXPECT_TRUE(Near(resized.RgbAt(155, 60), ToRgb(kBlueYuv)));

    RgbPicture captured;
    ASSERT_EQ(m_render.CapturePicture(captured), 0);
    ASSERT_EQ(captured.width, 640);
    ASSERT_EQ(captured.height, 480);
    const auto capturedAt = [&](int x, int y) {
        const uint8_t* p = &captured.bgrx[static_cast<size_t>(y) * captured.stride + x * 4];
        return Rgb{p[2], p[1], p[0]};
    };
    EXPECT_TRUE(Near(capturedAt(10, 10), ToRgb(kRedYuv)));
    EXPECT_TRUE(Near(capturedAt(630, 470), ToRgb(kBlueYuv)));
    ASSERT_EQ(m_render.Redraw(), 0);
    EXPECT_TRUE(Presented().pixels == resized.pixels) << "reduced again after the capture";

    // Shown larger: copied whole as before, and the device scales.
    const Picture small(64, 48, kBlueYuv);
    ASSERT_EQ(small.LendTo(m_render, &givenBack), 0);
    EXPECT_EQ(givenBack, 6);
    EXPECT_FALSE(Direct3d9RenderInspector::Reduced(m_render));
    EXPECT_TRUE(Near(Presented().RgbAt(80, 60), ToRgb(kBlueYuv)));
    EXPECT_EQ(m_render.Uninit(), 0);
    EXPECT_EQ(givenBack, 7) << "the last picture goes back when the renderer is let go";
}

TEST_F(RenderTest, OverlayLinesAtTheMappedPixels) {
    // Unlike a shape, which is kept until the first picture arrives, a line set this early is
    // dropped although the call returns 0. Stored, it would appear at y = 10 * 5 = 50, the row
    // sampled below.
    EXPECT_EQ(m_render.SetDrawingLine({{0, 10}, {64, 10}}), 0) << "before the first picture: nothing stored";
    ASSERT_EQ(Picture(64, 48, kGreyYuv).RenderInto(m_render), 0);
    EXPECT_NE(Presented().At(160, 50), kGreen);

    // Picture 64x48 over 320x240: five window pixels per picture pixel.
    ASSERT_EQ(m_render.SetDrawingLine({{8, 8}, {56, 8}}), 0);
    // The strip runs in window pixels from (40, 200) to (280, 200) and on to (280, 220), so the
    // sample at (280, 210) lies halfway down its second segment.
    ASSERT_EQ(m_render.AddShape({{8, 40}, {56, 40}, {56, 44}}), 0);
    EXPECT_EQ(m_render.AddShape({}), -1);
    ASSERT_EQ(m_render.Redraw(), 0);
    Frame frame = Presented();
    EXPECT_EQ(frame.At(160, 40), kGreen);
    EXPECT_EQ(frame.At(160, 200), kRed);
    EXPECT_EQ(frame.At(280, 210), kRed) << "the strip's second segment";
    EXPECT_NE(frame.At(160, 120), kRed);

    // An empty line takes the line off but keeps its points: a re-creation
    // of the device shows it again (in the rebuilt colour) until cleared.
    EXPECT_EQ(m_render.SetDrawingLine({}), -1);
    ASSERT_EQ(m_render.Redraw(), 0);
    EXPECT_NE(Presented().At(160, 40), kGreen);
    m_window.Resize(320, 200);
    ASSERT_EQ(m_render.Redraw(), 0);
    frame = Presented();
    // At height 200 a picture row is 200 / 48 pixels high: row 8 maps to 33.3 and row 40 to 166.7,
    // which land on pixel rows 33 and 166.
    EXPECT_EQ(frame.At(160, 33), kRebuiltGreen);
    EXPECT_EQ(frame.At(160, 166), kRed);

    // Clears the stored line along with the shapes, so neither comes back with the next picture.
    m_render.ClearShapes();
    ASSERT_EQ(Picture(64, 48, kGreyYuv).RenderInto(m_render), 0);
    frame = Presented();
    EXPECT_TRUE(Near(frame.RgbAt(160, 33), ToRgb(kGreyYuv)));
    EXPECT_TRUE(Near(frame.RgbAt(160, 166), ToRgb(kGreyYuv)));
}

// At most 4096 shapes and 65536 points: further shapes are refused and not
// drawn (the first refusal of the run is logged) until a clear makes room.
TEST_F(RenderTest, OverlayIsCappedAndAClearMakesRoom) {
    typedef Direct3d9Render::PointList PointList;
    ASSERT_EQ(Picture(64, 48, kGreyYuv).RenderInto(m_render), 0);
    const PointList line = {{0, 24}, {64, 24}};
    // Each fill reaches one limit exactly and stays below the other: 4096 one-point shapes are
    // only 4096 points, and 65536 points are a single shape. The order matters for the logged
    // counts, because the message comes once and ClearShapes does not re-enable it.
    struct Case {
        const char* what;
        std::vector<PointList> fill;
        size_t logged;
    } cases[] = {
        {"4096 shapes", std::vector<PointList>(4096, PointList{{1, 1}}), 1},
        {"65536 points, logged before", {PointList(65536, POINT{1, 1})}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_render.ClearShapes();
        EXPECT_EQ(m_render.AddShapes(c.fill), 0);
        testing::internal::CaptureStderr();
        EXPECT_EQ(m_render.AddShape(line), -1);
        // AddShapes returns 0 even when its shape is refused, unlike AddShape, so only the pixel
        // check after the redraw shows that nothing was added.
        EXPECT_EQ(m_render.AddShapes({line}), 0);
        const std::string log = testing::internal::GetCapturedStderr();
        size_t logged = 0;
        for (size_t at = log.find("overlay full"); at != std::string::npos; at = log.find("overlay full", at + 1))
            ++logged;
        EXPECT_EQ(c.logged, logged) << log;
        ASSERT_EQ(m_render.Redraw(), 0);
        // The refused line would run through y = 24 * 5 = 120, right across this sample.
        EXPECT_TRUE(Near(Presented().RgbAt(160, 120), ToRgb(kGreyYuv)));

        m_render.ClearShapes();
        EXPECT_EQ(m_render.AddShape(line), 0);
        ASSERT_EQ(m_render.Redraw(), 0);
        EXPECT_EQ(Presented().At(160, 120), kRed);
    }
}

TEST_F(RenderTest, ShapeWithOnePointDrawsNothingAndFailedBufferIsSkipped) {
    ASSERT_EQ(Picture(64, 48, kGreyYuv).RenderInto(m_render), 0);
    EXPECT_EQ(m_render.AddShape({{32, 24}}), 0);
    D3d9Test_SetFailure(enD3d9FailCreateVertexBuffer, true);
    EXPECT_EQ(m_render.AddShape({{0, 10}, {64, 10}}), 0);
    // The failure is lifted before the redraw, and the shape is still missing afterwards: its
    // buffer is made when the shape is added, and a redraw does not try again.
    D3d9Test_SetFailure(enD3d9FailCreateVertexBuffer, false);
    ASSERT_EQ(m_render.Redraw(), 0);
    Frame frame = Presented();
    EXPECT_TRUE(Near(frame.RgbAt(160, 120), ToRgb(kGreyYuv)));
    EXPECT_TRUE(Near(frame.RgbAt(160, 50), ToRgb(kGreyYuv)));
}

// Fit borders the whole picture; fill crops its centre; a zoom shows a part
// of the picture. A 64x48 picture in a 320x120 window; shapes follow each.
TEST_F(RenderTest, FitAndFillModesKeepTheAspectRatio) {
    m_window.Resize(320, 120);
    // Top 12 rows blue, the rest red: the crop of mode 2 shows red only.
    Picture picture(64, 48, kRedYuv);
    for (int row = 0; row < 12; ++row)
        for (int col = 0; col < 64; ++col)
            picture.y[row * 64 + col] = kBlueYuv.y;
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 32; ++col) {
            picture.u[row * 32 + col] = kBlueYuv.u;
            picture.v[row * 32 + col] = kBlueYuv.v;
        }

    m_render.SetView(AspectFit, RECT{});
    ASSERT_EQ(picture.RenderInto(m_render), 0);
    Frame fit = Presented();
    EXPECT_EQ(fit.At(70, 60), 0x000000u) << "left border";
    EXPECT_EQ(fit.At(250, 60), 0x000000u) << "right border";
    EXPECT_TRUE(Near(fit.RgbAt(160, 10), ToRgb(kBlueYuv)));
    EXPECT_TRUE(Near(fit.RgbAt(90, 100), ToRgb(kRedYuv)));
    // A shape along the picture's middle row lies on the picture (x 80 to 240).
    ASSERT_EQ(m_render.AddShape({{0, 24}, {64, 24}}), 0);
    ASSERT_EQ(m_render.Redraw(), 0);
    EXPECT_EQ(Presented().At(50, 60), 0x000000u);
    EXPECT_EQ(Presented().At(81, 60), kRed);
    EXPECT_EQ(Presented().At(238, 60), kRed);

    m_render.ClearShapes();
    m_render.SetView(AspectFill, RECT{});
    ASSERT_EQ(picture.RenderInto(m_render), 0);
    Frame fill = Presented();
    EXPECT_TRUE(Near(fill.RgbAt(5, 12), ToRgb(kRedYuv)));
    EXPECT_TRUE(Near(fill.RgbAt(160, 60), ToRgb(kRedYuv)));
    EXPECT_TRUE(Near(fill.RgbAt(315, 115), ToRgb(kRedYuv)));
    // The crop shows picture rows 12 to 36: row 30 lands at window row 90.
    ASSERT_EQ(m_render.AddShape({{0, 30}, {64, 30}}), 0);
    ASSERT_EQ(m_render.Redraw(), 0);
    EXPECT_EQ(Presented().At(160, 90), kRed);

    // Zoomed into the blue top-left quarter of the top rows, stretched: blue
    // everywhere, and a shape at picture column 16 in the window's middle.
    m_render.ClearShapes();
    m_render.SetView(AspectStretch, RECT{0, 0, 32, 12});
    ASSERT_EQ(picture.RenderInto(m_render), 0);
    Frame zoomed = Presented();
    EXPECT_TRUE(Near(zoomed.RgbAt(5, 5), ToRgb(kBlueYuv)));
    EXPECT_TRUE(Near(zoomed.RgbAt(315, 115), ToRgb(kBlueYuv)));
    ASSERT_EQ(m_render.AddShape({{16, 0}, {16, 48}}), 0);
    ASSERT_EQ(m_render.Redraw(), 0);
    EXPECT_EQ(Presented().At(160, 60), kRed);
    EXPECT_EQ(m_render.CurrentPlacement().source.right, 32);
}

// Pictures on a decoder-like thread while the control's thread changes the
// overlay and redraws: the renderer's lock keeps them apart.
TEST_F(RenderTest, PicturesAndOverlayFromTwoThreads) {
    std::atomic<bool> stop{false};
    std::atomic<int> presented{0};
    std::thread decoder([&] {
        // Two sizes, five pictures of one and two of the other in every seven, make the surface be
        // re-created again and again while the other thread uses the overlay.
        Picture a(64, 48, kRedYuv), b(96, 64, kBlueYuv);
        for (int i = 0; !stop; ++i)
            if ((i % 7 < 5 ? a : b).RenderInto(m_render) == 0) ++presented;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Runs at least 200 rounds, then goes on until 50 pictures were shown or 30 seconds have
    // passed. The final check asks for only one picture, so a slow machine does not fail the test.
    for (int i = 0; i < 200 || (presented < 50 && std::chrono::steady_clock::now() < deadline); ++i) {
        m_render.AddShape({{i % 64, 0}, {i % 64, 40}});
        m_render.SetDrawingLine({{0, i % 48}, {60, i % 48}});
        m_render.Redraw();
        // Clearing every 50 rounds keeps the overlay far below its shape limit, so the shapes go
        // on being accepted and built.
        if (i % 50 == 0) m_render.ClearShapes();
    }
    stop = true;
    // The thread uses the renderer and this function's locals by reference, so it must have ended
    // before the test returns and TearDown releases the device.
    decoder.join();
    EXPECT_GT(presented.load(), 0);
}

}  // namespace
