#include "DataParser.h"

#include <chrono>

#include "Diagnostics.h"
#include "durnel/IStreamClient.h"
#include "MediaFormat.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {
constexpr int kMaxRetrySteps = 10;
// A reader later than this behind its pacing schedule starts a new schedule
// instead of catching up (at most a second of packets in a burst).
constexpr int kMaxCatchUpMs = 1000;
}  // namespace

DataParser::DataParser(int frameRateCtrl) : m_frameRateCtrl(frameRateCtrl), m_packet(av_packet_alloc()) {}

DataParser::~DataParser() { av_packet_free(&m_packet); }

int DataParser::Pause() {
    if (m_interval.load() < 1) return -1;
    m_paused = !m_paused.load();
    m_restartPacing = true;
    WakeWaiters();
    return 0;
}

int DataParser::CheckPaused() { return m_paused.load() ? 0 : -1; }

int DataParser::GetFrameRate() { return m_frameRate.load(); }

int64_t DataParser::GetDuration() { return m_interval.load() != 0 ? m_durationMs.load() : 0; }

int DataParser::Seek(int) { return 0; }

int DataParser::PushData(const unsigned char*, int) { return 0; }

int DataParser::GetBufferedSize() { return 0; }

bool DataParser::StopRequested() const { return m_stopFlag != nullptr && m_stopFlag->load(); }

void DataParser::WakeWaiters() {
    // Taking the lock orders the waker's change before any waiter's next look.
    { std::lock_guard<std::mutex> lock(m_wakeLock); }
    m_wake.notify_all();
}

void DataParser::WaitWhilePaused() {
    WaitUntil([this] { return !m_paused.load(); });
}

bool DataParser::SleepUnlessStopped(int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::unique_lock<std::mutex> lock(m_wakeLock);
    return !m_wake.wait_until(lock, deadline, [this] { return StopRequested(); });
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

void DataParser::ClearStreamInfo() {
    m_frameRate = 0;
    m_durationMs = 0;
    m_pendingSeek = -1;
    m_streamOpen = false;
}

void DataParser::RequestSeek(int64_t seconds) { m_pendingSeek = seconds; }

int DataParser::ReopenStream() { return AVERROR(ENOSYS); }

const char* DataParser::EventUrl() const { return m_demuxer != nullptr ? m_demuxer->url : ""; }

void DataParser::ApplyPendingSeek() {
    // A plain load first: the read loop checks once per packet, and a seek
    // is rare.
    if (m_pendingSeek.load(std::memory_order_relaxed) < 0) return;
    int64_t seconds = m_pendingSeek.exchange(-1);
    if (seconds < 0) return;
    const AVStream* stream = m_demuxer->streams[m_videoIndex];
    int64_t target = av_rescale(seconds, stream->time_base.den, stream->time_base.num);
    // The result is ignored: a failed seek leaves the stream where it was.
    // Either way the callback learns that packets from here on follow the
    // seek, so it can tell them from those it already has.
    avformat_seek_file(m_demuxer, m_videoIndex, 0, target, target, AVSEEK_FLAG_FRAME);
    m_restartPacing = true;
    if (m_callback != nullptr) m_callback->OnStreamEvent(StreamEventSeek, 0, m_demuxer->url);
}

void DataParser::DeliverVideoPacket(AVPacket* packet, int64_t timestamp, int frameType) {
    if (m_callback != nullptr) m_callback->OnVideoPacket(packet->data, packet->size, timestamp, frameType, m_codecFmt);
}

int DataParser::ReadStep(const char* abortMessage) {
    int interval = m_interval.load();
    bool pace = interval > 0 && !m_skipPacingSleep;
    ApplyPendingSeek();

    int waitMs = 0;
    for (;;) {
        // A live stream's retries read on a fresh connection; a failed
        // opening has logged its own message.
        int result = waitMs > 0 && m_live ? ReopenStream() : 0;
        const bool reopenFailed = result != 0;
        if (!reopenFailed) {
            result = av_read_frame(m_demuxer, m_packet);
            if (result >= 0) break;
            av_packet_unref(m_packet);
        }
        // A read cut short by a stop (interrupt, or the passive source's
        // reader giving up) ends the run without an event.
        if (StopRequested()) return -1;
        if (result == AVERROR_EOF && !m_live) {
            if (m_callback != nullptr) m_callback->OnStreamEvent(StreamEventEnd, 0, EventUrl());
            return -1;
        }
        if (!reopenFailed) LogError("av_read_fram failed, av_read_frame return result: ", result);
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
        av_packet_unref(m_packet);
        return 0;
    }
    // Missing or negative timestamps count as 0; the rest is rescaled to
    // 90 kHz from whatever time base the stream has.
    int64_t pts = m_packet->pts < 0 ? 0 : m_packet->pts;
    int64_t timestamp = av_rescale_q(pts, stream->time_base, AVRational{1, 90000});
    int frameType = (m_packet->flags & AV_PKT_FLAG_KEY) ? FRAME_TYPE_KEY : FRAME_TYPE_OTHER;
    DeliverVideoPacket(m_packet, timestamp, frameType);
    av_packet_unref(m_packet);

    if (pace) PaceAfterPacket(interval);
    return 0;
}

void DataParser::StartPacingAt(std::chrono::steady_clock::time_point first) {
    m_restartPacing = false;
    m_paceDue = first;
}

void DataParser::PaceAfterPacket(int intervalMs) {
    // Packets keep a schedule of one interval each. A packet whose bytes came
    // late lets the next ones go at once until the schedule is met again, so
    // lateness does not pile up behind a live source; a pause, a seek or
    // lateness beyond kMaxCatchUpMs starts a new schedule from now.
    const auto now = std::chrono::steady_clock::now();
    if (m_restartPacing.exchange(false) || now - m_paceDue > std::chrono::milliseconds(kMaxCatchUpMs)) m_paceDue = now;
    m_paceDue += std::chrono::milliseconds(intervalMs);
    const int64_t left = std::chrono::duration_cast<std::chrono::milliseconds>(m_paceDue - now).count();
    if (left > 0) SleepUnlessStopped(static_cast<int>(left));
}
