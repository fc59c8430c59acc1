#include "DhStreams.h"

using namespace devicewire;

void DhLiveStream::SetCallback(fRealDataCallBackEx callback, void* user) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_callback = callback;
    m_user = user;
}

void DhLiveStream::OnFrame(const WireFrame& frame) {
    fRealDataCallBackEx callback;
    void* user;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        callback = m_callback;
        user = m_user;
    }
    // Frames before a callback is set are dropped; the stream the callback
    // sees starts with a key frame.
    if (!callback) return;
    if (!m_writer.IsOpen()) m_writer.Open(m_stream.Reply());
    m_writer.Write(frame);
    std::vector<uint8_t> bytes = m_writer.Take();
    m_cutter.Cut(bytes.data(), bytes.size(), [&](const uint8_t* data, size_t size) {
        callback(m_handle, DH_DATA_RAW, const_cast<BYTE*>(data), static_cast<DWORD>(size), 0, user);
    });
}

void DhPlayback::DeliverWritten() {
    // Taken before the null test, so that without a data callback the bytes are discarded and do
    // not pile up in the writer.
    std::vector<uint8_t> bytes = m_writer.Take();
    if (!m_data) return;
    m_cutter.Cut(bytes.data(), bytes.size(), [&](const uint8_t* data, size_t size) {
        m_data(m_handle, DH_DATA_RAW, const_cast<BYTE*>(data), static_cast<DWORD>(size), m_dataUser);
    });
}

// Sizes are counted in 64 bits but reported in 32. They are capped at 0xFFFFFFFE, because
// 0xFFFFFFFF marks the end.
void DhPlayback::ReportProgress(DWORD downloaded) {
    uint64_t total = m_stream.Reply().totalBytes;
    if (m_progress)
        m_progress(m_handle, static_cast<DWORD>(total < DH_DOWNLOAD_DONE ? total : DH_DOWNLOAD_DONE - 1), downloaded,
                   m_progressUser);
}

void DhPlayback::OnFrame(const WireFrame& frame) {
    if (!m_writer.IsOpen()) m_writer.Open(m_stream.Reply());
    m_writer.Write(frame);
    DeliverWritten();
    if (frame.audio) return;  // the recording's size counts its pictures
    m_downloaded += frame.size;
    ReportProgress(static_cast<DWORD>(m_downloaded < DH_DOWNLOAD_DONE ? m_downloaded : DH_DOWNLOAD_DONE - 1));
}

void DhPlayback::OnEnd() {
    // Finishing can still write bytes, which must reach the data callback before the end mark.
    m_writer.Finish();
    DeliverWritten();
    ReportProgress(DH_DOWNLOAD_DONE);
}
