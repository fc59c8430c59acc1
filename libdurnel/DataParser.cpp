#include "DataParser.h"

#include <chrono>

#include "Diagnostics.h"
#include "FfmpegErrorText.h"
#include "durnel/IStreamClient.h"
#include "MediaFormat.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/intreadwrite.h>
}

namespace {
constexpr int kMaxRetrySteps = 10;
}  // namespace

DataParser::DataParser(int frameRateCtrl) : m_frameRateCtrl(frameRateCtrl), m_packet(av_packet_alloc()) {}

DataParser::~DataParser() = default;

int DataParser::Pause() {
    if (m_interval.load() < 1) return -1;
    m_paused = !m_paused.load();
    // The stream time stood still while paused: pacing starts anew.
    m_reanchorPacing = true;
    WakeWaiters();
    return 0;
}

int DataParser::CheckPaused() { return m_paused.load() ? 0 : -1; }

int DataParser::GetFrameRate() { return m_frameRate.load(); }

int64_t DataParser::GetDuration() { return m_interval.load() != 0 ? m_durationMs.load() : 0; }

int DataParser::Seek(int) { return 0; }

int DataParser::PushData(const unsigned char*, int) { return 0; }

int DataParser::GetBufferedSize() { return 0; }

int DataParser::WaitUntilConsumed() { return StopRequested() ? -1 : 0; }

int DataParser::SetPlaySpeed(int step) {
    if (m_interval.load() < 1 || step < PacketPacer::kMinSpeedStep || step > PacketPacer::kMaxSpeedStep) return -1;
    m_pendingSpeedStep = step;
    m_speedChanged = true;
    return 0;
}

int DataParser::SeekToTimestamp(int64_t timestamp90k) {
    if (!StreamOpen()) return -1;
    m_pendingSeek = -1;
    m_pendingTimestampSeek = timestamp90k < 0 ? 0 : timestamp90k;
    WakeWaiters();
    return 0;
}

void DataParser::SetStepping(bool on) {
    // After a step the stream time stood still: pacing starts anew.
    if (!on) m_reanchorPacing = true;
    m_stepping = on;
    WakeWaiters();
}

bool DataParser::StopRequested() const { return m_stopFlag != nullptr && m_stopFlag->load(); }

void DataParser::WakeWaiters() {
    // Taking the lock orders the waker's change before any waiter's next look.
    { std::lock_guard<std::mutex> lock(m_wakeLock); }
    m_wake.notify_all();
}

void DataParser::WaitWhilePaused() {
    WaitUntil([this] { return !m_paused.load() || m_stepping.load(); });
}

bool DataParser::SleepUnlessStopped(int ms) {
    return SleepUntilUnlessStopped(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms));
}

bool DataParser::SleepUntilUnlessStopped(std::chrono::steady_clock::time_point until) {
    std::unique_lock<std::mutex> lock(m_wakeLock);
    return !m_wake.wait_until(lock, until, [this] { return StopRequested(); });
}

int DataParser::InterruptCallback(void* opaque) {
    return static_cast<const DataParser*>(opaque)->StopRequested() ? 1 : 0;
}

void DataParser::WatchStopFlag(AVFormatContext* demuxer) {
    demuxer->interrupt_callback.callback = &DataParser::InterruptCallback;
    demuxer->interrupt_callback.opaque = this;
}

int DataParser::ComputeFrameRate() const {
    if (m_demuxer == nullptr || m_videoIndex < 0) return 0;
    const AVStream* stream = m_demuxer->streams[m_videoIndex];
    if (stream->avg_frame_rate.den > 0 && stream->avg_frame_rate.num / stream->avg_frame_rate.den != 0)
        return stream->avg_frame_rate.num / stream->avg_frame_rate.den;
    if (stream->r_frame_rate.den > 0) return std::max(0, stream->r_frame_rate.num / stream->r_frame_rate.den);
    return 0;
}

void DataParser::PublishStreamInfo() {
    m_frameRate = ComputeFrameRate();
    // An unknown duration (a live stream or a pushed stream) reads as 0.
    int64_t duration = m_demuxer->duration;
    m_durationMs = duration > 0 ? av_rescale(duration, 1000, 1000000) : 0;
    m_streamOpen = true;
}

void DataParser::MeasureFrameRateFromPackets(bool on) {
    m_measureFrameRate = on;
    m_rateSamples = 0;
}

void DataParser::MeasureFrameRate(int64_t timestamp) {
    // Ten packets: nine frame intervals of 90 kHz time, cut to whole frames
    // per second as the stream's own rates are.
    constexpr int kSamples = 10;
    if (m_rateSamples++ == 0) m_rateFirstStamp = timestamp;
    if (m_rateSamples < kSamples) return;
    const int64_t span = timestamp - m_rateFirstStamp;
    if (span > 0) m_frameRate = static_cast<int>(int64_t{kSamples - 1} * 90000 / span);
    m_measureFrameRate = false;
}

void DataParser::ClearStreamInfo() {
    m_frameRate = 0;
    m_durationMs = 0;
    m_pendingSeek = -1;
    m_pendingTimestampSeek = -1;
    m_streamOpen = false;
}

void DataParser::RequestSeek(int64_t seconds) {
    // The latest request wins.
    m_pendingTimestampSeek = -1;
    m_pendingSeek = seconds;
}

int DataParser::ReopenStream() { return AVERROR(ENOSYS); }

const char* DataParser::EventUrl() const { return m_demuxer != nullptr ? m_demuxer->url : ""; }

void DataParser::ApplyPendingSeek() {
    // A plain load first: the read loop checks once per packet, and a seek
    // is rare.
    if (m_pendingSeek.load(std::memory_order_relaxed) < 0 && m_pendingTimestampSeek.load(std::memory_order_relaxed) < 0)
        return;
    const int64_t seconds = m_pendingSeek.exchange(-1);
    const int64_t timestamp90k = m_pendingTimestampSeek.exchange(-1);
    const AVStream* stream = m_demuxer->streams[m_videoIndex];
    // The result is ignored: a failed seek leaves the stream where it was.
    // Either way the callback learns that packets from here on follow the
    // seek, so it can tell them from those it already has.
    if (timestamp90k >= 0) {
        // The latest key frame at or before the time.
        const int64_t target = av_rescale_q(timestamp90k, AVRational{1, 90000}, stream->time_base);
        avformat_seek_file(m_demuxer.get(), m_videoIndex, INT64_MIN, target, target, 0);
    } else if (seconds >= 0) {
        int64_t target = av_rescale(seconds, stream->time_base.den, stream->time_base.num);
        avformat_seek_file(m_demuxer.get(), m_videoIndex, 0, target, target, AVSEEK_FLAG_FRAME);
    }
    m_held.clear();  // from before the seek
    m_audioBeforeAnchor.clear();
    m_audioPlayed = false;
    m_reanchorPacing = true;
    if (m_callback != nullptr) m_callback->OnStreamEvent(StreamEventSeek, 0, m_demuxer->url);
}

namespace {
int AudioCodecOf(AVCodecID id) {
    switch (id) {
    case AV_CODEC_ID_AAC: return AudioCodecAac;
    case AV_CODEC_ID_PCM_ALAW: return AudioCodecG711A;
    case AV_CODEC_ID_PCM_MULAW: return AudioCodecG711U;
    case AV_CODEC_ID_MP3: return AudioCodecMp3;
    case AV_CODEC_ID_OPUS: return AudioCodecOpus;
    default: return 0;
    }
}
}  // namespace

void DataParser::ChooseAudioStream() {
    m_audioIndex = -1;
    m_audioCodec = 0;
    m_streamsAtAudioChoice = m_demuxer->nb_streams;
    const int index = av_find_best_stream(m_demuxer.get(), AVMEDIA_TYPE_AUDIO, -1, m_videoIndex, nullptr, 0);
    const int codec = index >= 0 ? AudioCodecOf(m_demuxer->streams[index]->codecpar->codec_id) : 0;
    if (codec != 0) {
        m_audioIndex = index;
        m_audioCodec = codec;
        return;
    }
    // Without a header, no audio stream yet says nothing of what comes.
    if (m_audioChoiceLogged || (index < 0 && (m_demuxer->ctx_flags & AVFMTCTX_NOHEADER) != 0)) return;
    m_audioChoiceLogged = true;
    if (index < 0)
        LogInfo("DataParser::ChooseAudioStream(), the stream has no audio; its picture plays without sound");
    else
        LogInfo("DataParser::ChooseAudioStream(), audio codec ",
                avcodec_get_name(m_demuxer->streams[index]->codecpar->codec_id),
                " is not played; the picture plays without sound");
}

void DataParser::NoteVideoWithoutAudio() {
    // A headerless container makes its audio stream with its first packet,
    // which comes among the first pictures; this many without one say the
    // stream has none.
    constexpr int kPicturesBeforeNoAudio = 50;
    if (m_audioChoiceLogged || m_audioIndex >= 0 || ++m_picturesWithoutAudio < kPicturesBeforeNoAudio) return;
    if (av_find_best_stream(m_demuxer.get(), AVMEDIA_TYPE_AUDIO, -1, m_videoIndex, nullptr, 0) >= 0) return;
    m_audioChoiceLogged = true;
    LogInfo("DataParser::ChooseAudioStream(), the stream has no audio; its picture plays without sound");
}

void DataParser::DeliverAudioPacket(const AVStream& stream, const AVPacket& source, bool paced) {
    StreamAudioCallback* callback = m_audioCallback.load();
    if (callback == nullptr) {
        m_audioPlayed = false;
        return;
    }
    const int64_t pts = source.pts == AV_NOPTS_VALUE ? 0 : source.pts;
    std::chrono::steady_clock::time_point wall;
    const bool onClock = paced && !m_senderPaced;
    const bool placed =
        onClock && !m_reanchorPacing.load() && m_pacer.WallOf(av_rescale_q(pts, stream.time_base, AV_TIME_BASE_Q), wall);
    if (onClock && !placed) {
        // Before a picture anchors the clock (the start, after a seek or a
        // resume) the sound's place on it is unknown: it waits for the next
        // picture (a demuxer hands out the sound of a moment first), so it
        // is not played as it arrives and then found late.
        constexpr size_t kMostBeforeAnchor = 64;
        if (m_audioBeforeAnchor.size() == kMostBeforeAnchor) m_audioBeforeAnchor.pop_front();
        FfmpegPacketPtr copy(av_packet_clone(&source));
        if (copy) m_audioBeforeAnchor.push_back(std::move(copy));
        return;
    }
    const AVCodecParameters* codec = stream.codecpar;
    StreamAudioPacket packet{};
    packet.codec = m_audioCodec;
    packet.sampleRate = codec->sample_rate;
    packet.channels = codec->ch_layout.nb_channels;
    packet.extradata = codec->extradata;
    packet.extradataSize = codec->extradata_size;
    packet.data = source.data;
    packet.size = source.size;
    packet.timestamp = av_rescale_q(pts, stream.time_base, AVRational{1, 90000});
    size_t skipSize = 0;
    const uint8_t* skip = av_packet_get_side_data(&source, AV_PKT_DATA_SKIP_SAMPLES, &skipSize);
    if (skip != nullptr && skipSize >= 4) packet.skipFrames = static_cast<int>(AV_RL32(skip));
    if (placed) packet.dueUs = std::chrono::duration_cast<std::chrono::microseconds>(wall.time_since_epoch()).count();
    m_audioPlayed = callback->OnAudioPacket(packet) == 0;
}

void DataParser::DeliverAudioBeforeAnchor() {
    if (m_audioBeforeAnchor.empty() || m_audioIndex < 0) return;
    const AVStream& stream = *m_demuxer->streams[m_audioIndex];
    std::deque<FfmpegPacketPtr> waiting;
    waiting.swap(m_audioBeforeAnchor);
    for (const FfmpegPacketPtr& packet : waiting)
        DeliverAudioPacket(stream, *packet, true);
}

void DataParser::DeliverVideoPacket(AVPacket* packet, int64_t timestamp, int frameType) {
    if (m_callback != nullptr) m_callback->OnVideoPacket(packet->data, packet->size, timestamp, frameType, m_codecFmt);
}

bool DataParser::WaitUntilDue(const AVStream& stream, int intervalMs) {
    return SleepUntilUnlessStopped(DueOfPacket(stream, intervalMs));
}

bool DataParser::LeadsAudio(bool paced) const {
    return paced && !m_senderPaced && m_audioIndex >= 0 && m_audioPlayed;
}

bool DataParser::HoldAndDeliverDue(const AVStream& stream, int intervalMs, int frameType, int64_t timestamp) {
    HeldVideoPacket held{FfmpegPacketPtr(av_packet_alloc()), timestamp, frameType, DueOfPacket(stream, intervalMs)};
    av_packet_move_ref(held.packet.get(), m_packet.get());
    m_held.push_back(std::move(held));
    for (;;) {
        const auto now = DeliverDueHeld();
        if (m_held.empty() || m_held.back().due - kAudioLead <= now) return true;  // read on
        if (!SleepUntilUnlessStopped(std::min(m_held.front().due, m_held.back().due - kAudioLead))) return false;
    }
}

std::chrono::steady_clock::time_point DataParser::DeliverDueHeld() {
    const auto now = std::chrono::steady_clock::now();
    while (!m_held.empty() && m_held.front().due <= now) {
        DeliverVideoPacket(m_held.front().packet.get(), m_held.front().timestamp, m_held.front().frameType);
        m_held.pop_front();
    }
    return now;
}

bool DataParser::DeliverHeld() {
    while (!m_held.empty()) {
        if (!SleepUntilUnlessStopped(m_held.front().due)) return false;
        DeliverVideoPacket(m_held.front().packet.get(), m_held.front().timestamp, m_held.front().frameType);
        m_held.pop_front();
    }
    return true;
}

std::chrono::steady_clock::time_point DataParser::DueOfPacket(const AVStream& stream, int intervalMs) {
    if (m_reanchorPacing.exchange(false)) m_pacer.Reset();
    if (m_speedChanged.exchange(false)) m_pacer.SetSpeedStep(m_pendingSpeedStep.load());
    // Decoding order is delivery order, so the decoding timestamp is the
    // clock; the presentation timestamp stands in where it is missing.
    int64_t stamp = m_packet->dts != AV_NOPTS_VALUE ? m_packet->dts : m_packet->pts;
    int64_t stampUs = stamp == AV_NOPTS_VALUE ? PacketPacer::kNoTimestamp
                                              : av_rescale_q(stamp, stream.time_base, AV_TIME_BASE_Q);
    const AVRational rate = stream.avg_frame_rate;
    int64_t intervalUs =
        rate.num > 0 && rate.den > 0 ? av_rescale(AV_TIME_BASE, rate.den, rate.num) : intervalMs * int64_t{1000};
    const auto due = m_pacer.Due(stampUs, intervalUs, std::chrono::steady_clock::now());
    DeliverAudioBeforeAnchor();  // the clock is anchored now
    return due;
}

int DataParser::ReadStep(const char* abortMessage) {
    int interval = m_interval.load();
    // A step while paused reads as fast as the decoder takes the frames.
    bool pace = interval > 0 && !m_skipPacingSleep && !m_stepping.load();
    ApplyPendingSeek();

    int waitMs = 0;
    for (;;) {
        // A live stream's retries read on a fresh connection; a failed
        // opening has logged its own message.
        int result = waitMs > 0 && m_live ? ReopenStream() : 0;
        const bool reopenFailed = result != 0;
        if (!reopenFailed) {
            result = av_read_frame(m_demuxer.get(), m_packet.get());
            if (result >= 0) break;
            av_packet_unref(m_packet.get());
        }
        // A read cut short by a stop (interrupt, or the passive source's
        // reader giving up) ends the run without an event.
        if (StopRequested()) return -1;
        if (result == AVERROR_EOF && !m_live) {
            if (!DeliverHeld()) return -1;
            if (m_callback != nullptr) m_callback->OnStreamEvent(StreamEventEnd, 0, EventUrl());
            return -1;
        }
        if (!reopenFailed) {
            LogError("av_read_fram failed, av_read_frame return result: ", result);
            LogError("DataParser::ReadStep(), cause: ", FfmpegErrorText(result));
        }
        if (waitMs == 0 && m_live && m_callback != nullptr) m_callback->OnStreamEvent(StreamEventLost, 0, EventUrl());
        waitMs += m_tuning.retryStepMs;
        if (waitMs > kMaxRetrySteps * m_tuning.retryStepMs) {
            if (m_callback != nullptr) m_callback->OnStreamEvent(StreamEventAbort, 0, EventUrl());
            LogError(abortMessage);
            return -1;
        }
        if (!SleepUnlessStopped(waitMs)) return -1;
    }

    // Looked up after the reads: a reconnection replaces the demuxer.
    const AVStream* stream = m_demuxer->streams[m_videoIndex];
    if (m_packet->stream_index != m_videoIndex) {
        // A container without a header makes its streams as their first
        // packets come: the sound may appear after the opening.
        if (m_audioIndex < 0 && m_demuxer->nb_streams > m_streamsAtAudioChoice) ChooseAudioStream();
        if (m_packet->stream_index == m_audioIndex && m_audioIndex >= 0)
            DeliverAudioPacket(*m_demuxer->streams[m_audioIndex], *m_packet, pace);
        av_packet_unref(m_packet.get());
        DeliverDueHeld();  // a long run of audio does not hold the pictures back
        return 0;
    }
    // Missing or negative timestamps count as 0; the rest is rescaled to
    // 90 kHz from whatever time base the stream has.
    int64_t pts = m_packet->pts < 0 ? 0 : m_packet->pts;
    int64_t timestamp = av_rescale_q(pts, stream->time_base, AVRational{1, 90000});
    int frameType = (m_packet->flags & AV_PKT_FLAG_KEY) ? FRAME_TYPE_KEY : FRAME_TYPE_OTHER;
    if (m_measureFrameRate) MeasureFrameRate(timestamp);
    NoteVideoWithoutAudio();
    if (LeadsAudio(pace)) return HoldAndDeliverDue(*stream, interval, frameType, timestamp) ? 0 : -1;
    // The sound went off while pictures were held: they go first, in order.
    if (!DeliverHeld()) {
        av_packet_unref(m_packet.get());
        return -1;
    }
    if (pace && !WaitUntilDue(*stream, interval)) {
        av_packet_unref(m_packet.get());
        return -1;
    }
    DeliverVideoPacket(m_packet.get(), timestamp, frameType);
    av_packet_unref(m_packet.get());
    return 0;
}

void DataParser::StartPacingAt(std::chrono::steady_clock::time_point first) {
    m_reanchorPacing = false;
    m_pacer.ResetAt(first);
}
