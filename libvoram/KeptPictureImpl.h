#pragma once
// A picture kept past its callback: one more reference to the pooled buffer
// it lies in. FFmpeg counts the references; the buffer goes back to its pool
// (or, once the pool was let go, is freed) when the codec and every holder
// have released theirs.
//
// Threads: made on the decode thread (FfmpegDecoder::KeepPicture), released
// on the holder's thread. Ownership: the holder owns it until Release, which
// deletes it.
#include <utility>

#include "FfmpegHandles.h"
#include "voram/IVideoDecode.h"

class KeptPictureImpl : public IKeptPicture {
public:
    // picture lies in buffer; null when no reference could be taken.
    static KeptPictureImpl* Create(AVBufferRef* buffer, const unsigned char* picture, int width, int height);

    const unsigned char* Picture() const override { return m_picture; }
    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    void Release() override;

private:
    KeptPictureImpl(FfmpegBufferPtr reference, const unsigned char* picture, int width, int height)
        : m_reference(std::move(reference)), m_picture(picture), m_width(width), m_height(height) {}
    ~KeptPictureImpl() override = default;

    const FfmpegBufferPtr m_reference;  // one reference
    const unsigned char* const m_picture;
    const int m_width;
    const int m_height;
};
