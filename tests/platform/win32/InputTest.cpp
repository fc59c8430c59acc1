// Injected input: hit testing, client coordinates, double clicks, capture,
// focus and keys.
#include "TestWindow.h"
#include "windowsx.h"

namespace {

using InputTest = Win32Test;
using HeadlessDesktop::enMouseButtonLeft;
using HeadlessDesktop::enMouseButtonRight;

// Narrows the log to button messages, so that moves and other traffic do not disturb the exact
// sequences the tests compare.
std::vector<UINT> ButtonMessages(HWND hwnd) {
    return MessagesFor(
        hwnd, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK});
}

TEST_F(InputTest, MouseGoesToTheTopmostVisibleWindowInClientCoordinates) {
    // The child's position is relative to the host's client area, so it starts at (150, 150) on
    // the screen. The popup is only owned by the host, so its (300, 300) is already a screen
    // position.
    HWND host = Create(WS_POPUP | WS_VISIBLE, 100, 100, 400, 300);
    HWND child = Create(WS_CHILD | WS_VISIBLE, 50, 50, 100, 100, host);
    // Covers the whole host and is newer than the child, but is not visible. Hit testing has to
    // pass over it, or it would take the first two cases.
    HWND hidden = Create(WS_CHILD, 0, 0, 400, 300, host);
    HWND popup = Create(WS_POPUP | WS_VISIBLE, 300, 300, 50, 50, host);
    (void)hidden;

    struct Case {
        POINT at;
        HWND expected;
        POINT client;
    };
    // The client point is the screen point less the window's origin: (160, 170) - (150, 150) =
    // (10, 20) for the child. The popup's point also lies inside the host, so the popup has to win
    // by being on top.
    for (const Case& c : {Case{{160, 170}, child, {10, 20}}, Case{{110, 110}, host, {10, 10}},
                          Case{{310, 320}, popup, {10, 20}}, Case{{10, 10}, nullptr, {0, 0}}}) {
        MessageLog::Clear();
        EXPECT_EQ(WindowFromPoint(c.at), c.expected);
        HeadlessDesktop::MouseMove(c.at.x, c.at.y);
        HeadlessDesktop::PumpMessages();
        auto moves = MessageLog::Of(WM_MOUSEMOVE);
        if (!c.expected) {
            EXPECT_TRUE(moves.empty());
            continue;
        }
        ASSERT_EQ(moves.size(), 1u);
        EXPECT_EQ(moves[0].hwnd, c.expected);
        EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), c.client.x);
        EXPECT_EQ(GET_Y_LPARAM(moves[0].lParam), c.client.y);
    }
    // The last case moved to (10, 10), where no window is. No message came of it, but the cursor
    // still has to follow.
    POINT cursor;
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, 10);
    EXPECT_EQ(cursor.y, 10);
}

// A second press counts as a double click only if all four conditions hold; each case after the
// first two breaks at least one of them. The expected list is what window a receives.
TEST_F(InputTest, DoubleClickNeedsTheClassStyleTimeDistanceAndSameWindow) {
    struct Case {
        const char* name;
        const WCHAR* className;
        int dx;
        DWORD pauseMs;  // between the clicks, with a 30 ms double-click time
        bool otherWindow;
        std::vector<UINT> expected;
    };
    const std::vector<UINT> dbl{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP};
    const std::vector<UINT> two{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP};
    const std::vector<Case> cases{
        {"double", kDblClkClass, 0, 0, false, dbl},
        {"within 2 px", kDblClkClass, 2, 0, false, dbl},
        {"no CS_DBLCLKS", kPlainClass, 0, 0, false, two},
        {"3 px away", kDblClkClass, 3, 0, false, two},
        {"too slow", kDblClkClass, 0, 150, false, two},
        {"other window", kDblClkClass, 0, 0, true, {WM_LBUTTONDOWN, WM_LBUTTONUP}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with a click at the same spot, so input state left from the case before
        // must not count towards its pair.
        HeadlessDesktop::ResetInput();
        // Only the slow case uses the short limit, with a pause of 150 ms against 30. The others
        // get 5 seconds, so a busy machine cannot split their pairs.
        SetDoubleClickTime(c.pauseMs ? 30 : 5000);
        HWND a = Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, c.className);
        HWND b = Create(WS_POPUP | WS_VISIBLE, 100, 0, 100, 100, nullptr, c.className);
        MessageLog::Clear();
        // Window a covers x from 0 to 99 and b starts at 100. The 3 px case therefore clicks at 96
        // + 3 = 99, still inside a, and 101 is in b.
        HeadlessDesktop::Click(96, 50);
        if (c.pauseMs) Sleep(c.pauseMs);
        HeadlessDesktop::Click(c.otherWindow ? 101 : 96 + c.dx, 50);
        HeadlessDesktop::PumpMessages();
        EXPECT_EQ(ButtonMessages(a), c.expected);
        DestroyWindow(a);
        DestroyWindow(b);
    }
    // Zero brings back the default of 500 ms, so the limit set in the loop does not carry over to
    // other tests.
    SetDoubleClickTime(0);
    EXPECT_EQ(GetDoubleClickTime(), 500u);
}

TEST_F(InputTest, ThirdClickStartsANewPairAndButtonsAreSeparate) {
    HWND hwnd = Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HeadlessDesktop::DoubleClick(10, 10);
    // Third click at the same spot within the time limit: it has to come as a plain
    // WM_LBUTTONDOWN, because the pair before it is used up.
    HeadlessDesktop::Click(10, 10);
    // No position is given, so the right button acts where the cursor stands. Its first press must
    // not pair with the left click just before it.
    HeadlessDesktop::MouseDown(enMouseButtonRight);
    HeadlessDesktop::MouseUp(enMouseButtonRight);
    HeadlessDesktop::MouseDown(enMouseButtonRight);
    HeadlessDesktop::MouseUp(enMouseButtonRight);
    HeadlessDesktop::PumpMessages();
    EXPECT_EQ(ButtonMessages(hwnd),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_LBUTTONDOWN,
                                 WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_RBUTTONUP}));
    auto downs = MessageLog::Of(WM_LBUTTONDOWN, hwnd);
    EXPECT_TRUE(downs[0].wParam & MK_LBUTTON);
}

TEST_F(InputTest, CaptureRoutesMouseOutsideTheWindowWithNegativeCoordinates) {
    HWND slider = Create(WS_POPUP | WS_VISIBLE, 100, 100, 200, 20);
    HWND other = Create(WS_POPUP | WS_VISIBLE, 400, 400, 100, 100);
    SetHandler([&](HWND h, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_LBUTTONDOWN) SetCapture(h);
        if (message == WM_LBUTTONUP) ReleaseCapture();
        return std::nullopt;
    });
    HeadlessDesktop::MouseMove(150, 110);
    HeadlessDesktop::MouseDown();
    // The window takes the capture while it handles WM_LBUTTONDOWN, so that message has to be
    // dispatched before the cursor leaves the window.
    HeadlessDesktop::PumpMessages();
    EXPECT_EQ(GetCapture(), slider);
    HeadlessDesktop::MouseMove(50, 450);  // over nothing, then over another window
    HeadlessDesktop::PumpMessages();
    HeadlessDesktop::MouseMove(450, 450);
    HeadlessDesktop::MouseUp();
    HeadlessDesktop::PumpMessages();

    // The first move is the one inside the slider before the press; the other two came through the
    // capture.
    auto moves = MessageLog::Of(WM_MOUSEMOVE, slider);
    ASSERT_EQ(moves.size(), 3u);
    // (50, 450) less the slider's origin (100, 100) is (-50, 350). GET_X_LPARAM keeps the sign,
    // where LOWORD would give 65486.
    EXPECT_EQ(GET_X_LPARAM(moves[1].lParam), -50);
    EXPECT_EQ(GET_Y_LPARAM(moves[1].lParam), 350);
    EXPECT_EQ(GET_X_LPARAM(moves[2].lParam), 350);
    EXPECT_TRUE(MessageLog::Of(WM_MOUSEMOVE, other).empty());
    EXPECT_EQ(MessageLog::Of(WM_LBUTTONUP, slider).size(), 1u);
    EXPECT_EQ(GetCapture(), nullptr);
    auto changed = MessageLog::Of(WM_CAPTURECHANGED, slider);
    ASSERT_EQ(changed.size(), 1u);
    // The capture was released and not passed on, so there is no new owner to name.
    EXPECT_EQ(changed[0].lParam, 0);

    // Taking the capture away tells the old window who has it now.
    SetCapture(slider);
    SetCapture(other);
    changed = MessageLog::Of(WM_CAPTURECHANGED, slider);
    // The log was not cleared, so this counts the earlier release as well; the new entry is at
    // index 1.
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[1].lParam, reinterpret_cast<LPARAM>(other));
    DestroyWindow(other);  // destroying the capture window ends the capture
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(InputTest, FocusMovesWithMessagesAndKeysGoToTheFocusWindow) {
    HWND a = Create(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    HWND b = Create(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    HeadlessDesktop::KeyDown(VK_LEFT);  // no focus yet: dropped
    // SetFocus returns the window that had the focus before: none at first, then a.
    EXPECT_EQ(SetFocus(a), nullptr);
    EXPECT_EQ(SetFocus(b), a);
    HeadlessDesktop::KeyDown(VK_HOME);
    HeadlessDesktop::PumpMessages();
    EXPECT_EQ(MessagesFor(a, {WM_SETFOCUS, WM_KILLFOCUS}), (std::vector<UINT>{WM_SETFOCUS, WM_KILLFOCUS}));
    // The window losing the focus is told in wParam which one gets it.
    EXPECT_EQ(MessageLog::Of(WM_KILLFOCUS, a)[0].wParam, reinterpret_cast<WPARAM>(b));
    auto keys = MessageLog::Of(WM_KEYDOWN);
    // One key only: VK_LEFT was pressed before any window had the focus and must not turn up
    // later.
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].hwnd, b);
    EXPECT_EQ(keys[0].wParam, static_cast<WPARAM>(VK_HOME));
    EXPECT_EQ(GetFocus(), b);
}

}  // namespace
