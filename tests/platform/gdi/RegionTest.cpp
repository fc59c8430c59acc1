// Region shapes and combinations.
#include "GdiTestUtil.h"

namespace {

TEST(GdiRegion, RoundRectCutsOnePixelCornersAtRadiusFour) {
    HRGN region = CreateRoundRectRgn(0, 0, 24, 20, 4, 4);
    RECT box{};
    // The cut corners make the region more than one rectangle, hence COMPLEXREGION, while its
    // bounding box keeps the full size.
    EXPECT_EQ(GetRgnBox(region, &box), COMPLEXREGION);
    EXPECT_EQ(box.right, 24);
    EXPECT_EQ(box.bottom, 20);
    // Right and bottom edges are exclusive. (23, 19) is the last pixel of the box and is lost to
    // the rounding; (24, 5) and (5, 20) lie just past the edges.
    const POINT outside[] = {{0, 0}, {23, 0}, {0, 19}, {23, 19}, {24, 5}, {5, 20}};
    const POINT inside[] = {{1, 0}, {0, 1}, {22, 0}, {23, 1}, {1, 19}, {22, 19}, {12, 10}, {0, 10}};
    for (POINT p : outside)
        EXPECT_FALSE(PtInRegion(region, p.x, p.y)) << p.x << "," << p.y;
    for (POINT p : inside)
        EXPECT_TRUE(PtInRegion(region, p.x, p.y)) << p.x << "," << p.y;
    DeleteObject(region);
}

TEST(GdiRegion, CombineModes) {
    struct Case {
        int mode;
        int result;
        bool at0, at5, at15;  // x = 0, 5, 15 on row 0
    };
    // A = [0, 10), B = [5, 20) on rows [0, 10).
    const Case cases[] = {{RGN_AND, SIMPLEREGION, false, true, false},
                          {RGN_OR, SIMPLEREGION, true, true, true},
                          {RGN_XOR, COMPLEXREGION, true, false, true},
                          {RGN_DIFF, SIMPLEREGION, true, false, false},
                          {RGN_COPY, SIMPLEREGION, true, true, false}};
    // XOR leaves [0, 5) and [10, 20), two separate pieces and so a complex result; OR joins both
    // into the single rectangle [0, 20). COPY takes A and ignores B.
    HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 0, 20, 10);
    for (const Case& c : cases) {
        // CombineRgn writes into an existing region, so an empty one is made first.
        HRGN out = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.result) << c.mode;
        EXPECT_EQ(PtInRegion(out, 0, 0) != 0, c.at0) << c.mode;
        EXPECT_EQ(PtInRegion(out, 5, 0) != 0, c.at5) << c.mode;
        EXPECT_EQ(PtInRegion(out, 15, 0) != 0, c.at15) << c.mode;
        DeleteObject(out);
    }
    // A now covers x in [100, 110).
    EXPECT_EQ(OffsetRgn(a, 100, 0), SIMPLEREGION);
    EXPECT_TRUE(PtInRegion(a, 100, 0));
    EXPECT_EQ(CombineRgn(nullptr, a, b, RGN_OR), ERROR);
    DeleteObject(a);
    DeleteObject(b);
}

}  // namespace
