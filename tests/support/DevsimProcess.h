#pragma once
// The recorder simulator (tools/devsim) as a child process on a free loopback
// port, stopped by PID when the object goes: its channels, the fault verbs a
// test sends it, and its log.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace testsupport {

struct DevsimChannel {
    std::string file;        // an H.264 or H.265 file, played in a loop
    std::string recordedAt;  // local time "YYYY-MM-DDTHH:MM:SS" the recording begins
};

struct DevsimOptions {
    std::string user = "operator";
    std::string password = "s3cret-pass";
    int firstDigitalChannel = 1;
    std::vector<DevsimChannel> channels;
    std::string sendLog;  // a path for the live frames' send times, or empty
};

class DevsimProcess {
public:
    // Starts the simulator and waits until it accepts connections.
    explicit DevsimProcess(const DevsimOptions& options);
    ~DevsimProcess();
    DevsimProcess(const DevsimProcess&) = delete;
    DevsimProcess& operator=(const DevsimProcess&) = delete;

    bool Running() { return m_process && m_process->Running(); }
    pid_t Pid() const { return m_process->Pid(); }
    int Port() const { return m_port; }
    const DevsimOptions& Options() const { return m_options; }
    // Sends a fault verb (WireProtocol.h); true when the simulator took it.
    bool Control(const std::string& verb) const;
    // SIGUSR1 drops every connection, SIGUSR2 toggles a stall.
    void Signal(int signo) { m_process->Signal(signo); }
    // Everything the simulator wrote so far.
    std::string Log() const;

private:
    DevsimOptions m_options;
    int m_port;
    std::unique_ptr<TempDir> m_dir;
    std::unique_ptr<ChildProcess> m_process;
};

// Sends a fault verb (WireProtocol.h) to the simulator on 127.0.0.1:port;
// true when it took it.
bool DevsimControl(int port, const std::string& verb);

// Milliseconds since the epoch of a local time.
int64_t LocalMs(int year, int month, int day, int hour, int minute, int second);

}  // namespace testsupport
