#pragma once
// The decoder's FFmpeg objects as scoped handles: each unique_ptr frees its
// object with FFmpeg's own call (FfmpegHandles.cpp), so an owner releases by
// reset or by going away, never by hand.
#include <memory>

struct AVBufferRef;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

struct FfmpegBufferFree {
    void operator()(AVBufferRef* buffer) const;
};
struct FfmpegCodecContextFree {
    void operator()(AVCodecContext* context) const;
};
struct FfmpegFrameFree {
    void operator()(AVFrame* frame) const;
};
struct FfmpegPacketFree {
    void operator()(AVPacket* packet) const;
};
struct FfmpegScalerFree {
    void operator()(SwsContext* scaler) const;
};

typedef std::unique_ptr<AVBufferRef, FfmpegBufferFree> FfmpegBufferPtr;
typedef std::unique_ptr<AVCodecContext, FfmpegCodecContextFree> FfmpegCodecContextPtr;
typedef std::unique_ptr<AVFrame, FfmpegFrameFree> FfmpegFramePtr;
typedef std::unique_ptr<AVPacket, FfmpegPacketFree> FfmpegPacketPtr;
typedef std::unique_ptr<SwsContext, FfmpegScalerFree> FfmpegScalerPtr;
