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
// Exit: 0 when the script ran to its end (or quit); 1 for a bad command
// line, a bad script line or a failed command; 2 when a wait timed out; 3
// when a view's control cannot be made.
#include <fstream>
#include <string>
#include <vector>

#include "Diagnostics.h"
#include "HeadlessDesktop.h"
#include "HostScript.h"
#include "IViewWall.h"
#include "ScriptRunner.h"
#include "StdinLines.h"

namespace {

bool ParsePair(const std::string& text, int* a, int* b) {
    const size_t x = text.find('x');
    if (x == std::string::npos || x == 0 || x + 1 == text.size() || text.size() > 11) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (i != x && (text[i] < '0' || text[i] > '9')) return false;
    *a = std::stoi(text.substr(0, x));
    *b = std::stoi(text.substr(x + 1));
    return *a > 0 && *b > 0;
}

int Usage(const std::string& what) {
    LogError("quillet-host: ", what,
             "\nusage: quillet-host [--grid COLSxROWS] [--size WxH] [--display] [--direct] [SCRIPT | -]");
    return 1;
}

int ScriptError(const std::string& what) {
    LogError("quillet-host: ", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    ViewWallOptions options;
    bool sizeGiven = false;
    std::string scriptPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--display") {
            options.display = true;
        } else if (arg == "--direct") {
            options.direct = true;
        } else if (arg == "--grid" || arg == "--size") {
            if (i + 1 == argc) return Usage(arg + " needs a value");
            const bool grid = arg == "--grid";
            if (!ParsePair(argv[++i], grid ? &options.cols : &options.width, grid ? &options.rows : &options.height))
                return Usage("bad " + arg + " value '" + argv[i] + "'");
            sizeGiven = sizeGiven || !grid;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Usage("unknown option " + arg);
        } else if (scriptPath.empty()) {
            scriptPath = arg;
        } else {
            return Usage("only one script");
        }
    }
    if (!sizeGiven) {
        options.width = 480 * options.cols;
        options.height = 270 * options.rows;
    }
    if (options.cols * options.rows > 64) return Usage("at most 64 views");

    // A file is parsed whole before anything runs; standard input is read
    // and run line by line while the windows keep being served.
    const bool fromStdin = scriptPath.empty() || scriptPath == "-";
    std::vector<ScriptCommand> parsed;
    std::string line, error;
    int lineNumber = 0;
    if (!fromStdin) {
        std::ifstream file(scriptPath);
        if (!file.is_open()) return Usage("cannot read " + scriptPath);
        while (std::getline(file, line)) {
            ScriptCommand command;
            if (ParseScriptLine(line, ++lineNumber, &command, &error) != 0) return ScriptError(error);
            parsed.push_back(command);
        }
    }
    StdinLines input;

    ScriptRunner runner;
    IViewWall* wall = IViewWall::Create(options, &runner);
    if (!wall) return 3;
    runner.Attach(wall);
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
            exitCode = outcome == ScriptRunner::enTimedOut ? 2 : 1;
            quit = true;
            break;
        }
    }
    if (exitCode == 0 && !quit && wall->DisplayOpen()) {
        LogInfo("quillet-host: the script is done; close the window to quit");
        while (wall->DisplayOpen())
            wall->PumpFor(200);
    }
    IViewWall::Destroy(wall);
    return exitCode;
}
