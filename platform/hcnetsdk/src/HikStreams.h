#pragma once
// The two kinds of stream a handle of the stand-in stands for. Each is owned
// by the SDK's handle table (and, while its thread runs, by that thread);
// every callback runs on the stream thread of its MediaStream.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "HCNetSDK.h"
#include "psformat/PsMuxer.h"
#include "devicewire/ChunkCutter.h"
#include "devicewire/MediaStream.h"

// Fills the 40-byte stream description from the device's open reply.
NET_DVR_MEDIA_HEADER MakeMediaHeader(const devicewire::WireOpenReply& reply, WORD systemFormat);

// Live view: program-stream packs, one per access unit, in chunks.
class HikLiveView : public devicewire::MediaStreamHandler {
public:
    HikLiveView(LONG handle, REALDATACALLBACK callback, void* user);
    LONG Handle() const { return m_handle; }
    devicewire::MediaStream& Stream() { return m_stream; }

    void OnStreamReopened(const devicewire::WireOpenReply& reply) override;
    void OnFrame(const devicewire::WireFrame& frame) override;

private:
    void Deliver(DWORD dataType, const uint8_t* data, size_t size);

    LONG m_handle;
    REALDATACALLBACK m_callback;
    void* m_user;
    devicewire::MediaStream m_stream;
    // Stream thread only:
    std::unique_ptr<psmux::PsMuxer> m_muxer;  // null until the first frame after an open
    uint8_t m_audioType = 0;                  // the muxer's audio stream type; 0: none yet
    devicewire::ChunkCutter m_cutter;
};

// Playback by time: elementary-stream packets on the registered callback.
class HikPlayback : public devicewire::MediaStreamHandler {
public:
    explicit HikPlayback(LONG handle) : m_handle(handle) {}
    LONG Handle() const { return m_handle; }
    devicewire::MediaStream& Stream() { return m_stream; }
    void SetCallback(PLAYESCALLBACK callback, void* user);
    // True the first time only: the play command starts the stream once.
    bool MarkStarted() { return !m_started.exchange(true); }

    void OnStreamReopened(const devicewire::WireOpenReply&) override { m_headerSent = false; }
    void OnFrame(const devicewire::WireFrame& frame) override;

private:
    void Deliver(NET_DVR_PACKET_INFO_EX& packet);

    LONG m_handle;
    devicewire::MediaStream m_stream;
    std::atomic<bool> m_started{false};
    std::mutex m_lock;  // guards the callback and its user pointer
    PLAYESCALLBACK m_callback = nullptr;
    void* m_user = nullptr;
    // Stream thread only:
    bool m_headerSent = false;
    DWORD m_frameNumber = 0;
};
