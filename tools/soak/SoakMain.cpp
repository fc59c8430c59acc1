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
//
// --chaos runs the live modes (rtsp, rtmp, hik-live, dahua-live) side by side
// for the minutes instead, each through a fault proxy that injects random
// faults while the host stops, starts, pauses and pushes shapes at random,
// and prints a table (see ChaosRun.h for the goals). --seed N repeats a run
// (each mode's seed is N plus its place in the list); --smoke reports the
// host-call time and the flat counts without making them goals.
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ChaosMode.h"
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
    bool chaos = false;
    bool smoke = false;
    unsigned seed = 0;
    bool seedGiven = false;
};

const ToolUsage kUsage("quillet_soak",
                       "usage: quillet_soak [--minutes N] [--cycles N] [--stop-goal-ms N] [--logs DIR] [--mode NAME]\n"
                       "       quillet_soak --chaos [--minutes N] [--seed N] [--smoke] [--logs DIR] [--mode NAME]\n");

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
        if (option == "--chaos" || option == "--smoke") {
            (option == "--chaos" ? o->chaos : o->smoke) = true;
            continue;
        }
        if (option != "--cycles" && option != "--minutes" && option != "--stop-goal-ms" && option != "--mode" &&
            option != "--logs" && option != "--seed") {
            return kUsage.Fault("unknown option " + option);
        }
        if (i + 1 == argc) {
            return kUsage.Fault(option + " needs a value");
        }
        const char* value = argv[++i];
        double number = 0;
        const bool numeric =
            option == "--cycles" || option == "--minutes" || option == "--stop-goal-ms" || option == "--seed";
        if (numeric && !ParseNumber(value, &number)) {
            return kUsage.Fault("bad " + option + " value '" + value + "'");
        }
        if (option == "--cycles") o->cycles = static_cast<int>(number);
        if (option == "--minutes") o->minutes = number;
        if (option == "--stop-goal-ms") o->stopGoalMs = static_cast<int64_t>(number);
        if (option == "--mode") o->mode = value;
        if (option == "--logs") o->logs = value;
        if (option == "--seed") {
            o->seed = static_cast<unsigned>(number);
            o->seedGiven = true;
        }
    }
    return kRun;
}

// The result line a mode's process printed ("soak NAME ..." or, for the
// chaos soak, "chaos NAME ..."), or a line saying it printed none.
std::string ResultLine(const std::string& logFile, const std::string& kind, const std::string& mode) {
    std::ifstream in(logFile);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(kind + " " + mode + " ", 0) == 0) return line;
    return kind + " " + mode + " ended without a result (see " + logFile + "): GOAL MISSED";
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

// DIR/NAME.log, or DIR/chaos-NAME.log for the chaos soak.
std::string LogFile(const Options& o, const std::string& mode) {
    return o.logs + "/" + (o.chaos ? "chaos-" : "") + mode + ".log";
}

// Starts one process per mode, waits for all of them and prints their lines.
int SoakEveryMode(const char* self, const Options& o) {
    std::filesystem::create_directories(o.logs);
    SwitchOffTheStackCache();
    const std::vector<std::string>& modes = o.chaos ? SoakSource::LiveModes() : SoakSource::LandedModes();
    const std::string kind = o.chaos ? "chaos" : "soak";
    std::vector<std::unique_ptr<testsupport::ChildProcess>> children;
    for (size_t i = 0; i < modes.size(); ++i) {
        const std::string log = LogFile(o, modes[i]);
        std::filesystem::remove(log);  // the result is read from a fresh log
        std::vector<std::string> args{self, "--mode", modes[i], "--minutes", std::to_string(o.minutes)};
        if (o.chaos) {
            args.insert(args.end(), {"--chaos", "--seed", std::to_string(o.seed + i)});
            if (o.smoke) args.push_back("--smoke");
        } else {
            args.insert(args.end(),
                        {"--cycles", std::to_string(o.cycles), "--stop-goal-ms", std::to_string(o.stopGoalMs)});
        }
        children.push_back(std::make_unique<testsupport::ChildProcess>(args, log));
    }
    if (o.chaos) std::printf("chaos seed %u (repeat with --seed %u)\n%s\n", o.seed, o.seed, ChaosTableHeading());
    bool allOk = true;
    for (size_t i = 0; i < children.size(); ++i) {
        allOk = children[i]->Wait() == 0 && allOk;
        std::printf("%s\n", ResultLine(LogFile(o, modes[i]), kind, modes[i]).c_str());
        std::fflush(stdout);
    }
    return allOk ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (const int exitCode = ParseOptions(argc, argv, &o); exitCode != kRun) return exitCode;
    if (!o.seedGiven)
        o.seed = static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count() % 100000);
    if (o.mode.empty()) return SoakEveryMode(std::filesystem::read_symlink("/proc/self/exe").c_str(), o);
    testsupport::TempDir folder;
    if (o.chaos) return ChaosOneMode(o.mode, folder.Path(), o.minutes, o.seed, o.smoke);
    return SoakOneMode(o.mode, folder.Path(), o.cycles, o.minutes, o.stopGoalMs * 1000);
}
