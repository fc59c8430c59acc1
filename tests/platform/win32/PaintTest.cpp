// Invalid regions, generated WM_PAINT, BeginPaint/EndPaint and the paint
// provider hook.
#include "Desktop.h"
#include "Region.h"
#include "TestWindow.h"

namespace {

using PaintTest = Win32Test;

// Overlaps are counted twice, so the sum equals the area of the union only when the rectangles are
// disjoint. The region tests rely on this.
long Area(const std::vector<RECT>& rects) {
    long area = 0;
    for (const RECT& r : rects)
        area += (r.right - r.left) * (r.bottom - r.top);
    return area;
}

// A handler that paints with BeginPaint/EndPaint and keeps the PAINTSTRUCT.
TestHandler Painting(PAINTSTRUCT& ps) {
    // The PAINTSTRUCT is captured by reference and must outlive every WM_PAINT dispatched while
    // this handler is set. BeginPaint also validates the window; without it WM_PAINT would be
    // generated again and again.
    return [&ps](HWND h, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_PAINT) return std::nullopt;
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return 0;
    };
}

TEST(InvalidRegionTest, KeepsADisjointUnionOfRectangles) {
    win32::Region region;
    region.Add({0, 0, 10, 10});
    region.Add({5, 5, 15, 15});  // overlaps by 25
    region.Add({2, 2, 4, 4});    // inside
    EXPECT_EQ(Area(region.Rects()), 175);
    RECT bounds = region.Box();
    EXPECT_TRUE(EqualRect(&bounds, std::vector<RECT>{{0, 0, 15, 15}}.data()));

    region.Subtract({0, 0, 10, 10});
    EXPECT_EQ(Area(region.Rects()), 75);
    for (const RECT& r : region.Rects()) {
        RECT overlap;
        RECT removed{0, 0, 10, 10};
        EXPECT_FALSE(IntersectRect(&overlap, &r, &removed));
    }
    region.Subtract({-100, -100, 100, 100});
    EXPECT_TRUE(region.IsEmpty());
}

TEST_F(PaintTest, InvalidateRectGivesOneWmPaintAfterThePostedMessages) {
    HWND hwnd = Create(WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
    HeadlessDesktop::PumpMessages();  // the paint of its showing
    MessageLog::Clear();

    PAINTSTRUCT ps{};
    SetHandler(Painting(ps));
    // The second rectangle reaches down to 300 in a window 100 high, so the union 10,10 to 60,300
    // must come back with its bottom at 100.
    RECT a{10, 10, 20, 20}, b{50, 40, 60, 300};
    InvalidateRect(hwnd, &a, FALSE);
    InvalidateRect(hwnd, &b, TRUE);
    PostMessageW(hwnd, WM_USER, 0, 0);
    // One posted message and one paint: both invalidations merge into a single WM_PAINT, which
    // waits until the posted queue is empty even though it was requested first.
    EXPECT_EQ(HeadlessDesktop::PumpMessages(), 2);
    EXPECT_EQ(MessagesFor(hwnd, {WM_USER, WM_PAINT}), (std::vector<UINT>{WM_USER, WM_PAINT}));
    EXPECT_NE(ps.hdc, nullptr);      // the graphics layer's window DC
    EXPECT_FALSE(ps.fErase);         // DefWindowProcW erased with the class background
    RECT expected{10, 10, 60, 100};  // clipped to the client area
    EXPECT_TRUE(EqualRect(&ps.rcPaint, &expected));
    // BeginPaint emptied the update region, so the next pump finds nothing to do.
    EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));
    EXPECT_EQ(HeadlessDesktop::PumpMessages(), 0);
}

TEST_F(PaintTest, HiddenWindowsPaintOnlyOnceShownAndUpdateWindowPaintsAtOnce) {
    HWND hwnd = Create(WS_POPUP, 0, 0, 50, 50);
    // The invalid area of a hidden window produces no message while it stays hidden.
    InvalidateRect(hwnd, nullptr, TRUE);
    HeadlessDesktop::PumpMessages();
    EXPECT_TRUE(MessageLog::Of(WM_PAINT).empty());
    ShowWindow(hwnd, SW_SHOWNA);
    HeadlessDesktop::PumpMessages();
    EXPECT_EQ(MessageLog::Of(WM_PAINT).size(), 1u);

    RECT part{0, 0, 10, 10};
    InvalidateRect(hwnd, &part, FALSE);
    // Validating the same rectangle cancels the pending paint, so the count of 2 below comes from
    // the UpdateWindow call alone.
    ValidateRect(hwnd, &part);
    EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));
    InvalidateRect(hwnd, &part, FALSE);
    UpdateWindow(hwnd);  // synchronous: no pumping
    EXPECT_EQ(MessageLog::Of(WM_PAINT).size(), 2u);
    EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));
}

TEST_F(PaintTest, ResizeInvalidatesTheWholeNewClientArea) {
    HWND hwnd = Create(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    HeadlessDesktop::PumpMessages();
    // The window class has CS_HREDRAW and CS_VREDRAW, so a change of size invalidates the whole
    // client area, not just the uncovered strip.
    MoveWindow(hwnd, 10, 10, 80, 60, TRUE);
    RECT update;
    ASSERT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
    RECT expected{0, 0, 80, 60};
    EXPECT_TRUE(EqualRect(&update, &expected));
    HeadlessDesktop::PumpMessages();
    MoveWindow(hwnd, 20, 20, 80, 60, TRUE);  // a move alone repaints nothing
    EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));
}

// Hands out one fixed DC and records what it is called with, so the test can tell whether the same
// DC travels from BeginPaint through erasing to EndPaint.
class FakeProvider : public win32::IPaintProvider {
public:
    HDC BeginPaintDC(HWND, const std::vector<RECT>& clip) override {
        m_clip = clip;
        return m_dc;
    }
    void EndPaintDC(HWND, const PAINTSTRUCT& paint) override { m_ended = paint.hdc == m_dc; }
    HDC GetWindowDC(HWND) override { return m_dc; }
    int ReleaseWindowDC(HWND, HDC hdc) override { return hdc == m_dc; }
    BOOL EraseBackground(HWND, HDC hdc, HBRUSH background) override {
        // A call with some other DC leaves a null brush here, which fails the brush check in the
        // test.
        m_erasedWith = hdc == m_dc ? background : nullptr;
        return TRUE;
    }

    HDC m_dc = reinterpret_cast<HDC>(0x5000);
    std::vector<RECT> m_clip;
    HBRUSH m_erasedWith = nullptr;
    bool m_ended = false;
};

TEST_F(PaintTest, ProviderMakesTheDcAndDefaultProcedureErasesWithTheClassBrush) {
    FakeProvider provider;
    // The desktop is given a pointer to a local object, so it has to be reset before the test
    // returns. The checks in between are EXPECTs, which do not leave the function early.
    win32::Desktop::Instance().SetPaintProvider(&provider);
    HWND hwnd = Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HeadlessDesktop::PumpMessages();
    PAINTSTRUCT ps{};
    SetHandler(Painting(ps));
    RECT a{0, 0, 10, 10}, b{20, 20, 30, 30};
    InvalidateRect(hwnd, &a, TRUE);
    InvalidateRect(hwnd, &b, TRUE);
    HeadlessDesktop::PumpMessages();
    EXPECT_EQ(GetDC(hwnd), provider.m_dc);
    EXPECT_EQ(ReleaseDC(hwnd, provider.m_dc), 1);
    win32::Desktop::Instance().SetPaintProvider(nullptr);

    EXPECT_EQ(ps.hdc, provider.m_dc);
    EXPECT_FALSE(ps.fErase);  // WM_ERASEBKGND erased it
    EXPECT_EQ(provider.m_erasedWith, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    // Two squares of 100 each make 200; their bounding box would be 30 by 30, or 900.
    EXPECT_EQ(provider.m_clip.size(), 2u);  // the two rectangles, not their bounds
    EXPECT_EQ(Area(provider.m_clip), 200);
    EXPECT_TRUE(provider.m_ended);
    // Showing the window may have logged an erase of its own, so the latest one is examined.
    EXPECT_EQ(MessageLog::Of(WM_ERASEBKGND, hwnd).back().wParam, reinterpret_cast<WPARAM>(provider.m_dc));
}

TEST_F(PaintTest, LockedWindowGetsNoPaintUntilUnlocked) {
    HWND hwnd = Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND child = Create(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, hwnd);
    HeadlessDesktop::PumpMessages();
    MessageLog::Clear();
    ASSERT_TRUE(LockWindowUpdate(hwnd));
    // Only the child is invalidated, yet the lock on its parent holds its paint back too.
    InvalidateRect(child, nullptr, TRUE);
    HeadlessDesktop::PumpMessages();
    EXPECT_TRUE(MessageLog::Of(WM_PAINT).empty());
    LockWindowUpdate(nullptr);
    HeadlessDesktop::PumpMessages();
    // After unlocking, the locked window itself is painted once as well, although the test never
    // invalidated it.
    EXPECT_EQ(MessagesFor(hwnd, {WM_PAINT}).size(), 1u);
    EXPECT_EQ(MessagesFor(child, {WM_PAINT}).size(), 1u);
}

}  // namespace
