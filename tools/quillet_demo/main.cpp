// The demo drives the control the way a container does: every step writes a
// line script and runs quillet-host on it, which makes the control by its
// class id from a registry root inside the build folder and scripts it by
// method name through IDispatch, printing every EventAction as one line.
// The demo prepares what the scripts need (the sample clip, a recorder
// simulator it starts and stops by PID, the registered module) and writes
// the screenshots of each state into build/demo-screenshots/.
//
//   quillet_demo [--display] [wall]
//
// wall: the 4 x 4 wall alone. --display: each run is shown in an SDL window
// as well (needs a DISPLAY); afterwards the clip plays in a window that stays
// open until the user closes it.
//
// Exits non-zero when the clip cannot be made or any step's run fails.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "DemoClip.h"
#include "DemoCom.h"
#include "DemoDahua.h"
#include "DemoHik.h"
#include "DemoHostRun.h"
#include "DemoOperator.h"
#include "Diagnostics.h"
#include "ToolUsage.h"

namespace {

// The build folder: the parent of the program's bin/ folder.
std::string BuildFolder() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string exe = n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string("./quillet_demo");
    std::string bin = exe.substr(0, exe.find_last_of('/'));
    return bin.substr(0, bin.find_last_of('/'));
}

// An 8 s test pattern made once with the ffmpeg program and kept.
std::string SampleClip(const std::string& folder) {
    const std::string clip = folder + "/demo-media/sample-8s.mp4";
    struct stat st {};
    if (stat(clip.c_str(), &st) == 0 && st.st_size > 0) return clip;
    const std::string partial = clip + ".part.mp4";
    if (RunProgram({"/usr/bin/ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25",
                    "-t", "8", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "25", partial}) != 0 ||
        std::rename(partial.c_str(), clip.c_str()) != 0)
        return std::string();
    return clip;
}

struct DemoStep {
    const char* name;
    bool (*run)(const DemoSession&);
};

// The steps in order; each is one run of quillet-host (a step of its own
// file, with one line here).
const ToolUsage kUsage("quillet_demo",
                       "usage: quillet_demo [--display] [wall]\n"
                       "  --display  also show each run in an SDL window (needs a DISPLAY)\n"
                       "  wall       the 4x4 wall of views instead of the steps\n");

constexpr DemoStep kSteps[] = {
    {"sample clip", RunClipDemo},
    {"review playback of the sample clip", RunReviewDemo},
    {"Dahua live view and playback", RunDahuaDemo},
    {"Hik live view and playback", RunHikDemo},
    {"two views", RunComDemo},
    {"operator tools", RunOperatorDemo},
};

}  // namespace

int main(int argc, char** argv) {
    DemoSession session;
    bool wall = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--display") == 0) {
            session.display = true;
        } else if (std::strcmp(argv[i], "wall") == 0) {
            wall = true;
        } else if (ToolUsage::IsHelp(argv[i])) {
            return kUsage.Help();
        } else {
            return kUsage.Fault(std::string(argv[i][0] == '-' ? "unknown option " : "unknown argument ") + argv[i]);
        }
    }
    session.build = BuildFolder();
    session.shots = session.build + "/demo-screenshots";
    mkdir(session.shots.c_str(), 0755);
    mkdir((session.build + "/demo-media").c_str(), 0755);
    LogInfo("screenshots go to ", session.shots);
    if (!RegisterModule(session.build)) return 1;
    if (wall) return RunWallDemo(session) ? 0 : 1;

    session.clip = SampleClip(session.build);
    if (session.clip.empty()) {
        LogError("quillet_demo: cannot make the sample clip with ffmpeg");
        return 1;
    }
    bool complete = true;
    for (const DemoStep& step : kSteps) {
        LogInfo("quillet_demo: step: ", step.name);
        if (!step.run(session)) {
            LogError("quillet_demo: the step '", step.name, "' failed");
            complete = false;
        }
    }
    if (session.display && !RunInteractiveClip(session)) complete = false;
    return complete ? 0 : 1;
}
