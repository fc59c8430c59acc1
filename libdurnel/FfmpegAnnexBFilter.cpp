#include "FfmpegAnnexBFilter.h"

#include "Diagnostics.h"

extern "C" {
#include <libavcodec/bsf.h>
#include <libavcodec/packet.h>
}

FfmpegAnnexBFilter::~FfmpegAnnexBFilter() { Close(); }

int FfmpegAnnexBFilter::Open(const char* filterName, const AVCodecParameters* codecpar, AVRational timeBase) {
    Close();
    const AVBitStreamFilter* filter = av_bsf_get_by_name(filterName);
    int result = filter != nullptr ? av_bsf_alloc(filter, &m_context) : AVERROR_BSF_NOT_FOUND;
    if (result >= 0) result = avcodec_parameters_copy(m_context->par_in, codecpar);
    if (result >= 0) {
        m_context->time_base_in = timeBase;
        result = av_bsf_init(m_context);
    }
    if (result < 0) {
        LogError("FfmpegAnnexBFilter::Open() failed, filter: ", filterName, ", result: ", result);
        Close();
        return -1;
    }
    m_output = av_packet_alloc();
    return 0;
}

void FfmpegAnnexBFilter::Close() {
    av_bsf_free(&m_context);
    av_packet_free(&m_output);
}

int FfmpegAnnexBFilter::Send(AVPacket* packet) {
    int result = av_bsf_send_packet(m_context, packet);
    if (result < 0) {
        LogError("FfmpegAnnexBFilter::Send() failed, result: ", result);
        av_packet_unref(packet);
        return -1;
    }
    return 0;
}

const AVPacket* FfmpegAnnexBFilter::Receive() {
    av_packet_unref(m_output);
    return av_bsf_receive_packet(m_context, m_output) == 0 ? m_output : nullptr;
}
