// quillet_soak [--minutes N] [--cycles N] [--stop-goal-ms N] [--logs DIR] [--mode NAME]:
// start/stop cycles of every landed mode (file, rtsp, rtmp, hik-live,
// hik-playback, dahua-live, dahua-playback) through the control, 1,000 per
// mode unless the minutes run out first. Each mode runs in a process of its
// own, all side by side, so every mode has the whole time and its memory is
// measured alone; --mode runs one mode in this process. Prints one line per
// mode and exits non-zero when a goal is missed: resident memory (read when
// no run is left to end) rising by more than 16 KB per 100 cycles over the
// second half, open file descriptors, threads or GDI objects not back to
// their count before the cycles, or a stop holding the host's thread for
// 100 ms or more (the test suite's smoke run loosens that one for a loaded
// machine). Each mode's output, with its memory every 100 cycles, goes to
// DIR/NAME.log.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ModeSoak.h"
#include "SoakSource.h"
#include "TestSupport.h"
#include "ToolUsage.h"

namespace {

struct Options {
    int cycles = 1000;
    double minutes = 60;
    int64_t stopGoalMs = 100;
    std::string mode;
    std::string logs = "soak-logs";
};

const ToolUsage kUsage("quillet_soak",
                       "usage: quillet_soak [--minutes N] [--cycles N] [--stop-goal-ms N] [--logs DIR] [--mode NAME]\n");

// A whole number or a decimal of at least 0; false for anything else.
bool ParseNumber(const char* text, double* value) {
    char* end = nullptr;
    *value = std::strtod(text, &end);
    return end != text && *end == '\0' && *value >= 0 && *value <= 1e9;
}

constexpr int kRun = -1;

// kRun with *o filled, or the exit code (0 after --help, 2 for a bad option).
int ParseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (ToolUsage::IsHelp(argv[i])) {
            return kUsage.Help();
        }
        if (option != "--cycles" && option != "--minutes" && option != "--stop-goal-ms" && option != "--mode" &&
            option != "--logs") {
            return kUsage.Fault("unknown option " + option);
        }
        if (i + 1 == argc) {
            return kUsage.Fault(option + " needs a value");
        }
        const char* value = argv[++i];
        double number = 0;
        const bool numeric = option == "--cycles" || option == "--minutes" || option == "--stop-goal-ms";
        if (numeric && !ParseNumber(value, &number)) {
            return kUsage.Fault("bad " + option + " value '" + value + "'");
        }
        if (option == "--cycles") o->cycles = static_cast<int>(number);
        if (option == "--minutes") o->minutes = number;
        if (option == "--stop-goal-ms") o->stopGoalMs = static_cast<int64_t>(number);
        if (option == "--mode") o->mode = value;
        if (option == "--logs") o->logs = value;
    }
    return kRun;
}

// The result line a mode's process printed ("soak NAME ..."), or a line
// saying it printed none.
std::string ResultLine(const std::string& logFile, const std::string& mode) {
    std::ifstream in(logFile);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("soak " + mode + " ", 0) == 0) return line;
    return "soak " + mode + " ended without a result (see " + logFile + "): GOAL MISSED";
}

// glibc keeps the stacks of ended threads for reuse (up to 40 MB), and what
// a thread touched of its stack stays resident. Every run starts and ends
// threads, so that cache grows in steps with the most threads that ever ran
// at once. The modes run with it switched off, so their resident memory
// shows what the control holds.
void SwitchOffTheStackCache() {
    std::string tunables = "glibc.pthread.stack_cache_size=0";
    if (const char* set = std::getenv("GLIBC_TUNABLES")) tunables = std::string(set) + ":" + tunables;
    setenv("GLIBC_TUNABLES", tunables.c_str(), 1);
}

// Starts one process per mode, waits for all of them and prints their lines.
int SoakEveryMode(const char* self, const Options& o) {
    std::filesystem::create_directories(o.logs);
    SwitchOffTheStackCache();
    std::vector<std::unique_ptr<testsupport::ChildProcess>> children;
    for (const std::string& mode : SoakSource::LandedModes()) {
        std::filesystem::remove(o.logs + "/" + mode + ".log");  // the result is read from a fresh log
        children.push_back(std::make_unique<testsupport::ChildProcess>(
            std::vector<std::string>{self, "--mode", mode, "--cycles", std::to_string(o.cycles), "--minutes",
                                     std::to_string(o.minutes), "--stop-goal-ms", std::to_string(o.stopGoalMs)},
            o.logs + "/" + mode + ".log"));
    }
    bool allOk = true;
    for (size_t i = 0; i < children.size(); ++i) {
        const std::string& mode = SoakSource::LandedModes()[i];
        allOk = children[i]->Wait() == 0 && allOk;
        std::printf("%s\n", ResultLine(o.logs + "/" + mode + ".log", mode).c_str());
        std::fflush(stdout);
    }
    return allOk ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (const int exitCode = ParseOptions(argc, argv, &o); exitCode != kRun) return exitCode;
    if (o.mode.empty()) return SoakEveryMode(std::filesystem::read_symlink("/proc/self/exe").c_str(), o);
    testsupport::TempDir folder;
    return SoakOneMode(o.mode, folder.Path(), o.cycles, o.minutes, o.stopGoalMs * 1000);
}
