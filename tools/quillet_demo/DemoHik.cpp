#include "DemoHik.h"

#include "DemoRecorder.h"
#include "Diagnostics.h"

bool RunHikDemo(const DemoSession& session) {
    DemoRecorder recorder(session, "devsim-hik.log");
    if (!recorder.Start()) return false;
    const std::string script = "# Live view and playback of six recorded seconds through the Hik adapter.\n" +
                               recorder.LoginLines("hik") +
                               "1 PushParameter begintime \"2024-05-01 10:00:00\"\n"
                               "1 PushParameter endtime \"2024-05-01 10:00:06\"\n"
                               "move 400 40\n"
                               "1 RealPlay\n"
                               "wait 1 event 1 20s\n"
                               "sleep 1000\n"
                               "screenshot " +
                               ScriptWord(session.shots + "/hik-live.png") +
                               "\n"
                               "1 StopRealPlay\n"
                               "wait 1 event 2 5s\n"
                               "1 PlayBack\n"
                               "wait 1 event 1 20s\n"
                               "move 400 390\n"
                               "sleep 2500\n"
                               "screenshot " +
                               ScriptWord(session.shots + "/hik-playback.png") +
                               "\n"
                               "# The range plays out on its own and ends the run.\n"
                               "wait 1 event 2 20s\n"
                               "move 400 40\n"
                               "quit\n";
    const bool complete = RunHostScript(session, "hik", script, "1x1", "800x450");
    if (!complete) LogError("quillet_demo: the Hik views did not play as expected");
    return complete;
}
