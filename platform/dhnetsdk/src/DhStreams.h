#pragma once
// The two kinds of stream a handle of the stand-in stands for. Each is owned
// by the SDK's handle table (and, while its thread runs, by that thread);
// every callback runs on the stream thread of its MediaStream.
#include <mutex>

#include "DhDavWriter.h"
#include "devicewire/ChunkCutter.h"
#include "devicewire/MediaStream.h"
#include "dhnetsdk.h"

// Real-time stream: the recorder's frame container in chunks once a data
// callback is set.
class DhLiveStream : public devicewire::MediaStreamHandler {
public:
    explicit DhLiveStream(LONG handle) : m_handle(handle), m_cutter(static_cast<uint32_t>(handle), 64, 1500) {}
    LONG Handle() const { return m_handle; }
    devicewire::MediaStream& Stream() { return m_stream; }
    void SetCallback(fRealDataCallBackEx callback, void* user);

    void OnFrame(const devicewire::WireFrame& frame) override;

private:
    LONG m_handle;
    devicewire::MediaStream m_stream;
    std::mutex m_lock;  // guards the callback and its user pointer
    fRealDataCallBackEx m_callback = nullptr;
    void* m_user = nullptr;
    // Stream thread only:
    DhDavWriter m_writer;
    devicewire::ChunkCutter m_cutter;
};

// Playback by time: the frame container in chunks on the data callback, progress
// after each frame and once more, with DH_DOWNLOAD_DONE, at the end.
class DhPlayback : public devicewire::MediaStreamHandler {
public:
    DhPlayback(LONG handle, fDownLoadPosCallBack progress, void* progressUser, fDataCallBack data, void* dataUser)
        : m_handle(handle),
          m_progress(progress),
          m_progressUser(progressUser),
          m_data(data),
          m_dataUser(dataUser),
          m_cutter(static_cast<uint32_t>(handle), 64, 1500) {}
    LONG Handle() const { return m_handle; }
    devicewire::MediaStream& Stream() { return m_stream; }

    void OnFrame(const devicewire::WireFrame& frame) override;
    void OnEnd() override;

private:
    void DeliverWritten();
    void ReportProgress(DWORD downloaded);

    LONG m_handle;
    fDownLoadPosCallBack m_progress;
    void* m_progressUser;
    fDataCallBack m_data;
    void* m_dataUser;
    devicewire::MediaStream m_stream;
    // Stream thread only:
    DhDavWriter m_writer;
    devicewire::ChunkCutter m_cutter;
    uint64_t m_downloaded = 0;
};
