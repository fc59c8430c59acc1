// quillet-host: a container of controls. Lays out a grid of views in one
// window and carries out a line script (HostScript.h) read from a file or
// from standard input, printing every view's EventAction.
//
//   quillet-host [--grid COLSxROWS] [--size WxH] [--display] [--direct] [SCRIPT | -]
//
// Each view's control is made by its class id through the registry (register
// the module first: `regsvr libquillet.so`) and driven by name through
// IDispatch; --direct builds the control's C++ class in instead.
// --size is the window (default 480x270 per tile); --display shows the
// screen in an SDL window, which then stays open after the script until the
// user closes it (or the script says quit).
// Exit: 0 when the script ran to its end (or quit); 1 for a bad script line
// or a failed command; 2 for a bad command line; 3 when a view's control
// cannot be made; 4 when a wait timed out.
#include <climits>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Diagnostics.h"
#include "HeadlessDesktop.h"
#include "HostScript.h"
#include "IViewWall.h"
#include "ScriptRunner.h"
#include "StdinLines.h"
#include "ToolUsage.h"

namespace {

const ToolUsage kUsage(
    "quillet-host",
    "usage: quillet-host [--grid COLSxROWS] [--size WxH] [--display] [--direct] [SCRIPT | -]\n"
    "  --grid COLSxROWS  views in a grid (default 1x1, at most 64 views)\n"
    "  --size WxH        the window in pixels (default 480x270 a tile, at most 16384 a side and 8192x8192 in all)\n"
    "  --display         also show the screen in an SDL window, kept open after the script until closed\n"
    "  --direct          build the control's C++ class in instead of making it by class id\n"
    "  SCRIPT            the script file, checked whole before it runs; - or none: standard input, line by line\n"
    "The control is made by its class id as registered in the machine registry\n"
    "(/var/lib/quillet/registry) or the user's (~/.local/share/quillet/registry),\n"
    "or in $QUILLET_REGISTRY_ROOT when set; register it with regsvr.\n");

// The largest screen the host lays out: each side, and the pixels in all
// (a 32 bpp surface of 256 MB; the screen and the window hold one each).
constexpr int kMaxSide = 16384;
constexpr long long kMaxPixels = 8192LL * 8192LL;
constexpr int kMaxViews = 64;
constexpr int kExitScript = 1;
constexpr int kExitNoControl = 3;
constexpr int kExitTimedOut = 4;

bool ParsePair(const std::string& text, int* a, int* b) {
    const size_t x = text.find('x');
    if (x == std::string::npos || x == 0 || x + 1 == text.size() || text.size() > 11) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (i != x && (text[i] < '0' || text[i] > '9')) return false;
    const long long first = std::stoll(text.substr(0, x)), second = std::stoll(text.substr(x + 1));
    if (first < 1 || second < 1 || first > INT_MAX || second > INT_MAX) return false;
    *a = static_cast<int>(first);
    *b = static_cast<int>(second);
    return true;
}

int ScriptError(const std::string& what) {
    LogError("quillet-host: ", what);
    return kExitScript;
}

constexpr int kRun = -1;

// kRun with *options and *scriptPath filled, or the exit code.
int ParseCommandLine(int argc, char** argv, ViewWallOptions* options, std::string* scriptPath) {
    bool sizeGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (ToolUsage::IsHelp(argv[i])) return kUsage.Help();
        if (arg == "--display") {
            options->display = true;
        } else if (arg == "--direct") {
            options->direct = true;
        } else if (arg == "--grid" || arg == "--size") {
            if (i + 1 == argc) return kUsage.Fault(arg + " needs a value");
            const bool grid = arg == "--grid";
            if (!ParsePair(argv[++i], grid ? &options->cols : &options->width,
                           grid ? &options->rows : &options->height))
                return kUsage.Fault("bad " + arg + " value '" + argv[i] + "'");
            sizeGiven = sizeGiven || !grid;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return kUsage.Fault("unknown option " + arg);
        } else if (scriptPath->empty()) {
            *scriptPath = arg;
        } else {
            return kUsage.Fault("only one script");
        }
    }
    if (options->cols > kMaxViews || options->rows > kMaxViews || options->cols * options->rows > kMaxViews)
        return kUsage.Fault("at most " + std::to_string(kMaxViews) + " views");
    if (!sizeGiven) {
        options->width = 480 * options->cols;
        options->height = 270 * options->rows;
    }
    const std::string size = std::to_string(options->width) + "x" + std::to_string(options->height);
    if (options->width > kMaxSide || options->height > kMaxSide ||
        static_cast<long long>(options->width) * options->height > kMaxPixels)
        return kUsage.Fault("a " + size + " window is too large: at most " + std::to_string(kMaxSide) +
                            " a side and " + std::to_string(kMaxPixels) + " pixels" +
                            (sizeGiven ? "" : "; give a smaller --size"));
    if (options->width < options->cols || options->height < options->rows)
        return kUsage.Fault("a " + size + " window has no pixel for every tile of the grid");
    return kRun;
}

}  // namespace

int main(int argc, char** argv) {
    ViewWallOptions options;
    std::string scriptPath;
    if (const int exitCode = ParseCommandLine(argc, argv, &options, &scriptPath); exitCode != kRun) return exitCode;
    // A file is parsed whole, and checked against the views once they are
    // made, before anything runs; standard input is read, checked and run
    // line by line while the windows keep being served.
    const bool fromStdin = scriptPath.empty() || scriptPath == "-";
    std::vector<ScriptCommand> parsed;
    std::string line, error;
    int lineNumber = 0;
    if (!fromStdin) {
        std::ifstream file(scriptPath);
        if (!file.is_open()) return kUsage.Fault("cannot read " + scriptPath);
        while (std::getline(file, line)) {
            ScriptCommand command;
            if (ParseScriptLine(line, ++lineNumber, &command, &error) != 0) return ScriptError(error);
            parsed.push_back(command);
        }
    }
    StdinLines input;

    ScriptRunner runner;
    IViewWall* wall = IViewWall::Create(options, &runner);
    if (!wall) return kExitNoControl;
    runner.Attach(wall);
    for (const ScriptCommand& command : parsed) {
        if (!runner.Check(command, &error)) {
            IViewWall::Destroy(wall);
            return ScriptError("line " + std::to_string(command.line) + ": " + error);
        }
    }
    int exitCode = 0;
    bool quit = false;
    for (size_t next = 0; !quit;) {
        ScriptCommand command;
        if (!fromStdin) {
            if (next == parsed.size()) break;
            command = parsed[next++];
        } else {
            bool got = false;
            while (!(got = input.Next(&line)) && !input.Ended())
                wall->PumpUntil([&] { return input.Poll(); }, 250);
            if (!got) break;
            if (ParseScriptLine(line, ++lineNumber, &command, &error) != 0) {
                exitCode = ScriptError(error);
                break;
            }
        }
        const ScriptRunner::enOutcome outcome = runner.Run(command);
        switch (outcome) {
        case ScriptRunner::enContinue:
            break;
        case ScriptRunner::enQuit:
            quit = true;
            break;
        case ScriptRunner::enFailed:
        case ScriptRunner::enTimedOut:
            exitCode = outcome == ScriptRunner::enTimedOut ? kExitTimedOut : kExitScript;
            quit = true;
            break;
        }
    }
    if (exitCode == 0 && !quit && wall->DisplayOpen()) {
        std::printf("quillet-host: the script is done; close the window to quit\n");
        std::fflush(stdout);
        while (wall->DisplayOpen())
            wall->PumpFor(200);
    }
    IViewWall::Destroy(wall);
    return exitCode;
}
