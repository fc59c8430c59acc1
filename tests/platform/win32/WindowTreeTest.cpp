// Window creation and destruction, the window tree, coordinates, stacking
// and placement.
#include "Desktop.h"
#include "TestWindow.h"

namespace {

using WindowTreeTest = Win32Test;

// The result is in screen coordinates, for child windows too.
RECT WindowRect(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

void ExpectRect(const RECT& r, LONG left, LONG top, LONG right, LONG bottom) {
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.right, right);
    EXPECT_EQ(r.bottom, bottom);
}

TEST_F(WindowTreeTest, CreationSendsCreateMessagesWithTheCreateParameter) {
    int marker = 7;
    void* seen = nullptr;
    // lParam points to a CREATESTRUCTW only for the creation messages, so the cast stays behind
    // the check. Returning nullopt lets creation go on by default; only the address of marker
    // matters, not its value.
    SetHandler([&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_CREATE) seen = reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams;
        return std::nullopt;
    });
    HWND hwnd = Create(WS_POPUP | WS_VISIBLE, 10, 20, 300, 200, nullptr, kDblClkClass, 0, &marker);
    EXPECT_EQ(seen, &marker);
    EXPECT_EQ(MessagesFor(hwnd, {WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}),
              (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}));
    auto sizes = MessageLog::Of(WM_SIZE, hwnd);
    ASSERT_EQ(sizes.size(), 1u);
    // WM_SIZE packs the client width into the low word and the height into the high word. The
    // pop-up has no frame, so they equal the size asked for.
    EXPECT_EQ(LOWORD(sizes[0].lParam), 300);
    EXPECT_EQ(HIWORD(sizes[0].lParam), 200);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    RECT client;
    GetClientRect(hwnd, &client);
    ExpectRect(client, 0, 0, 300, 200);

    // The call returns the previous value, which is 0 on a new window.
    EXPECT_EQ(SetWindowLongPtrW(hwnd, GWLP_USERDATA, 1234), 0);
    EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA), 1234);
    EXPECT_EQ(GetClassLongPtrW(hwnd, GCLP_HBRBACKGROUND), static_cast<ULONG_PTR>(COLOR_WINDOW + 1));
}

TEST_F(WindowTreeTest, FailedCreationLeavesNoWindow) {
    // Answering WM_CREATE with -1 aborts the creation. The test calls CreateWindowExW directly
    // because the fixture's Create expects a window.
    SetHandler([](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_CREATE) return -1;
        return std::nullopt;
    });
    EXPECT_EQ(CreateWindowExW(0, kDblClkClass, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    // The creation returned null, so the log is the only source of the dead window's handle.
    ASSERT_EQ(MessageLog::Of(WM_NCDESTROY).size(), 1u);
    EXPECT_FALSE(IsWindow(MessageLog::Of(WM_NCDESTROY)[0].hwnd));

    // Cleared so that the error read below must come from the failed call.
    SetLastError(0);
    EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
    EXPECT_EQ(CreateWindowExW(0, kDblClkClass, u"", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_TLW_WITH_WSCHILD);
}

TEST_F(WindowTreeTest, DestroyOrdersDestroyParentFirstAndNcDestroyChildFirst) {
    HWND host = Create(WS_POPUP | WS_VISIBLE, 0, 0, 400, 300);
    HWND child = Create(WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, host);
    HWND grandChild = Create(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, child);
    HWND owned = Create(WS_POPUP, 0, 0, 10, 10, child);  // owned by host
    MessageLog::Clear();

    // Owned windows are destroyed completely before the host gets its own WM_DESTROY. Then
    // WM_DESTROY runs down the tree while the children still exist, and WM_NCDESTROY runs back up,
    // so a parent is the last to go.
    ASSERT_TRUE(DestroyWindow(host));
    std::vector<std::pair<HWND, UINT>> order;
    for (const auto& m : MessageLog::All())
        if (m.message == WM_DESTROY || m.message == WM_NCDESTROY) order.emplace_back(m.hwnd, m.message);
    std::vector<std::pair<HWND, UINT>> expected{
        {owned, WM_DESTROY},      {owned, WM_NCDESTROY},      {host, WM_DESTROY},    {child, WM_DESTROY},
        {grandChild, WM_DESTROY}, {grandChild, WM_NCDESTROY}, {child, WM_NCDESTROY}, {host, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);
    for (HWND h : {host, child, grandChild, owned})
        EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(DestroyWindow(host));

    // A stale handle kept by some caller must not suddenly name a new window.
    HWND next = Create(WS_POPUP, 0, 0, 1, 1);
    for (HWND h : {host, child, grandChild, owned})
        EXPECT_NE(next, h);  // handles not reused
}

TEST_F(WindowTreeTest, PopupIsOwnedByTheTopLevelAncestorAndPlacedInScreenCoordinates) {
    HWND host = Create(WS_POPUP | WS_VISIBLE, 100, 50, 800, 600);
    HWND control = Create(WS_CHILD | WS_VISIBLE, 10, 20, 640, 480, host);
    HWND video = Create(WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, control);
    ASSERT_TRUE(MoveWindow(video, 0, 0, 640, 480, TRUE));
    HWND popup = Create(WS_POPUP | WS_VISIBLE, 0, 0, 0, 0, video);

    // A child window cannot own anything, so naming video as the parent makes its top-level
    // ancestor the owner. GetParent reports that owner for a pop-up, whereas GA_PARENT gives the
    // real parent, the desktop. IsChild follows parents only, not owners.
    EXPECT_EQ(GetWindow(popup, GW_OWNER), host);
    EXPECT_EQ(GetParent(popup), host);
    EXPECT_EQ(GetAncestor(popup, GA_PARENT), GetDesktopWindow());
    EXPECT_EQ(GetParent(video), control);
    EXPECT_EQ(GetAncestor(video, GA_ROOT), host);
    EXPECT_TRUE(IsChild(host, video));
    EXPECT_FALSE(IsChild(host, popup));

    RECT r = WindowRect(video);
    // The offsets add up along the chain: 100 + 10 + 0 = 110 and 50 + 20 + 0 = 70, then 640 by 480
    // gives 750 and 550.
    ExpectRect(r, 110, 70, 750, 550);
    // The bar layout: a pop-up placed from the video window's screen rectangle.
    ASSERT_TRUE(MoveWindow(popup, r.left + 10, r.bottom - 32, 24, 24, TRUE));
    // 110 + 10 = 120 and 550 - 32 = 518; no parent offset is added because the pop-up is placed in
    // screen coordinates.
    ExpectRect(WindowRect(popup), 120, 518, 144, 542);

    // Client to screen adds the video origin: 5 + 110 = 115 and 6 + 70 = 76. Screen to client
    // subtracts the pop-up origin: 115 - 120 = -5 and 76 - 518 = -442. Points outside a window may
    // be negative.
    POINT p{5, 6};
    ClientToScreen(video, &p);
    EXPECT_EQ(p.x, 115);
    EXPECT_EQ(p.y, 76);
    ScreenToClient(popup, &p);
    EXPECT_EQ(p.x, -5);
    EXPECT_EQ(p.y, -442);

    // Moving the host moves its children but not the pop-up.
    MoveWindow(host, 200, 100, 800, 600, TRUE);
    ExpectRect(WindowRect(video), 210, 120, 850, 600);
    ExpectRect(WindowRect(popup), 120, 518, 144, 542);
}

TEST_F(WindowTreeTest, TopmostBandAndOwnedWindowsStayAboveOthers) {
    HWND a = Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND b = Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND owned = Create(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, a);
    HWND top = Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, kDblClkClass, WS_EX_TOPMOST);
    HWND c = Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);

    // Keeps just the five windows of this test, in the snapshot's order from bottom to top, so
    // other visible windows cannot disturb the comparison.
    auto order = [&] {
        std::vector<HWND> out;
        for (const auto& info : win32::Desktop::Instance().VisibleWindowsBottomToTop())
            for (HWND h : {a, b, owned, top, c})
                if (info.hwnd == h) out.push_back(h);
        return out;
    };
    // A new window goes below the topmost one.
    EXPECT_EQ(order(), (std::vector<HWND>{a, b, owned, c, top}));

    // The window rises only to the top of the ordinary band, so the topmost window still covers
    // it.
    BringWindowToTop(a);  // its owned window follows it
    EXPECT_EQ(order(), (std::vector<HWND>{b, c, a, owned, top}));

    // NOMOVE and NOSIZE make the call ignore the zero position and size. The window joins the
    // topmost band at its upper end, above the one already there.
    SetWindowPos(b, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    EXPECT_EQ(order(), (std::vector<HWND>{c, a, owned, top, b}));
    EXPECT_TRUE(GetWindowLongW(b, GWL_EXSTYLE) & WS_EX_TOPMOST);

    // Leaving the topmost band puts the window at the upper end of the ordinary one, above c, a
    // and owned, not back at its former place.
    SetWindowPos(b, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(order(), (std::vector<HWND>{c, a, owned, b, top}));
    BringWindowToTop(c);
    EXPECT_EQ(order(), (std::vector<HWND>{a, owned, b, c, top}));

    // Hidden windows drop out of the snapshot, while the order of the others stays as it was.
    ShowWindow(b, SW_HIDE);
    EXPECT_EQ(order(), (std::vector<HWND>{a, owned, c, top}));
    ShowWindow(b, SW_SHOW);  // showing activates: top of its band
    EXPECT_EQ(order(), (std::vector<HWND>{a, owned, c, b, top}));
}

TEST_F(WindowTreeTest, SnapshotClipsChildrenToTheirAncestors) {
    HWND host = Create(WS_POPUP | WS_VISIBLE, 100, 100, 200, 200);
    HWND child = Create(WS_CHILD | WS_VISIBLE, 150, 150, 100, 100, host);
    win32::WindowInfo info;
    ASSERT_TRUE(win32::Desktop::Instance().GetWindowInfo(child, info));
    // 100 + 150 = 250, so the child ends at 350, past the host's edge at 300. The clip rectangle
    // is the host's area, not the overlap; together they leave 250 to 300 visible.
    ExpectRect(info.screenRect, 250, 250, 350, 350);
    ExpectRect(info.clipRect, 100, 100, 300, 300);
    EXPECT_EQ(info.parent, host);
    EXPECT_EQ(info.classBackground, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));

    ShowWindow(host, SW_HIDE);
    // The child was never hidden itself; visibility also depends on its ancestors.
    EXPECT_FALSE(IsWindowVisible(child));
    for (const auto& w : win32::Desktop::Instance().VisibleWindowsBottomToTop())
        EXPECT_NE(w.hwnd, child);
}

// The full-screen toggle of the video window: into the desktop, maximized and
// topmost, then back into its parent at its saved placement.
TEST_F(WindowTreeTest, FullScreenRoundTripThroughPlacementAndReparenting) {
    // A size other than the fixture's default proves that the metrics follow the setting; the next
    // SetUp puts the default back.
    HeadlessDesktop::SetScreenSize(1280, 720);
    HWND host = Create(WS_POPUP | WS_VISIBLE, 100, 50, 800, 600);
    HWND control = Create(WS_CHILD | WS_VISIBLE, 10, 10, 640, 480, host);
    HWND video = Create(WS_CHILD | WS_VISIBLE, 0, 0, 640, 480, control);
    MessageLog::Clear();

    WINDOWPLACEMENT saved{};  // length left 0, as the caller does
    ASSERT_TRUE(GetWindowPlacement(video, &saved));
    EXPECT_EQ(saved.length, sizeof(WINDOWPLACEMENT));
    EXPECT_EQ(saved.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
    // For a child the saved rectangle is relative to its parent, so it starts at 0,0 although the
    // window lies at 110,60 on the screen.
    ExpectRect(saved.rcNormalPosition, 0, 0, 640, 480);
    HWND savedParent = GetParent(video);
    EXPECT_EQ(savedParent, control);

    int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_EQ(cx, 1280);
    EXPECT_EQ(cy, 720);
    EXPECT_EQ(SetParent(video, GetDesktopWindow()), control);
    WINDOWPLACEMENT full{44, 0, SW_SHOWMAXIMIZED, {0, 0}, {0, 0}, {0, 0, cx, cy}};
    ASSERT_TRUE(SetWindowPlacement(video, &full));
    // The zeros are ignored here, so the maximized rectangle survives the change of band.
    SetWindowPos(video, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
    ExpectRect(WindowRect(video), 0, 0, 1280, 720);
    EXPECT_TRUE(IsZoomed(video));
    EXPECT_TRUE(GetWindowLongW(video, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // The point 5,5 lies outside the host, which begins at 100,50, so only the enlarged video
    // window can be hit.
    EXPECT_EQ(WindowFromPoint({5, 5}), video);
    auto sizes = MessageLog::Of(WM_SIZE, video);
    ASSERT_FALSE(sizes.empty());
    // Reparenting and placement may each send WM_SIZE; the last one shows the final state.
    EXPECT_EQ(sizes.back().wParam, static_cast<WPARAM>(SIZE_MAXIMIZED));

    SetWindowPos(video, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
    EXPECT_TRUE(LockWindowUpdate(video));
    EXPECT_FALSE(LockWindowUpdate(host));  // one locked window at a time
    // The parent has to be restored before the placement, because the saved rectangle is relative
    // to that parent. Under the desktop the same numbers would mean the screen corner.
    SetParent(video, savedParent);
    ASSERT_TRUE(SetWindowPlacement(video, &saved));
    SetForegroundWindow(savedParent);
    SetFocus(savedParent);
    SetFocus(video);
    // The lock must end before UpdateWindow, since a locked window gets no paint.
    EXPECT_TRUE(LockWindowUpdate(nullptr));
    UpdateWindow(video);

    EXPECT_EQ(GetParent(video), control);
    EXPECT_FALSE(IsZoomed(video));
    // Back under control: 100 + 10 + 0 = 110 and 50 + 10 + 0 = 60.
    ExpectRect(WindowRect(video), 110, 60, 750, 540);
    // A child was passed to SetForegroundWindow, but the foreground window is its top-level
    // ancestor. The focus is separate and ends on the child that asked last.
    EXPECT_EQ(GetForegroundWindow(), host);
    EXPECT_EQ(GetFocus(), video);
    EXPECT_EQ(MessageLog::Of(WM_SIZE, video).back().wParam, static_cast<WPARAM>(SIZE_RESTORED));
}

TEST_F(WindowTreeTest, MinimizedTopLevelWindowLiesAtNegativeCoordinates) {
    HWND host = Create(WS_POPUP | WS_VISIBLE, 100, 50, 800, 600);
    HWND child = Create(WS_CHILD | WS_VISIBLE, 10, 10, 100, 100, host);
    ShowWindow(host, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(host));
    // The child's screen rectangle follows the minimized host off the screen, so code that places
    // pop-ups from it sees negative values.
    RECT r = WindowRect(child);
    EXPECT_LT(r.left, 0);
    EXPECT_LT(r.top, 0);
    ShowWindow(host, SW_RESTORE);
    EXPECT_FALSE(IsIconic(host));
    // Restoring brings back the old position: 100 + 10 = 110 and 50 + 10 = 60, with the child's
    // size unchanged.
    ExpectRect(WindowRect(child), 110, 60, 210, 160);
}

}  // namespace
