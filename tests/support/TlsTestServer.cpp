#include "TlsTestServer.h"

#include <gtest/gtest.h>

namespace testsupport {

TlsTestServer::TlsTestServer(const std::string& dir, const std::string& subjectAltName)
    : m_port(FreeLoopbackPort()), m_certFile(dir + "/cert.pem") {
    const std::string key = dir + "/key.pem";
    const int made = RunCommand("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=quillet-test -addext "
                                "subjectAltName=" + subjectAltName + " -keyout " + key + " -out " + m_certFile +
                                " >" + dir + "/openssl-req.log 2>&1");
    EXPECT_EQ(made, 0) << "openssl req failed; see " << dir << "/openssl-req.log";
    // -WWW serves files relative to the working folder.
    m_process = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/bin/sh", "-c",
                                 "cd '" + dir + "' && exec openssl s_server -quiet -WWW -accept 127.0.0.1:" +
                                     std::to_string(m_port) + " -cert cert.pem -key key.pem"},
        dir + "/s_server.log");
}

bool TlsTestServer::WaitReady(int timeoutMs) { return m_process->Running() && WaitForTcpPort(m_port, timeoutMs); }

}  // namespace testsupport
