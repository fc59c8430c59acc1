#include "DemoOperator.h"

namespace {
// A 4:3 window for the 16:9 clip, so that fit shows its bars.
constexpr const char* kSize = "800x600";

std::string Shot(const DemoSession& session, const char* name) {
    return "sleep 300\nscreenshot " + ScriptWord(session.shots + "/" + name) + "\n";
}
}  // namespace

bool RunOperatorDemo(const DemoSession& session) {
    // Events: 1 the first picture, 20 the snapshot, 21 and 22 the recording
    // started and stopped, 25 each zoom.
    std::string script = "# Operator tools: snapshot, recording, zoom, aspect.\n";
    script += "1 PushParameter url " + ScriptWord(session.clip) + "\n1 PlayVod\nwait 1 event 1 20s\n";
    script += "1 CapturePicture " + ScriptWord(session.shots + "/10-snapshot.png") + "\nwait 1 event 20 5s\n";
    script += "1 StartRecord " + ScriptWord(session.build + "/demo-media/recording.mp4") + "\nwait 1 event 21 5s\n";
    script += "# Zoom into the upper left by a drag, further by the wheel, back by a right click.\n";
    script += "1 SetZoomMode 1\ndrag 60 40 420 300\nwait 1 event 25 5s\n" + Shot(session, "11-zoomed.png");
    script += "wheel 240 170 2\nwait 1 event 25 5s\n" + Shot(session, "12-wheel.png");
    script += "rclick 400 100\nwait 1 event 25 5s\n";
    script += "1 SetAspectMode 1\n" + Shot(session, "13-fit.png") + "1 SetAspectMode 0\n1 SetZoomMode 0\n";
    script += "# 5 s of recording in all.\nsleep 3200\n1 StopRecord\nwait 1 event 22 10s\nquit\n";
    return RunHostScript(session, "operator", script, "1x1", kSize);
}
