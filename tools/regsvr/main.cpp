// regsvr: registers or unregisters an in-process COM server module.
//
//   regsvr [/u] [/s] [/i[:cmdline]] [/n] module
//     (none)  calls DllRegisterServer
//     /u      calls DllUnregisterServer (with /i: DllInstall(FALSE, cmdline))
//     /i      also calls DllInstall(TRUE, cmdline) after registering
//     /n      with /i: only DllInstall, no DllRegisterServer
//     /s      silent: no message on success
//     /h, -h, --help   this usage on standard output
// Exit codes: 0 success, 2 a bad command line, 3 the module does not load,
// 4 an entry point is missing, 5 the call failed.
#include <dlfcn.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <windows.h>
#include <olectl.h>

#include <QuilletRegistry.h>

#include "ToolUsage.h"

namespace {

const ToolUsage kUsage("regsvr",
                       "usage: regsvr [/u] [/s] [/i[:cmdline]] [/n] module\n"
                       "  (none)  register the module (DllRegisterServer)\n"
                       "  /u      unregister it (DllUnregisterServer; with /i, DllInstall(FALSE, cmdline) first)\n"
                       "  /i      also call DllInstall(TRUE, cmdline) after registering\n"
                       "  /n      with /i: only DllInstall, no DllRegisterServer\n"
                       "  /s      silent: no message on success\n"
                       "Options may start with - as well. Registration goes to the machine registry\n"
                       "(for every user; needs root), /n /i:user to the current user's alone.\n");

constexpr int kRun = -1;

struct Options {
    bool unregister = false;
    bool silent = false;
    bool install = false;
    bool noRegister = false;
    std::u16string commandLine;
    std::string module;
};

// kRun with options filled, or the exit code (0 after --help, 2 for a bad
// command line).
int ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (ToolUsage::IsHelp(argv[i]) || arg == "/h" || arg == "/?") return kUsage.Help();
        // "/x" and "-x" are options; a path such as "/usr/lib/x.so" is not.
        const bool option =
            arg.size() > 1 && (arg[0] == '-' || (arg[0] == '/' && arg.find('/', 1) == std::string::npos));
        if (option) {
            std::string flag = arg.substr(1);
            for (char& c : flag)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (flag == "u") {
                options.unregister = true;
            } else if (flag == "s") {
                options.silent = true;
            } else if (flag == "n") {
                options.noRegister = true;
            } else if (flag == "i" || flag.rfind("i:", 0) == 0) {
                options.install = true;
                std::string text = arg.size() > 3 ? arg.substr(3) : std::string();
                options.commandLine.assign(text.begin(), text.end());
            } else {
                return kUsage.Fault("unknown option " + arg);
            }
        } else if (options.module.empty()) {
            options.module = arg;
        } else {
            return kUsage.Fault("more than one module given");
        }
    }
    if (options.module.empty()) return kUsage.Fault("no module given");
    if (options.noRegister && !options.install) return kUsage.Fault("/n needs /i");
    return kRun;
}

int Report(const Options& options, const char* entry, HRESULT hr) {
    if (FAILED(hr)) {
        std::fprintf(stderr, "regsvr: %s in %s failed with 0x%08X\n", entry, options.module.c_str(),
                     static_cast<unsigned>(hr));
        std::fprintf(stderr, "regsvr: the registry is %s; without the right to write the machine's, "
                     "register for yourself with: regsvr /n /i:user %s\n", QuilletRegistry::Describe().c_str(),
                     options.module.c_str());
        return 5;
    }
    if (!options.silent) std::printf("%s in %s succeeded.\n", entry, options.module.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const int exitCode = ParseOptions(argc, argv, options); exitCode != kRun) return exitCode;
    // The registration records the module's full path.
    char fullPath[PATH_MAX];
    if (realpath(options.module.c_str(), fullPath)) options.module = fullPath;
    void* module = dlopen(options.module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "regsvr: cannot load %s: %s\n", options.module.c_str(), dlerror());
        return 3;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const char* registerEntry = options.unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto serverCall = reinterpret_cast<LPFNDLLREGISTERSERVER>(dlsym(module, registerEntry));
    auto installCall = reinterpret_cast<LPFNDLLINSTALL>(dlsym(module, "DllInstall"));
    int status = 0;
    const bool callServer = !(options.install && options.noRegister);
    if (callServer && !serverCall) {
        std::fprintf(stderr, "regsvr: %s has no entry point %s\n", options.module.c_str(), registerEntry);
        status = 4;
    } else if (options.install && !installCall) {
        std::fprintf(stderr, "regsvr: %s has no entry point DllInstall\n", options.module.c_str());
        status = 4;
    } else {
        // Installing registers first; uninstalling runs DllInstall first.
        if (callServer && !options.unregister) status = Report(options, registerEntry, serverCall());
        if (status == 0 && options.install)
            status = Report(options, "DllInstall",
                            installCall(options.unregister ? FALSE : TRUE,
                                        options.commandLine.empty() ? nullptr : options.commandLine.c_str()));
        if (status == 0 && callServer && options.unregister) status = Report(options, registerEntry, serverCall());
    }
    CoUninitialize();
    return status;
}
