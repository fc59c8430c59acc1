#pragma once
// The behaviour every adapter shares: joins a source of compressed video to a
// decoder and a renderer and reports the run's milestones by posting
// WM_PLAY_NOTIFY to the control's window.
//
// Threads: the control's thread constructs, checks, starts, queries and
// deletes it; OnDecodedFrame comes on the decoder's thread and the
// StreamClientCallback functions on the stream client's read thread; the
// silence watch (see StartSilenceWatch) calls in on its own thread. The
// running flag is the guard those threads test before they touch the decoder
// or the renderer; a stop sets it to 0, then releases the source (joining its
// thread), then the decoder (joining its thread), then the renderer.
//
// Ownership: the adapter owns its stream client (m_streamClient), its decoder
// (m_videoDecoder) and its renderer (m_render, embedded). The parameter store
// belongs to the control.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Direct3d9Render.h"
#include "IAdapter.h"
#include "Parameter.h"
#include "SilenceWatch.h"

class AdapterBase : public IAdapter {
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
    // The last step of every stop, after running went to 0 and the source was
    // released: destroys the decoder (joining its thread), releases the
    // renderer and forgets the run's times. Always 0.
    int Teardown();
    // First-picture and progress notices from a picture's 90 kHz timestamp.
    void OnFrameTime(int64_t pts);

    // A device's source that falls silent is lost. The device adapters start
    // the watch once their SDK stream is open and stop it (joining its
    // thread) in their stop, after running went to 0 and before Teardown.
    // While the run is neither paused nor ended, silenceMs without a frame
    // handed to the decoder marks the signal lost.
    void StartSilenceWatch(int silenceMs = kSourceSilenceMs);
    void StopSilenceWatch() { m_silenceWatch.Stop(); }
    // m_paused or m_runEnded changed: the watch looks at once.
    void HoldChanged() const { m_silenceWatch.HoldChanged(); }
    // Any thread: while running, posts 903 once per outage and shows no
    // picture until the source delivers again; the first picture after that
    // posts 881 once more.
    void MarkSignalLost();

    // Seek generations. Every frame handed to the decoder through DecodeFrame
    // is counted the way the decoder numbers it (frameSeq); a seek starts a
    // new generation at the next frame's number, and pictures of an older
    // generation are dropped before they reach the renderer or the progress
    // notice. DecodeFrame and StartNewGeneration run on the thread that feeds
    // the decoder (or while no source feeds it); the control's thread may
    // hold progress back from the seek request until the generation starts.
    int DecodeFrame(const unsigned char* data, int size, int64_t timestamp, int frameType, int codecFmt);
    void StartNewGeneration();
    void HoldProgressUntilSeekDone();
    // Decoder's thread: false for a picture of an older generation.
    bool InCurrentGeneration(uint64_t frameSeq);
    // True when positionMs lies more than one second before the end; a seek
    // elsewhere ends the run.
    bool SeekBeforeLastSecond(int positionMs) const;
    // Posts code to the notify window; an end notice (889) also ends the
    // silence watch's interest in the run.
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

    std::atomic<int32_t> m_running{0};  // > 0 while a run is active
    // Written on the control's thread by the pause toggles; the silence
    // watch reads it.
    std::atomic<bool> m_paused{false};
    // Written on the decoder's thread (and by Teardown after it ended); a
    // device's own callback thread reads them for its end check.
    std::atomic<bool> m_firstFrameSeen{false};
    HWND m_notifyWnd;
    Parameter* m_params;
    int32_t m_channel = 0;
    int32_t m_port = 0;
    ParamTime m_beginTime;
    ParamTime m_endTime;
    // Milliseconds. The duration is written by the start while pictures may
    // already arrive, and a seek writes the last reported time from the
    // control's thread, hence atomics.
    std::atomic<uint64_t> m_duration{0};
    std::atomic<uint64_t> m_firstTime{0};
    std::atomic<uint64_t> m_lastReportedTime{0};
    // Seek generations (see DecodeFrame).
    std::atomic<uint64_t> m_framesToDecoder{0};  // frames counted so far
    std::atomic<uint64_t> m_generationStart{0};  // first frame number of the current generation
    std::atomic<bool> m_progressHeld{false};     // a seek was asked for and has not started yet
    uint64_t m_anchoredGeneration = 0;           // decoder's thread: generation progress counts from
    bool m_reanchorProgress = false;             // decoder's thread
    IStreamClient* m_streamClient = nullptr;
    IVideoDecode* m_videoDecoder = nullptr;
    Direct3d9Render m_render;
    // Written on the decoder's thread, read on the control's thread.
    std::atomic<int32_t> m_videoWidth{0};
    std::atomic<int32_t> m_videoHeight{0};
    // Set by MarkSignalLost (read thread, SDK thread or silence watch),
    // cleared by the next frame in DecodeFrame, which sets m_resumePending
    // for the decoder's thread to turn the next picture into a first-picture
    // notice. m_lossLock orders a loss's 903 before its return's 881.
    std::mutex m_lossLock;
    std::atomic<bool> m_signalLost{false};
    std::atomic<bool> m_resumePending{false};
    mutable std::atomic<bool> m_runEnded{false};  // an end notice was posted

private:
    void ResumeAfterLoss();
    // Last, so it goes (joining its thread) before the members it reads.
    SilenceWatch m_silenceWatch;
};
