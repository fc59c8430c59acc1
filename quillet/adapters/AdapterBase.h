#pragma once
// The behaviour every adapter shares: joins a source of compressed video to a
// decoder and a renderer and reports the run's milestones by posting
// WM_PLAY_NOTIFY to the control's window.
//
// Threads: the control's thread constructs, checks, starts, queries and
// deletes it; OnDecodedFrame comes on the decoder's thread and the
// StreamClientCallback functions on the stream client's read thread; the
// silence watch (see StartSilenceWatch) calls in on its own thread. The
// run's state (m_runState) is the guard those threads test before they touch
// the decoder or the renderer; a stop sets it to idle, then releases the
// source (joining its thread), then the decoder (joining its thread), then
// the renderer.
//
// Ownership: the adapter owns its stream client (m_streamClient), its decoder
// (m_videoDecoder), its renderer (m_render, embedded) and, while the sound
// is on, its sound stream (m_sound). The parameter store
// belongs to the control.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Direct3d9Render.h"
#include "IAdapter.h"
#include "Parameter.h"
#include "RunState.h"
#include "SilenceWatch.h"
#include "SoundStream.h"

class AdapterBase : public IAdapter, public StreamAudioCallback {
public:
    // params: the control's store (not owned); notifyWnd: the control's
    // window, target of every notice (null posts nothing).
    explicit AdapterBase(Parameter* params = nullptr, HWND notifyWnd = nullptr);

    // Decoded pictures, on the decoder's thread: timed, then drawn while running.
    void OnDecodedFrame(const unsigned char* picture, int width, int height, int64_t pts, uint64_t frameSeq,
                        int isSoftDecode) override;
    void OnDecodeEvent(const unsigned char* picture, int width, int height, int64_t pts, uint64_t frameSeq,
                       int isSoftDecode) override;

    // Expects the run ended (source and decoder released); stops what is
    // left otherwise, with an error.
    ~AdapterBase() override;

    // Start live view (device adapters) or the URL stream, rendering into
    // videoWnd. 0 or -1.
    int StartRealPlay(HWND videoWnd) override;
    int EndRealPlay() override;
    // Start playback of the recorded range (device adapters). 0 or -1.
    int StartPlayBack(HWND videoWnd) override;
    int EndPlayBack() override;
    // Flips the stream client between paused and playing; -1 when nothing
    // can be paused.
    int TogglePause() override;
    // 0 while paused, -1 otherwise (also when nothing runs).
    int CheckPaused() override;
    // Moves to positionMs from the first picture, or ends the run (889).
    int Seek(int positionMs) override;
    // Checks and converts the parameters the coming start needs. 0 or -1.
    int CheckParameters(bool playback) override;
    // Size of the latest decoded picture, 0 before the first.
    int GetVideoWidth() override;
    int GetVideoHeight() override;
    // The open line being drawn; an empty list removes it.
    int SetDrawingLine(const PointList& points) override;
    int AddShapes(const std::vector<PointList>& shapes) override;
    int AddShape(const PointList& points) override;
    // Removes every finished shape and the open line.
    int ClearShapes() override;
    // Presents the last picture again at the window's current size.
    int Redraw() override;
    enCaptureResult CapturePicture(const std::string& path) override;
    void SetRecordTap(IStreamRecord* record) override;
    void SetView(int aspectMode, const RECT& zoom) override;
    void DropDrawingLine() override;
    // Review playback (control's thread). The length of the run; 0 while
    // unknown or live.
    int64_t DurationMs() override { return static_cast<int64_t>(m_duration.load()); }
    // A finite run's speed: the source paces at it (ApplySourceSpeed) and
    // the decoder takes key frames only above kKeyFramesOnlyAbove.
    int SetPlaySpeed(int step) override;
    int GetPlaySpeed() override { return m_speedStep.load(); }
    // The base steps nothing; VodAdapter steps through its stream client.
    int StepFrame(bool back) override;
    // Within [begin time, end time) of a run with a range.
    int TimeToPosition(const char* wallClock, int* positionMs) override;
    // Sound on makes the sound stream (off destroys it); the source's audio
    // is decoded only while it is on.
    void SetSound(bool on) override;
    void SetSoundVolume(int volume) override;
    // The source's thread: while the sound is on and the run plays at 1x
    // (not paused, lost, ended or at another speed), the packet's sound is
    // queued (0); -1 otherwise.
    int OnAudioPacket(const StreamAudioPacket& packet) override;

    // Packets from the stream client's read thread go straight to the decoder
    // while running; the end of the stream posts 889, an abort 901. A lost
    // live stream posts 903 (see MarkSignalLost).
    void OnVideoPacket(const unsigned char* data, int size, int64_t timestamp, int frameType, int codecFmt) override;
    int OnStreamEvent(int event, int reserved, const char* url) override;

protected:
    // The first half of every start, on the control's thread: binds the
    // renderer to videoWnd and makes its device, then makes and starts the
    // decoder with this adapter as its picture callback. 0 or -1.
    int InitDecodeAndRender(HWND videoWnd);
    // The last step of every stop, after the run was stopped and the source
    // released: destroys the decoder (joining its thread), releases the
    // renderer and forgets the run's times. Always 0.
    int Teardown();
    // Decoder's thread: whether a picture of frame frameSeq at pts (90 kHz)
    // is shown, after its first-picture and progress notices.
    bool TimePicture(int64_t pts, uint64_t frameSeq);

    // The run's state (RunState): a start begins the run (false when it has
    // begun already: one start per run), a stop ends it on any thread;
    // sources, pictures and notices check Running before they go on.
    bool BeginRun() { return m_runState.Apply(RUN_EVENT_START); }
    void StopRunning() { m_runState.Apply(RUN_EVENT_STOP); }
    bool Running() const { return m_runState.Running(); }

    // The device run's start and seek, one skeleton for both device kinds,
    // on the thread the control gives them; m_sourceLock is held throughout.
    // The start logs in, makes the stream and watches it for silence; the
    // seek stops the device's stream, starts a new generation and restarts
    // it at the position, posting 901 when the device refuses.
    int StartDeviceRun(HWND videoWnd, bool playback);
    int RestartSourceAt(int positionMs);
    // The hooks: the SDK's login (0 or -1, logged); the live or playback
    // stream from the begin time (logged); stopping the device stream for a
    // seek (no callback delivers after it); the playback restarted
    // positionMs after the begin time (0 or -1, logged).
    virtual int DeviceLogin() { return -1; }
    virtual int OpenDeviceStream(bool /*playback*/) { return -1; }
    virtual void StopSourceForSeek() {}
    virtual int RestartSource(int /*positionMs*/) { return -1; }

    // Start thread, for a source whose duration is known only once it is
    // open, while its first pictures may already be shown: AwaitDuration
    // before it opens, StoreDuration after. Meanwhile the first picture's
    // notice waits, so that it carries the duration (without it the view
    // would get no playback bar).
    void AwaitDuration();
    void StoreDuration(uint64_t durationMs);

    // A device's source that falls silent is lost. The device adapters start
    // the watch once their SDK stream is open and stop it (joining its
    // thread) in their stop, after the run was stopped and before Teardown.
    // While the run is neither paused nor ended, silenceMs without a frame
    // handed to the decoder marks the signal lost.
    void StartSilenceWatch(int silenceMs = kSourceSilenceMs);
    void StopSilenceWatch() { m_silenceWatch.Stop(); }
    // The run was paused, resumed or ended: the watch looks at once.
    void HoldChanged() const { m_silenceWatch.HoldChanged(); }
    // Any thread: while running, posts 903 once per outage and shows no
    // picture until the source delivers again; the first picture after that
    // posts 881 once more.
    void MarkSignalLost();
    // Any thread: the sound queued so far goes unheard (pause, seek, loss).
    void FlushSound();

    // Every frame handed to the decoder through DecodeFrame is counted the
    // way the decoder numbers it; a seek starts a new generation at the next
    // frame's number (StartNewGeneration), and pictures of an older
    // generation are dropped before they reach the renderer or the progress
    // notice. The seek also has the decoder drop the frames it still queues
    // and the pictures its codec holds back (a stream with B-frames would
    // hand one of those out with the new generation's first frame).
    // DecodeFrame and StartNewGeneration run on the thread that feeds the
    // decoder (or while no source feeds it); the control's thread may hold
    // progress back from the seek request until the generation starts.
    int DecodeFrame(const unsigned char* data, int size, int64_t timestamp, int frameType, int codecFmt);
    void StartNewGeneration();
    void HoldProgressUntilSeekDone() { m_runState.Apply(RUN_EVENT_SEEK); }
    // A seek that will not be carried out lets progress go on.
    void ReleaseProgress() { m_runState.Apply(RUN_EVENT_SEEK_DONE); }
    // Progress counts from positionMs until the next generation's first picture.
    void HoldTarget(int positionMs);
    // True when positionMs lies more than one second before the end; a seek
    // elsewhere ends the run.
    bool SeekBeforeLastSecond(int positionMs) const;
    // Moves within the run (positionMs lies before the last second): the
    // base has no source that seeks; it only holds the target. 0 or -1.
    virtual int SeekWithinRun(int positionMs);
    // The speed reaches the source: the stream client's pacing here, the
    // device's playback control in the device adapters. Called with
    // m_sourceLock held (also by a device seek, for the restarted
    // playback). 0 or -1.
    virtual int ApplySourceSpeed(int step);
    // A device playback's speed as its SDK's commands: back to normal, then
    // one fast or slow command per step (m_sourceLock held). 0 or -1.
    enum enDeviceSpeed { DEVICE_SPEED_NORMAL, DEVICE_SPEED_FAST, DEVICE_SPEED_SLOW };
    int CommandDeviceSpeed(int step);
    // The hook: one speed command of the device's SDK; false when refused (logged).
    virtual bool DeviceSpeedCommand(enDeviceSpeed /*command*/) { return false; }
    // Steps one picture through the stream client while paused: seeks to
    // the key frame before the wanted picture, reads on unpaced and shows
    // only that picture (see the step phases). 0 or -1.
    int StepThroughStreamClient(bool back);
    // A seek of the host or the bar: a step on its way is given up.
    void CancelStep();

    // Any thread: true once frameTimeMs (the source's own clock) lies within
    // marginMs of the run's end, counted from the first picture's time.
    bool PlayedOut(int64_t frameTimeMs, int64_t marginMs) const;
    // Posts code to the notify window; an end notice (889) also ends the run.
    void PostNotify(int code, LPARAM value) const;
    // The text of a parameter; empty when the key is missing.
    std::string ParameterText(const char* key) const;
    // Copies text into a device SDK's fixed-size text field, cut to fit with
    // a terminating zero.
    static void CopyToSdkField(char* field, size_t fieldSize, const std::string& text);
    // The duration as the 32-bit value the notices carry.
    LPARAM DurationNotifyValue() const;

    // Longer than a key-frame interval plus network jitter of a real camera,
    // short enough that a dead view does not look alive for long.
    static constexpr int kSourceSilenceMs = 5000;

    HWND m_notifyWnd;
    Parameter* m_params;
    int32_t m_channel = 0;
    int32_t m_port = 0;
    ParamTime m_beginTime;
    ParamTime m_endTime;
    // Milliseconds. Written by the start while pictures may already arrive.
    std::atomic<uint64_t> m_duration{0};
    IStreamClient* m_streamClient = nullptr;
    IVideoDecode* m_videoDecoder = nullptr;
    Direct3d9Render m_render;
    // Written on the decoder's thread, read on the control's thread.
    std::atomic<int32_t> m_videoWidth{0};
    std::atomic<int32_t> m_videoHeight{0};
    // The run: its state, its generations and its announcements. Its lock
    // also guards the progress fields below. Mutable: posting an end from a
    // const member still ends the run.
    mutable RunState m_runState;
    // Serialises a device run's start, seek and stop.
    std::mutex m_sourceLock;

    // Above 4x only key frames are decoded.
    static constexpr int kKeyFramesOnlyAbove = 2;
    // Above it, at most one key frame per 60 ms (about 16 a second: enough
    // to scan a recording by) is decoded; a busy camera's key frames come far
    // more often at 16x, each costing several ordinary frames.
    static constexpr std::chrono::milliseconds kFastPictureInterval{60};
    static constexpr int kMinPlaySpeedStep = -3;  // 1/8x
    static constexpr int kMaxPlaySpeedStep = 4;   // 16x

private:
    // A single-picture step: the seek it asked for is awaited (every picture
    // dropped), then pictures before the threshold are dropped and the first
    // at or after it is shown; while paused after it, no picture is shown
    // (the source read on past it).
    enum enStepPhase { STEP_NONE = 0, STEP_AWAIT_SEEK, STEP_SEEKING, STEP_HOLD };
    // Under m_runState's lock: whether the step phase lets a picture at pts
    // (90 kHz) through; sets stepDone for the picture that completes a step.
    bool StepAllowsLocked(int64_t pts, bool& stepDone);
    // Read thread: whether the packet at timestamp is more than
    // kStepReadAhead past the step's threshold (enough for the decoder to
    // hand out the picture it holds back).
    bool ReadEnoughForStep(int64_t timestamp);
    // Frames a decoder may hold back: reordering plus its frame threads.
    static constexpr int kStepReadAhead = 8;
    // Asks for a step to the first picture at or after thresholdPts from the
    // key frame before seekPts. 0 or -1.
    int RequestStep(int64_t thresholdPts, int64_t seekPts);

    // Under m_runState's lock: the notices a shown picture at t ms brings.
    void TimePictureLocked(uint64_t t, bool firstOfGeneration, bool announce);
    void Post(int code, LPARAM value) const;

    // Guarded by m_runState's lock. Stream time in ms.
    bool m_durationAwaited = false;  // between AwaitDuration and StoreDuration
    bool m_announcePending = false;  // the first picture's notice waits for the duration
    bool m_firstPictureSeen = false;
    uint64_t m_firstTime = 0;
    uint64_t m_lastReportedTime = 0;
    // The recording every frame of DecodeFrame also goes to; m_tapLock is
    // held while a frame is handed over and while the tap changes.
    std::mutex m_tapLock;
    IStreamRecord* m_recordTap = nullptr;
    enStepPhase m_stepPhase = STEP_NONE;
    int64_t m_stepThresholdPts = 0;
    int m_stepPacketsPast = 0;  // packets read at or after the threshold
    int64_t m_lastShownPts = 0;  // 90 kHz, valid once m_firstPictureSeen
    // Set on the decoder's thread when a step's picture was shown; the read
    // thread then ends the stream client's stepping.
    std::atomic<bool> m_stepShown{false};
    // Control's thread writes, queries read.
    std::atomic<int> m_speedStep{0};
    // The thread that feeds the decoder: when fast playback last let a key frame through.
    std::chrono::steady_clock::time_point m_lastFastKeyFrame;
    // The sound: m_soundLock guards m_sound and is held while a packet is
    // queued and while the sound is made or destroyed; m_soundOn lets a
    // source without sound skip the lock.
    std::mutex m_soundLock;
    std::unique_ptr<SoundStream> m_sound;
    std::atomic<bool> m_soundOn{false};
    std::atomic<int> m_soundVolume{100};
    // Last, so it goes (joining its thread) before the members it reads.
    SilenceWatch m_silenceWatch;
};
