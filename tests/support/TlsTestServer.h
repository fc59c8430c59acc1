#pragma once
// An HTTPS server on a free loopback port (openssl s_server -WWW) serving
// the files of one folder with a self-signed certificate made for the test.
// Killed by PID when destroyed.
#include <memory>
#include <string>

#include "TestSupport.h"

namespace testsupport {

class TlsTestServer {
public:
    // Makes a key and a self-signed certificate for `subjectAltName` (for
    // example "IP:127.0.0.1") in `dir` and serves the files in `dir`.
    TlsTestServer(const std::string& dir, const std::string& subjectAltName);
    // True once the server accepts connections (waits up to timeoutMs).
    bool WaitReady(int timeoutMs = 20000);
    // The certificate in PEM, to be trusted through a CA file.
    const std::string& CertFile() const { return m_certFile; }
    std::string Url(const std::string& scheme, const std::string& file) const {
        return scheme + "://127.0.0.1:" + std::to_string(m_port) + "/" + file;
    }

private:
    int m_port;
    std::string m_certFile;
    std::unique_ptr<ChildProcess> m_process;
};

}  // namespace testsupport
