/*
 * Plays one clip through a simulated recorder, first as a live view and then as a recorded time
 * range, with a screenshot of each. A local sink counts the control's events by type, and the
 * waits compare those running totals, so the second view waits for a count of 2. The connection
 * parameters are pushed once and serve both views. A wait that times out does not stop the step;
 * the totals at the end decide the result.
 */
#include "DemoDahua.h"

#include <map>

#include "CQuilletCtrl.h"
#include "Diagnostics.h"
#include "HeadlessDesktop.h"
#include "QuilletWnd.h"
#include "SimulatorProcess.h"

namespace {
constexpr const char* kUser = "demo";
constexpr const char* kPassword = "demo-pass";
constexpr const char* kRecordStart = "2024-05-01T10:00:00";

// The totals are not reset between the views. Reading a type that has not occurred yet adds it
// with a count of 0.
class CountingSink : public QuilletCtrlEventsCallback {
public:
    HRESULT EventAction(LONG eventType, LONG, BSTR) override {
        ++counts[eventType];
        return S_OK;
    }
    std::map<LONG, int> counts;
};

void Push(CQuilletCtrl& ctrl, const std::string& key, const std::string& value) {
    // Each byte becomes one UTF-16 unit, which is right for ASCII text only.
    BSTR k = SysAllocString(std::u16string(key.begin(), key.end()).c_str());
    BSTR v = SysAllocString(std::u16string(value.begin(), value.end()).c_str());
    ctrl.PushParameter(k, v);
    SysFreeString(k);
    SysFreeString(v);
}

}  // namespace

bool RunDahuaDemo(CQuilletCtrl& ctrl, QuilletWnd& wnd, const std::string& clip, const std::string& buildFolder,
                  const std::function<void(const char*)>& screenshot) {
    SimulatorProcess simulator(
        buildFolder + "/bin/devsim",
        {"--account", std::string(kUser) + ":" + kPassword, "--channel", clip + "@" + kRecordStart},
        buildFolder + "/demo-media/devsim.log");
    // Leaving here needs no cleanup of the sink, which is not connected yet.
    if (!simulator.WaitReady(20000)) {
        LogError("quillet_demo: the recorder simulator did not start");
        return false;
    }
    LogInfo("quillet_demo: recorder simulator on 127.0.0.1:", simulator.Port());
    CountingSink sink;
    // The sink is a local, so each way out after this line must pass Unadvise.
    const DWORD cookie = ctrl.Advise(&sink);
    auto pumpUntil = [](const std::function<bool()>& done, DWORD ms) { return HeadlessDesktop::PumpUntil(done, ms); };

    Push(ctrl, "devtype", "dahua");
    Push(ctrl, "devaddress", "127.0.0.1");
    Push(ctrl, "devport", std::to_string(simulator.Port()));
    Push(ctrl, "username", kUser);
    Push(ctrl, "password", kPassword);
    Push(ctrl, "channel", "1");

    // Live view: no bar, just the channel's pictures.
    ctrl.RealPlay();
    pumpUntil([&] { return sink.counts[EVENT_PREVIEW_SUCCESS] >= 1; }, 20000);
    // The condition is never true, so this pumps messages for the full 1.5 s and lets the picture
    // keep updating, which a plain sleep would block.
    pumpUntil([] { return false; }, 1500);
    screenshot("8-dahua-live.png");
    ctrl.StopRealPlay();
    pumpUntil([&] { return sink.counts[EVENT_PREVIEW_EOF] >= 1; }, 5000);

    // Playback of twenty recorded seconds, with the bar under the cursor.
    Push(ctrl, "begintime", "2024-05-01 10:00:00");
    Push(ctrl, "endtime", "2024-05-01 10:00:20");
    ctrl.PlayBack();
    pumpUntil([&] { return sink.counts[EVENT_PREVIEW_SUCCESS] >= 2; }, 20000);
    RECT r{};
    GetWindowRect(wnd.GetHwnd(), &r);
    HeadlessDesktop::MouseMove((r.left + r.right) / 2, r.bottom - 60);
    // Waiting for the slider to move on makes the screenshot show a playback under way, not its
    // first picture.
    pumpUntil([&] { return wnd.Slider().IsWindowVisible() && wnd.Slider().Pos() >= 2000; }, 10000);
    screenshot("9-dahua-playback.png");
    ctrl.StopPlayBack();
    pumpUntil([&] { return sink.counts[EVENT_PREVIEW_EOF] >= 2; }, 5000);
    HeadlessDesktop::MouseMove((r.left + r.right) / 2, r.top + 40);

    ctrl.Unadvise(cookie);
    // Two successes and two ends cover both views; a single error event fails the step even if
    // both played.
    const bool complete =
        sink.counts[EVENT_PREVIEW_SUCCESS] >= 2 && sink.counts[EVENT_PREVIEW_EOF] >= 2 && sink.counts[EVENT_ERROR] == 0;
    if (!complete) LogError("quillet_demo: the Dahua views did not play as expected");
    LogInfo("quillet_demo: stopping the recorder simulator");
    return complete;
}
