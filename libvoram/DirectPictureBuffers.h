#pragma once
// Picture buffers that libavcodec decodes into directly (its get_buffer2),
// laid out as PackedI420, so a picture goes to the callback without a copy.
// Where the codec needs more than the packed layout gives -- rows or columns
// beyond the picture (coded size above the shown size), strides the codec's
// alignment does not allow, another pixel format, an odd size -- the codec's
// own buffers are used and the picture is copied into one of these buffers
// (Take). Either way every picture handed on lies in a reference-counted
// pool buffer, which a caller can keep past its callback (KeptPictureImpl).
//
// Threads: Allocate runs on the decode thread for a single-threaded codec
// context and on libavcodec's own threads for a frame-threaded one, several
// at once; m_lock guards the pool's (re)creation and its size, and FFmpeg's
// pool hands out its buffers under a lock of its own. Ownership: the decoder
// owns this object as a plain member; the pool lives on, inside FFmpeg, until
// the last picture drawn from it is released.
#include <cstddef>
#include <memory>
#include <mutex>

struct AVBufferPool;
struct AVBufferRef;
struct AVCodecContext;
struct AVFrame;

class DirectPictureBuffers {
public:
    // A codec context's get_buffer2 for a picture: one of these buffers
    // where the picture fits the packed layout, libavcodec's own otherwise.
    int Allocate(AVCodecContext* context, AVFrame* frame, int flags);
    // True when the frame lies in one of these buffers, as PackedI420.
    static bool IsPacked(const AVFrame* frame);
    // A buffer for a packed picture of width x height (even or odd), or null
    // when out of memory; the caller owns the reference. Any thread.
    AVBufferRef* Take(int width, int height);

private:
    struct PoolFree {
        void operator()(AVBufferPool* pool) const;
    };

    static bool Fits(const AVCodecContext* context, const AVFrame* frame);
    // 0 or a negative FFmpeg error.
    int Attach(AVFrame* frame);

    std::mutex m_lock;  // guards m_pool and m_poolBufferSize
    std::unique_ptr<AVBufferPool, PoolFree> m_pool;
    size_t m_poolBufferSize = 0;
};
