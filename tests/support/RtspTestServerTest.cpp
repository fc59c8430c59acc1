// The RTSP test server is ready when it says so: a free port that another
// process takes before the server binds it does not pass for the server's.
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

TEST(RtspTestServer, AServerWhosePortWasTakenStartsAgainOnAnother) {
    testsupport::TempDir dir;
    testsupport::RtspTestServer server("h264", dir.File("rtsp.log"));
    const int taken = server.Port();
    // Listens and accepts through the kernel's backlog, as another test's
    // server on that port would answer a probe.
    const testsupport::SilentTcpListener thief(taken);
    if (thief.Port() != taken) GTEST_SKIP() << "the server bound its port before the thief";
    ASSERT_TRUE(server.WaitReady());
    EXPECT_NE(server.Port(), taken);
    EXPECT_TRUE(testsupport::WaitForTcpPort(server.Port(), 1000));
    EXPECT_TRUE(server.Process().Running());
}

}  // namespace
