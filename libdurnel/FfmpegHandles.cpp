#include "FfmpegHandles.h"

extern "C" {
#include <libavcodec/bsf.h>
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
}

void FfmpegDemuxerClose::operator()(AVFormatContext* demuxer) const { avformat_close_input(&demuxer); }

void FfmpegIoContextFree::operator()(AVIOContext* io) const {
    av_freep(&io->buffer);
    avio_context_free(&io);
}

void FfmpegPacketFree::operator()(AVPacket* packet) const { av_packet_free(&packet); }

void FfmpegBsfFree::operator()(AVBSFContext* filter) const { av_bsf_free(&filter); }

void FfmpegOutputClose::operator()(AVIOContext* output) const { avio_closep(&output); }

void FfmpegMuxerFree::operator()(AVFormatContext* muxer) const {
    avio_closep(&muxer->pb);
    avformat_free_context(muxer);
}
