// quillet-host as a person runs it: the module registered into a registry
// root of the test's own, two views scripted through IDispatch alone, each
// playing its own clip, with both views' events and pixels in the output.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

std::string Clip(const std::string& colour) {
    return testsupport::CachedClip(
        "host_" + colour + "_4s.mp4",
        "-f lavfi -i color=c=" + colour + ":s=160x120:r=25:d=4 -c:v libx264 -g 25 -bf 0 -pix_fmt yuv420p");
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
    void SetUp() override {
        setenv("QUILLET_REGISTRY_ROOT", m_dir.File("registry").c_str(), 1);
        testsupport::ChildProcess regsvr(
            {QUILLET_BINARY_DIR "/bin/regsvr", "/s", QUILLET_BINARY_DIR "/lib/libquillet.so"});
        ASSERT_EQ(0, regsvr.Wait());
    }
    void TearDown() override { unsetenv("QUILLET_REGISTRY_ROOT"); }
    testsupport::TempDir m_dir;
};

TEST_F(HostRunTest, TwoViewsPlayTheirClipsThroughDispatch) {
    const std::string script = "1 PushParameter url " + Clip("red") + "\n" + "2 PushParameter url " + Clip("blue") +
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
          "\nEventAction 1 2 0 \"preview eof\"", "\nEventAction 2 2 0 \"preview eof\"", "\n2 VideoWidth S_OK 160"})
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
    EXPECT_EQ(2, RunHost(m_dir, "wait 1 event 1 200ms\n", {}, output));
    EXPECT_NE(std::string::npos, output.find("line 1: no event 1 from view 1 within 200 ms")) << output;
    EXPECT_EQ(1, RunHost(m_dir, "1 NoSuchMethod\n", {}, output));

    unsetenv("QUILLET_REGISTRY_ROOT");
    setenv("QUILLET_REGISTRY_ROOT", m_dir.File("empty").c_str(), 1);
    EXPECT_EQ(3, RunHost(m_dir, "quit\n", {}, output));
    EXPECT_NE(std::string::npos, output.find("is the module registered")) << output;
}

}  // namespace
