#include "AudioDecoder.h"

#include <algorithm>
#include <string>

#include "Diagnostics.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {
std::string ErrorText(int result) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(result, text, sizeof(text));
    return text;
}

AVCodecID CodecIdOf(int codec) {
    switch (codec) {
    case AudioCodecAac: return AV_CODEC_ID_AAC;
    case AudioCodecG711A: return AV_CODEC_ID_PCM_ALAW;
    case AudioCodecG711U: return AV_CODEC_ID_PCM_MULAW;
    case AudioCodecMp3: return AV_CODEC_ID_MP3;
    case AudioCodecOpus: return AV_CODEC_ID_OPUS;
    default: return AV_CODEC_ID_NONE;
    }
}
}  // namespace

AudioDecoder::AudioDecoder(int outRate, int outChannels)
    : m_outRate(outRate), m_outChannels(outChannels), m_frame(av_frame_alloc()), m_packet(av_packet_alloc()) {}

AudioDecoder::~AudioDecoder() {
    Close();
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
}

void AudioDecoder::Close() {
    avcodec_free_context(&m_codec);
    swr_free(&m_resampler);
}

bool AudioDecoder::Open(const StreamAudioPacket& packet) {
    Close();
    m_codecId = packet.codec;
    m_sampleRate = packet.sampleRate;
    m_channels = packet.channels;
    m_failed = true;
    m_decodeErrorLogged = false;
    const AVCodec* codec = avcodec_find_decoder(CodecIdOf(packet.codec));
    if (codec == nullptr) {
        LogError("AudioDecoder::Open(), no decoder for audio codec ", packet.codec);
        return false;
    }
    m_codec = avcodec_alloc_context3(codec);
    if (m_codec == nullptr) return false;
    m_codec->sample_rate = packet.sampleRate;
    av_channel_layout_default(&m_codec->ch_layout, packet.channels > 0 ? packet.channels : 1);
    if (packet.extradata != nullptr && packet.extradataSize > 0) {
        m_codec->extradata = static_cast<uint8_t*>(av_mallocz(packet.extradataSize + AV_INPUT_BUFFER_PADDING_SIZE));
        if (m_codec->extradata == nullptr) return false;
        std::copy(packet.extradata, packet.extradata + packet.extradataSize, m_codec->extradata);
        m_codec->extradata_size = packet.extradataSize;
    }
    if (int result = avcodec_open2(m_codec, codec, nullptr); result < 0) {
        LogError("AudioDecoder::Open(), the ", codec->name, " decoder did not open");
        LogError("AudioDecoder::Open(), cause: ", ErrorText(result));
        return false;
    }
    LogInfo("AudioDecoder::Open(), ", codec->name, " ", packet.sampleRate, " Hz, ", packet.channels, " channels");
    m_failed = false;
    return true;
}

bool AudioDecoder::Convert(AVFrame& frame, std::vector<int16_t>& out) {
    if (m_resampler == nullptr) {
        AVChannelLayout outLayout;
        av_channel_layout_default(&outLayout, m_outChannels);
        const int result = swr_alloc_set_opts2(&m_resampler, &outLayout, AV_SAMPLE_FMT_S16, m_outRate,
                                               &frame.ch_layout, static_cast<AVSampleFormat>(frame.format),
                                               frame.sample_rate, 0, nullptr);
        if (result < 0 || swr_init(m_resampler) < 0) {
            LogError("AudioDecoder::Convert(), the resampler did not open");
            swr_free(&m_resampler);
            m_failed = true;
            return false;
        }
    }
    const int room = swr_get_out_samples(m_resampler, frame.nb_samples);
    if (room <= 0) return true;
    const size_t before = out.size();
    out.resize(before + static_cast<size_t>(room) * m_outChannels);
    uint8_t* target = reinterpret_cast<uint8_t*>(out.data() + before);
    const int converted = swr_convert(m_resampler, &target, room, const_cast<const uint8_t**>(frame.extended_data),
                                      frame.nb_samples);
    out.resize(before + static_cast<size_t>(converted > 0 ? converted : 0) * m_outChannels);
    return converted >= 0;
}

bool AudioDecoder::Decode(const StreamAudioPacket& packet, std::vector<int16_t>& out) {
    if (packet.codec != m_codecId || packet.sampleRate != m_sampleRate || packet.channels != m_channels) Open(packet);
    if (m_failed || packet.data == nullptr || packet.size <= 0) return false;
    // The packet refers to the caller's bytes; the decoder copies what it keeps.
    m_packet->data = const_cast<uint8_t*>(packet.data);
    m_packet->size = packet.size;
    int result = avcodec_send_packet(m_codec, m_packet);
    m_packet->data = nullptr;
    m_packet->size = 0;
    bool decoded = result >= 0;
    while (result >= 0) {
        result = avcodec_receive_frame(m_codec, m_frame);
        if (result < 0) break;
        decoded = Convert(*m_frame, out) && decoded;
        av_frame_unref(m_frame);
    }
    if (result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_EOF) decoded = false;
    if (!decoded && !m_decodeErrorLogged) {
        m_decodeErrorLogged = true;
        LogWarning("AudioDecoder::Decode(), an audio packet did not decode; such packets are skipped");
    }
    return decoded;
}
