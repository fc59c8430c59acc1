/*
 * Accepts loopback connections on one thread and, depending on the chosen behaviour, ignores what
 * they send or replies with fixed junk. A single poll set holds the wake pipe, the listener and
 * the clients, rebuilt on each round from m_clients. Poll has no time-out, so the destructor's
 * byte in the pipe is what ends the loop before the join.
 */
#include "TcpStubServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

TcpStubServer::TcpStubServer(enBehaviour behaviour) : m_behaviour(behaviour) {
    m_listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    // On a failure the thread is never started and the port stays -1; the destructor therefore
    // checks joinable, and closes only the descriptors that were opened.
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(m_listenFd, 16) != 0 ||
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || ::pipe(m_wakeFds) != 0)
        return;
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread(&TcpStubServer::Serve, this);
}

TcpStubServer::~TcpStubServer() {
    if (m_thread.joinable()) {
        char end = 0;
        (void)!::write(m_wakeFds[1], &end, 1);
        m_thread.join();
    }
    for (int fd : {m_listenFd, m_wakeFds[0], m_wakeFds[1]})
        if (fd >= 0) ::close(fd);
}

void TcpStubServer::Serve() {
    // The text contains a zero byte, so its length is taken from sizeof less the terminator;
    // strlen would cut it short.
    static const char kGarbage[] = "\x17\x03garbage \xff\xfe not a protocol\r\n\r\n\x00\x01";
    for (;;) {
        std::vector<pollfd> fds{{m_wakeFds[0], POLLIN, 0}, {m_listenFd, POLLIN, 0}};
        for (int fd : m_clients)
            fds.push_back({fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) break;
        if (fds[0].revents) break;
        if (fds[1].revents & POLLIN) {
            int client = ::accept(m_listenFd, nullptr, nullptr);
            if (client >= 0) {
                m_clients.push_back(client);
                ++m_accepted;
            }
        }
        // Entry i of the poll set is m_clients[i - 2]. A client accepted in this round sits at the
        // end of m_clients and has no entry yet, so the mapping still holds.
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            ssize_t got = ::recv(fds[i].fd, buffer, sizeof(buffer), 0);
            if (got <= 0) {
                ::close(fds[i].fd);
                // Erasing shifts the later clients down by one. Sockets skipped by the break are
                // still readable and show up in the next poll.
                m_clients.erase(m_clients.begin() + static_cast<long>(i - 2));
                break;  // the poll set is stale now
            }
            // A silent server reads and keeps quiet, so the client's
            // requests never block on a full socket.
            if (m_behaviour == AnswerGarbage) (void)!::send(fds[i].fd, kGarbage, sizeof(kGarbage) - 1, MSG_NOSIGNAL);
        }
    }
    for (int fd : m_clients)
        ::close(fd);
    m_clients.clear();
}

}  // namespace testsupport
