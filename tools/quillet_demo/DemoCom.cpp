/*
 * Runs the control in a separate quillet-host process, driven by a script file written just
 * before. Both demos first register the module, then write the script, spawn the host and take its
 * exit status as the result. The registry root travels through the environment: RegisterModule
 * sets it in this process, and the children inherit it. The wall demo also makes its clips and
 * keeps a recorder simulator running while the host plays. The helpers have internal linkage, so a
 * change here does not reach the functions of the same name in DemoHostRun.cpp.
 */
#include "DemoCom.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "Diagnostics.h"
#include "SimulatorProcess.h"

extern char** environ;

namespace {

// Runs the program (no shell) and waits for it; its exit status or -1.
int RunProgram(const std::vector<std::string>& argv) {
    // These pointers borrow the strings of argv, which outlives the call. The cast only meets the
    // signature of posix_spawn.
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    // The argument array must end with a null pointer.
    args.push_back(nullptr);
    std::fflush(stdout);  // our lines before the child's
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    // A child killed by a signal has no exit status and also gives -1, which no real status (0 to
    // 255) can equal.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Registers the module into the build's registry root (unless the
// environment names another).
bool RegisterModule(const std::string& build) {
    // The final 0 keeps a value that is already set, so a second call changes nothing.
    setenv("QUILLET_REGISTRY_ROOT", (build + "/registry").c_str(), 0);
    LogInfo("COM: registering lib/libquillet.so into ", std::getenv("QUILLET_REGISTRY_ROOT"));
    if (RunProgram({build + "/bin/regsvr", "/s", build + "/lib/libquillet.so"}) == 0) return true;
    LogError("quillet_demo: regsvr failed");
    return false;
}

// A 6 s test pattern in the hue of view `view`, made once and kept.
std::string WallClip(const std::string& build, int view) {
    const std::string clip = build + "/demo-media/wall-" + std::to_string(view) + ".mp4";
    // A file that can be opened counts as finished, so changed ffmpeg settings take effect only
    // after the old clips are deleted.
    std::ifstream existing(clip);
    if (existing.good()) return clip;
    // ffmpeg writes under another name and the rename follows its success, so an interrupted run
    // leaves no half clip to be reused. The name still ends in .mp4 because ffmpeg picks the
    // container format from it.
    const std::string partial = clip + ".part.mp4";
    // Steps of 22 degrees keep the 16 hues apart: view 1 gets 22 and view 16 gets 352, just short
    // of a full turn.
    const std::string filter = "testsrc2=size=480x270:rate=25,hue=h=" + std::to_string(view * 22);
    if (RunProgram({"/usr/bin/ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i", filter, "-t", "6", "-c:v",
                    "libx264", "-g", "25", "-bf", "0", "-pix_fmt", "yuv420p", partial}) != 0 ||
        std::rename(partial.c_str(), clip.c_str()) != 0)
        return std::string();
    return clip;
}

}  // namespace

// The wall's last row shows live views of a recorder simulator's four
// channels through the Dahua adapter (the simulator's demo account).
constexpr int kWallViews = 16;
constexpr int kWallLiveViews = 4;

bool RunWallDemo(const std::string& build, const std::string& shots) {
    if (!RegisterModule(build)) return false;
    // The result is ignored because the folder may already exist. It must be there before the
    // clips, the log and the script are written.
    mkdir((build + "/demo-media").c_str(), 0755);
    std::vector<std::string> clips;
    for (int view = 1; view <= kWallViews; ++view) {
        clips.push_back(WallClip(build, view));
        if (clips.back().empty()) {
            LogError("quillet_demo: cannot make the wall's clips with ffmpeg");
            return false;
        }
    }
    const std::string user = "wall", password = "wall-pass";
    std::vector<std::string> options{"--account", user + ":" + password};
    // Views 13 to 16 supply the simulator's channels, in the order in which the script numbers
    // them 1 to 4.
    for (int view = kWallViews - kWallLiveViews + 1; view <= kWallViews; ++view)
        options.insert(options.end(), {"--channel", clips[view - 1] + "@2024-05-01T10:00:00"});
    // A local of this function, so it stays in scope until quillet-host has exited.
    SimulatorProcess simulator(build + "/bin/devsim", options, build + "/demo-media/wall-devsim.log");
    if (!simulator.WaitReady(20000)) {
        LogError("quillet_demo: the recorder simulator did not start");
        return false;
    }
    std::ostringstream script;
    script << "# A 4 x 4 wall: twelve clips, then four live channels of a recorder simulator.\n";
    for (int view = 1; view <= kWallViews; ++view) {
        // Zero or less for the clip views: view 12 gives 0 and plays its file, view 13 gives 1 and
        // opens channel 1.
        const int channel = view - (kWallViews - kWallLiveViews);
        if (channel < 1) {
            script << view << " PushParameter url \"" << clips[view - 1] << "\"\n" << view << " PlayVod\n";
            continue;
        }
        script << view << " PushParameter devtype dahua\n"
               << view << " PushParameter devaddress 127.0.0.1\n"
               << view << " PushParameter devport " << simulator.Port() << "\n"
               << view << " PushParameter username " << user << "\n"
               << view << " PushParameter password " << password << "\n"
               << view << " PushParameter channel " << channel << "\n"
               << view << " RealPlay\n";
    }
    // The waits come after all the starts, so the views connect side by side and the screenshot
    // finds them all playing.
    for (int view = 1; view <= kWallViews; ++view)
        script << "wait " << view << " event 1 30s\n";
    script << "sleep 2s\nscreenshot \"" << shots << "/7-wall.png\"\n";
    // The stop must match the start: RealPlay views take StopRealPlay, PlayVod views StopPlayVod.
    for (int view = 1; view <= kWallViews; ++view)
        script << view << (view > kWallViews - kWallLiveViews ? " StopRealPlay\n" : " StopPlayVod\n");
    const std::string path = build + "/demo-media/wall.qhs";
    // The temporary stream closes at the end of this statement, so the script is fully written
    // before the host reads it.
    std::ofstream(path) << script.str();
    LogInfo("COM: quillet-host --grid 4x4 ", path);
    // A 4 x 4 grid on 1920 x 1080 gives cells of 480 x 270, the size of the generated clips.
    const int status = RunProgram({build + "/bin/quillet-host", "--grid", "4x4", "--size", "1920x1080", path});
    if (status != 0) LogError("quillet_demo: quillet-host ended with ", status);
    return status == 0;
}

bool RunComDemo(const std::string& build, const std::string& clip, const std::string& shots) {
    if (!RegisterModule(build)) return false;
    const std::string script = build + "/demo-media/com-host.qhs";
    // Both views start before either wait, and the closing waits for event 2 make the run fail if
    // a stop is not reported.
    std::ofstream(script) << "# Two views of the control, created by class id and scripted by name.\n"
                          << "1 PushParameter url \"" << clip << "\"\n"
                          << "2 PushParameter url \"" << clip << "\"\n"
                          << "1 GetVersion\n"
                          << "1 PlayVod\n"
                          << "2 PlayVod\n"
                          << "wait 1 event 1 20s\n"
                          << "wait 2 event 1 20s\n"
                          << "sleep 2s\n"
                          << "screenshot \"" << shots << "/6-com-host.png\"\n"
                          << "1 StopPlayVod\n"
                          << "2 StopPlayVod\n"
                          << "wait 1 event 2 10s\n"
                          << "wait 2 event 2 10s\n";
    LogInfo("COM: quillet-host --grid 2x1 ", script);
    const int status = RunProgram({build + "/bin/quillet-host", "--grid", "2x1", "--size", "960x270", script});
    if (status != 0) LogError("quillet_demo: quillet-host ended with ", status);
    return status == 0;
}
