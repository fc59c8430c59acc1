#pragma once
// The bytes of each packet sent to libavcodec: one padded, reference-counted
// buffer reused from packet to packet while libavcodec holds no reference to
// it. A single-threaded decoder lets go of a packet within its send, so a
// stream costs no allocation per packet (a packet without a buffer of its
// own would be copied into a fresh allocation by libavcodec); a decoder that
// still holds the last one (frame threads) gets a fresh buffer, and the old
// one lives on in libavcodec's reference. Owned by the decoder, used on the
// decode thread only.
#include <cstdint>

#include "FfmpegHandles.h"

struct AVPacket;

class PacketBuffer {
public:
    // Points `packet` (without a buffer) at a padded copy of the bytes,
    // holding a reference of its own; false when no buffer can be allocated.
    bool Fill(AVPacket* packet, const unsigned char* data, uint32_t size);

private:
    FfmpegBufferPtr m_buffer;  // this object's reference
};
