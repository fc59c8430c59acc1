/*
 * Shows a live view and then a six second recorded range from a simulated recorder, with a
 * screenshot of each. It connects no sink: progress is read from the caller's running event
 * counts, compared with the values taken before the first start. The live view is stopped by a
 * call, while the playback is left to reach its end. Each phase leaves a flag, and a failed one
 * does not cut the step short.
 */
#include "DemoHik.h"

#include "CQuilletCtrl.h"
#include "Diagnostics.h"
#include "HeadlessDesktop.h"
#include "QuilletWnd.h"
#include "SimulatorProcess.h"
#include "VirtualScreen.h"

namespace {

constexpr const char* kUser = "demo";
constexpr const char* kPassword = "demo-pass";

// Values are widened byte by byte, so they must be ASCII. Both strings are freed here after the
// call.
void Push(CQuilletCtrl& ctrl, const std::u16string& key, const std::string& value) {
    BSTR k = SysAllocString(key.c_str());
    BSTR v = SysAllocString(std::u16string(value.begin(), value.end()).c_str());
    ctrl.PushParameter(k, v);
    SysFreeString(k);
    SysFreeString(v);
}

void Shoot(const DemoHikSetup& setup, const char* name) {
    // Handles waiting messages first, so that pending paints are in the picture. A failed save is
    // logged but does not fail the step.
    HeadlessDesktop::PumpMessages();
    const std::string path = setup.shots + "/" + name;
    if (VirtualScreen::SaveWindowScreenshot(setup.host, path.c_str()) == 0)
        LogInfo("screenshot ", path);
    else
        LogError("quillet_demo: cannot write ", path);
}

}  // namespace

bool DemoHik(const DemoHikSetup& setup) {
    CQuilletCtrl& ctrl = *setup.ctrl;
    QuilletWnd& wnd = *setup.wnd;
    SimulatorProcess simulator(
        setup.buildFolder + "/bin/devsim",
        {"--account", std::string(kUser) + ":" + kPassword, "--channel", setup.clip + "@2024-05-01T10:00:00"},
        setup.buildFolder + "/demo-media/devsim-hik.log");
    if (!simulator.WaitReady(10000)) {
        LogError("quillet_demo: the recorder simulator did not start");
        return false;
    }
    LogInfo("recorder simulator on 127.0.0.1:", simulator.Port());
    Push(ctrl, u"devtype", "hik");
    Push(ctrl, u"devaddress", "127.0.0.1");
    Push(ctrl, u"devport", std::to_string(simulator.Port()));
    Push(ctrl, u"username", kUser);
    Push(ctrl, u"password", kPassword);
    Push(ctrl, u"channel", "1");
    Push(ctrl, u"begintime", "2024-05-01 10:00:00");
    Push(ctrl, u"endtime", "2024-05-01 10:00:06");

    // Events from earlier steps are already in these counts. With 3 successes so far, the live
    // view needs a 4th and the playback a 5th.
    const size_t successes = setup.eventCount(EVENT_PREVIEW_SUCCESS);
    const size_t ends = setup.eventCount(EVENT_PREVIEW_EOF);
    ctrl.RealPlay();
    const bool live =
        HeadlessDesktop::PumpUntil([&] { return setup.eventCount(EVENT_PREVIEW_SUCCESS) > successes; }, 20000);
    // Never true, so it pumps for a full second of live pictures before the screenshot.
    HeadlessDesktop::PumpUntil([] { return false; }, 1000);
    Shoot(setup, "hik-live.png");
    ctrl.StopRealPlay();
    // Handles what the stop has posted before the next run starts.
    HeadlessDesktop::PumpMessages();

    ctrl.PlayBack();
    const bool playback =
        HeadlessDesktop::PumpUntil([&] { return setup.eventCount(EVENT_PREVIEW_SUCCESS) > successes + 1; }, 20000);
    RECT video{};
    GetWindowRect(wnd.GetHwnd(), &video);
    // The cursor goes near the bottom edge to bring up the bar, which the next wait needs to see.
    HeadlessDesktop::MouseMove((video.left + video.right) / 2, video.bottom - 60);
    HeadlessDesktop::PumpUntil([&] { return wnd.Slider().IsWindowVisible() && wnd.Slider().Pos() >= 2000; }, 10000);
    Shoot(setup, "hik-playback.png");
    // The range plays out on its own and ends the run.
    const bool ended =
        HeadlessDesktop::PumpUntil([&] { return setup.eventCount(EVENT_PREVIEW_EOF) > ends + 1; }, 20000);
    HeadlessDesktop::MouseMove((video.left + video.right) / 2, video.top + 40);
    return live && playback && ended;
}
