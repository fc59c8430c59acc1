// The RTMP test server is ready when nginx has bound its own port: a port
// another process holds does not pass for the server's.
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

TEST(NginxRtmpServer, AServerWhosePortWasTakenStartsAgainOnAnother) {
    testsupport::TempDir dir;
    // Listens and accepts through the kernel's backlog, as another test's
    // server on that port would answer a probe.
    const testsupport::SilentTcpListener thief;
    testsupport::NginxRtmpServer server(dir.Path(), thief.Port());
    ASSERT_TRUE(server.WaitReady());
    EXPECT_NE(server.Port(), thief.Port());
    EXPECT_NE(server.Url("s").find(":" + std::to_string(server.Port()) + "/"), std::string::npos);
    EXPECT_TRUE(server.Process().Running());
}

}  // namespace
