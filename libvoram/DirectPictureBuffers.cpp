#include "DirectPictureBuffers.h"

#include "MediaFormat.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/buffer.h>
#include <libavutil/cpu.h>
#include <libavutil/frame.h>
}

namespace {

// Some of libavcodec's motion compensation reads a line past a plane; the
// bytes after the V plane stay zero (the codec never writes them).
size_t SlackAfterPlanes(int width) { return static_cast<size_t>(width) * 2 + 64; }

size_t PoolBufferSize(int width, int height) {
    return PackedI420(width, height).BufferSize() + SlackAfterPlanes(width);
}

// The stride alignment libavcodec's code can rely on in this process. The
// library asks for 64 bytes when it was built with AVX-512 code, which is
// the only code that needs more than 32; where the processor lacks AVX-512
// that code never runs, and 32 is what the widest aligned access (AVX2)
// needs. So a D1 picture's 352-byte chroma rows are decoded straight into
// the packed planes on such a processor instead of being copied.
int UsableStrideAlign(int asked) {
    static const bool wideVectors = (av_get_cpu_flags() & (AV_CPU_FLAG_AVX512 | AV_CPU_FLAG_AVX512ICL)) != 0;
    return wideVectors ? asked : std::min(asked, 32);
}

}  // namespace

void DirectPictureBuffers::PoolFree::operator()(AVBufferPool* pool) const { av_buffer_pool_uninit(&pool); }

bool DirectPictureBuffers::Fits(const AVCodecContext* context, const AVFrame* frame) {
    if (frame->format != AV_PIX_FMT_YUV420P && frame->format != AV_PIX_FMT_YUVJ420P) return false;
    const int w = frame->width, h = frame->height;
    // The codec asks for its coded size: only where that is the shown size
    // does it write nothing outside the packed planes.
    if (w != context->width || h != context->height || w <= 0 || h <= 0 || w % 2 || h % 2) return false;
    int alignedW = w, alignedH = h;
    int strideAlign[AV_NUM_DATA_POINTERS] = {};
    avcodec_align_dimensions2(const_cast<AVCodecContext*>(context), &alignedW, &alignedH, strideAlign);
    if (alignedW != w) return false;
    const int strides[3] = {w, w / 2, w / 2};
    for (int plane = 0; plane < 3; ++plane)
        if (strideAlign[plane] > 0 && strides[plane] % UsableStrideAlign(strideAlign[plane]) != 0) return false;
    return true;
}

int DirectPictureBuffers::Allocate(AVCodecContext* context, AVFrame* frame, int flags) {
    if (!Fits(context, frame)) return avcodec_default_get_buffer2(context, frame, flags);
    return Attach(frame);
}

AVBufferRef* DirectPictureBuffers::Take(int width, int height) {
    const size_t size = PoolBufferSize(width, height);
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_pool || m_poolBufferSize != size) {
        m_pool.reset(av_buffer_pool_init(size, av_buffer_allocz));
        m_poolBufferSize = m_pool ? size : 0;
        if (!m_pool) return nullptr;
    }
    return av_buffer_pool_get(m_pool.get());
}

int DirectPictureBuffers::Attach(AVFrame* frame) {
    frame->buf[0] = Take(frame->width, frame->height);
    if (frame->buf[0] == nullptr) return AVERROR(ENOMEM);
    const PackedI420 layout(frame->width, frame->height);
    uint8_t* base = frame->buf[0]->data;
    frame->data[0] = base;
    frame->data[1] = base + layout.UOffset();
    frame->data[2] = base + layout.VOffset();
    frame->linesize[0] = layout.width;
    frame->linesize[1] = frame->linesize[2] = layout.ChromaWidth();
    frame->extended_data = frame->data;
    return 0;
}

bool DirectPictureBuffers::IsPacked(const AVFrame* frame) {
    // libavcodec's own buffers come one per plane; these are one block.
    if (frame->buf[0] == nullptr || frame->buf[1] != nullptr || frame->data[0] != frame->buf[0]->data) return false;
    if (frame->format != AV_PIX_FMT_YUV420P && frame->format != AV_PIX_FMT_YUVJ420P) return false;
    const PackedI420 layout(frame->width, frame->height);
    return frame->linesize[0] == layout.width && frame->linesize[1] == layout.ChromaWidth() &&
           frame->linesize[2] == layout.ChromaWidth() && frame->data[1] == frame->data[0] + layout.UOffset() &&
           frame->data[2] == frame->data[0] + layout.VOffset() &&
           frame->buf[0]->size >= PoolBufferSize(frame->width, frame->height);
}
