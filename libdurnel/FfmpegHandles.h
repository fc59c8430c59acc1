#pragma once
// The stream client's FFmpeg objects as scoped handles: each unique_ptr frees
// its object with FFmpeg's own call (FfmpegHandles.cpp), so an owner releases
// by reset or by going away, never by hand.
#include <memory>

struct AVBSFContext;
struct AVFormatContext;
struct AVIOContext;
struct AVPacket;

struct FfmpegDemuxerClose {
    void operator()(AVFormatContext* demuxer) const;
};
struct FfmpegIoContextFree {
    // Frees the read buffer the context holds now (FFmpeg may have replaced
    // the one it was given) and then the context.
    void operator()(AVIOContext* io) const;
};
struct FfmpegPacketFree {
    void operator()(AVPacket* packet) const;
};
struct FfmpegBsfFree {
    void operator()(AVBSFContext* filter) const;
};

typedef std::unique_ptr<AVFormatContext, FfmpegDemuxerClose> FfmpegDemuxerPtr;
typedef std::unique_ptr<AVIOContext, FfmpegIoContextFree> FfmpegIoContextPtr;
typedef std::unique_ptr<AVPacket, FfmpegPacketFree> FfmpegPacketPtr;
typedef std::unique_ptr<AVBSFContext, FfmpegBsfFree> FfmpegBsfPtr;
