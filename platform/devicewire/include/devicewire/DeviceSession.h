#pragma once
// A login on the simulated device: the session connection, its token and the
// device facts the login reply carries. Owned by the SDK stand-in's login
// table; Login/Logout run on the caller's thread, the optional watch thread
// only waits for the session connection to close and reports it once.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "devicewire/WireSocket.h"

namespace devicewire {

struct DeviceAddress {
    std::string host;
    int port = 0;
    int connectTimeoutMs = 3000;
    int connectAttempts = 1;
};

class DeviceSession {
public:
    DeviceSession() = default;
    ~DeviceSession();
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    // Returns WIRE_OK or the error number (enWireError). The password is sent
    // once and not kept.
    uint32_t Login(const DeviceAddress& address, const std::string& user, const std::string& password);
    // Starts a thread that calls onLost (on that thread) if the device closes
    // the session before Logout.
    void WatchForDisconnect(std::function<void()> onLost);
    // Ends the login on the device (best effort) and joins the watch thread.
    void Logout();

    const DeviceAddress& Address() const { return m_address; }
    const std::vector<uint8_t>& Token() const { return m_token; }
    int FirstDigitalChannel() const { return m_firstDigitalChannel; }
    int ChannelCount() const { return m_channelCount; }

private:
    DeviceAddress m_address;
    std::vector<uint8_t> m_token;
    int m_firstDigitalChannel = 0;
    int m_channelCount = 0;
    WireSocket m_socket;
    std::atomic<bool> m_loggingOut{false};
    std::thread m_watch;
};

}  // namespace devicewire
