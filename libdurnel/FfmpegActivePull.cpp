#include "FfmpegActivePull.h"

#include <cctype>
#include <string>

#include "Diagnostics.h"
#include "durnel/IStreamClient.h"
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
    if (OpenStream() != 0) return -1;
    // A network stream without a duration is a live camera: when it ends or
    // its reads fail it has gone away, and the read loop reconnects.
    m_live = IsNetworkStream() && GetDurationOfStream() <= 0;
    LogInfo("FfmpegActivePull::Start(), end");
    return 0;
}

bool FfmpegActivePull::IsNetworkStream() const { return UrlBeginsWith("rtsp") || UrlBeginsWith("rtmp"); }

bool FfmpegActivePull::UrlBeginsWith(const char* scheme) const {
    std::string lower = m_url.substr(0, std::char_traits<char>::length(scheme));
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == scheme;
}

int64_t FfmpegActivePull::GetDurationOfStream() const { return m_demuxer != nullptr ? m_demuxer->duration : 0; }

int FfmpegActivePull::ReopenStream() {
    avformat_close_input(&m_demuxer);
    m_filter.Close();
    LogInfo("FfmpegActivePull::ReopenStream(), reconnecting");
    return OpenStream();
}

const char* FfmpegActivePull::EventUrl() const { return m_url.c_str(); }

int FfmpegActivePull::OpenStream() {
    const std::string& urlText = m_url;
    const bool useTcp = m_useTcp;
    const bool isRtsp = UrlBeginsWith("rtsp");

    AVDictionary* options = nullptr;
    av_dict_set(&options, "buffer_size", "1024000", 0);
    av_dict_set(&options, "max_delay", "500000", 0);
    if (isRtsp) {
        // Socket I/O time-out of the RTSP demuxer. Only for RTSP: on other
        // protocols (rtmp://) an option of this name means something else.
        av_dict_set(&options, "timeout", std::to_string(m_tuning.rtspTimeoutUs).c_str(), 0);
        av_dict_set(&options, "rtsp_transport", useTcp ? "tcp" : "udp", 0);
        LogInfo("StreamClientImpl::Start(), RTSP URL=", RedactUrlPassword(urlText));
    } else {
        // Read time-out of RTMP, so a frozen server fails its reads as a
        // frozen RTSP server does. Never "timeout": on rtmp:// that means
        // listen for a connection.
        if (UrlBeginsWith("rtmp"))
            av_dict_set(&options, "rw_timeout", std::to_string(m_tuning.rtspTimeoutUs).c_str(), 0);
        LogInfo("StreamClientImpl::Start(), RTMP URL=", RedactUrlPassword(urlText));
    }

    m_demuxer = avformat_alloc_context();
    WatchStopFlag(m_demuxer);
    int result = avformat_open_input(&m_demuxer, urlText.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (result != 0) {
        LogError("StreamClientImpl::Start(), Couldn't open input stream, retVal=", result);
        return -1;
    }
    result = avformat_find_stream_info(m_demuxer, nullptr);
    if (result < 0) {
        LogError("StreamClientImpl::Start(), Couldn't find stream information, retVal=", result);
        return -1;
    }
    m_videoIndex = av_find_best_stream(m_demuxer, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (m_videoIndex < 0) {
        LogError("StreamClientImpl::Start(), Didn't find a video stream, videoIndex=", m_videoIndex);
        return -1;
    }
    av_dump_format(m_demuxer, 0, RedactUrlPassword(urlText).c_str(), 0);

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
    if (!isRtsp && m_filter.Open(filterName, stream->codecpar, stream->time_base) != 0) return -1;

    LogInfo("FfmpegActivePull::Start(), time_base.den=", stream->time_base.den,
            ", time_base.num=", stream->time_base.num);
    PublishStreamInfo();
    if (IsNetworkStream()) {
        m_interval = 0;
    } else {
        // A stream without a usable frame rate is paced at 25 fps.
        int rate = GetFrameRate();
        m_interval = 1000 / (rate > 0 ? rate : 25);
    }
    return 0;
}

void FfmpegActivePull::Stop() {
    if (m_demuxer != nullptr) avformat_close_input(&m_demuxer);
    m_filter.Close();
    m_callback = nullptr;
    m_videoIndex = -1;
    m_codecFmt = 0;
    m_interval = 0;
    ClearStreamInfo();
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
