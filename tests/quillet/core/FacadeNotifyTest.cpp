// The notice handler: every transition of the view state, driven only by
// posted notify codes and method calls.
#include "FacadeFixture.h"

using namespace facadetest;

// Walks the control's view state machine from idle to ended or failed. Each test sends notify
// codes through the message loop with Post, then reads three records: the view state kept by the
// fake video window, the calls made on the fake adapter, and the events that reached the sink. The
// codes only have an effect in fitting states, so a test first brings the run to the right one,
// mostly with StartPlaying. Parameters pushed with Push stay stored in the control and are read
// again by a replay or retry.
class FacadeNotifyTest : public FacadeFixture {};

TEST_F(FacadeNotifyTest, LiveRunConnectsPlaysPausesAndEnds) {
    Push(u"devtype", u"hik");
    ASSERT_EQ(S_OK, ctrl->RealPlay());
    // Starts at -1 so that the 0 checked below proves that a refused call still writes its output.
    LONG width = -1;
    EXPECT_EQ(S_FALSE, ctrl->VideoWidth(&width));
    EXPECT_EQ(0, width);
    Pump();
    ASSERT_EQ(VIEW_CONNECTING, View());
    auto rec = LastAdapter();
    // The adapter knows its size before the first picture, so the refusals that follow come from
    // the view state and not from a missing size.
    rec->width = 1920;
    rec->height = 1080;
    EXPECT_EQ(S_FALSE, ctrl->VideoHeight(&width));  // no picture yet
    EXPECT_EQ(0, width);

    Post(NOTIFY_FIRST_FRAME, 0);
    EXPECT_EQ(VIEW_PLAYING, View());
    EXPECT_EQ(0, factory->window->playStatePaused);
    EXPECT_TRUE(factory->window->progressStarts.empty());  // live view: no progress display
    ASSERT_EQ(1u, sink.events.size());
    EXPECT_EQ(EVENT_PREVIEW_SUCCESS, sink.events[0].type);
    EXPECT_EQ("preview success", sink.events[0].desc);
    EXPECT_EQ(S_OK, ctrl->VideoWidth(&width));
    EXPECT_EQ(1920, width);
    EXPECT_EQ(S_OK, ctrl->VideoHeight(&width));
    EXPECT_EQ(1080, width);

    Post(NOTIFY_PLAY_PAUSE);
    EXPECT_EQ(VIEW_PAUSED, View());
    EXPECT_TRUE(rec->paused);
    // A paused run still shows a picture, so its size stays available.
    EXPECT_EQ(S_OK, ctrl->VideoWidth(&width));
    Post(NOTIFY_REDRAW);
    EXPECT_TRUE(rec->Called("Redraw"));
    Post(NOTIFY_PLAY_PAUSE);
    EXPECT_EQ(VIEW_PLAYING, View());
    EXPECT_FALSE(rec->paused);

    // The value posted with the end notice is handed on to the video window as the final progress,
    // here 4321.
    Post(NOTIFY_END, 4321);
    EXPECT_FALSE(rec->alive);
    EXPECT_EQ(VIEW_ENDED, View());
    EXPECT_EQ(4321, factory->window->endProgress);
    ASSERT_EQ(2u, sink.events.size());
    EXPECT_EQ(EVENT_PREVIEW_EOF, sink.events[1].type);
    EXPECT_EQ("preview eof", sink.events[1].desc);
    EXPECT_EQ(S_FALSE, ctrl->VideoWidth(&width));
    EXPECT_EQ(0, width);
}

// The duration sent with the first picture decides whether progress starts, not the mode: a URL
// run with 5000 starts it and one with 0 does not. The pushed begin time is stored for all cases,
// yet only the playback run passes it on; the URL run passes an empty text.
TEST_F(FacadeNotifyTest, ProgressStartsForPlaybackAndUrlRunsOnly) {
    Push(u"begintime", u"2020-09-08 10:20:30");
    struct Case {
        enPlayMode mode;
        LPARAM duration;
        size_t starts;
        const char* beginTime;
    };
    const Case cases[] = {
        {MODE_PLAYBACK, 60000, 1, "2020-09-08 10:20:30"},
        {MODE_VOD, 5000, 1, ""},
        {MODE_REALPLAY, 0, 0, ""},
        {MODE_VOD, 0, 0, ""},  // a URL without duration
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // All cases share one video window, so entries of the previous case would spoil the count.
        factory->window->progressStarts.clear();
        StartPlaying(c.mode, c.duration);
        ASSERT_EQ(c.starts, factory->window->progressStarts.size());
        if (c.starts) {
            EXPECT_EQ(static_cast<int>(c.duration), factory->window->progressStarts[0].first);
            EXPECT_EQ(c.beginTime, factory->window->progressStarts[0].second);
        }
        // Progress values reach the window even in the two cases where no progress display was
        // started.
        Post(NOTIFY_PROGRESS, 2000);
        EXPECT_EQ(2000, factory->window->progress);
        // A start is refused while a run is playing, so each case has to end its run. StopPlayVod
        // does this for the other modes too.
        ctrl->StopPlayVod();
        Pump();
    }
}

TEST_F(FacadeNotifyTest, SeekResumesAPausedRunFirst) {
    StartPlaying(MODE_VOD, 60000);
    auto rec = LastAdapter();
    Post(NOTIFY_SEEK, 1500);
    // The exact list shows that seeking in a playing run adds no resume or other call before Seek.
    EXPECT_EQ((std::vector<std::string>{"CheckParameters", "StartRealPlay", "Seek"}), rec->calls);
    EXPECT_EQ(1500, rec->seekTo);

    Post(NOTIFY_PLAY_PAUSE);
    ASSERT_EQ(VIEW_PAUSED, View());
    // Set by hand so that the 0 expected below can only come from the seek.
    factory->window->playStatePaused = 1;
    Post(NOTIFY_SEEK, 30000);
    EXPECT_FALSE(rec->paused);
    EXPECT_EQ(0, factory->window->playStatePaused);
    EXPECT_EQ(30000, rec->seekTo);
    EXPECT_EQ(VIEW_PAUSED, View());  // the view state is left as it was
}

TEST_F(FacadeNotifyTest, ReplayAfterTheEndRestartsTheLastModeWithCurrentParameters) {
    StartPlaying(MODE_PLAYBACK, 60000);
    Post(NOTIFY_END, 60000);
    ASSERT_EQ(VIEW_ENDED, View());
    sink.events.clear();

    // Pushed after the run has ended, so a Dahua adapter proves that the replay reads the
    // parameters anew, while StartPlayBack proves that the mode was remembered.
    Push(u"devtype", u"dahua");
    Post(NOTIFY_PLAY_PAUSE);
    ASSERT_EQ(2u, factory->adapters.size());
    auto replay = LastAdapter();
    EXPECT_EQ(ADAPTER_DAHUA, replay->kind);
    EXPECT_TRUE(replay->Called("StartPlayBack"));
    EXPECT_TRUE(replay->alive);
    EXPECT_EQ(VIEW_CONNECTING, View());

    // A replay that fails reports like a start by the host.
    Post(NOTIFY_END, 0);
    // Settings in nextAdapter apply to adapters made later, so this must come before the notice
    // that triggers the replay.
    factory->nextAdapter.startResult = -1;
    sink.events.clear();
    Post(NOTIFY_PLAY_PAUSE);
    EXPECT_EQ(VIEW_FAILED, View());
    ASSERT_EQ(1u, sink.events.size());
    EXPECT_EQ("play back error", sink.events[0].desc);

    // The retry button restarts it too.
    factory->nextAdapter.startResult = 0;
    Post(NOTIFY_RETRY);
    EXPECT_EQ(VIEW_CONNECTING, View());
    EXPECT_TRUE(LastAdapter()->alive);
    EXPECT_TRUE(LastAdapter()->Called("StartPlayBack"));
}

TEST_F(FacadeNotifyTest, RetryGoesThroughTheStartGate) {
    // Without a known mode there is nothing to restart.
    Post(NOTIFY_RETRY);
    EXPECT_TRUE(factory->adapters.empty());
    EXPECT_EQ(VIEW_IDLE, View());

    StartPlaying(MODE_VOD);
    auto running = LastAdapter();
    // While the run is playing the retry meets the same refusal as a start by the host: no second
    // adapter is made and the first goes on.
    Post(NOTIFY_RETRY);
    EXPECT_EQ(1u, factory->adapters.size());
    EXPECT_TRUE(running->alive);
    EXPECT_EQ(VIEW_PLAYING, View());
}

// A live stream that goes away shows as failed while its source reconnects;
// its next picture makes it live again with a new "preview success".
TEST_F(FacadeNotifyTest, SignalLostShowsFailedUntilPicturesFlowAgain) {
    StartPlaying(MODE_VOD);
    auto live = LastAdapter();
    sink.events.clear();
    // Unlike NOTIFY_START_FAILED, this changes the view without an event and keeps the run able to
    // recover on the same adapter.
    Post(NOTIFY_SIGNAL_LOST);
    EXPECT_EQ(VIEW_FAILED, View());
    EXPECT_TRUE(sink.events.empty());
    EXPECT_TRUE(live->alive);
    Post(NOTIFY_FIRST_FRAME, 0);
    EXPECT_EQ(VIEW_PLAYING, View());
    ASSERT_EQ(1u, sink.events.size());
    EXPECT_EQ(EVENT_PREVIEW_SUCCESS, sink.events[0].type);
    EXPECT_TRUE(live->alive);
}

TEST_F(FacadeNotifyTest, LostStreamFailsWithStreamLostAndKeepsTheAdapterUntilRetry) {
    StartPlaying(MODE_VOD, 60000);
    auto lost = LastAdapter();
    sink.events.clear();
    Post(NOTIFY_START_FAILED);
    EXPECT_EQ(VIEW_FAILED, View());
    ASSERT_EQ(1u, sink.events.size());
    EXPECT_EQ(EVENT_ERROR, sink.events[0].type);
    EXPECT_EQ("stream lost", sink.events[0].desc);
    EXPECT_TRUE(lost->alive);

    // The play button does not toggle the dead source into "playing".
    Post(NOTIFY_PLAY_PAUSE);
    EXPECT_EQ(VIEW_FAILED, View());
    EXPECT_FALSE(lost->Called("TogglePause"));

    // A failed view does not block a start, so the retry passes and its start replaces the adapter
    // that was kept until now.
    Post(NOTIFY_RETRY);
    EXPECT_FALSE(lost->alive);
    EXPECT_EQ(VIEW_CONNECTING, View());
    EXPECT_TRUE(LastAdapter()->alive);
}

TEST_F(FacadeNotifyTest, PlayButtonBeforeAnyRunAndUnknownCodesDoNothing) {
    for (int code : {static_cast<int>(NOTIFY_PLAY_PAUSE), 884, 887, 892, 900, 904, 0, -1})
        Post(code, 5);
    Post(NOTIFY_SEEK, 10);
    Post(NOTIFY_REDRAW);
    EXPECT_EQ(VIEW_IDLE, View());
    EXPECT_TRUE(factory->adapters.empty());
    EXPECT_TRUE(sink.events.empty());
    // Stronger than the idle check above: the handler did not even set the same state again.
    EXPECT_EQ(0, factory->window->Count("SetViewState"));
}

TEST_F(FacadeNotifyTest, VersionIsTheSameInEveryState) {
    auto version = [this] {
        BSTR text = nullptr;
        EXPECT_EQ(S_OK, ctrl->GetVersion(&text));
        // The text is copied by its stored length before the BSTR is freed, because the caller
        // owns what GetVersion returns.
        std::u16string value(text, SysStringLen(text));
        SysFreeString(text);
        return value;
    };
    EXPECT_EQ(u"1.0.10.20200908", version());
    StartPlaying(MODE_VOD);
    EXPECT_EQ(u"1.0.10.20200908", version());
    ctrl->DestroyControlWindow();
    EXPECT_EQ(u"1.0.10.20200908", version());
    EXPECT_EQ(S_FALSE, ctrl->GetVersion(nullptr));
}
