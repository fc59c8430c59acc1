#include "XvfbServer.h"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace testsupport {

XvfbServer::~XvfbServer() {
    if (!m_server || !m_server->Running()) return;
    m_server->Signal(SIGTERM);
    m_server->Wait();
}

bool XvfbServer::Start(std::string& why, const std::string& screen, const std::vector<std::string>& options) {
    for (int display = 90 + getpid() % 50; display < 200; ++display) {
        std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
        std::string lock = "/tmp/.X" + std::to_string(display) + "-lock";
        if (access(socket.c_str(), F_OK) == 0 || access(lock.c_str(), F_OK) == 0) continue;
        std::vector<std::string> args{"Xvfb", ":" + std::to_string(display), "-screen", "0", screen, "-nolisten", "tcp"};
        args.insert(args.end(), options.begin(), options.end());
        m_server = std::make_unique<ChildProcess>(args);
        for (int i = 0; i < 200 && m_server->Running(); ++i) {
            if (access(socket.c_str(), F_OK) == 0) {
                m_display = ":" + std::to_string(display);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        m_server.reset();
    }
    why = "no display number could be served";
    return false;
}

}  // namespace testsupport
