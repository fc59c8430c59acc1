// The framing arithmetic at its edges: zooms cut to the picture, wheel zooms
// pinned at the picture's border and bounded in size, drags too small to
// zoom, and points outside the picture mapping outside it.
#include <gtest/gtest.h>

#include "ViewPlacement.h"

namespace {

bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
constexpr RECT kNone = {0, 0, 0, 0};
constexpr RECT kClient = {0, 0, 640, 360};

TEST(ViewPlacement, ZoomsAreCutToThePictureWithEvenEdges) {
    struct Case {
        RECT zoom, source;
    } cases[] = {
        {kNone, {0, 0, 320, 240}},
        {{5, 7, 155, 113}, {4, 6, 156, 114}},
        {{-50, -50, 100, 100}, {0, 0, 100, 100}},
        {{300, 200, 999, 999}, {300, 200, 320, 240}},
        {{400, 300, 500, 400}, {0, 0, 320, 240}},  // outside: the whole picture
    };
    for (const Case& c : cases) {
        const ViewPlacement p = PlaceView(320, 240, kClient, AspectStretch, c.zoom);
        EXPECT_TRUE(Same(c.source, p.source)) << c.zoom.left << "," << c.zoom.top;
        EXPECT_TRUE(Same(kClient, p.destination));
    }
}

TEST(ViewPlacement, PointsMapBackThroughTheBarsAndTheCrop) {
    const ViewPlacement fit = PlaceView(320, 240, kClient, AspectFit, kNone);
    EXPECT_TRUE(Same(RECT{80, 0, 560, 360}, fit.destination));
    EXPECT_EQ(0, ClientToVideo(fit, {80, 0}).x);
    EXPECT_EQ(-1, ClientToVideo(fit, {79, 0}).x) << "a bar lies outside the picture";
    EXPECT_EQ(320, ClientToVideo(fit, {560, 360}).x);
    const ViewPlacement fill = PlaceView(320, 240, kClient, AspectFill, kNone);
    EXPECT_TRUE(Same(RECT{0, 30, 320, 210}, fill.source));
    EXPECT_EQ(30, ClientToVideo(fill, {0, 0}).y);
}

TEST(ViewPlacement, WheelZoomStaysInsideThePictureAndKeepsAMinimumSize) {
    // Around the top-left corner the zoom is pinned there.
    const RECT in = ZoomByWheel(kNone, {0, 0}, 1, 320, 240);
    EXPECT_TRUE(Same(RECT{0, 0, 256, 192}, in));
    // Many notches stop at the smallest zoom, still around the pointer.
    const RECT deep = ZoomByWheel(kNone, {319, 239}, 60, 320, 240);
    EXPECT_EQ(kMinZoomSize, deep.right - deep.left);
    EXPECT_TRUE(deep.left <= 319 && 319 < deep.right && deep.right <= 320);
    EXPECT_TRUE(deep.top <= 239 && 239 < deep.bottom && deep.bottom <= 240);
    // Out past the whole picture is no zoom.
    EXPECT_TRUE(Same(kNone, ZoomByWheel(in, {10, 10}, -3, 320, 240)));
}

TEST(ViewPlacement, DragsTooSmallOrOffThePictureDoNotZoom) {
    const ViewPlacement whole = PlaceView(320, 240, kClient, AspectStretch, kNone);
    EXPECT_TRUE(Same(kNone, ZoomToClientRect(whole, {100, 100}, {110, 200}, 320, 240))) << "5 pixels wide";
    const ViewPlacement fit = PlaceView(320, 240, kClient, AspectFit, kNone);
    EXPECT_TRUE(Same(kNone, ZoomToClientRect(fit, {0, 0}, {70, 300}, 320, 240))) << "all in the bar";
    EXPECT_TRUE(Same(RECT{0, 0, 30, 200}, ZoomToClientRect(fit, {0, 0}, {125, 300}, 320, 240)));
}

}  // namespace
