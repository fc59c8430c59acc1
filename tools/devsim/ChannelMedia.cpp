#include "ChannelMedia.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <memory>

#include "Diagnostics.h"
#include "devicewire/WireProtocol.h"

namespace {

// These deleters let unique_ptr release the libav objects on each early return. The libav calls
// take the address of a pointer in order to null it, which here affects only the deleter's own
// copy.
struct InputCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct BsfFreer {
    void operator()(AVBSFContext* c) const { av_bsf_free(&c); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

}  // namespace

int ChannelMedia::Load(const std::string& path) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) {
        LogError("ChannelMedia::Load() cannot open ", path);
        return -1;
    }
    std::unique_ptr<AVFormatContext, InputCloser> input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0) {
        LogError("ChannelMedia::Load() no stream information in ", path);
        return -1;
    }
    int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) {
        LogError("ChannelMedia::Load() no video stream in ", path);
        return -1;
    }
    AVStream* stream = input->streams[index];
    const char* filterName = nullptr;
    if (stream->codecpar->codec_id == AV_CODEC_ID_H264) {
        m_codec = devicewire::WIRE_CODEC_H264;
        filterName = "h264_mp4toannexb";
    } else if (stream->codecpar->codec_id == AV_CODEC_ID_HEVC) {
        m_codec = devicewire::WIRE_CODEC_H265;
        filterName = "hevc_mp4toannexb";
    } else {
        LogError("ChannelMedia::Load() video is neither H.264 nor H.265 in ", path);
        return -1;
    }
    m_width = stream->codecpar->width;
    m_height = stream->codecpar->height;
    AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) m_frameRate = std::max(1, static_cast<int>(av_q2d(rate) + 0.5));

    // Annex B with parameter sets before key frames, whatever the container.
    AVBSFContext* bsfRaw = nullptr;
    if (av_bsf_alloc(av_bsf_get_by_name(filterName), &bsfRaw) < 0) return -1;
    std::unique_ptr<AVBSFContext, BsfFreer> bsf(bsfRaw);
    avcodec_parameters_copy(bsf->par_in, stream->codecpar);
    bsf->time_base_in = stream->time_base;
    if (av_bsf_init(bsf.get()) < 0) return -1;

    // G.711 at 8 kHz mono, as recorders send it, goes along; other audio does not.
    const int audioIndex = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, index, nullptr, 0);
    const AVStream* audio = nullptr;
    if (audioIndex >= 0) {
        const AVCodecParameters* codec = input->streams[audioIndex]->codecpar;
        const bool g711 = codec->codec_id == AV_CODEC_ID_PCM_ALAW || codec->codec_id == AV_CODEC_ID_PCM_MULAW;
        if (g711 && codec->sample_rate == 8000 && codec->ch_layout.nb_channels == 1) {
            audio = input->streams[audioIndex];
            m_audioFlags = devicewire::kWireFrameAudio |
                           (codec->codec_id == AV_CODEC_ID_PCM_MULAW ? devicewire::kWireFrameMuLaw : 0);
        }
    }
    std::vector<MediaFrame> sounds;

    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    const AVRational k90 = {1, 90000};
    int64_t firstPts = AV_NOPTS_VALUE;
    int64_t lastDts = AV_NOPTS_VALUE;
    auto drain = [&] {
        while (av_bsf_receive_packet(bsf.get(), packet.get()) == 0) {
            MediaFrame frame;
            frame.data.assign(packet->data, packet->data + packet->size);
            int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            int64_t dts = packet->dts != AV_NOPTS_VALUE ? packet->dts : pts;
            frame.pts = av_rescale_q(pts, stream->time_base, k90);
            frame.dts = av_rescale_q(dts, stream->time_base, k90);
            frame.key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
            if (lastDts != AV_NOPTS_VALUE && frame.dts <= lastDts) frame.dts = lastDts + 1;
            lastDts = frame.dts;
            if (firstPts == AV_NOPTS_VALUE) firstPts = frame.pts;
            m_frames.push_back(std::move(frame));
            av_packet_unref(packet.get());
        }
    };
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == index && av_bsf_send_packet(bsf.get(), packet.get()) == 0) drain();
        if (audio != nullptr && packet->stream_index == audioIndex && packet->pts != AV_NOPTS_VALUE) {
            MediaFrame sound;
            sound.data.assign(packet->data, packet->data + packet->size);
            sound.pts = sound.dts = av_rescale_q(packet->pts, audio->time_base, k90);
            sound.audio = true;
            sounds.push_back(std::move(sound));
        }
        av_packet_unref(packet.get());
    }
    av_bsf_send_packet(bsf.get(), nullptr);
    drain();
    if (m_frames.empty() || !m_frames.front().key) {
        LogError("ChannelMedia::Load() no frames, or the first is not a key frame, in ", path);
        return -1;
    }
    int64_t frameDuration = 90000 / m_frameRate;
    int64_t lastPts = 0;
    for (MediaFrame& frame : m_frames) {
        frame.pts -= firstPts;
        frame.dts -= firstPts;
        lastPts = std::max(lastPts, frame.pts);
    }
    m_loopDuration = lastPts + frameDuration;
    // The audio of one pass joins the video by time, after the frames of the
    // same time (the stream still starts with its key frame).
    for (MediaFrame& sound : sounds) {
        sound.pts -= firstPts;
        sound.dts = sound.pts;
    }
    sounds.erase(std::remove_if(sounds.begin(), sounds.end(),
                                [&](const MediaFrame& s) { return s.pts < 0 || s.pts >= m_loopDuration; }),
                 sounds.end());
    std::vector<MediaFrame> merged;
    merged.reserve(m_frames.size() + sounds.size());
    std::merge(std::make_move_iterator(m_frames.begin()), std::make_move_iterator(m_frames.end()),
               std::make_move_iterator(sounds.begin()), std::make_move_iterator(sounds.end()),
               std::back_inserter(merged), [](const MediaFrame& a, const MediaFrame& b) { return a.dts < b.dts; });
    m_frames = std::move(merged);
    return 0;
}
