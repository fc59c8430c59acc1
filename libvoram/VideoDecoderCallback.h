#pragma once
// How a decoder hands a picture to the instance that owns it; called on the
// decode thread. The picture is valid only during the call.
#include <cstdint>

class VideoDecoderCallback {
public:
    virtual void OnDecodedFrame(const unsigned char* picture, int width, int height, int64_t pts, uint64_t frameSeq,
                                int isSoftDecode) = 0;

protected:
    ~VideoDecoderCallback() = default;
};
