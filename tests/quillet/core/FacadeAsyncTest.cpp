// Starts run off the host's thread: a start or a stop returns at once
// whatever the adapter's start does, a stop cancels a start in flight, a
// late outcome of a replaced run changes nothing, and a view can be switched
// (stop, new "url", start) in one handler.
#include <chrono>

#include "FacadeFixture.h"

using namespace facadetest;

namespace {
int64_t ElapsedMs(const std::function<void()>& call) {
    auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}
}  // namespace

class FacadeAsyncTest : public FacadeFixture {
protected:
    // Starts a run whose adapter start hangs until the gate opens.
    std::shared_ptr<StartGate> StartHanging(enPlayMode mode, bool interruptible) {
        auto gate = std::make_shared<StartGate>();
        factory->nextAdapter.gate = gate;
        factory->nextAdapter.interruptible = interruptible;
        Push(u"devtype", u"dahua");
        int64_t ms = ElapsedMs([&] {
            EXPECT_EQ(S_OK, mode == MODE_PLAYBACK   ? ctrl->PlayBack()
                            : mode == MODE_REALPLAY ? ctrl->RealPlay()
                                                    : ctrl->PlayVod());
        });
        EXPECT_LT(ms, 1000);  // the start hangs; the method does not
        factory->nextAdapter.gate = nullptr;
        factory->nextAdapter.interruptible = false;
        EXPECT_TRUE(gate->WaitEntered(10000));
        HeadlessDesktop::PumpMessages();
        EXPECT_EQ(VIEW_CONNECTING, View());
        EXPECT_TRUE(ctrl->WorkPending());
        return gate;
    }
};

TEST_F(FacadeAsyncTest, AStopDuringAHangingStartReturnsAtOnceAndTheAdapterGoesWhenItsStartReturns) {
    for (bool interruptible : {false, true}) {
        SCOPED_TRACE(interruptible ? "interruptible" : "not interruptible");
        sink.events.clear();
        auto gate = StartHanging(MODE_PLAYBACK, interruptible);
        auto rec = LastAdapter();
        EXPECT_LT(ElapsedMs([&] { EXPECT_EQ(S_OK, ctrl->StopPlayBack()); }), 1000);
        HeadlessDesktop::PumpMessages();
        EXPECT_EQ(VIEW_ENDED, View());
        ASSERT_EQ(1u, sink.events.size());
        EXPECT_EQ("preview eof", sink.events[0].desc);
        // An adapter that can be interrupted is; any other one ends once its
        // start returns by itself.
        EXPECT_EQ(interruptible, gate->Interrupted());
        if (!interruptible) gate->Open();
        Pump();
        EXPECT_FALSE(rec->alive);
        EXPECT_EQ((std::vector<std::string>{"CheckParameters", "StartPlayBack", "EndPlayBack"}), rec->calls);
        // Its outcome, success or not, reports nothing.
        EXPECT_EQ(1u, sink.events.size());
        EXPECT_EQ(VIEW_ENDED, View());
    }
}

TEST_F(FacadeAsyncTest, ALateOutcomeOfAReplacedStartLeavesTheNewRunAlone) {
    auto gate = StartHanging(MODE_REALPLAY, false);
    auto replaced = LastAdapter();
    ASSERT_EQ(S_OK, ctrl->PlayVod());
    auto current = LastAdapter();
    ASSERT_NE(replaced, current);
    current->width = 640;
    // The replaced adapter posts a first picture and an end from inside its
    // start; both belong to a run that is over.
    PostMessageW(replaced->notifyWnd, WM_PLAY_NOTIFY, NOTIFY_FIRST_FRAME, 0);
    PostMessageW(replaced->notifyWnd, WM_PLAY_NOTIFY, NOTIFY_END, 0);
    HeadlessDesktop::PumpMessages();
    EXPECT_EQ(VIEW_CONNECTING, View());
    EXPECT_TRUE(sink.events.empty());
    // The new run plays once its own start has returned.
    PostMessageW(current->notifyWnd, WM_PLAY_NOTIFY, NOTIFY_FIRST_FRAME, 0);
    LONG width = 0;
    EXPECT_TRUE(HeadlessDesktop::PumpUntil([&] { return ctrl->VideoWidth(&width) == S_OK; }, 10000));
    EXPECT_EQ(640, width);
    // Now the replaced start returns, successfully: it is ended, unseen.
    gate->Open();
    Pump();
    EXPECT_FALSE(replaced->alive);
    EXPECT_TRUE(current->alive);
    EXPECT_EQ(VIEW_PLAYING, View());
    ASSERT_EQ(1u, sink.events.size());
    EXPECT_EQ(EVENT_PREVIEW_SUCCESS, sink.events[0].type);
}

// The first picture's notice waits for the start: once "preview success" is
// told, the host's calls find the adapter (a host that asks for the size
// or starts a recording in that event was refused before).
TEST_F(FacadeAsyncTest, AFirstPictureBeforeTheStartReturnedShowsTheRunPlayingOnceItHas) {
    auto gate = StartHanging(MODE_VOD, false);
    auto rec = LastAdapter();
    rec->width = 320;
    PostMessageW(rec->notifyWnd, WM_PLAY_NOTIFY, NOTIFY_FIRST_FRAME, 0);
    HeadlessDesktop::PumpMessages();
    EXPECT_EQ(VIEW_CONNECTING, View());
    EXPECT_TRUE(sink.events.empty());
    HRESULT sizeInTheEvent = E_FAIL;
    LONG width = -1;
    sink.onEvent = [&](const Event& event) {
        if (event.type == EVENT_PREVIEW_SUCCESS) sizeInTheEvent = ctrl->VideoWidth(&width);
    };
    gate->Open();
    Pump();
    EXPECT_EQ(VIEW_PLAYING, View());
    ASSERT_EQ(1u, sink.events.size());
    EXPECT_EQ(S_OK, sizeInTheEvent);
    EXPECT_EQ(320, width);
}

// A start that fails drops what its adapter posted meanwhile.
TEST_F(FacadeAsyncTest, NoticesOfAStartThatFailsAreDropped) {
    auto gate = StartHanging(MODE_VOD, false);
    auto rec = LastAdapter();
    rec->startResult = -1;
    PostMessageW(rec->notifyWnd, WM_PLAY_NOTIFY, NOTIFY_FIRST_FRAME, 0);
    gate->Open();
    Pump();
    EXPECT_EQ(VIEW_FAILED, View());
    ASSERT_EQ(1u, sink.events.size());
    EXPECT_EQ(EVENT_ERROR, sink.events[0].type);
}

TEST_F(FacadeAsyncTest, SwitchingAViewInOneHandlerStartsTheNewUrlAfterTheOldRunsEnd) {
    Push(u"url", u"rtsp://camera-a/stream");
    StartPlaying(MODE_VOD);
    auto old = LastAdapter();
    // A host's button handler: stop, new camera, start; nothing pumped between.
    EXPECT_EQ(S_OK, ctrl->StopPlayVod());
    EXPECT_EQ(S_OK, Push(u"url", u"rtsp://camera-b/stream"));
    EXPECT_EQ(S_OK, ctrl->PlayVod());
    // The old run's leftovers change nothing.
    PostMessageW(old->notifyWnd, WM_PLAY_NOTIFY, NOTIFY_END, 0);
    Pump();
    auto current = LastAdapter();
    ASSERT_NE(old, current);
    EXPECT_FALSE(old->alive);
    EXPECT_TRUE(current->alive);
    EXPECT_EQ("rtsp://camera-b/stream", current->url);
    EXPECT_EQ(VIEW_CONNECTING, View());
    Post(NOTIFY_FIRST_FRAME, 0);
    // The stop's end once, then the new run's first picture.
    ASSERT_EQ(2u, sink.events.size());
    EXPECT_EQ(EVENT_PREVIEW_EOF, sink.events[0].type);
    EXPECT_EQ(EVENT_PREVIEW_SUCCESS, sink.events[1].type);
    EXPECT_EQ(VIEW_PLAYING, View());
}

TEST_F(FacadeAsyncTest, AStartTheGateRefusesSaysWhy) {
    StartPlaying(MODE_REALPLAY);
    testing::internal::CaptureStdout();
    EXPECT_EQ(S_FALSE, ctrl->PlayVod());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("refused: a run is playing"), std::string::npos) << out;
    EXPECT_EQ(1u, factory->adapters.size());

    BareControl windowless;
    testing::internal::CaptureStdout();
    EXPECT_EQ(S_FALSE, windowless.ctrl->PlayVod());
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("refused: the control has no window"), std::string::npos) << out;
}

// A device playback's seek runs on a worker: while it hangs, pause toggles
// and later seeks wait for it (the latest seek only, then the toggles after
// it), and a paused run is resumed before it, as a URL run's seek is.
TEST_F(FacadeAsyncTest, ADeviceSeekRunsOffTheHostAndHoldsTogglesAndLaterSeeks) {
    auto gate = std::make_shared<StartGate>();
    factory->nextAdapter.seekGate = gate;
    StartPlaying(MODE_PLAYBACK, 60000);
    auto rec = LastAdapter();
    Post(NOTIFY_PLAY_PAUSE);
    ASSERT_EQ(VIEW_PAUSED, View());
    factory->window->playStatePaused = 1;

    const auto post = [&](int code, LPARAM value) { PostMessageW(ctrl->GetHwnd(), WM_PLAY_NOTIFY, code, value); };
    EXPECT_LT(ElapsedMs([&] {
                  post(NOTIFY_SEEK, 10000);
                  HeadlessDesktop::PumpMessages();
              }),
              1000);
    ASSERT_TRUE(gate->WaitEntered(10000));
    EXPECT_FALSE(rec->paused) << "resumed before the seek";
    EXPECT_EQ(0, factory->window->playStatePaused);
    for (const auto& notice : {std::make_pair(NOTIFY_PLAY_PAUSE, 0), std::make_pair(NOTIFY_SEEK, 20000),
                               std::make_pair(NOTIFY_PLAY_PAUSE, 0), std::make_pair(NOTIFY_SEEK, 45000),
                               std::make_pair(NOTIFY_PLAY_PAUSE, 0)})
        post(notice.first, notice.second);
    HeadlessDesktop::PumpMessages();
    EXPECT_EQ((std::vector<std::string>{"CheckParameters", "StartPlayBack", "TogglePause", "TogglePause", "Seek"}),
              rec->calls);
    EXPECT_EQ(10000, rec->seekTo);
    EXPECT_TRUE(ctrl->WorkPending());

    gate->Open();
    Pump();
    EXPECT_EQ((std::vector<std::string>{"CheckParameters", "StartPlayBack", "TogglePause", "TogglePause", "Seek",
                                        "Seek", "TogglePause"}),
              rec->calls);
    EXPECT_EQ(45000, rec->seekTo);
    EXPECT_TRUE(rec->paused);
    EXPECT_EQ(VIEW_PAUSED, View());
    EXPECT_TRUE(sink.events.empty());
}

// A stop while a device seek hangs returns at once; the adapter is ended
// only after its seek returned, and the seek's return changes nothing.
TEST_F(FacadeAsyncTest, AStopDuringAHangingSeekReturnsAtOnceAndEndsTheAdapterAfterTheSeek) {
    auto gate = std::make_shared<StartGate>();
    factory->nextAdapter.seekGate = gate;
    StartPlaying(MODE_PLAYBACK, 60000);
    auto rec = LastAdapter();
    PostMessageW(ctrl->GetHwnd(), WM_PLAY_NOTIFY, NOTIFY_SEEK, 30000);
    HeadlessDesktop::PumpMessages();
    ASSERT_TRUE(gate->WaitEntered(10000));

    EXPECT_LT(ElapsedMs([&] { EXPECT_EQ(S_OK, ctrl->StopPlayBack()); }), 1000);
    HeadlessDesktop::PumpMessages();
    EXPECT_EQ(VIEW_ENDED, View());
    HeadlessDesktop::PumpUntil([] { return false; }, 200);
    EXPECT_TRUE(rec->alive) << "not ended while its seek runs";
    gate->Open();
    Pump();
    EXPECT_FALSE(rec->alive);
    EXPECT_EQ((std::vector<std::string>{"CheckParameters", "StartPlayBack", "Seek", "EndPlayBack"}), rec->calls);
    ASSERT_EQ(1u, sink.events.size());
    EXPECT_EQ("preview eof", sink.events[0].desc);
    EXPECT_EQ(VIEW_ENDED, View());
}
