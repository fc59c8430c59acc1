// Start and stop sequences of the control: which adapter is made, what it is
// asked, and how every failure is reported.
#include "FacadeFixture.h"

using namespace facadetest;

namespace {
// Covers a run from the start method to the deletion of its adapter. A start takes the stored
// parameters, gets an adapter from the factory, has it check them and then starts it on another
// thread, so failures before that point are returned and fired at once while a failed start
// arrives through the message loop. A stop ends the adapter inside the call, and the ended view
// and the eof event follow once messages are pumped. Tests therefore check some results before the
// pump and others after it.
HRESULT Start(CQuilletCtrl& ctrl, enPlayMode mode) {
    switch (mode) {
    case MODE_REALPLAY:
        return ctrl.RealPlay();
    case MODE_PLAYBACK:
        return ctrl.PlayBack();
    default:
        return ctrl.PlayVod();
    }
}
}  // namespace

class FacadeStartTest : public FacadeFixture {};

TEST_F(FacadeStartTest, EachModeMakesItsAdapterChecksAndStartsIt) {
    struct Case {
        enPlayMode mode;
        const char16_t* devtype;
        enAdapterKind kind;
        int checkPlayback;
        const char* start;
    };
    // The device type is compared without regard to case, so "HiK" and "DAHUA" match. The playback
    // flag of the check is 1 for playback alone, and a URL run is started with the live method.
    const Case cases[] = {
        {MODE_REALPLAY, u"hik", ADAPTER_HIK, 0, "StartRealPlay"},
        {MODE_REALPLAY, u"HiK", ADAPTER_HIK, 0, "StartRealPlay"},
        {MODE_PLAYBACK, u"DAHUA", ADAPTER_DAHUA, 1, "StartPlayBack"},
        {MODE_VOD, u"nonsense", ADAPTER_VOD, 0, "StartRealPlay"},  // "devtype" plays no part
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        ASSERT_EQ(S_OK, Push(u"devtype", c.devtype));
        // No stop is needed between cases: a run that is still connecting does not block the next
        // start but is replaced by it.
        ASSERT_EQ(S_OK, Start(*ctrl, c.mode));
        // The adapter is started on another thread, so its recorded calls are complete only after
        // pumping.
        Pump();
        auto rec = LastAdapter();
        ASSERT_TRUE(rec);
        EXPECT_EQ(c.kind, rec->kind);
        // The adapter's notices go to a window of this run, inside the control's.
        EXPECT_NE(ctrl->GetHwnd(), rec->notifyWnd);
        EXPECT_EQ(ctrl->GetHwnd(), GetParent(rec->notifyWnd));
        EXPECT_EQ((std::vector<std::string>{"CheckParameters", c.start}), rec->calls);
        EXPECT_EQ(c.checkPlayback, rec->checkPlayback);
        // The adapter draws into the video window but reports to a different one.
        EXPECT_EQ(factory->window->hwnd, rec->startWnd);
        EXPECT_TRUE(rec->alive);
        EXPECT_EQ(VIEW_CONNECTING, View());
        EXPECT_TRUE(sink.events.empty());
    }
    // Each start replaced the adapter before it.
    for (size_t i = 0; i + 1 < factory->adapters.size(); ++i)
        EXPECT_FALSE(factory->adapters[i]->alive);
}

// The control ends a run through the adapter's own stop before it deletes
// the adapter, whichever way the run ends.
TEST_F(FacadeStartTest, EveryRunIsEndedByItsOwnStopBeforeTheAdapterIsDeleted) {
    struct Case {
        enPlayMode mode;
        const char* end;
        HRESULT (CQuilletCtrl::*stop)();
    };
    // The end call has to match the start call, not the stop method: a URL run starts with
    // StartRealPlay and so ends with EndRealPlay.
    const Case cases[] = {
        {MODE_REALPLAY, "EndRealPlay", &CQuilletCtrl::StopRealPlay},
        {MODE_PLAYBACK, "EndPlayBack", &CQuilletCtrl::StopPlayBack},
        {MODE_VOD, "EndRealPlay", &CQuilletCtrl::StopPlayVod},
    };
    ASSERT_EQ(S_OK, Push(u"devtype", u"hik"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        // Ended by its stop method.
        ASSERT_EQ(S_OK, Start(*ctrl, c.mode));
        auto stopped = LastAdapter();
        // The inner parentheses are required, because a call binds tighter than the member pointer
        // operator.
        ASSERT_EQ(S_OK, ((*ctrl).*c.stop)());
        Pump();
        EXPECT_FALSE(stopped->alive);
        ASSERT_FALSE(stopped->calls.empty());
        // Being the last entry, the end call was followed by no other recorded call on this
        // adapter.
        EXPECT_EQ(c.end, stopped->calls.back());
        // Ended by the next start replacing it.
        ASSERT_EQ(S_OK, Start(*ctrl, c.mode));
        auto replaced = LastAdapter();
        // The first run is still connecting here, so this start replaces it and must end it the
        // same way a stop does.
        ASSERT_EQ(S_OK, Start(*ctrl, c.mode));
        Pump();
        EXPECT_FALSE(replaced->alive);
        EXPECT_EQ(c.end, replaced->calls.back());
        ASSERT_EQ(S_OK, ((*ctrl).*c.stop)());
        Pump();
    }
}

TEST_F(FacadeStartTest, EveryFailureReturnsFalseFiresItsTextAndShowsFailed) {
    // A result of 0 means success and -1 failure. With available set to false the factory yields
    // no adapter, and adapterMade tells failures before the factory made one from those after it.
    struct Case {
        const char* name;
        enPlayMode mode;
        const char16_t* devtype;  // nullptr: not pushed
        int checkResult;
        int startResult;
        bool available;
        const char* text;
        bool adapterMade;
        // The adapter's start failed on the starter thread: the method had
        // returned S_OK, the failure arrives through the message loop.
        bool fromMessageLoop = false;
    };
    // The device type is taken as it is, so a trailing blank makes it unknown. URL runs need no
    // device type, and all their failures carry "parameter error", even a failed start, whereas
    // live and playback runs have their own text for that.
    const Case cases[] = {
        {"no devtype", MODE_REALPLAY, nullptr, 0, 0, true, "parameter error", false},
        {"empty devtype", MODE_PLAYBACK, u"", 0, 0, true, "parameter error", false},
        {"devtype with a blank", MODE_REALPLAY, u"hik ", 0, 0, true, "parameter error", false},
        {"unknown devtype", MODE_REALPLAY, u"sony", 0, 0, true, "parameter error", false},
        {"live check failed", MODE_REALPLAY, u"hik", -1, 0, true, "parameter error", true},
        {"playback check failed", MODE_PLAYBACK, u"dahua", -1, 0, true, "parameter error", true},
        {"url check failed", MODE_VOD, nullptr, -1, 0, true, "parameter error", true},
        {"live start failed", MODE_REALPLAY, u"hik", 0, -1, true, "realplay error", true, true},
        {"playback start failed", MODE_PLAYBACK, u"hik", 0, -1, true, "play back error", true, true},
        {"url start failed", MODE_VOD, nullptr, 0, -1, true, "parameter error", true, true},
        {"device adapter not available", MODE_REALPLAY, u"hik", 0, 0, false, "realplay error", false},
        {"url adapter not available", MODE_VOD, nullptr, 0, 0, false, "parameter error", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh control for each case, since a device type pushed by an earlier case would stay
        // stored and hide the missing one.
        BareControl bare;
        FakeFactory* f = bare.factory;
        f->nextAdapter.checkResult = c.checkResult;
        f->nextAdapter.startResult = c.startResult;
        f->adapterAvailable = c.available;
        RecordingSink& events = bare.sink;
        CQuilletCtrl& control = *bare.ctrl;
        ASSERT_NE(nullptr, control.CreateControlWindow(host, RECT{0, 0, 320, 240}));
        if (c.devtype) PushParam(control, u"devtype", c.devtype);

        EXPECT_EQ(c.fromMessageLoop ? S_OK : S_FALSE, Start(control, c.mode));
        if (c.fromMessageLoop) {
            EXPECT_TRUE(events.events.empty());
            // Waits for both the event and the end of background work, because the adapter is
            // checked as gone right after. If the time runs out, the count below fails.
            HeadlessDesktop::PumpUntil([&] { return !events.events.empty() && !control.WorkPending(); }, 10000);
        }
        // A refused start fires its event inside the method and the adapter is already gone.
        ASSERT_EQ(1u, events.events.size());
        EXPECT_EQ(EVENT_ERROR, events.events[0].type);
        EXPECT_EQ(0, events.events[0].value);
        EXPECT_EQ(c.text, events.events[0].desc);
        EXPECT_EQ(c.adapterMade, !f->adapters.empty());
        for (auto& rec : f->adapters)
            EXPECT_FALSE(rec->alive);
        Pump();
        EXPECT_EQ(VIEW_FAILED, f->window->viewState);
        // Counted again after the pump, to catch a second report of the same failure arriving
        // late.
        EXPECT_EQ(1u, events.events.size());
    }
}

TEST_F(FacadeStartTest, PushParameterRejectsNullsAndReadsUpToTheFirstNul) {
    // A null key or value is refused without an event; the parameter error below comes from the
    // start.
    EXPECT_EQ(S_FALSE, Push(nullptr, u"hik"));
    EXPECT_EQ(S_FALSE, Push(u"devtype", nullptr));
    EXPECT_EQ(S_FALSE, ctrl->RealPlay());  // nothing was stored
    ASSERT_EQ(1u, sink.events.size());
    EXPECT_EQ("parameter error", sink.events[0].desc);

    // A key with a capital letter is another key.
    EXPECT_EQ(S_OK, Push(u"Devtype", u"hik"));
    EXPECT_EQ(S_FALSE, ctrl->RealPlay());

    const char16_t key[] = u"devtype\0junk";
    const char16_t value[] = u"dahua\0hik";
    // A BSTR carries its own length, so the zero inside is kept: 7 + 1 + 4 = 12 units for the key
    // and 5 + 1 + 3 = 9 for the value. The control reads only "devtype" and "dahua".
    BSTR k = SysAllocStringLen(key, 12), v = SysAllocStringLen(value, 9);
    EXPECT_EQ(S_OK, ctrl->PushParameter(k, v));
    SysFreeString(k);
    SysFreeString(v);
    EXPECT_EQ(S_OK, ctrl->RealPlay());
    EXPECT_EQ(ADAPTER_DAHUA, LastAdapter()->kind);

    // A second push of the key replaces the value.
    Push(u"devtype", u"hik");
    Pump();
    // Allowed although a run exists, because no first picture has arrived and the run is still
    // connecting.
    EXPECT_EQ(S_OK, ctrl->RealPlay());
    EXPECT_EQ(ADAPTER_HIK, LastAdapter()->kind);
}

TEST_F(FacadeStartTest, StopAlwaysEndsInEndedAndFiresEof) {
    // Nothing running.
    EXPECT_EQ(S_OK, ctrl->StopRealPlay());
    Pump();
    EXPECT_EQ(VIEW_ENDED, View());
    ASSERT_EQ(1u, sink.events.size());
    EXPECT_EQ(EVENT_PREVIEW_EOF, sink.events[0].type);
    EXPECT_EQ("preview eof", sink.events[0].desc);

    // Any stop method stops a run of any mode: the adapter goes at once, the
    // bar is hidden and drawing ends.
    StartPlaying(MODE_VOD);
    factory->window->drawMode = DrawModeRect;
    // Only the difference counts, as the bar may have been hidden earlier in the test.
    int hides = factory->window->Count("HideBar");
    EXPECT_EQ(S_OK, ctrl->StopPlayBack());
    // Checked before the pump: hiding the bar and ending the drawing happen inside the stop call.
    EXPECT_EQ(hides + 1, factory->window->Count("HideBar"));
    EXPECT_EQ(DrawModeNone, factory->window->drawMode);
    Pump();
    EXPECT_FALSE(LastAdapter()->alive);
    EXPECT_EQ(VIEW_ENDED, View());
    EXPECT_EQ(0, factory->window->endProgress);
    // One event although the first stop fired too, because StartPlaying leaves the sink empty.
    ASSERT_EQ(1u, sink.events.size());
    EXPECT_EQ("preview eof", sink.events[0].desc);
}

TEST_F(FacadeStartTest, SecondStartBeforeAnyMessageReplacesThePendingAdapter) {
    Push(u"devtype", u"hik");
    EXPECT_EQ(S_OK, ctrl->RealPlay());
    EXPECT_EQ(S_OK, ctrl->RealPlay());
    // Both adapters exist before any message is handled. Replacing the first must not report an
    // end, so the sink is still empty after the pump.
    ASSERT_EQ(2u, factory->adapters.size());
    Pump();
    EXPECT_FALSE(factory->adapters[0]->alive);
    EXPECT_EQ(VIEW_CONNECTING, View());
    EXPECT_TRUE(factory->adapters[1]->alive);
    EXPECT_TRUE(sink.events.empty());
}

TEST_F(FacadeStartTest, StartWhilePlayingOrPausedIsRefusedAndTheRunGoesOn) {
    StartPlaying(MODE_REALPLAY);
    auto running = LastAdapter();
    // The same run is tested twice, first playing and then paused, so nothing in the first pass
    // may disturb it.
    for (int state : {VIEW_PLAYING, VIEW_PAUSED}) {
        if (state == VIEW_PAUSED) {
            Post(NOTIFY_PLAY_PAUSE);
            ASSERT_EQ(VIEW_PAUSED, View());
        }
        // A refusal differs from a failure: both return S_FALSE, but here no error is fired and
        // the view does not change.
        EXPECT_EQ(S_FALSE, ctrl->RealPlay());
        EXPECT_EQ(S_FALSE, ctrl->PlayBack());
        EXPECT_EQ(S_FALSE, ctrl->PlayVod());
        Pump();
        EXPECT_EQ(state, View());
        EXPECT_TRUE(running->alive);
        EXPECT_EQ(1u, factory->adapters.size());
        EXPECT_TRUE(sink.events.empty());
    }
}

TEST_F(FacadeStartTest, VideoWindowIsAChildCoveringTheControl) {
    HWND video = factory->window->hwnd;
    EXPECT_EQ(ctrl->GetHwnd(), factory->window->notifyWnd);
    EXPECT_EQ(ctrl->GetHwnd(), GetParent(video));
    EXPECT_TRUE(IsWindowVisible(video));
    // The video window has to follow the control's size. Both rectangles below are in screen
    // coordinates, so they compare directly although one window is inside the other.
    MoveWindow(ctrl->GetHwnd(), 10, 10, 640, 360, TRUE);
    Pump();
    RECT rect{};
    GetWindowRect(video, &rect);
    RECT control{};
    GetWindowRect(ctrl->GetHwnd(), &control);
    EXPECT_EQ(control.left, rect.left);
    EXPECT_EQ(control.top, rect.top);
    EXPECT_EQ(640, rect.right - rect.left);
    EXPECT_EQ(360, rect.bottom - rect.top);
}

TEST_F(FacadeStartTest, WindowDestructionDeletesVideoWindowAndAdapterQuietly) {
    StartPlaying(MODE_VOD);
    // The records of the adapter and the window outlive the objects they describe, so alive can
    // still be read after the deletion. The handle is copied beforehand for the same reason.
    auto rec = LastAdapter();
    auto window = factory->window;
    HWND video = window->hwnd;
    ctrl->DestroyControlWindow();
    Pump();
    EXPECT_FALSE(rec->alive);
    EXPECT_FALSE(window->alive);
    EXPECT_FALSE(IsWindow(video));
    EXPECT_EQ(nullptr, ctrl->GetHwnd());
    Pump();
    // Unlike a stop, destroying the window fires no eof event, not even after a second pump.
    EXPECT_TRUE(sink.events.empty());
}
