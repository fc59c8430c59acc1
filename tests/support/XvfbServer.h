#pragma once
// An Xvfb server on a display number nothing else uses, stopped by PID
// (SIGTERM, so that it removes its lock file and socket).
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace testsupport {

class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Starts a screen of `screen` ("WIDTHxHEIGHTxDEPTH") with the server's
    // further `options` ("-extension", "MIT-SHM", say); false with `why` when
    // no display number could be served.
    bool Start(std::string& why, const std::string& screen = "640x480x24",
               const std::vector<std::string>& options = {});
    // ":N", once started.
    const std::string& Display() const { return m_display; }
    pid_t Pid() const { return m_server ? m_server->Pid() : -1; }

private:
    std::unique_ptr<ChildProcess> m_server;
    std::string m_display;
};

}  // namespace testsupport
