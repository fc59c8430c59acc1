#pragma once
// Base of the two sources behind a StreamClientImpl: FfmpegActivePull opens a
// URL itself, FfmpegPassiveReceived demuxes bytes the caller pushes. The base
// owns the demuxer and carries what both share: the pause flag, the cached
// frame rate and duration, and the read step that turns one demuxer packet
// into one OnVideoPacket call.
//
// Threads: Start and the queries run on the caller's thread; ReadPacket and
// every callback on the client's read-loop thread. The demuxer is used only by
// the thread that opened it and, once the read loop runs, only by the read
// loop: a seek is handed over as a pending target and carried out before the
// next read, so the caller never waits for a blocking read. What the two
// threads share are atomics: the stop flag (owned by the client), paused,
// the pending seek, the interval and the cached rate and duration. Every wait
// of the read loop (pause, pacing, retry, and the passive source's wait for
// bytes) sleeps on one condition that the stop and the other side wake.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include "DurnelTuning.h"
#include "FfmpegHandles.h"
#include "PacketPacer.h"

struct AVFormatContext;
struct AVPacket;
struct AVStream;
class StreamClientCallback;
class StreamAudioCallback;

class DataParser {
public:
    explicit DataParser(int frameRateCtrl);
    virtual ~DataParser();
    DataParser(const DataParser&) = delete;
    DataParser& operator=(const DataParser&) = delete;

    virtual int Start(const char* url, bool useTcp, StreamClientCallback* callback,
                      const std::atomic<bool>* stopFlag) = 0;
    virtual void Stop() = 0;
    virtual int Pause();
    virtual int CheckPaused();
    virtual int ReadPacket() = 0;
    virtual int GetFrameRate();
    virtual int64_t GetDuration();
    virtual int Seek(int positionMs);
    virtual int PushData(const unsigned char* data, int size);
    virtual int GetBufferedSize();
    // Caller's thread: waits until no pushed byte is buffered or a stop; 0
    // or -1 (stopped). The base holds no bytes.
    virtual int WaitUntilConsumed();
    // Caller's thread: the pacing's speed step (PacketPacer), taken over by
    // the read loop at its next packet. 0, or -1 for a bad step or a stream
    // that is not paced.
    int SetPlaySpeed(int step);
    // Caller's thread: a seek to the key frame at or before timestamp (90
    // kHz); -1 when no stream is open.
    int SeekToTimestamp(int64_t timestamp90k);
    // Caller's or decoder's thread: while on, the read loop reads (unpaced)
    // although paused.
    void SetStepping(bool on);
    bool Stepping() const { return m_stepping.load(); }

    // Wakes every wait of this source (WaitUntil, SleepUnlessStopped) so it
    // looks at its condition again; the client calls it after setting the
    // stop flag, Pause after toggling the pause.
    void WakeWaiters();
    // Read-loop thread: returns once the source is no longer paused or a stop
    // is requested.
    void WaitWhilePaused();
    // Any thread: where the audio packets go from the next one on (null:
    // nowhere, read past).
    void SetAudioCallback(StreamAudioCallback* callback) { m_audioCallback = callback; }

protected:
    bool StopRequested() const;
    // Sleeps up to ms milliseconds; false as soon as a stop is requested.
    bool SleepUnlessStopped(int ms);
    bool SleepUntilUnlessStopped(std::chrono::steady_clock::time_point until);
    // Waits until ready() or a stop; whoever makes ready() true calls
    // WakeWaiters afterwards.
    template <typename Ready>
    void WaitUntil(Ready ready) {
        std::unique_lock<std::mutex> lock(m_wakeLock);
        m_wake.wait(lock, [&] { return ready() || StopRequested(); });
    }
    // Makes every blocking call on the demuxer give up once a stop is
    // requested. Call on a context before opening it.
    void WatchStopFlag(AVFormatContext* demuxer);
    // Caches frame rate and duration of the open demuxer for the queries
    // (which come from the caller's thread) and clears them when closed.
    void PublishStreamInfo();
    void ClearStreamInfo();
    // Frame rate of the open video stream: avg_frame_rate when usable,
    // else r_frame_rate; 0 when neither gives a whole number above 0.
    int ComputeFrameRate() const;
    // When on, the frame rate is measured from the timestamps of the first
    // video packets read (for a stream opened without analysis).
    void MeasureFrameRateFromPackets(bool on);

    // One read step: carry out a pending seek, read until a packet arrives
    // (with the retry schedule), deliver it if it belongs to the video stream,
    // then pace. 0 after a packet was delivered or skipped, -1 after end of
    // stream, abort (both reported) or a stop (not reported). On a live
    // stream an end of file is one more failed read, the first failure of an
    // outage is reported as StreamEventLost, and every retry reopens the
    // stream (ReopenStream) before it reads again.
    int ReadStep(const char* abortMessage);
    // Closes the demuxer and opens the same stream again on a fresh
    // connection, on the read-loop thread. 0 or a negative error; after a
    // failure the demuxer may be closed (the next retry opens it again).
    virtual int ReopenStream();
    // The URL the stream events name.
    virtual const char* EventUrl() const;
    // Hands one video packet to the callback; the pull source overrides it
    // to pass the packet through its Annex-B filter first.
    virtual void DeliverVideoPacket(AVPacket* packet, int64_t timestamp, int frameType);
    // After the video stream was chosen (and again when a headerless
    // container makes a new stream): the first audio stream whose codec an
    // audio callback can take (see enAudioCodec), or none; logs once per
    // source when there is none or its codec is not one of those.
    void ChooseAudioStream();
    // Hands a seek to whole second `seconds` of the stream to the read loop.
    void RequestSeek(int64_t seconds);
    // True while a stream is open (set by PublishStreamInfo, cleared by
    // ClearStreamInfo); readable from the caller's thread.
    bool StreamOpen() const { return m_streamOpen.load(); }
    // Read-loop thread: the first packet was due at `first` (when its bytes
    // arrived); packets held back since then by the opening go at once.
    void StartPacingAt(std::chrono::steady_clock::time_point first);

    StreamClientCallback* m_callback = nullptr;
    const std::atomic<bool>* m_stopFlag = nullptr;
    FfmpegDemuxerPtr m_demuxer;
    int m_videoIndex = -1;
    int m_codecFmt = 0;
    int m_audioIndex = -1;  // -1: no audio stream is delivered
    int m_audioCodec = 0;   // enAudioCodec of m_audioIndex
    int m_frameRateCtrl = 0;
    std::atomic<int> m_interval{0};
    std::atomic<bool> m_paused{false};
    DurnelTuning m_tuning;
    // A live network stream (RTSP/RTMP without a duration): its end is a
    // loss, and its retries reconnect. Set by the source's Start.
    bool m_live = false;
    // The bytes come from a sender at its own pace (a device pushing its
    // stream as it records or plays it back), so nothing can be read ahead
    // of the pictures: the sound goes as it arrives, behind the output's
    // jitter buffer, rather than on the pacing clock it would miss.
    bool m_senderPaced = false;
    // Measurements only: keep the interval (and with it duration and pause)
    // but do not sleep it.
    bool m_skipPacingSleep = false;

private:
    static int InterruptCallback(void* opaque);
    // Paced streams: sleeps until the packet just read is due (PacketPacer);
    // false when a stop came first.
    bool WaitUntilDue(const AVStream& stream, int intervalMs);
    // When the packet just read is due on the pacing clock.
    std::chrono::steady_clock::time_point DueOfPacket(const AVStream& stream, int intervalMs);
    // A paced stream whose audio is delivered reads kAudioLead ahead of its
    // pictures, so the sound of a moment reaches the output before it is
    // heard: its video packets wait here until due, in read order.
    struct HeldVideoPacket {
        FfmpegPacketPtr packet;
        int64_t timestamp;
        int frameType;
        std::chrono::steady_clock::time_point due;
    };
    static constexpr std::chrono::milliseconds kAudioLead{150};
    bool LeadsAudio(bool paced) const;
    // Holds the packet just read; delivers what is due, sleeping while the
    // packets held reach kAudioLead ahead. false when a stop came first.
    bool HoldAndDeliverDue(const AVStream& stream, int intervalMs, int frameType, int64_t timestamp);
    // Delivers the held packets that are due; returns the time it looked.
    std::chrono::steady_clock::time_point DeliverDueHeld();
    // Delivers every held packet at its due time (end of stream); false on a stop.
    bool DeliverHeld();
    void ApplyPendingSeek();
    // One packet of m_audioIndex to the audio callback, with when it is due
    // on the pacing clock; one read before the clock is anchored waits in
    // m_audioBeforeAnchor until DeliverAudioBeforeAnchor.
    void DeliverAudioPacket(const AVStream& stream, const AVPacket& source, bool paced);
    void DeliverAudioBeforeAnchor();
    // Read loop, at each picture: logs once that the stream has no audio
    // when a headerless container has shown none after its first pictures
    // (ChooseAudioStream cannot tell at the opening).
    void NoteVideoWithoutAudio();

    const FfmpegPacketPtr m_packet;
    std::mutex m_wakeLock;  // pairs with m_wake only; guards no data
    std::condition_variable m_wake;
    std::atomic<int64_t> m_pendingSeek{-1};  // whole seconds, -1 for none
    std::atomic<int64_t> m_pendingTimestampSeek{-1};  // 90 kHz, -1 for none
    std::atomic<int> m_pendingSpeedStep{0};
    std::atomic<bool> m_speedChanged{false};
    std::atomic<bool> m_stepping{false};
    std::atomic<bool> m_streamOpen{false};
    std::atomic<int> m_frameRate{0};
    std::atomic<int64_t> m_durationMs{0};
    PacketPacer m_pacer;  // read loop only
    std::deque<HeldVideoPacket> m_held;  // read loop only
    std::deque<FfmpegPacketPtr> m_audioBeforeAnchor;  // read loop only
    std::atomic<StreamAudioCallback*> m_audioCallback{nullptr};  // not owned
    bool m_audioChoiceLogged = false;  // the opening thread, then the read loop
    unsigned m_streamsAtAudioChoice = 0;  // the demuxer's stream count at the last choice (same threads)
    int m_picturesWithoutAudio = 0;       // read loop: pictures read while no audio stream was chosen
    bool m_audioPlayed = false;        // read loop: the callback played the last audio packet
    // Frame-rate measuring (read loop only after Start).
    void MeasureFrameRate(int64_t timestamp);
    bool m_measureFrameRate = false;
    int m_rateSamples = 0;
    int64_t m_rateFirstStamp = 0;
    // Set by a pause or a seek: the pacing clock is anchored again at the
    // next packet.
    std::atomic<bool> m_reanchorPacing{false};
};
