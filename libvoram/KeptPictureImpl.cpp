#include "KeptPictureImpl.h"

#include <new>

extern "C" {
#include <libavutil/buffer.h>
}

KeptPictureImpl* KeptPictureImpl::Create(AVBufferRef* buffer, const unsigned char* picture, int width, int height) {
    AVBufferRef* reference = buffer ? av_buffer_ref(buffer) : nullptr;
    if (reference == nullptr) return nullptr;
    auto* kept = new (std::nothrow) KeptPictureImpl(reference, picture, width, height);
    if (kept == nullptr) av_buffer_unref(&reference);
    return kept;
}

KeptPictureImpl::~KeptPictureImpl() { av_buffer_unref(&m_reference); }

void KeptPictureImpl::Release() { delete this; }
