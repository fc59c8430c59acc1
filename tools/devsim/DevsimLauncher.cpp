/*
 * The constructor picks a free loopback port and starts the simulator on it with fork and exec,
 * and the destructor kills and reaps that child. WaitReady has to succeed before a client
 * connects, because the constructor does not wait for the child to listen. When no port was found
 * or the fork failed, m_pid stays below 1, WaitReady returns false and the destructor does
 * nothing.
 */
#include "DevsimLauncher.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    return addr;
}

// A loopback port nothing listens on right now; 0 when none was found.
int FreePort() {
    // Binding to port 0 makes the kernel choose a free port, which getsockname then reads back.
    // Closing the socket releases it for the child.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = Loopback(0);
    socklen_t len = sizeof(addr);
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

bool Accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = Loopback(port);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    close(fd);
    return ok;
}

}  // namespace

DevsimLauncher::DevsimLauncher(const std::string& program, const std::vector<std::string>& options)
    : m_port(FreePort()) {
    if (m_port == 0) return;
    std::vector<std::string> args = {program, "--listen", "127.0.0.1:" + std::to_string(m_port)};
    args.insert(args.end(), options.begin(), options.end());
    // These pointers refer to the strings in args, which must not change before execv. The list
    // has to end with a null pointer.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    m_pid = fork();
    if (m_pid == 0) {
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, 1);
        dup2(devNull, 2);
        execv(argv[0], argv.data());
        // Reached only when execv fails. Plain exit would run the parent's exit handlers in the
        // child.
        _exit(127);
    }
}

DevsimLauncher::~DevsimLauncher() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
}

bool DevsimLauncher::WaitReady(int timeoutMs) const {
    if (m_pid <= 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!Accepts(m_port)) {
        // A child that has already exited, for example after a failed exec, ends the wait at once
        // rather than at the deadline.
        if (std::chrono::steady_clock::now() > deadline || waitpid(m_pid, nullptr, WNOHANG) == m_pid) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
