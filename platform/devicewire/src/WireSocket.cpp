/*
 * Carries length-prefixed messages over a blocking TCP socket. Connecting is done in non-blocking
 * mode so that it can be timed, then the descriptor is switched back. Send and Receive loop until
 * a whole message has passed, because the kernel may move only part of it per call. The descriptor
 * is atomic, with -1 meaning closed, so Shutdown can reach it from another thread.
 */
#include "devicewire/WireSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace devicewire {

namespace {

// Uses the steady clock, so changes to the system time do not stretch or shorten a deadline.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One non-blocking connect bounded by timeoutMs; returns the connected
// (blocking again) fd or -1.
int ConnectOnce(const sockaddr_in& addr, int timeoutMs) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int r = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr));
    if (r != 0 && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int err = 0;
        socklen_t len = sizeof(err);
        // Writability only says the attempt has finished; SO_ERROR tells whether it succeeded. On
        // a time-out r stays -1 and the descriptor is closed below.
        if (::poll(&p, 1, timeoutMs) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) r = 0;
    }
    if (r != 0) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, flags);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    return fd;
}

}  // namespace

WireSocket::~WireSocket() { Close(); }

int WireSocket::Connect(const std::string& host, int port, int timeoutMs, int attempts) {
    // Drops any earlier connection, which lets the same object be used for reconnecting.
    Close();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    // Only numeric IPv4 addresses pass; a name such as "localhost" fails here without an attempt.
    if (port <= 0 || port > 65535 || ::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) return -1;
    if (attempts < 1) attempts = 1;
    if (timeoutMs <= 0) timeoutMs = 3000;
    // Attempts follow one another without a pause, so 3 attempts of 3000 ms can block for about 9
    // seconds.
    for (int i = 0; i < attempts; ++i) {
        int fd = ConnectOnce(addr, timeoutMs);
        if (fd >= 0) {
            m_fd = fd;
            return 0;
        }
    }
    return -1;
}

int WireSocket::Send(uint16_t type, const std::vector<uint8_t>& payload) {
    int fd = m_fd.load();
    if (fd < 0 || payload.size() > kWireMaxPayload) return -1;
    uint8_t header[kWireHeaderSize];
    uint32_t n = static_cast<uint32_t>(payload.size());
    header[0] = static_cast<uint8_t>(n >> 24);
    header[1] = static_cast<uint8_t>(n >> 16);
    header[2] = static_cast<uint8_t>(n >> 8);
    header[3] = static_cast<uint8_t>(n);
    header[4] = static_cast<uint8_t>(type >> 8);
    header[5] = static_cast<uint8_t>(type);
    header[6] = header[7] = 0;
    // Header and payload go out in one gathered call without being copied together; sendmsg only
    // reads the payload, hence the const_cast.
    iovec parts[2] = {{header, sizeof(header)}, {const_cast<uint8_t*>(payload.data()), payload.size()}};
    msghdr mh{};
    mh.msg_iov = parts;
    mh.msg_iovlen = 2;
    size_t left = sizeof(header) + payload.size();
    while (left > 0) {
        // MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE that would end the
        // process.
        ssize_t w = ::sendmsg(fd, &mh, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return -1;
        left -= static_cast<size_t>(w);
        // Advance the two-part vector past what went out.
        size_t done = static_cast<size_t>(w);
        // With an 8-byte header and 100-byte payload, a send of 50 bytes removes the header part,
        // then moves the payload start on by 42 and leaves 58 to send.
        while (done > 0 && mh.msg_iovlen > 0) {
            if (done >= mh.msg_iov[0].iov_len) {
                done -= mh.msg_iov[0].iov_len;
                ++mh.msg_iov;
                --mh.msg_iovlen;
            } else {
                mh.msg_iov[0].iov_base = static_cast<uint8_t*>(mh.msg_iov[0].iov_base) + done;
                mh.msg_iov[0].iov_len -= done;
                done = 0;
            }
        }
    }
    return 0;
}

int WireSocket::ReadExact(uint8_t* data, size_t size, int timeoutMs) {
    // One deadline covers the whole read, so a peer trickling bytes cannot extend it.
    int64_t deadline = timeoutMs < 0 ? -1 : NowMs() + timeoutMs;
    size_t got = 0;
    while (got < size) {
        int fd = m_fd.load();
        if (fd < 0) return -1;
        if (deadline >= 0) {
            int64_t left = deadline - NowMs();
            pollfd p{fd, POLLIN, 0};
            // Time already used up counts as a time-out without polling, so a timeoutMs of 0 fails
            // even if data is waiting.
            int r = left > 0 ? ::poll(&p, 1, static_cast<int>(left)) : 0;
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return -1;
        }
        ssize_t n = ::recv(fd, data + got, size - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        got += static_cast<size_t>(n);
    }
    return 0;
}

int WireSocket::Receive(WireMessage& msg, int timeoutMs) {
    uint8_t header[kWireHeaderSize];
    // Header and payload are timed separately, so a call with 3000 ms may take nearly 6000.
    if (ReadExact(header, sizeof(header), timeoutMs) != 0) return -1;
    uint32_t n = (uint32_t(header[0]) << 24) | (uint32_t(header[1]) << 16) | (uint32_t(header[2]) << 8) | header[3];
    // Checked before the resize, so a corrupt length cannot cause a huge allocation.
    if (n > kWireMaxPayload) return -1;
    msg.type = static_cast<uint16_t>((header[4] << 8) | header[5]);
    msg.payload.resize(n);
    return n == 0 ? 0 : ReadExact(msg.payload.data(), n, timeoutMs);
}

void WireSocket::Shutdown() {
    int fd = m_fd.load();
    // The descriptor number stays reserved, so it cannot be reused while another thread is still
    // reading from it.
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

void WireSocket::Close() {
    // The exchange lets just one caller obtain the descriptor, so repeated calls do not close it
    // twice.
    int fd = m_fd.exchange(-1);
    if (fd >= 0) ::close(fd);
}

int WireExchange(const std::string& host, int port, uint16_t type, WireWriter& request, WireMessage& reply,
                 int timeoutMs) {
    WireSocket socket;
    if (socket.Connect(host, port, timeoutMs, 1) != 0) return -1;
    if (socket.Send(type, request) != 0) return -1;
    // Any well-formed message counts as success; checking reply.type is left to the caller.
    return socket.Receive(reply, timeoutMs);
}

}  // namespace devicewire
