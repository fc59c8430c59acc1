// Harness children die with the test that started them: a runner process
// (standing for a test killed by its time-out) starts each kind of server,
// tells its PID and is killed; the server must end by itself. This process
// is the subreaper of the orphans, so it can reap them and tell how they
// ended.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "DevsimProcess.h"
#include "TestSupport.h"

namespace {

using testsupport::ChildProcess;

struct ServerKind {
    const char* name;
    // Starts the server in the runner and returns its PID, or -1. The server
    // object is never destroyed: the runner is killed with it alive.
    pid_t (*start)(const testsupport::TempDir& dir);
};

void PrintTo(const ServerKind& kind, std::ostream* out) { *out << kind.name; }

const ServerKind kKinds[] = {
    {"Plain", [](const testsupport::TempDir&) { return (new ChildProcess({"sleep", "600"}))->Pid(); }},
    {"Rtsp",
     [](const testsupport::TempDir& dir) {
         auto* server = new testsupport::RtspTestServer("h264", dir.File("rtsp.log"));
         return server->WaitReady() ? server->Process().Pid() : -1;
     }},
    {"Nginx",
     [](const testsupport::TempDir& dir) {
         auto* server = new testsupport::NginxRtmpServer(dir.Path());
         return server->WaitReady() ? server->Process().Pid() : -1;
     }},
    {"Devsim",
     [](const testsupport::TempDir&) {
         testsupport::DevsimOptions options;
         options.channels.push_back({testsupport::CachedClip("child_devsim_1s.mp4",
                                                             "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 "
                                                             "-c:v libx264 -g 25 -bf 0 -pix_fmt yuv420p"),
                                     "2024-01-01T00:00:00"});
         auto* server = new testsupport::DevsimProcess(options);
         return server->Running() ? server->Pid() : -1;
     }},
};

class ChildProcessDeath : public testing::TestWithParam<ServerKind> {};

TEST_P(ChildProcessDeath, ServerDiesWithTheTestThatStartedIt) {
    ASSERT_EQ(0, prctl(PR_SET_CHILD_SUBREAPER, 1));
    testsupport::TempDir dir;
    int pipeFds[2];
    ASSERT_EQ(0, pipe(pipeFds));
    const pid_t runner = fork();
    ASSERT_GE(runner, 0);
    if (runner == 0) {
        close(pipeFds[0]);
        const pid_t server = GetParam().start(dir);
        if (write(pipeFds[1], &server, sizeof(server)) != sizeof(server)) _exit(1);
        for (;;)
            pause();
    }
    close(pipeFds[1]);
    pid_t server = -1;
    const bool told = read(pipeFds[0], &server, sizeof(server)) == sizeof(server);
    close(pipeFds[0]);
    kill(runner, SIGKILL);
    waitpid(runner, nullptr, 0);
    ASSERT_TRUE(told && server > 0) << "the runner started its server";

    // The orphan is ours now: it must end by itself, killed.
    int status = 0;
    bool ended = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ended && std::chrono::steady_clock::now() < until) {
        ended = waitpid(server, &status, WNOHANG) == server;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
        kill(server, SIGKILL);
        waitpid(server, nullptr, 0);
    }
    ASSERT_TRUE(ended) << GetParam().name << " outlived the test that started it";
    // Killed by its death signal, or, when the runner was gone before the
    // child armed it, by its own hand with the same signal.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(Harness, ChildProcessDeath, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<ServerKind>& info) { return info.param.name; });

}  // namespace
