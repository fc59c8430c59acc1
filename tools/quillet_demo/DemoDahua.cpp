#include "DemoDahua.h"

#include "DemoRecorder.h"
#include "Diagnostics.h"

bool RunDahuaDemo(const DemoSession& session) {
    DemoRecorder recorder(session, "devsim.log");
    if (!recorder.Start()) return false;
    const std::string script =
        "# Live view and playback of a recorder simulator's channel 1 through the Dahua adapter.\n" +
        recorder.LoginLines("dahua") +
        "# Live view: no bar, just the channel's pictures.\n"
        "move 400 40\n"
        "1 RealPlay\n"
        "wait 1 event 1 20s\n"
        "sleep 1500\n"
        "screenshot " +
        ScriptWord(session.shots + "/8-dahua-live.png") +
        "\n"
        "1 StopRealPlay\n"
        "wait 1 event 2 5s\n"
        "# Playback of twenty recorded seconds, with the bar under the cursor.\n"
        "1 PushParameter begintime \"2024-05-01 10:00:00\"\n"
        "1 PushParameter endtime \"2024-05-01 10:00:20\"\n"
        "1 PlayBack\n"
        "wait 1 event 1 20s\n"
        "move 400 390\n"
        "sleep 2500\n"
        "screenshot " +
        ScriptWord(session.shots + "/9-dahua-playback.png") +
        "\n"
        "1 StopPlayBack\n"
        "wait 1 event 2 5s\n"
        "quit\n";
    const bool complete = RunHostScript(session, "dahua", script, "1x1", "800x450");
    if (!complete) LogError("quillet_demo: the Dahua views did not play as expected");
    LogInfo("quillet_demo: stopping the recorder simulator");
    return complete;
}
