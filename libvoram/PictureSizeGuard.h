#pragma once
// Keeps a codec from allocating pictures larger than the control presents:
// a stream that claims a huge size (broken or hostile) is refused picture by
// picture instead of taking gigabytes, and the decoder learns the size it
// claimed so it can tell its caller.
//
// Install sets a codec context's pixel bound and picture allocator before
// the context opens; a picture within the bound is allocated by the direct
// buffers given (or libavcodec's default allocator). libavcodec calls the allocator on the decode thread or,
// with frame threads, on its own threads, so the refused size travels in an
// atomic; TakeRefusal runs on the decode thread.
#include <atomic>
#include <cstdint>

struct AVCodecContext;
class DirectPictureBuffers;

class PictureSizeGuard {
public:
    // Widest and tallest picture decoded (8K in either direction).
    static constexpr int kMaxSide = 8192;

    // direct may be null; it outlives the context.
    void Install(AVCodecContext* context, DirectPictureBuffers* direct);
    // Decode thread: true, with its size, when a picture was refused since
    // the last call and its size differs from the last one reported.
    bool TakeRefusal(int& width, int& height);

private:
    static int AllocatePicture(AVCodecContext* context, struct AVFrame* frame, int flags);

    std::atomic<uint64_t> m_refused{0};  // width << 32 | height of the latest refusal
    uint64_t m_reported = 0;             // decode thread only
    DirectPictureBuffers* m_direct = nullptr;  // set before the context opens
};
