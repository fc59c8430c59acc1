#pragma once
// The recorder simulator: one listening socket on loopback, one thread per
// connection (detached; each ends when its connection does). Logins, live
// streams and recordings by time range as the wire protocol describes, plus
// the faults tests inject (refused logins, dropped connections, a stall).
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "ChannelMedia.h"
#include "devicewire/WireSocket.h"

struct SimulatorAccount {
    std::string user;
    std::string password;
};

struct SimulatorChannel {
    ChannelMedia media;
    int64_t recordStartMs = 0;  // wall-clock ms since the epoch
};

struct SimulatorConfig {
    std::string host = "127.0.0.1";
    int port = 0;
    int firstDigitalChannel = 1;
    // When set, one line per live frame sent: "CHANNEL PTS WALLCLOCK_US"
    // (0-based channel, 90 kHz pts, microseconds since the epoch when the
    // frame went out), for latency measurements.
    std::string sendLogPath;
    std::vector<SimulatorAccount> accounts;
    std::vector<std::unique_ptr<SimulatorChannel>> channels;
};

class DeviceSimulator {
public:
    explicit DeviceSimulator(SimulatorConfig config) : m_config(std::move(config)) {}

    // Binds the listening socket; 0 or -1.
    int Listen();
    // Accepts connections until the process ends.
    void Serve();
    // Applies a fault verb (see WireProtocol.h); 0, or -1 for an unknown verb.
    // A drop spares the connection exceptFd (the one that asked). Any thread.
    int Control(const std::string& verb, int exceptFd = -1);
    bool Stalled() const { return m_stalled; }

private:
    void HandleConnection(int fd);
    void ServeSession(devicewire::WireSocket& socket, const devicewire::WireMessage& login);
    void ServeStream(devicewire::WireSocket& socket, const devicewire::WireMessage& open);
    uint32_t CheckLogin(const std::string& user, const std::string& password) const;
    bool TokenValid(const std::vector<uint8_t>& token);
    // Sleeps until origin + offset (steady-clock ms); a stall moves the origin
    // on by its length. PACE_GONE when the peer has gone meanwhile,
    // PACE_SPEED when it asked for another play speed (speedStep).
    enum enPace { PACE_DUE, PACE_GONE, PACE_SPEED };
    enPace Pace(int64_t originMs, int64_t offsetMs, devicewire::WireSocket& socket, int64_t& stalledMs,
                int& speedStep) const;
    void LogSend(int channel, int64_t pts);

    SimulatorConfig m_config;
    int m_listenFd = -1;
    std::mutex m_lock;  // guards m_tokens and m_connections
    std::set<std::vector<uint8_t>> m_tokens;
    std::set<int> m_connections;
    std::atomic<bool> m_refuseLogins{false};
    std::atomic<bool> m_stalled{false};
    std::atomic<bool> m_hideFrameRate{false};  // streams opened from now on report frame rate 0
    std::mutex m_sendLogLock;                  // guards m_sendLog
    FILE* m_sendLog = nullptr;
};
