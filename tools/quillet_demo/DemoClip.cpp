#include "DemoClip.h"

#include "DemoShapes.h"
#include "Diagnostics.h"

namespace {
// The single view fills the window at the screen's origin, so screen
// points are points of the video window. The bar shows while the cursor is
// in the lower half of a playing view; its play button is the 24 x 24
// square 10 pixels from the left and 8 from the bottom.
constexpr const char* kSize = "800x450";
const std::string kAbove = "move 400 40\n";
constexpr const char* kOverBar = "move 400 390\n";
constexpr const char* kClickPlayButton = "click 22 430\n";

std::string Shot(const DemoSession& session, const char* name) {
    return "screenshot " + ScriptWord(session.shots + "/" + name) + "\n";
}
}  // namespace

bool RunClipDemo(const DemoSession& session) {
    // Events: 1 the first picture, 2 the end (or a stop). The bar shows and
    // hides at its ticks, once a second.
    std::string script = "# The sample clip from idle to its end.\n";
    script += kAbove + Shot(session, "1-idle.png");
    script += "1 PushParameter url " + ScriptWord(session.clip) + "\n1 PlayVod\n";
    script += Shot(session, "2-connecting.png");
    script += "wait 1 event 1 20s\n";
    script += kOverBar + std::string("sleep 2500\n") + Shot(session, "3-playing.png");
    script += ShapesScript(session.shots);
    script += "# Pause with the bar's play button, then go on.\n";
    script += kOverBar + std::string("sleep 1500\n") + kClickPlayButton + "sleep 600\n";
    script += Shot(session, "4-paused.png") + kClickPlayButton;
    script += "wait 1 event 2 30s\n";
    script += kAbove + std::string("sleep 1200\n") + Shot(session, "5-ended.png");
    script += "quit\n";
    return RunHostScript(session, "clip", script, "1x1", kSize);
}

bool RunReviewDemo(const DemoSession& session) {
    // Events: 1 the first picture, 30 the speed changed, 2 the end.
    std::string script = "# The sample clip at 4x, three single pictures, a seek from the script.\n";
    script += kAbove + std::string("1 PushParameter url ") + ScriptWord(session.clip) + "\n1 PlayVod\n";
    // The bar shows at its next tick while the cursor is over it: it is up
    // before the clip (8 s) speeds up, so the pause comes well before the end.
    script += "wait 1 event 1 20s\n" + std::string(kOverBar) + "sleep 1500\n";
    script += "1 SetPlaySpeed 2\nwait 1 event 30 5s\n1 GetPlaySpeed\nsleep 500\n" + Shot(session, "10-review-4x.png");
    script += "# Pause with the bar's play button, then step.\n";
    script += std::string(kClickPlayButton) + "sleep 400\n" + kAbove;
    script += "1 StepFrame\nsleep 300\n1 StepFrame\nsleep 300\n1 StepFrame\nsleep 300\n";
    script += Shot(session, "11-review-stepped.png");
    script += "1 SeekTo 2000\nwait 1 event 2 30s\nquit\n";
    return RunHostScript(session, "review", script, "1x1", kSize);
}

bool RunInteractiveClip(const DemoSession& session) {
    LogInfo(
        "quillet_demo: the clip plays in a window left open: click the bar, double-click for full screen, close "
        "it to quit");
    return RunHostScript(session, "interactive",
                         "1 PushParameter url " + ScriptWord(session.clip) + "\n1 PlayVod\nwait 1 event 1 20s\n", "1x1",
                         kSize);
}
