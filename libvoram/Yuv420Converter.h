#pragma once
// Converts decoded pictures that are not 8-bit planar 4:2:0 (Quick Sync's
// NV12, 4:2:2, 4:4:4, 4:0:0, high bit depths) into an 8-bit planar 4:2:0
// picture of the same size, so every picture can be packed as I420.
// Decode thread only.
#include "FfmpegHandles.h"


class Yuv420Converter {
public:
    Yuv420Converter() = default;
    Yuv420Converter(const Yuv420Converter&) = delete;
    Yuv420Converter& operator=(const Yuv420Converter&) = delete;

    // True for the formats that are packed directly, without conversion.
    static bool IsPlanar420(int pixelFormat);

    // Returns the converted picture (valid until the next call) or null when
    // the format cannot be converted.
    const AVFrame* Convert(const AVFrame* source);

private:
    FfmpegScalerPtr m_sws;
    FfmpegFramePtr m_converted;
};
