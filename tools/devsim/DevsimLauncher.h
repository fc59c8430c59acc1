#pragma once
// Starts the recorder simulator (bin/devsim) as a child process on a free
// loopback port and stops it by its PID when the object goes; for the demo
// and the benchmarks (the tests use their harness's DevsimProcess, which also
// keeps the simulator's log).
#include <sys/types.h>

#include <string>
#include <vector>

class DevsimLauncher {
public:
    // program: the devsim binary; options: everything after --listen
    // (accounts, channels, ...). The simulator's output is discarded.
    DevsimLauncher(const std::string& program, const std::vector<std::string>& options);
    ~DevsimLauncher();
    DevsimLauncher(const DevsimLauncher&) = delete;
    DevsimLauncher& operator=(const DevsimLauncher&) = delete;

    // Waits up to timeoutMs for the simulator to accept connections.
    bool WaitReady(int timeoutMs) const;
    int Port() const { return m_port; }

private:
    int m_port;
    pid_t m_pid = -1;
};
