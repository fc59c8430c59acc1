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
// A file opened for writing with avio_open: flushed and closed.
struct FfmpegOutputClose {
    void operator()(AVIOContext* output) const;
};
// A muxer: its output (if it took one) closed, then the context freed.
struct FfmpegMuxerFree {
    void operator()(AVFormatContext* muxer) const;
};

typedef std::unique_ptr<AVFormatContext, FfmpegDemuxerClose> FfmpegDemuxerPtr;
typedef std::unique_ptr<AVIOContext, FfmpegIoContextFree> FfmpegIoContextPtr;
typedef std::unique_ptr<AVPacket, FfmpegPacketFree> FfmpegPacketPtr;
typedef std::unique_ptr<AVBSFContext, FfmpegBsfFree> FfmpegBsfPtr;
typedef std::unique_ptr<AVIOContext, FfmpegOutputClose> FfmpegOutputPtr;
typedef std::unique_ptr<AVFormatContext, FfmpegMuxerFree> FfmpegMuxerPtr;
