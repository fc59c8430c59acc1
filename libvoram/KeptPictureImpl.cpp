#include "KeptPictureImpl.h"

#include <new>
#include <utility>

extern "C" {
#include <libavutil/buffer.h>
}

KeptPictureImpl* KeptPictureImpl::Create(AVBufferRef* buffer, const unsigned char* picture, int width, int height) {
    FfmpegBufferPtr reference(buffer ? av_buffer_ref(buffer) : nullptr);
    if (!reference) return nullptr;
    // A failed allocation constructs nothing: the reference goes with `reference`.
    return new (std::nothrow) KeptPictureImpl(std::move(reference), picture, width, height);
}

void KeptPictureImpl::Release() { delete this; }
