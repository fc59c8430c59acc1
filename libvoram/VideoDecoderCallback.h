#pragma once
// How a decoder hands a picture, or word of a refused one, to the instance
// that owns it; called on the decode thread. The picture is valid only
// during the call.
#include <cstdint>

class VideoDecoderCallback {
public:
    virtual void OnDecodedFrame(const unsigned char* picture, int width, int height, int64_t pts, uint64_t frameSeq,
                                int isSoftDecode) = 0;
    // A picture of this size was refused: larger than the decoder presents.
    virtual void OnPictureRefused(int width, int height, uint64_t frameSeq) = 0;

protected:
    ~VideoDecoderCallback() = default;
};
