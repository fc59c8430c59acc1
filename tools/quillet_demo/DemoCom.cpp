#include "DemoCom.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "Diagnostics.h"

extern char** environ;

namespace {

// Runs the program (no shell) and waits for it; its exit status or -1.
int RunProgram(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::fflush(stdout);  // our lines before the child's
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace

bool RunComDemo(const std::string& build, const std::string& clip, const std::string& shots) {
    setenv("QUILLET_REGISTRY_ROOT", (build + "/registry").c_str(), 0);
    LogInfo("COM: registering lib/libquillet.so into ", std::getenv("QUILLET_REGISTRY_ROOT"));
    if (RunProgram({build + "/bin/regsvr", "/s", build + "/lib/libquillet.so"}) != 0) {
        LogError("quillet_demo: regsvr failed");
        return false;
    }
    const std::string script = build + "/demo-media/com-host.qhs";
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
