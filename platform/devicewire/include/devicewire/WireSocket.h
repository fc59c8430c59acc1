#pragma once
// One TCP connection speaking the wire protocol. Owned by one thread; only
// Shutdown() may be called from another thread, to wake a blocked Receive.
#include <atomic>
#include <string>

#include "devicewire/WireProtocol.h"

namespace devicewire {

class WireSocket {
public:
    WireSocket() = default;
    explicit WireSocket(int fd) : m_fd(fd) {}
    ~WireSocket();
    WireSocket(const WireSocket&) = delete;
    WireSocket& operator=(const WireSocket&) = delete;

    // Connects to host:port, each attempt bounded by timeoutMs; returns 0 or
    // -1 after `attempts` failures.
    int Connect(const std::string& host, int port, int timeoutMs, int attempts);
    bool IsOpen() const { return m_fd.load() >= 0; }

    // Sends a whole message; 0 or -1.
    int Send(uint16_t type, const std::vector<uint8_t>& payload);
    int Send(uint16_t type, WireWriter& writer) { return Send(type, writer.Bytes()); }
    // Receives one message; timeoutMs < 0 waits without limit. 0 on success,
    // -1 on a closed connection, an error, a malformed header or a time-out.
    int Receive(WireMessage& msg, int timeoutMs);

    // Ends both directions so a blocked Receive returns; the fd stays owned.
    void Shutdown();
    void Close();
    int Fd() const { return m_fd.load(); }

private:
    int ReadExact(uint8_t* data, size_t size, int timeoutMs);
    std::atomic<int> m_fd{-1};
};

// Sends one request on a fresh connection and waits for its reply; used for
// short exchanges such as control verbs. 0 on success.
int WireExchange(const std::string& host, int port, uint16_t type, WireWriter& request, WireMessage& reply,
                 int timeoutMs);

}  // namespace devicewire
