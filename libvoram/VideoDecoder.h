#pragma once
// A decoder of one started IVideoDecode instance. Open runs on the producer's
// thread (inside IncomingFrame), Decode on the decode thread, Close and the
// destructor on the thread that stops the instance, after the decode thread
// has been joined.
#include <cstdint>

class IKeptPicture;
class VideoDecoderCallback;

class VideoDecoder {
public:
    explicit VideoDecoder(VideoDecoderCallback* callback) : m_callback(callback) {}
    virtual ~VideoDecoder() = default;
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // codecFmt: 1 H.264, 2 H.265. outPixfmt is accepted and ignored.
    // Returns 0 when the decoder is ready, -1 otherwise.
    virtual int Open(int codecFmt, int outPixfmt) = 0;
    virtual int Close() = 0;
    // Decodes one access unit; returns 0 when a picture was delivered through
    // the callback before returning, -1 otherwise.
    virtual int Decode(const unsigned char* data, uint32_t size, int64_t pts, uint64_t seq) = 0;
    // Delivers the pictures the codec still holds back, then makes it ready
    // for a new stream. On the decode thread. 0, or -1 when not open.
    virtual int Flush() = 0;
    // Drops the pictures the codec holds back, delivering none, and makes it
    // ready for a new stream. On the decode thread. 0, or -1 when not open.
    virtual int Discard() = 0;
    // Decode thread: frames are piling up in the pool faster than Decode
    // takes them; when decoding itself is what holds the stream back, the
    // decoder may spend more processors on it.
    virtual void FramesPilingUp() = 0;
    // Decode thread, before each Decode: whether non-key frames are
    // discarded by the codec.
    virtual void SetKeyFramesOnly(bool on) = 0;
    // Decode thread, inside the callback: the picture being handed over,
    // kept past the call (IVideoDecode::KeepPicture); null when it is not
    // that picture or cannot be kept.
    virtual IKeptPicture* KeepPicture(const unsigned char* /*picture*/) { return nullptr; }
    virtual int GetWidth() { return m_width; }
    virtual int GetHeight() { return m_height; }
    virtual int IsSoftDecode() { return m_isSoftDecode; }

protected:
    int m_isSoftDecode = 0;            // written by Open, read by Decode
    VideoDecoderCallback* m_callback;  // not owned
    int m_width = 0;                   // size of the current picture buffer,
    int m_height = 0;                  // decode thread only
};
