#pragma once
// The codes that travel with every compressed frame, and the layout of the
// packed I420 picture the decoder hands out, in one place for the decoder,
// the stream client, the adapters, the renderer and the tests.
#include <cstddef>

// codecFmt of a compressed frame.
enum enCodecFmt { CODEC_FMT_H264 = 1, CODEC_FMT_H265 = 2 };

// frameType of a compressed frame; 0 means "not known" (the decoder then
// treats it as not a key frame).
enum enFrameType { FRAME_TYPE_UNKNOWN = 0, FRAME_TYPE_KEY = 1, FRAME_TYPE_OTHER = 2 };

// A packed I420 picture of width x height: the Y plane (height rows of width
// bytes), then U and then V, each (height / 2) rows of (width / 2) bytes,
// without gaps. For an odd size the last chroma column or row is dropped, so
// the planes fill less than the (width * height * 3) / 2 bytes of the buffer;
// the rest is padding.
struct PackedI420 {
    int width = 0;
    int height = 0;

    PackedI420(int w, int h) : width(w), height(h) {}

    int ChromaWidth() const { return width / 2; }
    int ChromaHeight() const { return height / 2; }
    size_t LumaSize() const { return static_cast<size_t>(width) * static_cast<size_t>(height); }
    size_t ChromaSize() const { return static_cast<size_t>(ChromaWidth()) * static_cast<size_t>(ChromaHeight()); }
    size_t UOffset() const { return LumaSize(); }
    size_t VOffset() const { return LumaSize() + ChromaSize(); }
    // The size of the whole buffer, padding included.
    size_t BufferSize() const { return LumaSize() * 3 / 2; }

    const unsigned char* Y(const unsigned char* picture) const { return picture; }
    const unsigned char* U(const unsigned char* picture) const { return picture + UOffset(); }
    const unsigned char* V(const unsigned char* picture) const { return picture + VOffset(); }
};
