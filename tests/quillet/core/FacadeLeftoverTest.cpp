// Notices that outlive their run must never end or change a later run.
#include "FacadeFixture.h"

using namespace facadetest;

class FacadeLeftoverTest : public FacadeFixture {
protected:
    // Pumps until the sink has seen n events (or a generous timeout).
    bool PumpUntilEvents(size_t n) {
        return HeadlessDesktop::PumpUntil([this, n] { return sink.events.size() >= n; }, 10000);
    }
    // Lets a poster thread of the current adapter run for a while.
    void PumpFor(DWORD ms) {
        ULONGLONG end = GetTickCount64() + ms;
        HeadlessDesktop::PumpUntil([end] { return GetTickCount64() >= end; }, ms + 1000);
    }
};

TEST_F(FacadeLeftoverTest, RepeatedEndNoticesDoNotEndARunStartedFromTheEofHandler) {
    // A device playback past its end posts 889 again and again until its
    // adapter is deleted; the host starts the next run from its eof handler.
    factory->nextAdapter.repeatPostCode = NOTIFY_END;
    Push(u"devtype", u"hik");
    ASSERT_EQ(S_OK, ctrl->PlayBack());
    factory->nextAdapter.repeatPostCode = 0;
    int restarts = 0;
    sink.onEvent = [&](const Event& e) {
        if (e.type == EVENT_PREVIEW_EOF && restarts++ == 0) ctrl->PlayVod();
    };
    ASSERT_TRUE(PumpUntilEvents(1));
    PumpFor(200);

    ASSERT_EQ(2u, factory->adapters.size());
    EXPECT_FALSE(factory->adapters[0]->alive);
    EXPECT_TRUE(factory->adapters[1]->alive);
    EXPECT_EQ(ADAPTER_VOD, factory->adapters[1]->kind);
    EXPECT_EQ(VIEW_CONNECTING, View());
    EXPECT_EQ(1u, sink.events.size());
}

TEST_F(FacadeLeftoverTest, RepeatedEndNoticesReportTheEndOnce) {
    factory->nextAdapter.repeatPostCode = NOTIFY_END;
    Push(u"devtype", u"hik");
    ASSERT_EQ(S_OK, ctrl->PlayBack());
    ASSERT_TRUE(PumpUntilEvents(1));
    PumpFor(100);
    EXPECT_EQ(1u, sink.events.size());
    EXPECT_EQ(VIEW_ENDED, View());

    // A click on the play button after the end is a new notice: it replays.
    factory->nextAdapter.repeatPostCode = 0;
    Post(NOTIFY_PLAY_PAUSE);
    EXPECT_EQ(2u, factory->adapters.size());
    EXPECT_EQ(VIEW_CONNECTING, View());
}

TEST_F(FacadeLeftoverTest, StopAndStartFromTheEofHandlerKeepsTheNewRun) {
    StartPlaying(MODE_VOD, 60000);
    sink.onEvent = [&](const Event& e) {
        if (e.type != EVENT_PREVIEW_EOF) return;
        sink.onEvent = nullptr;
        ctrl->StopPlayVod();  // its 889 is still queued when the next run starts
        ctrl->PlayVod();
    };
    Post(NOTIFY_END, 60000);
    Pump();
    ASSERT_EQ(2u, factory->adapters.size());
    EXPECT_TRUE(factory->adapters[1]->alive);
    EXPECT_EQ(VIEW_CONNECTING, View());
    // The stop's own end notice reaches the host once, before the new run.
    ASSERT_EQ(2u, sink.events.size());
    EXPECT_EQ(EVENT_PREVIEW_EOF, sink.events[1].type);
}

TEST_F(FacadeLeftoverTest, NoticesPostedWhileAnAdapterIsReplacedAreDropped) {
    // The first adapter reports an end while it is being released and leaves
    // progress and first-picture notices behind.
    factory->nextAdapter.postOnDelete = NOTIFY_END;
    Push(u"devtype", u"hik");
    ASSERT_EQ(S_OK, ctrl->RealPlay());
    HWND target = LastAdapter()->notifyWnd;
    PostMessageW(target, WM_PLAY_NOTIFY, NOTIFY_FIRST_FRAME, 0);
    PostMessageW(target, WM_PLAY_NOTIFY, NOTIFY_START_FAILED, 0);
    factory->nextAdapter.postOnDelete = 0;
    ASSERT_EQ(S_OK, ctrl->PlayVod());
    Pump();
    EXPECT_FALSE(factory->adapters[0]->alive);
    EXPECT_TRUE(factory->adapters[1]->alive);
    EXPECT_EQ(VIEW_CONNECTING, View());
    EXPECT_TRUE(sink.events.empty());
    EXPECT_TRUE(factory->window->progressStarts.empty());
}

TEST_F(FacadeLeftoverTest, DroppingLeftoversKeepsTheHostsQuit) {
    Push(u"devtype", u"hik");
    ASSERT_EQ(S_OK, ctrl->RealPlay());
    PostQuitMessage(7);
    ASSERT_EQ(S_OK, ctrl->RealPlay());
    MSG msg{};
    int quitCode = -1;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT)
            quitCode = static_cast<int>(msg.wParam);
        else
            DispatchMessageW(&msg);
    }
    EXPECT_EQ(7, quitCode);
    EXPECT_EQ(VIEW_CONNECTING, View());
}
