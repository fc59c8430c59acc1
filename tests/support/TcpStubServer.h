#pragma once
// A loopback TCP server that accepts every connection and then either never
// answers or answers whatever it hears with garbage: the servers a client's
// time-outs and stop must cope with. Runs one thread; the destructor closes
// every socket and joins it.
#include <atomic>
#include <thread>
#include <vector>

namespace testsupport {

class TcpStubServer {
public:
    enum enBehaviour { AcceptSilently, AnswerGarbage };

    explicit TcpStubServer(enBehaviour behaviour);
    ~TcpStubServer();
    TcpStubServer(const TcpStubServer&) = delete;
    TcpStubServer& operator=(const TcpStubServer&) = delete;

    int Port() const { return m_port; }
    // Connections accepted so far.
    int Accepted() const { return m_accepted.load(); }

private:
    void Serve();

    const enBehaviour m_behaviour;
    int m_listenFd = -1;
    int m_port = -1;
    int m_wakeFds[2] = {-1, -1};  // the destructor writes to [1] to end Serve
    std::atomic<int> m_accepted{0};
    std::vector<int> m_clients;  // Serve's thread only
    std::thread m_thread;
};

}  // namespace testsupport
