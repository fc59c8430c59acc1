#pragma once
// A TCP forwarder on a free loopback port in front of a server, for fault
// tests: it passes bytes both ways until told to misbehave. Each carried
// connection has a thread of its own; the destructor ends and joins them.
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

class TcpFaultProxy {
public:
    explicit TcpFaultProxy(int targetPort);
    ~TcpFaultProxy();
    TcpFaultProxy(const TcpFaultProxy&) = delete;
    TcpFaultProxy& operator=(const TcpFaultProxy&) = delete;

    int Port() const { return m_port; }
    // Closes every connection carried now; later ones are forwarded again.
    void DropConnections() { ++m_generation; }
    // Replaces what the server sends with pseudo-random bytes: each piece
    // the server sends becomes a whole buffer (16 KiB) of them, so a reader
    // that waits for a large bogus length gets its bytes without delay.
    void SetGarbage(bool on) { m_garbage = on; }
    // Limits the server's direction to this many bits per second; 0 lifts it.
    void SetRateLimit(int bitsPerSecond) { m_bitsPerSecond = bitsPerSecond; }
    // Holds every byte in both directions while on, as a frozen link or
    // server would; connections stay open.
    void SetFrozen(bool on) { m_frozen = on; }
    // While frozen, the connection accepted last carries bytes again (the
    // others stay held): a reply that overtakes what older connections hold.
    void ThawLatest() { m_thawed = m_accepted.load() - 1; }

private:
    void AcceptLoop();
    void Carry(int client, int server, int ordinal);

    int m_listener = -1;
    int m_port = -1;
    int m_targetPort;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_generation{0};
    std::atomic<bool> m_garbage{false};
    std::atomic<bool> m_frozen{false};
    std::atomic<int> m_accepted{0};  // connections carried so far; each one's ordinal is its place
    std::atomic<int> m_thawed{-1};   // the ordinal that moves while frozen
    std::atomic<int> m_bitsPerSecond{0};
    std::thread m_acceptThread;
    std::mutex m_lock;  // guards m_connections
    std::vector<std::thread> m_connections;
};

}  // namespace testsupport
