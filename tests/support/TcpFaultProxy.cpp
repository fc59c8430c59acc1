#include "TcpFaultProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace testsupport {

namespace {

constexpr int kPollMs = 20;

sockaddr_in Loopback(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    return addr;
}

bool SendAll(int fd, const unsigned char* data, size_t size) {
    while (size > 0) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return, where SIGPIPE would by default end the test process.
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

TcpFaultProxy::TcpFaultProxy(int targetPort) : m_targetPort(targetPort) {
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the kernel pick a free port, which getsockname reads back; m_port stays -1 if a
    // step fails.
    sockaddr_in addr = Loopback(0);
    socklen_t len = sizeof(addr);
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 && ::listen(m_listener, 16) == 0 &&
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        m_port = ntohs(addr.sin_port);
    m_acceptThread = std::thread(&TcpFaultProxy::AcceptLoop, this);
}

TcpFaultProxy::~TcpFaultProxy() {
    m_stop = true;
    // The accept thread must end first because it adds to m_connections. Carry never takes m_lock,
    // so joining under it cannot deadlock.
    m_acceptThread.join();
    std::lock_guard<std::mutex> lock(m_lock);
    for (std::thread& t : m_connections)
        t.join();
    ::close(m_listener);
}

void TcpFaultProxy::AcceptLoop() {
    while (!m_stop.load()) {
        pollfd p{m_listener, POLLIN, 0};
        if (::poll(&p, 1, kPollMs) <= 0) continue;
        int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0) continue;
        int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in target = Loopback(m_targetPort);
        if (::connect(server, reinterpret_cast<sockaddr*>(&target), sizeof(target)) != 0) {
            // The server refuses: so does the proxy.
            ::close(server);
            ::close(client);
            continue;
        }
        std::lock_guard<std::mutex> lock(m_lock);
        m_connections.emplace_back(&TcpFaultProxy::Carry, this, client, server, m_accepted++);
    }
}

void TcpFaultProxy::Carry(int client, int server, int ordinal) {
    const int generation = m_generation.load();
    unsigned seed = 12345;
    unsigned char buffer[16384];
    auto windowStart = std::chrono::steady_clock::now();
    int64_t sentInWindow = 0;
    int windowBps = 0;
    while (!m_stop.load() && m_generation.load() == generation) {
        if (m_frozen.load() && m_thawed.load() != ordinal) {  // nothing moves either way; the sockets' buffers fill
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
            continue;
        }
        pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        if (::poll(p, 2, kPollMs) <= 0) continue;
        if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = ::recv(client, buffer, sizeof(buffer), 0);
            if (n <= 0 || !SendAll(server, buffer, static_cast<size_t>(n))) break;
        }
        if (p[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            const int bps = m_bitsPerSecond.load();
            if (bps != windowBps) {  // a new limit counts from now
                windowBps = bps;
                windowStart = std::chrono::steady_clock::now();
                sentInWindow = 0;
            }
            // Throttled: a tenth of a second's worth at a time.
            const size_t want = bps > 0 ? static_cast<size_t>(bps / 80 > 0 ? bps / 80 : 1) : sizeof(buffer);
            ssize_t n = ::recv(server, buffer, want < sizeof(buffer) ? want : sizeof(buffer), 0);
            if (n <= 0) break;
            if (m_garbage.load()) {
                n = sizeof(buffer);
                for (ssize_t i = 0; i < n; ++i) {
                    seed = seed * 1103515245u + 12345u;
                    buffer[i] = static_cast<unsigned char>(seed >> 16);
                }
            }
            if (!SendAll(client, buffer, static_cast<size_t>(n))) break;
            if (bps > 0) {
                sentInWindow += n;
                const auto due = windowStart + std::chrono::microseconds(sentInWindow * 8 * 1000000 / bps);
                std::this_thread::sleep_until(due);
            }
        }
    }
    ::close(client);
    ::close(server);
}

}  // namespace testsupport
