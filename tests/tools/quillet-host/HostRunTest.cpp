// The container with real controls on the headless desktop, the module
// registered into a registry root of the test's own: two views made by class
// id and scripted through IDispatch alone, each playing its own clip, with
// both views' events and pixels (through the script runner, and through the
// quillet-host program), and the program's exit codes and messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <tuple>

#include "HostScript.h"
#include "IViewWall.h"
#include "ScriptRunner.h"
#include "TestSupport.h"
#include "VirtualScreen.h"

namespace {

using testsupport::CachedClip;

// Records every event, then passes it on to the runner (which prints it).
class RecordingSink : public HostedViewEventCallback {
public:
    void OnEventAction(int view, long eventType, long eventValue, const std::string& desc) override {
        events.emplace_back(view, eventType, desc);
        runner.OnEventAction(view, eventType, eventValue, desc);
    }
    int Count(int view, long type) const {
        int n = 0;
        for (const auto& e : events)
            n += std::get<0>(e) == view && std::get<1>(e) == type;
        return n;
    }
    ScriptRunner runner;
    std::vector<std::tuple<int, long, std::string>> events;
};

std::string ColourClip(const std::string& colour) {
    return CachedClip("host-" + colour + "-6s.mp4",
                      "-loglevel error -f lavfi -i color=c=" + colour +
                          ":size=320x180:rate=25 -t 6 -c:v libx264 -pix_fmt yuv420p -g 25");
}

void RunScript(RecordingSink& sink, const std::string& script) {
    std::istringstream lines(script);
    std::string line, error;
    for (int number = 1; std::getline(lines, line); ++number) {
        ScriptCommand command;
        ASSERT_EQ(ParseScriptLine(line, number, &command, &error), 0) << error;
        ASSERT_EQ(sink.runner.Run(command), ScriptRunner::enContinue) << line;
    }
}

COLORREF TileCentre(IViewWall& wall, int view) {
    const RECT tile = wall.Tile(view);
    return VirtualScreen::GetScreenPixel((tile.left + tile.right) / 2, (tile.top + tile.bottom) / 2);
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the host on the script; its exit status and output.
int RunHost(const testsupport::TempDir& dir, const std::string& script, const std::vector<std::string>& options,
            std::string& output) {
    std::ofstream(dir.File("script.txt")) << script;
    std::remove(dir.File("host.log").c_str());
    std::vector<std::string> argv = {QUILLET_BINARY_DIR "/bin/quillet-host"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(dir.File("script.txt"));
    testsupport::ChildProcess host(argv, dir.File("host.log"));
    const int status = host.Wait();
    output = ReadAll(dir.File("host.log"));
    return status;
}

class HostRunTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, testsupport::RegisterBuiltControl(m_dir.File("registry"))); }
    void TearDown() override { unsetenv("QUILLET_REGISTRY_ROOT"); }
    testsupport::TempDir m_dir;
};

TEST_F(HostRunTest, TwoViewsPlayTwoClipsEachInItsTileWithItsOwnEventsAndInput) {
    const std::string red = ColourClip("red"), blue = ColourClip("blue");
    ASSERT_FALSE(red.empty() || blue.empty());
    RecordingSink sink;
    ViewWallOptions options;
    options.cols = 2;
    options.width = 640;
    options.height = 180;
    IViewWall* wall = IViewWall::Create(options, &sink);
    ASSERT_NE(wall, nullptr);
    sink.runner.Attach(wall);
    ASSERT_EQ(wall->ViewCount(), 2);

    RunScript(sink, "1 PushParameter url " + red + "\n2 PushParameter url " + blue +
                        "\n1 PlayVod\n2 PlayVod\nwait 1 event 1 20s\nwait 2 event 1 20s\nsleep 700\n");
    const COLORREF left = TileCentre(*wall, 1), right = TileCentre(*wall, 2);
    EXPECT_GT(GetRValue(left), 200);
    EXPECT_LT(GetBValue(left), 60);
    EXPECT_GT(GetBValue(right), 200);
    EXPECT_LT(GetRValue(right), 60);

    // A double click in a view's tile takes that view to full screen and back.
    RunScript(sink, "dblclick 160 90\nsleep 600\n");
    EXPECT_GT(GetRValue(TileCentre(*wall, 2)), 200) << "view 1 covers the screen";
    RunScript(sink, "dblclick 160 90\nsleep 600\n");
    EXPECT_GT(GetBValue(TileCentre(*wall, 2)), 200) << "view 2 shows again";

    RunScript(sink, "wait 1 event 2 30s\nwait 2 event 2 30s\n");
    for (int view : {1, 2}) {
        EXPECT_EQ(sink.Count(view, 1), 1) << view;
        EXPECT_EQ(sink.Count(view, 2), 1) << view;
    }
    // A wait takes one event: a second wait for the same end times out.
    ScriptCommand again;
    std::string error;
    ASSERT_EQ(ParseScriptLine("wait 1 event 2 300ms", 1, &again, &error), 0);
    EXPECT_EQ(sink.runner.Run(again), ScriptRunner::enTimedOut);
    IViewWall::Destroy(wall);
}

// When the first picture is shown the view turns to playing; the window must
// go on showing that picture, not the erase colour, until the next one. One
// picture a second leaves a second in which a flash would show.
TEST_F(HostRunTest, TheFirstPictureStaysWhenTheViewTurnsToPlaying) {
    const std::string slow = CachedClip("host-red-1fps.mp4", "-loglevel error -f lavfi -i color=c=red:size=320x180:rate=1"
                                                             " -t 6 -c:v libx264 -pix_fmt yuv420p -g 1");
    ASSERT_FALSE(slow.empty());
    RecordingSink sink;
    ViewWallOptions options;
    options.width = 320;
    options.height = 180;
    IViewWall* wall = IViewWall::Create(options, &sink);
    ASSERT_NE(wall, nullptr);
    sink.runner.Attach(wall);
    RunScript(sink, "1 PushParameter url " + slow + "\n1 PlayVod\nwait 1 event 1 20s\nsleep 300\n");
    const COLORREF centre = TileCentre(*wall, 1);
    EXPECT_GT(GetRValue(centre), 200);
    EXPECT_LT(GetGValue(centre), 60) << "not white";
    IViewWall::Destroy(wall);
}

struct ProgramRun {
    int status;
    std::string out, err;
};

ProgramRun RunHost(const std::string& args, const std::string& script) {
    testsupport::TempDir dir;
    std::ofstream(dir.File("script.txt")) << script;
    // "-" reads the script from standard input.
    const bool piped = args == "-";
    const std::string command = std::string(QUILLET_BINARY_DIR) + "/bin/quillet-host " + (piped ? "" : args) +
                                (piped ? " <'" : " '") + dir.File("script.txt") + "' >'" + dir.File("out") + "' 2>'" +
                                dir.File("err") + "'";
    const int status = testsupport::RunCommand(command);
    auto read = [&](const char* name) {
        std::ifstream in(dir.File(name));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    return ProgramRun{status, read("out"), read("err")};
}

TEST_F(HostRunTest, TheProgramReportsBadLinesFailedCommandsAndTimeouts) {
    const struct {
        std::string args, script;
        int status;
        std::string says;
    } cases[] = {
        // A file is checked whole before anything runs.
        {"", "1 GetVersion\n# fine\nwait 1 event 1 soon\n", 1, "line 3: bad timeout 'soon'"},
        {"--grid 2x1", "3 PlayVod\n", 1, "line 1: no view 3 (the wall has 2)"},
        {"", "\n1 Bogus\n", 1, "line 2: unknown method Bogus"},
        {"", "1 PushParameter url\n", 1, "line 1: PushParameter does not take 1 argument(s)"},
        {"", "1 GetVersion\nwait 1 event 1 200ms\n1 GetVersion\n", 4, "line 2: no event 1 from view 1 within 200 ms"},
        {"--grid 3", "quit\n", 2, "bad --grid value '3'"},
        {"--frobnicate", "quit\n", 2, "unknown option --frobnicate"},
        // The views are asked before anything runs: the type library knows
        // no such method, a pixel lies off the screen.
        {"--size 320x200", "1 GetVersion\npixel 320 10\n", 1, "line 2: 320 10 lies outside the 320x200 screen"},
        {"-", "1 GetVersion\nclick -1 5\n", 1, "line 2: -1 5 lies outside the 480x270 screen"},
        // Standard input is parsed line by line as it comes.
        {"-", "1 GetVersion\nsleep soon\n", 1, "line 2: usage: sleep"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const ProgramRun run = RunHost(c.args, c.script);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
    // A file's lines are checked against the control's type library before
    // the first one runs.
    const ProgramRun unknown = RunHost("", "1 GetVersion\n1 Bogus\n");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.err, "quillet-host: line 2: unknown method Bogus\n");
    EXPECT_EQ(unknown.out, "") << "nothing ran";
    // A script that runs to its end (or quits) exits 0 and prints the results.
    const ProgramRun ok = RunHost("--grid 2x2", "4 GetVersion\nquit\n1 GetVersion\n");
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_NE(ok.out.find("4 GetVersion S_OK 1.0.10.20200908\n"), std::string::npos) << ok.out;
    const ProgramRun piped = RunHost("-", "1 GetVersion\nsleep 50\n1 VideoWidth");
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_NE(piped.out.find("1 GetVersion S_OK"), std::string::npos) << piped.out;
    EXPECT_NE(piped.out.find("\n1 VideoWidth S_FALSE 0\n"), std::string::npos) << "the last line ends";
}

// Every line of a text ends, and none is blank (an empty text is fine).
void ExpectWholeLines(const std::string& text, const char* name) {
    if (text.empty()) return;
    EXPECT_NE(text.front(), '\n') << name << " begins with a blank line";
    EXPECT_EQ(text.back(), '\n') << name << " ends without a line end";
    EXPECT_EQ(text.find("\n\n"), std::string::npos) << name << " holds a blank line:\n" << text;
}

TEST_F(HostRunTest, LogsAreWholeLinesFilteredByLevelAndFailuresNameTheirCause) {
    const std::string clip = "1 PushParameter url " + ColourClip("red") + "\n1 PlayVod\nwait 1 event 1 20s\n";
    const ProgramRun plain = RunHost("", clip);
    ASSERT_EQ(plain.status, 0) << plain.err;
    ExpectWholeLines(plain.out, "stdout");
    ExpectWholeLines(plain.err, "stderr");
    EXPECT_NE(plain.out.find("\nStreamClientImpl::Start(), end\n"), std::string::npos) << plain.out;

    // Only errors: the host's own lines stay, the libraries' information goes.
    setenv("QUILLET_LOG", "error", 1);
    const ProgramRun quiet = RunHost("", clip);
    unsetenv("QUILLET_LOG");
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "1 PushParameter S_OK\n1 PlayVod S_OK\nEventAction 1 1 0 \"preview success\"\n");

    // One component's information, every line naming its component.
    setenv("QUILLET_LOG", "error,durnel:info", 1);
    setenv("QUILLET_LOG_FORMAT", "component", 1);
    const ProgramRun durnel = RunHost("", clip);
    unsetenv("QUILLET_LOG");
    unsetenv("QUILLET_LOG_FORMAT");
    EXPECT_NE(durnel.out.find("\ndurnel: StreamClientImpl::Start(), end\n"), std::string::npos) << durnel.out;
    EXPECT_EQ(durnel.out.find("voram: "), std::string::npos) << durnel.out;

    // A missing file and a server that is not there fail with the same text
    // and are told apart by the line that follows.
    const struct {
        std::string url;
        const char* cause;
    } failures[] = {
        {m_dir.File("missing.mp4"), "cause: No such file or directory"},
        {"rtsp://127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort()) + "/stream", "cause: Connection refused"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.url);
        const ProgramRun failed = RunHost("", "1 PushParameter url " + f.url + "\n1 PlayVod\nwait 1 event 0 20s\n");
        EXPECT_EQ(failed.status, 0) << failed.err;
        ExpectWholeLines(failed.err, "stderr");
        const size_t cause = failed.err.find(f.cause);
        EXPECT_NE(cause, std::string::npos) << failed.err;
        EXPECT_NE(failed.err.find("start rtsp failed\n", cause), std::string::npos) << failed.err;
    }
}

TEST_F(HostRunTest, TwoViewsPlayTheirClipsThroughDispatch) {
    const std::string script = "1 PushParameter url " + ColourClip("red") + "\n" + "2 PushParameter url " +
                               ColourClip("blue") +
                               "\n"
                               "1 PlayVod\n"
                               "2 PlayVod\n"
                               "wait 1 event 1 20s\n"
                               "wait 2 event 1 20s\n"
                               "sleep 1s\n"
                               "pixel 160 120\n"
                               "pixel 480 120\n"
                               "2 VideoWidth\n"
                               "wait 1 event 2 20s\n"
                               "wait 2 event 2 20s\n";
    std::string output;
    ASSERT_EQ(0, RunHost(m_dir, script, {"--grid", "2x1", "--size", "640x240"}, output)) << output;
    for (const char* line :
         {"\nEventAction 1 1 0 \"preview success\"", "\nEventAction 2 1 0 \"preview success\"",
          "\nEventAction 1 2 0 \"preview eof\"", "\nEventAction 2 2 0 \"preview eof\"", "\n2 VideoWidth S_OK 320"})
        EXPECT_NE(std::string::npos, output.find(line)) << line << "\n" << output;
    // The left tile shows red, the right one blue.
    int r = 0, g = 0, b = 0;
    size_t left = output.find("\npixel 160 120 ");
    size_t right = output.find("\npixel 480 120 ");
    ASSERT_NE(std::string::npos, left);
    ASSERT_NE(std::string::npos, right);
    ASSERT_EQ(3, std::sscanf(output.c_str() + left, "\npixel 160 120 %d %d %d", &r, &g, &b));
    EXPECT_TRUE(r > 200 && g < 60 && b < 60) << r << " " << g << " " << b;
    ASSERT_EQ(3, std::sscanf(output.c_str() + right, "\npixel 480 120 %d %d %d", &r, &g, &b));
    EXPECT_TRUE(r < 60 && g < 60 && b > 200) << r << " " << g << " " << b;
}

TEST_F(HostRunTest, ABadLineAndAMissedWaitEndTheRunWithTheirCodes) {
    std::string output;
    EXPECT_EQ(1, RunHost(m_dir, "1 GetVersion\n\nplay\n", {}, output));
    EXPECT_NE(std::string::npos, output.find("line 3: unknown command play")) << output;
    EXPECT_EQ(4, RunHost(m_dir, "wait 1 event 1 200ms\n", {}, output));
    EXPECT_NE(std::string::npos, output.find("line 1: no event 1 from view 1 within 200 ms")) << output;
    EXPECT_EQ(1, RunHost(m_dir, "1 NoSuchMethod\n", {}, output));

    unsetenv("QUILLET_REGISTRY_ROOT");
    setenv("QUILLET_REGISTRY_ROOT", m_dir.File("empty").c_str(), 1);
    EXPECT_EQ(3, RunHost(m_dir, "quit\n", {}, output));
    EXPECT_NE(std::string::npos, output.find("is the module registered")) << output;
    EXPECT_NE(std::string::npos, output.find("the machine registry " + m_dir.File("empty") + "/machine.hive"))
        << output;
}

}  // namespace
