/*
 * Logs in to a device over a connection that, once accepted, stays open as the session itself. The
 * optional watch thread reads that same socket until it fails, while Logout raises m_loggingOut
 * and shuts the socket down to release it. The flag separates a chosen ending from a lost device.
 */
#include "devicewire/DeviceSession.h"

#include "devicewire/ThreadEnd.h"

namespace devicewire {

DeviceSession::~DeviceSession() { Logout(); }

uint32_t DeviceSession::Login(const DeviceAddress& address, const std::string& user, const std::string& password) {
    m_address = address;
    if (m_socket.Connect(address.host, address.port, address.connectTimeoutMs, address.connectAttempts) != 0)
        return WIRE_ERR_CONNECT;
    WireWriter request;
    request.Text(user).Text(password);
    WireMessage reply;
    if (m_socket.Send(WIRE_LOGIN_REQUEST, request) != 0 || m_socket.Receive(reply, address.connectTimeoutMs) != 0) {
        m_socket.Close();
        return WIRE_ERR_NETWORK;
    }
    WireReader r(reply.payload);
    uint32_t result = r.U32();
    m_token = r.Block();
    m_firstDigitalChannel = static_cast<int>(r.U32());
    m_channelCount = static_cast<int>(r.U32());
    // A refusal keeps its own number only if the reply holds all four fields; a shorter one
    // becomes WIRE_ERR_PROTOCOL.
    if (reply.type != WIRE_LOGIN_REPLY || r.Failed()) result = WIRE_ERR_PROTOCOL;
    if (result != WIRE_OK) m_socket.Close();
    return result;
}

void DeviceSession::WatchForDisconnect(std::function<void()> onLost) {
    m_watch = std::thread([this, onLost = std::move(onLost)] {
        WireMessage msg;
        while (m_socket.Receive(msg, -1) == 0) {
        }
        if (!m_loggingOut.load() && onLost) onLost();
    });
}

void DeviceSession::Logout() {
    // Set before Shutdown, so the watch thread woken by it does not call onLost.
    m_loggingOut = true;
    if (m_socket.IsOpen()) {
        WireWriter request;
        request.Block(m_token.data(), m_token.size());
        m_socket.Send(WIRE_LOGOUT_REQUEST, request);
        m_socket.Shutdown();
    }
    // Joined before Close, so the descriptor is not closed under a blocked Receive.
    JoinOrDetach(m_watch);
    m_socket.Close();
}

}  // namespace devicewire
