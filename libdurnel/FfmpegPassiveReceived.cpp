#include "FfmpegPassiveReceived.h"

#include <algorithm>
#include <cstring>

#include "AccessUnitScan.h"
#include "Diagnostics.h"
#include "FfmpegErrorText.h"
#include "durnel/IStreamClient.h"
#include "MediaFormat.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

namespace {
constexpr int64_t kMaxAnalyzeDurationUs = 1000;
}  // namespace

FfmpegPassiveReceived::FfmpegPassiveReceived(int frameRateCtrl)
    : DataParser(frameRateCtrl), m_buffer(new unsigned char[kBufferSize]) {
    m_senderPaced = true;
}

FfmpegPassiveReceived::~FfmpegPassiveReceived() {
    Stop();
}

int FfmpegPassiveReceived::Start(const char*, bool, StreamClientCallback* callback, const std::atomic<bool>* stopFlag) {
    m_callback = callback;
    m_stopFlag = stopFlag;
    m_tuning = CurrentDurnelTuning();
    return 0;
}

void FfmpegPassiveReceived::Stop() {
    // The demuxer reads through the I/O context: it goes first.
    m_demuxer.reset();
    m_ioContext.reset();
    m_videoIndex = -1;
    m_audioIndex = -1;
    ClearStreamInfo();
}

int FfmpegPassiveReceived::PushData(const unsigned char* data, int size) {
    return m_frameEnds.Pass(data, size, [this](const unsigned char* bytes, int count) { return CopyIn(bytes, count); });
}

int FfmpegPassiveReceived::CopyIn(const unsigned char* data, int size) {
    // A push larger than the free room goes in piece by piece as the reader
    // frees room, so pushes of any size arrive whole and in order. The pusher
    // is held back while the buffer is full; a stop releases it with -1.
    while (size > 0) {
        int buffered = m_buffered.load();
        int room = kBufferSize - buffered;
        if (room <= 0) {
            WaitForChange(buffered);
            if (StopRequested()) return -1;
            continue;
        }
        int piece = std::min(room, size);
        {
            AutoLock lock(m_bufferLock);
            if (m_buffered.load() == 0) m_oldestArrival = std::chrono::steady_clock::now();
            std::memcpy(m_buffer.get() + m_buffered.load(), data, static_cast<size_t>(piece));
            m_buffered += piece;
        }
        WakeWaiters();
        data += piece;
        size -= piece;
    }
    return 0;
}

int FfmpegPassiveReceived::GetBufferedSize() { return m_buffered.load(); }

int FfmpegPassiveReceived::WaitUntilConsumed() {
    // TakeBytes wakes the waiters after every piece it takes.
    WaitUntil([this] { return m_buffered.load() == 0; });
    return StopRequested() ? -1 : 0;
}

int FfmpegPassiveReceived::ReadCallback(void* opaque, unsigned char* destination, int destinationSize) {
    if (opaque == nullptr) return AVERROR(EAGAIN);
    return static_cast<FfmpegPassiveReceived*>(opaque)->TakeBytes(destination, destinationSize);
}

int FfmpegPassiveReceived::TakeBytes(unsigned char* destination, int destinationSize) {
    while (m_buffered.load() == 0) {
        WaitForChange(0);
        if (StopRequested()) return AVERROR_EOF;
    }
    int n = 0;
    {
        AutoLock lock(m_bufferLock);
        if (m_openArrivalPending) {
            m_openArrival = m_oldestArrival;
            m_openArrivalPending = false;
        }
        int count = m_buffered.load();
        n = std::min(destinationSize, count);
        std::memcpy(destination, m_buffer.get(), static_cast<size_t>(n));
        std::memmove(m_buffer.get(), m_buffer.get() + n, static_cast<size_t>(count - n));
        m_buffered -= n;
    }
    WakeWaiters();
    return n;
}

void FfmpegPassiveReceived::WaitForChange(int seen) {
    WaitUntil([&] { return m_buffered.load() != seen; });
}

int FfmpegPassiveReceived::Open() {
    auto* readBuffer = static_cast<unsigned char*>(av_mallocz(kBufferSize));
    m_ioContext.reset(readBuffer != nullptr ? avio_alloc_context(readBuffer, kBufferSize, 0, this,
                                                                 &FfmpegPassiveReceived::ReadCallback, nullptr, nullptr)
                                            : nullptr);
    if (m_ioContext == nullptr) {
        av_free(readBuffer);
        LogError("FfmpegPassiveReceived() avio_alloc_context FAILED");
        return -1;
    }
    {
        AutoLock lock(m_bufferLock);
        m_openArrivalPending = true;
    }
    const AVInputFormat* format = nullptr;
    if (av_probe_input_buffer(m_ioContext.get(), &format, "h264", nullptr, 0, kBufferSize) < 0) {
        LogError("FfmpegPassiveReceived() av_probe_input_buffer FAILED");
        return -1;
    }
    LogInfo("FfmpegPassiveReceived() av_probe_input_buffer format:", format->name, "[", format->long_name, "]");

    AVFormatContext* demuxer = avformat_alloc_context();
    demuxer->max_analyze_duration = kMaxAnalyzeDurationUs;
    // A transport stream carries each access unit in a PES packet of its
    // own, which the demuxer ends as soon as its length is met (where the
    // stream gives it) or when the next one begins. A parser behind it would
    // hold every access unit back until it sees the next one start, so the
    // packets go on as the container delimits them, each a whole access
    // unit; the key pictures are found in the packets themselves.
    m_wholeAccessUnits = std::strcmp(format->name, "mpegts") == 0;
    if (m_wholeAccessUnits) demuxer->flags |= AVFMT_FLAG_NOPARSE;
    demuxer->pb = m_ioContext.get();
    WatchStopFlag(demuxer);
    // On failure avformat_open_input frees the context and nulls it (the
    // I/O context stays).
    const int opened = avformat_open_input(&demuxer, "test.h264", format, nullptr);
    m_demuxer.reset(demuxer);
    if (opened < 0) {
        LogError("FfmpegPassiveReceived() avformat open FAILED");
        LogError("FfmpegPassiveReceived() cause: ", FfmpegErrorText(opened));
        return -1;
    }
    // Without a parser the packets carry no duration, so the analysis time
    // bound would never be met: the analysis stops after the first packet
    // (the stream starts on a key frame, which gives the picture's format).
    if (m_wholeAccessUnits) m_demuxer->probesize = 1;
    if (int result = avformat_find_stream_info(m_demuxer.get(), nullptr); result < 0) {
        LogError("FfmpegPassiveReceived() avformat_find_stream_info FAILE");
        LogError("FfmpegPassiveReceived() cause: ", FfmpegErrorText(result));
        return -1;
    }
    av_dump_format(m_demuxer.get(), 0, "", 0);

    m_videoIndex = -1;
    for (unsigned i = 0; i < m_demuxer->nb_streams; ++i) {
        if (m_demuxer->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            m_videoIndex = static_cast<int>(i);
            break;
        }
    }
    if (m_videoIndex < 0) {
        LogError("Cannot find a video stream in the input file");
        return -1;
    }
    ChooseAudioStream();
    AVCodecID codecId = m_demuxer->streams[m_videoIndex]->codecpar->codec_id;
    if (codecId == AV_CODEC_ID_H264) {
        m_codecFmt = CODEC_FMT_H264;
    } else if (codecId == AV_CODEC_ID_HEVC) {
        m_codecFmt = CODEC_FMT_H265;
    } else {
        LogError("StreamClientImpl::Start(), not support codec, videoCodecId=", static_cast<int>(codecId));
        return -1;
    }

    PublishStreamInfo();
    int rate = GetFrameRate();
    if (rate < 1) rate = 25;
    m_interval = m_frameRateCtrl == FrameRateCtrlOff ? 0 : 1000 / rate;
    LogInfo("FfmpegPassiveReceived() SUCCESS frameRate(", rate, ") frameRateCtrl(", m_frameRateCtrl, ")");
    // A live sender's frames are due from the arrival of the stream's first
    // bytes, also those the probe and the opening read ahead.
    std::chrono::steady_clock::time_point firstBytes;
    {
        AutoLock lock(m_bufferLock);
        firstBytes = m_openArrival;
    }
    StartPacingAt(firstBytes);
    return 0;
}

void FfmpegPassiveReceived::DeliverVideoPacket(AVPacket* packet, int64_t timestamp, int frameType) {
    if (m_wholeAccessUnits) {
        const int codecId = m_codecFmt == CODEC_FMT_H265 ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264;
        frameType = ScanAccessUnit(packet->data, packet->size, codecId).key ? FRAME_TYPE_KEY : FRAME_TYPE_OTHER;
    }
    DataParser::DeliverVideoPacket(packet, timestamp, frameType);
}

int FfmpegPassiveReceived::ReadPacket() {
    if (m_demuxer == nullptr || m_videoIndex < 0) {
        if (Open() != 0) {
            // Release what the attempt made; the next pass probes the bytes
            // that arrive after those this attempt consumed.
            Stop();
            return StopRequested() ? -1 : 0;
        }
    }
    return ReadStep("FfmpegPassiveReceived::ReadPacket() ERROR(abort stream)");
}
