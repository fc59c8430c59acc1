#include "DemoHostRun.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "Diagnostics.h"

extern char** environ;

std::string ScriptWord(const std::string& text) {
    std::string word = "\"";
    for (char c : text) {
        // The text a"b\c becomes "a\"b\\c", quotes included; empty text becomes a pair of quotes,
        // still one word.
        if (c == '"' || c == '\\') word += '\\';
        word += c;
    }
    return word + "\"";
}

int RunProgram(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::fflush(stdout);  // our lines before the child's
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    // A start that fails, or a child ended by a signal, gives -1 and so never passes for success.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

bool RegisterModule(const std::string& build) {
    setenv("QUILLET_REGISTRY_ROOT", (build + "/registry").c_str(), 0);
    LogInfo("COM: registering lib/libquillet.so into the demo's own registry ", std::getenv("QUILLET_REGISTRY_ROOT"),
            " (QUILLET_REGISTRY_ROOT); a host of yours finds it with the same QUILLET_REGISTRY_ROOT, or register it "
            "for every user with: sudo ", build, "/bin/regsvr ", build, "/lib/libquillet.so");
    if (RunProgram({build + "/bin/regsvr", "/s", build + "/lib/libquillet.so"}) == 0) return true;
    LogError("quillet_demo: regsvr failed");
    return false;
}

bool RunHostScript(const DemoSession& session, const std::string& name, const std::string& script,
                   const std::string& grid, const std::string& size) {
    const std::string path = session.build + "/demo-media/" + name + ".qhs";
    // The stream is a temporary that closes here, before the host opens the file. A later run with
    // the same name replaces the script.
    std::ofstream(path) << script;
    std::vector<std::string> argv{session.build + "/bin/quillet-host", "--grid", grid, "--size", size};
    if (session.display) argv.push_back("--display");
    // The script path comes last, after the options.
    argv.push_back(path);
    LogInfo("quillet_demo: quillet-host --grid ", grid, " --size ", size, session.display ? " --display " : " ", path);
    const int status = RunProgram(argv);
    if (status != 0) LogError("quillet_demo: quillet-host ended with ", status, " on ", path);
    return status == 0;
}
