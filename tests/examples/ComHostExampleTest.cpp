// The example COM host plays what a newcomer first tries: a clip, and a live
// view and a playback from each kind of recorder (the simulator); without a
// registration it says what to run.
#include <gtest/gtest.h>

#include <string>

#include "DevsimFixture.h"
#include "TestSupport.h"

namespace {

using HostRun = testsupport::CommandResult;

class ComHostExample : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, testsupport::RegisterBuiltControl(m_dir.File("registry"))); }
    void TearDown() override { unsetenv("QUILLET_REGISTRY_ROOT"); }

    static HostRun Run(const std::string& args) {
        return testsupport::RunCapturing(std::string(QUILLET_BINARY_DIR) + "/bin/example_com_host " + args);
    }

    testsupport::TempDir m_dir;
};

TEST_F(ComHostExample, PlaysAClipAndEachRecordersLiveViewAndPlayback) {
    const std::string clip = devsimtest::H264Clip();
    const devsimtest::SimulatorProcess recorder = devsimtest::StartSimulator({clip}, m_dir.File("devsim.log"));
    const std::string device = "devaddress=127.0.0.1 devport=" + std::to_string(recorder.port) + " username=" +
                               devsimtest::kUser + " password=" + devsimtest::kPassword + " channel=1";
    const std::string range = " 'begintime=2024-05-01 10:00:00' 'endtime=2024-05-01 10:00:03'";
    for (const std::string& args : {"url=" + clip, "devtype=hik " + device + " RealPlay",
                                    "devtype=dahua " + device + " RealPlay",
                                    "devtype=hik " + device + range + " PlayBack",
                                    "devtype=dahua " + device + range + " PlayBack"}) {
        SCOPED_TRACE(args);
        const HostRun run = Run(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("EventAction 1 0 \"preview success\"\n"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("\nplayed\n"), std::string::npos) << run.out;
    }
    // A failed login is reported as the run's error, and the host exits 1.
    const HostRun refused = Run("devtype=hik devaddress=127.0.0.1 devport=" + std::to_string(recorder.port) +
                                " username=nobody password=wrong channel=1 RealPlay");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find("EventAction 0 0 \"realplay error\"\n"), std::string::npos) << refused.out;
}

TEST_F(ComHostExample, SaysWhatToRunWhenTheClassIsNotRegistered) {
    setenv("QUILLET_REGISTRY_ROOT", m_dir.File("empty").c_str(), 1);
    const HostRun run = Run("url=/nothing");
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find("not registered; run: regsvr"), std::string::npos) << run.err;
    EXPECT_EQ(Run("frobnicate").status, 2);
}

}  // namespace
