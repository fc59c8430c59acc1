#include "devicewire/MediaStream.h"

#include "devicewire/ThreadEnd.h"

#include <algorithm>

namespace devicewire {

uint32_t MediaStream::Connect(const MediaStreamRequest& request) {
    const DeviceAddress& a = request.address;
    if (m_socket.Connect(a.host, a.port, a.connectTimeoutMs, a.connectAttempts) != 0) return WIRE_ERR_CONNECT;
    WireWriter open;
    open.Block(request.token.data(), request.token.size()).I32(request.channelIndex);
    if (request.playback) open.I64(request.beginMs).I64(request.endMs);
    WireMessage reply;
    if (m_socket.Send(request.playback ? WIRE_OPEN_PLAYBACK : WIRE_OPEN_LIVE, open) != 0 ||
        m_socket.Receive(reply, a.connectTimeoutMs) != 0) {
        m_socket.Close();
        return WIRE_ERR_NETWORK;
    }
    m_reply = ParseOpenReply(reply);
    if (m_reply.result != WIRE_OK) m_socket.Close();
    return m_reply.result;
}

uint32_t MediaStream::Open(const MediaStreamRequest& request) {
    m_request = request;
    return Connect(request);
}

void MediaStream::Start(std::shared_ptr<MediaStreamHandler> handler, ReconnectPolicy policy) {
    m_handler = handler.get();
    m_policy = policy;
    // The captured shared_ptr keeps the raw m_handler valid for as long as Run executes.
    m_thread = std::thread([this, keepAlive = std::move(handler)] { Run(); });
}

bool MediaStream::WaitBeforeReconnect() {
    std::unique_lock<std::mutex> lock(m_waitLock);
    m_wake.wait_for(lock, std::chrono::milliseconds(m_policy.intervalMs), [this] { return m_stopping.load(); });
    return !m_stopping.load();
}

void MediaStream::Run() {
    for (;;) {
        if (m_request.playback) {
            std::lock_guard<std::mutex> lock(m_sendLock);
            m_socket.Send(WIRE_PLAY_START, std::vector<uint8_t>());
            m_playing = true;
            if (m_speedStep != 0) SendPlaySpeedLocked();
        }
        WireMessage msg;
        WireFrame frame;
        while (!m_stopping.load() && m_socket.Receive(msg, -1) == 0) {
            if (m_stopping.load()) return;
            if (msg.type == WIRE_END) {
                m_handler->OnEnd();
                return;
            }
            if (ParseFrame(msg, frame)) {
                m_lastFrameMs = frame.wallClockMs;
                m_handler->OnFrame(frame);
            }
        }
        {
            std::lock_guard<std::mutex> lock(m_sendLock);
            m_playing = false;
            m_socket.Close();
        }
        // The connection is gone: try again while reconnection is on.
        for (;;) {
            if (m_stopping.load() || !m_policy.enabled || !WaitBeforeReconnect()) return;
            MediaStreamRequest again = m_request;
            if (again.playback && m_lastFrameMs > 0) again.beginMs = m_lastFrameMs + 1;
            uint32_t result = Connect(again);
            if (m_stopping.load()) return;
            if (result == WIRE_OK) {
                m_handler->OnStreamReopened(m_reply);
                break;
            }
            // A range already played out cannot come back; anything else is retried.
            if (result == WIRE_ERR_NO_RECORD) return;
        }
    }
}

void MediaStream::CommandPlaySpeed(enSpeedCommand command) {
    std::lock_guard<std::mutex> lock(m_sendLock);
    const int step = command == SPEED_NORMAL   ? 0
                     : command == SPEED_FASTER ? std::min(m_speedStep + 1, kWireMaxSpeedStep)
                                               : std::max(m_speedStep - 1, kWireMinSpeedStep);
    if (step == m_speedStep) return;
    m_speedStep = step;
    if (m_playing) SendPlaySpeedLocked();
}

void MediaStream::SendPlaySpeedLocked() {
    WireWriter speed;
    speed.I32(m_speedStep);
    m_socket.Send(WIRE_PLAY_SPEED, speed);
}

void MediaStream::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_waitLock);
        // Changed under m_waitLock so the wake-up cannot fall between the waiter's check and its
        // sleep, and before Shutdown so the released loop does not reconnect.
        m_stopping = true;
    }
    m_wake.notify_all();
    m_socket.Shutdown();
    JoinOrDetach(m_thread);
}

}  // namespace devicewire
