#pragma once
// One live or playback stream from the simulated device. The SDK stand-in's
// handle object (the handler) owns it; Open/Start/Stop run on the caller's
// thread, the handler is called on the stream's own thread, which holds a
// reference to the handler while it runs. After Stop() returns the handler is
// never called again. Stop from inside a handler call (a user stopping from
// its callback) detaches the thread instead of joining it; the thread then
// makes no further calls and drops its reference when it ends.
#include <atomic>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "devicewire/DeviceSession.h"

namespace devicewire {

struct MediaStreamRequest {
    DeviceAddress address;
    std::vector<uint8_t> token;
    bool playback = false;
    int channelIndex = 0;  // 0-based channel of the device
    int64_t beginMs = 0;   // playback range [begin, end) in ms since the epoch
    int64_t endMs = 0;
};

class MediaStreamHandler {
public:
    virtual ~MediaStreamHandler() = default;
    // A reconnection opened the stream again; the stream restarts from a key
    // frame (a playback from just after the last frame delivered).
    virtual void OnStreamReopened(const WireOpenReply&) {}
    virtual void OnFrame(const WireFrame& frame) = 0;
    // The playback range is played out; no more calls follow.
    virtual void OnEnd() {}
};

struct ReconnectPolicy {
    bool enabled = false;
    int intervalMs = 10000;
};

class MediaStream {
public:
    MediaStream() = default;
    ~MediaStream() { Stop(); }
    MediaStream(const MediaStream&) = delete;
    MediaStream& operator=(const MediaStream&) = delete;

    // Connects and asks for the stream; WIRE_OK or the device's error number.
    uint32_t Open(const MediaStreamRequest& request);
    const WireOpenReply& Reply() const { return m_reply; }
    // Starts the stream thread; a playback sends PlayStart first.
    void Start(std::shared_ptr<MediaStreamHandler> handler, ReconnectPolicy policy);
    void Stop();
    // A playback's speed: the SDKs' fast, slow and normal commands, one
    // step (2^step, 0 is 1x) faster or slower within the wire's range, or
    // back to 1x. Sent to the device at once while its frames flow, and
    // again after PlayStart and a reconnection. Any thread.
    enum enSpeedCommand { SPEED_FASTER, SPEED_SLOWER, SPEED_NORMAL };
    void CommandPlaySpeed(enSpeedCommand command);

private:
    // Sends the speed while the stream plays (m_sendLock held).
    void SendPlaySpeedLocked();
    uint32_t Connect(const MediaStreamRequest& request);
    void Run();
    bool WaitBeforeReconnect();

    MediaStreamRequest m_request;
    WireOpenReply m_reply;
    WireSocket m_socket;
    MediaStreamHandler* m_handler = nullptr;
    ReconnectPolicy m_policy;
    int64_t m_lastFrameMs = 0;  // stream thread only
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    std::mutex m_waitLock;  // guards the reconnect wait
    // Guards m_speedStep and m_playing, and orders the speed's sends with the
    // stream thread's play-start and close.
    std::mutex m_sendLock;
    int m_speedStep = 0;
    bool m_playing = false;  // a playback's frames flow on m_socket
    std::condition_variable m_wake;
};

}  // namespace devicewire
