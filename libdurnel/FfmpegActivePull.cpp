#include "FfmpegActivePull.h"

#include <string>

#include "Diagnostics.h"
#include "FfmpegErrorText.h"
#include "durnel/IStreamClient.h"
#include "CertificateErrorCapture.h"
#include "UrlOpenOptions.h"
#include "UrlRedaction.h"
#include "MediaFormat.h"

extern "C" {
#include <libavformat/avformat.h>
}

FfmpegActivePull::FfmpegActivePull(int frameRateCtrl) : DataParser(frameRateCtrl) {}

FfmpegActivePull::~FfmpegActivePull() { Stop(); }

int FfmpegActivePull::Start(const char* url, bool useTcp, StreamClientCallback* callback,
                            const std::atomic<bool>* stopFlag) {
    m_callback = callback;
    m_stopFlag = stopFlag;
    m_tuning = CurrentDurnelTuning();
    m_skipPacingSleep = !m_tuning.pacePull;
    m_url = url != nullptr ? url : "";
    m_useTcp = useTcp;
    m_kind = ClassifyUrl(m_url);
    if (m_kind.rtsp)
        LogInfo("StreamClientImpl::Start(), RTSP URL=", RedactUrlPassword(m_url));
    else
        LogInfo("StreamClientImpl::Start(), RTMP URL=", RedactUrlPassword(m_url));
    if (UsesTls(m_kind) && !m_trust.verify)
        LogError("StreamClientImpl::Start(), TLS certificate checking is off for this run (tls_verify 0)");
    if (Open() != 0) return -1;
    // A live stream that ends or whose reads fail has gone away: the read
    // loop reconnects.
    m_live = IsLiveStream();
    return 0;
}

bool FfmpegActivePull::IsLiveStream() const { return m_kind.network && GetDurationOfStream() <= 0; }

int64_t FfmpegActivePull::GetDurationOfStream() const { return m_demuxer != nullptr ? m_demuxer->duration : 0; }

int FfmpegActivePull::ReopenStream() {
    LogInfo("FfmpegActivePull::ReopenStream(), reconnecting");
    return Open();
}

const char* FfmpegActivePull::EventUrl() const { return m_url.c_str(); }

namespace {
// Failures after which another RTSP transport cannot help: the stop, the
// server that is not there or does not answer, and the answers that refuse
// the stream itself. Everything else (461 Unsupported transport, a SETUP or
// an interleaved session that fails) is worth one more try over UDP.
bool HasDescribedVideo(const AVFormatContext* demuxer) {
    for (unsigned i = 0; i < demuxer->nb_streams; ++i) {
        const AVCodecParameters* codec = demuxer->streams[i]->codecpar;
        if (codec->codec_type == AVMEDIA_TYPE_VIDEO &&
            (codec->codec_id == AV_CODEC_ID_H264 || codec->codec_id == AV_CODEC_ID_HEVC))
            return true;
    }
    return false;
}

bool TransportMayHelp(int result) {
    switch (result) {
    case AVERROR_EXIT:
    case AVERROR(ETIMEDOUT):
    case AVERROR(ECONNREFUSED):
    case AVERROR(EHOSTUNREACH):
    case AVERROR(ENETUNREACH):
    case AVERROR_HTTP_NOT_FOUND:
    case AVERROR_HTTP_UNAUTHORIZED:
    case AVERROR_HTTP_FORBIDDEN:
        return false;
    default:
        return true;
    }
}
}  // namespace

int FfmpegActivePull::OpenDemuxer(const char* rtspTransport) {
    AVDictionary* options = nullptr;
    av_dict_set(&options, "buffer_size", "1024000", 0);
    av_dict_set(&options, "max_delay", "500000", 0);
    AddOpenOptions(m_kind, OpenBounds{m_tuning.rtspTimeoutUs, m_tuning.liveAnalyzeUs}, rtspTransport, &options);
    AddTlsOptions(m_kind, m_trust, &options);
    AVFormatContext* demuxer = avformat_alloc_context();
    // Watched from here on: a stop cuts the opening short as well as a read.
    WatchStopFlag(demuxer);
    int result = 0;
    if (m_kind.scheme == "rtsps" && m_trust.verify)
        result = ProbeRtspsCertificate(m_url, m_trust, m_tuning.rtspTimeoutUs, &demuxer->interrupt_callback,
                                       m_openError);
    if (result == 0) {
        CertificateErrorCapture capture;
        // On failure avformat_open_input frees the context and nulls it.
        result = avformat_open_input(&demuxer, m_url.c_str(), nullptr, &options);
        if (result != 0) m_openError = capture.Text();
    } else {
        avformat_free_context(demuxer);
        demuxer = nullptr;
    }
    m_demuxer.reset(demuxer);
    av_dict_free(&options);
    return result;
}

int FfmpegActivePull::Open() {
    Close();
    m_openError.clear();
    const char* transport = m_useTcp ? "tcp" : "udp";
    int result = OpenDemuxer(transport);
    if (result != 0 && m_kind.rtsp && m_useTcp && !StopRequested() && m_openError.empty() && TransportMayHelp(result)) {
        // Some servers and cameras offer RTP over UDP only.
        LogInfo("FfmpegActivePull::Start(), RTSP over TCP failed, retVal=", result, ", trying UDP");
        transport = "udp";
        // A server still closing the refused session may answer the new
        // one "503 Service Unavailable" for a moment.
        for (int pauseMs = 100; (result = OpenDemuxer(transport)) == AVERROR_HTTP_SERVER_ERROR && pauseMs <= 400;
             pauseMs *= 2) {
            if (!SleepUnlessStopped(pauseMs)) break;
        }
    }
    if (result != 0) {
        LogError("StreamClientImpl::Start(), Couldn't open input stream, retVal=", result);
        LogError("StreamClientImpl::Start(), cause: ", FfmpegErrorText(result), " (", RedactUrlPassword(m_url), ")");
        if (!m_openError.empty()) LogError("StreamClientImpl::Start(), TLS server refused: ", m_openError);
        return -1;
    }
    if (m_kind.rtsp) LogInfo("FfmpegActivePull::Start(), RTSP transport=", transport);
    // An RTSP session description names the video codec already: the stream
    // is read from its first packet on, without waiting while analysis
    // decodes several frames (parameter sets that come in-band reach the
    // decoder with those packets). Its frame rate is measured from them.
    const bool described = m_kind.rtsp && HasDescribedVideo(m_demuxer.get());
    if (!described) {
        result = avformat_find_stream_info(m_demuxer.get(), nullptr);
        if (result < 0) {
            LogError("StreamClientImpl::Start(), Couldn't find stream information, retVal=", result);
            LogError("StreamClientImpl::Start(), cause: ", FfmpegErrorText(result), " (", RedactUrlPassword(m_url), ")");
            return -1;
        }
    }
    m_videoIndex = av_find_best_stream(m_demuxer.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (m_videoIndex < 0) {
        LogError("StreamClientImpl::Start(), Didn't find a video stream, videoIndex=", m_videoIndex);
        return -1;
    }
    av_dump_format(m_demuxer.get(), 0, RedactUrlPassword(m_url).c_str(), 0);
    ChooseAudioStream();

    const AVStream* stream = m_demuxer->streams[m_videoIndex];
    const char* filterName = nullptr;
    switch (stream->codecpar->codec_id) {
    case AV_CODEC_ID_H264:
        m_codecFmt = CODEC_FMT_H264;
        filterName = "h264_mp4toannexb";
        break;
    case AV_CODEC_ID_HEVC:
        m_codecFmt = CODEC_FMT_H265;
        filterName = "hevc_mp4toannexb";
        break;
    default:
        LogError("StreamClientImpl::Start(), not support codec, videoCodecId=",
                 static_cast<int>(stream->codecpar->codec_id));
        return -1;
    }
    // RTSP delivers Annex-B already; everything else may be length-prefixed.
    if (!m_kind.rtsp && m_filter.Open(filterName, stream->codecpar, stream->time_base) != 0) return -1;

    LogInfo("FfmpegActivePull::Start(), time_base.den=", stream->time_base.den,
            ", time_base.num=", stream->time_base.num);
    PublishStreamInfo();
    MeasureFrameRateFromPackets(described && GetFrameRate() == 0);
    // Live streams come at their own pace; so does RTSP and RTMP playback.
    if (m_kind.Live() || IsLiveStream()) {
        m_interval = 0;
    } else {
        // A stream without a usable frame rate is paced at 25 fps.
        int rate = GetFrameRate();
        m_interval = 1000 / (rate > 0 ? rate : 25);
    }
    LogInfo("FfmpegActivePull::Start(), end");
    return 0;
}

void FfmpegActivePull::Close() {
    m_demuxer.reset();
    m_filter.Close();
    m_videoIndex = -1;
    m_audioIndex = -1;
    m_codecFmt = 0;
    m_interval = 0;
    ClearStreamInfo();
}

void FfmpegActivePull::Stop() {
    Close();
    m_callback = nullptr;
}

int FfmpegActivePull::ReadPacket() { return ReadStep("StreamClientImpl::ReadLoopThreadProcess() ERROR(abort stream)"); }

int FfmpegActivePull::Seek(int positionMs) {
    // The read loop owns the demuxer (and may be reconnecting it): it turns
    // the whole seconds into stream time itself.
    if (!StreamOpen()) return -1;
    RequestSeek(positionMs / 1000);
    return 0;
}

void FfmpegActivePull::DeliverVideoPacket(AVPacket* packet, int64_t timestamp, int frameType) {
    if (!m_filter.IsOpen()) {
        DataParser::DeliverVideoPacket(packet, timestamp, frameType);
        return;
    }
    if (m_filter.Send(packet) != 0) return;
    while (const AVPacket* filtered = m_filter.Receive()) {
        if (m_callback != nullptr)
            m_callback->OnVideoPacket(filtered->data, filtered->size, timestamp, frameType, m_codecFmt);
    }
}
