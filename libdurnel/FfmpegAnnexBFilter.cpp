#include "FfmpegAnnexBFilter.h"

#include "Diagnostics.h"

extern "C" {
#include <libavcodec/bsf.h>
#include <libavcodec/packet.h>
}

int FfmpegAnnexBFilter::Open(const char* filterName, const AVCodecParameters* codecpar, AVRational timeBase) {
    Close();
    const AVBitStreamFilter* filter = av_bsf_get_by_name(filterName);
    AVBSFContext* context = nullptr;
    int result = filter != nullptr ? av_bsf_alloc(filter, &context) : AVERROR_BSF_NOT_FOUND;
    m_context.reset(context);
    if (result >= 0) result = avcodec_parameters_copy(m_context->par_in, codecpar);
    if (result >= 0) {
        m_context->time_base_in = timeBase;
        result = av_bsf_init(m_context.get());
    }
    if (result < 0) {
        LogError("FfmpegAnnexBFilter::Open() failed, filter: ", filterName, ", result: ", result);
        Close();
        return -1;
    }
    m_output.reset(av_packet_alloc());
    return 0;
}

void FfmpegAnnexBFilter::Close() {
    m_context.reset();
    m_output.reset();
}

int FfmpegAnnexBFilter::Send(AVPacket* packet) {
    int result = av_bsf_send_packet(m_context.get(), packet);
    if (result < 0) {
        LogError("FfmpegAnnexBFilter::Send() failed, result: ", result);
        av_packet_unref(packet);
        return -1;
    }
    return 0;
}

const AVPacket* FfmpegAnnexBFilter::Receive() {
    av_packet_unref(m_output.get());
    return av_bsf_receive_packet(m_context.get(), m_output.get()) == 0 ? m_output.get() : nullptr;
}
