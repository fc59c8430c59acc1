#include "PictureSizeGuard.h"

#include "Diagnostics.h"
#include "DirectPictureBuffers.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
}

void PictureSizeGuard::Install(AVCodecContext* context, DirectPictureBuffers* direct) {
    m_direct = direct;
    context->opaque = this;
    // A size past the bound in area fails already where the codec first
    // reads it, before it sizes its own tables by it.
    context->max_pixels = static_cast<int64_t>(kMaxSide) * kMaxSide;
    context->get_buffer2 = &PictureSizeGuard::AllocatePicture;
}

int PictureSizeGuard::AllocatePicture(AVCodecContext* context, AVFrame* frame, int flags) {
    auto* guard = static_cast<PictureSizeGuard*>(context->opaque);
    if (frame->width > kMaxSide || frame->height > kMaxSide) {
        guard->m_refused.store(static_cast<uint64_t>(frame->width) << 32 | static_cast<uint32_t>(frame->height));
        return AVERROR(EINVAL);
    }
    if (guard->m_direct != nullptr) return guard->m_direct->Allocate(context, frame, flags);
    return avcodec_default_get_buffer2(context, frame, flags);
}

bool PictureSizeGuard::TakeRefusal(int& width, int& height) {
    const uint64_t refused = m_refused.exchange(0);
    if (refused == 0 || refused == m_reported) return false;
    m_reported = refused;
    width = static_cast<int>(refused >> 32);
    height = static_cast<int>(refused & 0xFFFFFFFFu);
    LogError("FfmpegDecoder::Decode() picture of ", width, "x", height, " refused: larger than ", kMaxSide, "x",
             kMaxSide);
    return true;
}
