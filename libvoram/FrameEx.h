#pragma once
// One queued compressed frame: a private copy of the caller's bytes with the
// caller's time stamp and the instance's sequence number. Made on the
// producer's thread, owned by the frame pool, deleted on the decode thread.
#include <cstdint>
#include <memory>

class FrameEx {
public:
    // What an empty frame asks of the decode thread.
    enum enMarker { MARKER_NONE = 0, MARKER_DRAIN, MARKER_FLUSH };
    // An empty frame that is a marker in the queue.
    explicit FrameEx(enMarker marker) : m_marker(marker) {}
    // Copies size bytes from data. A null source, a size of 0 or a failed
    // allocation leave the frame empty: no bytes, and size, pts and seq 0.
    FrameEx(const unsigned char* data, uint32_t size, int64_t pts, uint64_t seq);
    virtual ~FrameEx();
    FrameEx(const FrameEx&) = delete;
    FrameEx& operator=(const FrameEx&) = delete;

    const unsigned char* Data() const { return m_data.get(); }
    uint32_t Size() const { return m_size; }
    int64_t Pts() const { return m_pts; }
    uint64_t Seq() const { return m_seq; }
    enMarker Marker() const { return m_marker; }

private:
    std::unique_ptr<unsigned char[]> m_data;
    uint32_t m_size = 0;
    int64_t m_pts = 0;
    uint64_t m_seq = 0;
    enMarker m_marker = MARKER_NONE;
};
