#include "FfmpegHandles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

void FfmpegBufferFree::operator()(AVBufferRef* buffer) const { av_buffer_unref(&buffer); }

void FfmpegCodecContextFree::operator()(AVCodecContext* context) const { avcodec_free_context(&context); }

void FfmpegFrameFree::operator()(AVFrame* frame) const { av_frame_free(&frame); }

void FfmpegPacketFree::operator()(AVPacket* packet) const { av_packet_free(&packet); }

void FfmpegScalerFree::operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
