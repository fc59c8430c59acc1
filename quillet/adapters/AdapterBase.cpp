#include "AdapterBase.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Diagnostics.h"
#include "DeviceParameterCheck.h"
#include "MediaFormat.h"
#include "ParamLocalTime.h"
#include "PictureFile.h"
#include "PlayNotify.h"
#include "SoundOutput.h"
#include "windows.h"

namespace {
// Bounds the wait for the decoder at the end of a stream; it decodes at most
// a full pool.
constexpr int kDrainTimeoutMs = 2000;
}  // namespace

AdapterBase::AdapterBase(Parameter* params, HWND notifyWnd) : m_notifyWnd(notifyWnd), m_params(params) {}

// The control ends every run (EndRealPlay or EndPlayBack) before it deletes
// the adapter, so source and decoder are gone by now. An adapter deleted
// while still running would have its threads call into a half-destroyed
// object: that is a fault of the caller, reported, and the source and the
// decoder are stopped here (joining their threads) before the members they
// call into go.
AdapterBase::~AdapterBase() {
    StopRunning();
    m_silenceWatch.Stop();
    if (!m_streamClient && !m_videoDecoder) return;
    LogError("AdapterBase::~AdapterBase() error. deleted before its run was ended");
    if (m_streamClient) IStreamClient::Destroy(&m_streamClient);
    if (m_videoDecoder) IVideoDecode::Destroy(&m_videoDecoder);
}

void AdapterBase::Post(int code, LPARAM value) const {
    if (m_notifyWnd) PostMessageW(m_notifyWnd, WM_PLAY_NOTIFY, static_cast<WPARAM>(code), value);
}

void AdapterBase::PostNotify(int code, LPARAM value) const {
    // An end is posted also when the run is not (or no longer) running.
    const auto post = [&] { Post(code, value); };
    if (code != NOTIFY_END || !m_runState.Apply(RUN_EVENT_END, post)) {
        post();
        return;
    }
    HoldChanged();  // an ended run expects a silent source
}

std::string AdapterBase::ParameterText(const char* key) const {
    std::string value;
    if (m_params) m_params->Get(key, value);
    return value;
}

void AdapterBase::CopyToSdkField(char* field, size_t fieldSize, const std::string& text) {
    const size_t n = text.size() < fieldSize - 1 ? text.size() : fieldSize - 1;
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

LPARAM AdapterBase::DurationNotifyValue() const {
    // The low 32 bits, read as the signed 32-bit value a notice carries.
    return static_cast<int32_t>(static_cast<uint32_t>(m_duration.load()));
}

int AdapterBase::InitDecodeAndRender(HWND videoWnd) {
    if (!videoWnd) {
        LogError("init d3d failed");
        LogError("AdapterBase::InitDecodeAndRender() cause: no video window");
        return -1;
    }
    m_render.SetTarget(videoWnd, D3DFMT_YV12);
    m_render.ReleaseD3d();
    if (m_render.InitD3d() != 0) {
        LogError("init d3d failed");
        LogError("AdapterBase::InitDecodeAndRender() cause: the Direct3D device could not be made for the video window");
        return -1;
    }
    m_videoDecoder = IVideoDecode::Create(DECODE_USE_SOFTWARE);
    // Pictures may arrive on the decoder's thread from here on.
    if (!m_videoDecoder || m_videoDecoder->StartDecode(true, 1, this) != 0) {
        LogError("start decode failed");
        return -1;
    }
    return 0;
}

int AdapterBase::Teardown() {
    if (m_videoDecoder) IVideoDecode::Destroy(&m_videoDecoder);
    // A stopped run leaves nothing to hear; the source is released by now.
    FlushSound();
    m_render.Uninit();
    m_channel = 0;
    m_port = 0;
    m_duration = 0;
    m_runState.Reset();
    m_runState.Locked([this] {
        m_durationAwaited = false;
        m_announcePending = false;
        m_firstPictureSeen = false;
        m_firstTime = 0;
        m_lastReportedTime = 0;
        m_stepPhase = STEP_NONE;
        m_lastShownPts = 0;
    });
    m_stepShown = false;
    m_speedStep = 0;
    return 0;
}

void AdapterBase::StartSilenceWatch(int silenceMs) {
    m_silenceWatch.Start(
        silenceMs, [this] { return m_runState.Held(); }, [this] { MarkSignalLost(); });
}

void AdapterBase::MarkSignalLost() {
    // Once per outage: a lost run refuses the next loss until its source returns.
    if (m_runState.Apply(RUN_EVENT_LOSS, [this] { Post(NOTIFY_SIGNAL_LOST, 0); })) FlushSound();
}

void AdapterBase::SetSound(bool on) {
    std::lock_guard<std::mutex> lock(m_soundLock);
    m_soundOn = on;
    if (!on) {
        m_sound.reset();
    } else if (!m_sound) {
        m_sound = std::make_unique<SoundStream>(SoundOutput::Shared());
        m_sound->SetVolume(m_soundVolume.load());
    }
}

void AdapterBase::SetSoundVolume(int volume) {
    std::lock_guard<std::mutex> lock(m_soundLock);
    m_soundVolume = volume;
    if (m_sound) m_sound->SetVolume(volume);
}

void AdapterBase::FlushSound() {
    std::lock_guard<std::mutex> lock(m_soundLock);
    if (m_sound) m_sound->Flush();
}

int AdapterBase::OnAudioPacket(const StreamAudioPacket& packet) {
    if (!m_soundOn.load() || m_speedStep.load() != 0) return -1;
    const enRunState state = m_runState.State();
    if (state != RUN_STARTING && state != RUN_PLAYING && state != RUN_SEEKING) return -1;
    std::lock_guard<std::mutex> lock(m_soundLock);
    if (!m_sound) return -1;
    m_sound->Push(packet);
    return 0;
}

void AdapterBase::OnDecodedFrame(const unsigned char* picture, int width, int height, int64_t pts, uint64_t frameSeq,
                                 int) {
    // The size is kept also when not running, so queries see the latest picture.
    if (width != m_videoWidth.load(std::memory_order_relaxed)) m_videoWidth.store(width, std::memory_order_relaxed);
    if (height != m_videoHeight.load(std::memory_order_relaxed)) m_videoHeight.store(height, std::memory_order_relaxed);
    // Not running, lost (the window shows the signal-lost picture), or
    // decoded from before the latest seek or loss: not shown.
    if (!TimePicture(pts, frameSeq)) return;
    const PackedI420 layout(width, height);
    // The decoder's buffer is kept for the renderer, which shows it without
    // copying it whole and keeps it for Redraw and CapturePicture; a picture
    // that cannot be kept is copied. The decoder is there: it goes only
    // after this thread has been joined.
    IKeptPicture* kept = m_videoDecoder ? m_videoDecoder->KeepPicture(picture) : nullptr;
    if (kept == nullptr) {
        m_render.RenderFrame(layout.Y(picture), width, layout.U(picture), layout.ChromaWidth(), layout.V(picture),
                             layout.ChromaWidth(), width, height);
        return;
    }
    Direct3d9Render::KeptFrame frame;
    frame.owner = Direct3d9Render::PictureOwner(kept, [](void* p) { static_cast<IKeptPicture*>(p)->Release(); });
    frame.y = layout.Y(picture);
    frame.u = layout.U(picture);
    frame.v = layout.V(picture);
    frame.yPitch = width;
    frame.uPitch = frame.vPitch = layout.ChromaWidth();
    frame.width = width;
    frame.height = height;
    m_render.RenderFrame(std::move(frame));
}

void AdapterBase::OnDecodeEvent(const unsigned char* picture, int width, int height, int64_t, uint64_t, int) {
    // A null picture: the decoder refused pictures of this size (it tells
    // each size once).
    if (picture != nullptr || !Running()) return;
    const auto side = [](int value) { return static_cast<LPARAM>(std::min(std::max(value, 0), 0xFFFF)); };
    PostNotify(NOTIFY_PICTURE_REFUSED, side(width) << 16 | side(height));
}

void AdapterBase::StartNewGeneration() {
    if (m_videoDecoder) m_videoDecoder->FlushFrames();
    FlushSound();
    m_runState.StartGeneration();
    // The seek a step asked for was carried out: its pictures come from here on.
    m_runState.Locked([this] {
        if (m_stepPhase == STEP_AWAIT_SEEK) m_stepPhase = STEP_SEEKING;
    });
}

int AdapterBase::DecodeFrame(const unsigned char* data, int size, int64_t timestamp, int frameType, int codecFmt) {
    if (!Running() || !m_videoDecoder) return -1;
    m_silenceWatch.Feed();
    // The decoder numbers every frame with data and a known codec, queued or
    // dropped; counting the same frames here gives each its number.
    if (data && size > 0 && (codecFmt == CODEC_FMT_H264 || codecFmt == CODEC_FMT_H265)) m_runState.CountFrame();
    {
        std::lock_guard<std::mutex> lock(m_tapLock);
        if (m_recordTap) m_recordTap->WritePacket(data, size, timestamp, codecFmt);
    }
    // Fast playback shows at most one key frame per kFastPictureInterval of
    // wall time: the others would cost their decoding and go by unseen.
    // They are handed over as frames to skip, so they keep their numbers.
    if (frameType == FRAME_TYPE_KEY && m_speedStep.load(std::memory_order_relaxed) > kKeyFramesOnlyAbove) {
        const auto now = std::chrono::steady_clock::now();
        if (now - m_lastFastKeyFrame < kFastPictureInterval)
            frameType = FRAME_TYPE_OTHER;
        else
            m_lastFastKeyFrame = now;
    }
    return m_videoDecoder->IncomingFrame(data, static_cast<uint32_t>(size), timestamp, frameType, codecFmt);
}

bool AdapterBase::TimePicture(int64_t pts, uint64_t frameSeq) {
    return m_runState.Locked([&] {
        bool stepDone = false;
        if (!m_runState.CurrentGenerationLocked(frameSeq) || !StepAllowsLocked(pts, stepDone)) return false;
        bool firstOfGeneration, announce;
        if (!m_runState.TakePictureLocked(frameSeq, firstOfGeneration, announce)) return false;
        const uint64_t t = static_cast<uint64_t>(pts) / 90;
        TimePictureLocked(t, firstOfGeneration, announce);
        m_lastShownPts = pts;
        if (stepDone) {
            // A step's picture moves the bar at once, also backwards.
            if (m_duration.load() != 0 && t >= m_firstTime)
                Post(NOTIFY_PROGRESS, static_cast<int32_t>(static_cast<uint32_t>(t - m_firstTime)));
            m_lastReportedTime = t;
            m_stepShown = true;
        }
        return true;
    });
}

bool AdapterBase::StepAllowsLocked(int64_t pts, bool& stepDone) {
    switch (m_stepPhase) {
    case STEP_NONE:
        return true;
    case STEP_AWAIT_SEEK:
    case STEP_HOLD:
        return false;
    case STEP_SEEKING:
        if (pts < m_stepThresholdPts) return false;
        // Paused: the pictures the source reads past this one stay hidden.
        m_stepPhase = m_runState.StateLocked() == RUN_PAUSED ? STEP_HOLD : STEP_NONE;
        stepDone = true;
        return true;
    }
    return true;
}

int AdapterBase::RequestStep(int64_t thresholdPts, int64_t seekPts) {
    m_runState.Locked([&] {
        m_stepPhase = STEP_AWAIT_SEEK;
        m_stepThresholdPts = thresholdPts;
        m_stepPacketsPast = 0;
    });
    m_stepShown = false;
    if (m_streamClient->SeekToTimestamp(seekPts) != 0) {
        CancelStep();
        return -1;
    }
    return 0;
}

bool AdapterBase::ReadEnoughForStep(int64_t timestamp) {
    return m_runState.Locked([&] {
        if (m_stepPhase != STEP_SEEKING || timestamp < m_stepThresholdPts) return false;
        return ++m_stepPacketsPast > kStepReadAhead;
    });
}

void AdapterBase::CancelStep() {
    m_runState.Locked([this] { m_stepPhase = STEP_NONE; });
}

int AdapterBase::StepThroughStreamClient(bool back) {
    if (!Running() || !m_streamClient || m_streamClient->CheckPaused() != 0 || m_duration.load() == 0) return -1;
    int64_t lastPts = 0;
    const bool ready = m_runState.Locked([&] {
        lastPts = m_lastShownPts;
        return m_firstPictureSeen && m_stepPhase != STEP_AWAIT_SEEK && m_stepPhase != STEP_SEEKING;
    });
    if (!ready) return -1;
    const int rate = m_streamClient->GetFrameRate();
    const int64_t interval = 90000 / (rate > 0 ? rate : 25);
    // Back: the picture one interval before, found between half an interval
    // and one and a half before; forward: the first after the one shown.
    const int64_t threshold = back ? lastPts - interval - interval / 2 : lastPts + 1;
    if (back && threshold < 0) return -1;  // the first picture has none before it
    if (RequestStep(threshold, back ? threshold : lastPts) != 0) return -1;
    return m_streamClient->SetStepping(true);
}

int AdapterBase::StepFrame(bool) { return -1; }

int AdapterBase::ApplySourceSpeed(int step) { return m_streamClient ? m_streamClient->SetPlaySpeed(step) : -1; }

int AdapterBase::CommandDeviceSpeed(int step) {
    if (!DeviceSpeedCommand(DEVICE_SPEED_NORMAL)) return -1;
    for (int i = 0; i < (step < 0 ? -step : step); ++i)
        if (!DeviceSpeedCommand(step > 0 ? DEVICE_SPEED_FAST : DEVICE_SPEED_SLOW)) return -1;
    return 0;
}

int AdapterBase::SetPlaySpeed(int step) {
    if (step < kMinPlaySpeedStep || step > kMaxPlaySpeedStep || !Running() || m_duration.load() == 0) return -1;
    {
        // A device seek (on a worker) is never under way here: the control
        // refuses the speed until it has returned.
        std::lock_guard<std::mutex> lock(m_sourceLock);
        if (ApplySourceSpeed(step) != 0) return -1;
    }
    if (m_videoDecoder) m_videoDecoder->SetKeyFramesOnly(step > kKeyFramesOnlyAbove);
    m_speedStep = step;
    if (step != 0) FlushSound();  // the sound plays at 1x only
    return 0;
}

int AdapterBase::TimeToPosition(const char* wallClock, int* positionMs) {
    ParamTime time;
    if (!wallClock || !positionMs || m_beginTime.year == 0 || m_duration.load() == 0 ||
        !ParseWallClockTime(wallClock, time))
        return -1;
    const int64_t ms = (ParamLocalSeconds(time) - ParamLocalSeconds(m_beginTime)) * 1000;
    if (ms < 0 || ms >= static_cast<int64_t>(m_duration.load())) return -1;
    *positionMs = static_cast<int>(ms);
    return 0;
}

void AdapterBase::AwaitDuration() {
    m_runState.Locked([this] { m_durationAwaited = true; });
}

void AdapterBase::StoreDuration(uint64_t durationMs) {
    m_runState.Locked([&] {
        m_duration = durationMs;
        m_durationAwaited = false;
        if (!m_announcePending) return;
        m_announcePending = false;
        Post(NOTIFY_FIRST_FRAME, DurationNotifyValue());
    });
}

void AdapterBase::TimePictureLocked(uint64_t t, bool firstOfGeneration, bool announce) {
    // The first picture after a seek: progress counts on from here.
    if (firstOfGeneration && m_firstPictureSeen) m_lastReportedTime = t;
    // The first picture after a reconnection tells the control, like the
    // first of the run, that the view is live.
    if (announce) {
        if (m_durationAwaited)
            m_announcePending = true;
        else
            Post(NOTIFY_FIRST_FRAME, DurationNotifyValue());
        m_firstTime = t;
        m_lastReportedTime = t;
        m_firstPictureSeen = true;
    }
    if (m_duration.load() == 0 || m_runState.StateLocked() == RUN_SEEKING) return;
    if (t < m_lastReportedTime || t - m_lastReportedTime < 1000) return;  // at most one progress notice per second of stream time
    Post(NOTIFY_PROGRESS, static_cast<int32_t>(static_cast<uint32_t>(t - m_firstTime)));
    m_lastReportedTime = t;
}

bool AdapterBase::PlayedOut(int64_t frameTimeMs, int64_t marginMs) const {
    return m_runState.Locked([&] {
        return m_firstPictureSeen &&
               frameTimeMs - static_cast<int64_t>(m_firstTime) + marginMs >= static_cast<int64_t>(m_duration.load());
    });
}

void AdapterBase::HoldTarget(int positionMs) {
    m_runState.Locked([&] { m_lastReportedTime = static_cast<uint64_t>(static_cast<int64_t>(positionMs)); });
}

bool AdapterBase::SeekBeforeLastSecond(int positionMs) const {
    // position + 1000 as a signed 32-bit sum, widened with its sign and
    // compared unsigned: a negative position never lies before the end.
    const int32_t sum = static_cast<int32_t>(static_cast<uint32_t>(positionMs) + 1000u);
    return static_cast<uint64_t>(static_cast<int64_t>(sum)) < m_duration.load();
}

int AdapterBase::Seek(int positionMs) {
    if (SeekBeforeLastSecond(positionMs)) return SeekWithinRun(positionMs);
    // Into the last second, or a stream without duration: the run ends.
    PostNotify(NOTIFY_END, DurationNotifyValue());
    return 0;
}

int AdapterBase::SeekWithinRun(int positionMs) {
    HoldTarget(positionMs);
    return -1;  // nothing here can seek
}

int AdapterBase::StartDeviceRun(HWND videoWnd, bool playback) {
    if (!BeginRun()) return 0;  // one start per run
    // A stop that comes meanwhile from another thread ends the run; the
    // start gives up at its next step.
    std::lock_guard<std::mutex> lock(m_sourceLock);
    const bool connected = [&] {
        if (InitDecodeAndRender(videoWnd) != 0) {
            LogError("initialize failed");
            return false;
        }
        if (DeviceLogin() != 0) {
            LogError("DeviceLogin failed");
            return false;
        }
        return true;
    }();
    if (!connected) {
        LogError("InitDevice() ERROR");
        return -1;
    }
    if (!Running()) return -1;  // stopped during the login
    // Stored before the device delivers, so the first picture's notice
    // always carries it.
    if (playback) m_duration = PlaybackDurationMs(m_beginTime, m_endTime);
    if (OpenDeviceStream(playback) != 0) return -1;
    StartSilenceWatch();
    return 0;
}

int AdapterBase::RestartSourceAt(int positionMs) {
    std::lock_guard<std::mutex> lock(m_sourceLock);
    if (!Running()) return -1;
    HoldTarget(positionMs);
    HoldProgressUntilSeekDone();
    StopSourceForSeek();
    // No frame of the old stream follows; pictures of frames still queued
    // in the decoder are dropped from here on.
    StartNewGeneration();
    if (RestartSource(positionMs) != 0) {
        // Nothing plays any more: show the run as lost instead of a frozen picture.
        if (Running()) PostNotify(NOTIFY_START_FAILED, 0);
        return -1;
    }
    // The restarted playback keeps the speed.
    if (m_speedStep.load() != 0 && ApplySourceSpeed(m_speedStep.load()) != 0)
        LogWarning("AdapterBase::RestartSourceAt() the play speed did not reach the restarted playback");
    HoldTarget(positionMs);
    return 0;
}

int AdapterBase::StartRealPlay(HWND) { return 0; }
int AdapterBase::EndRealPlay() { return 0; }
int AdapterBase::StartPlayBack(HWND) { return 0; }
int AdapterBase::EndPlayBack() { return 0; }

int AdapterBase::TogglePause() {
    if (!Running() || !m_streamClient) return -1;
    const bool stepped = m_runState.Locked([this] { return m_stepPhase != STEP_NONE; });
    if (stepped && m_streamClient->CheckPaused() == 0) {
        // The source has read past the picture a step showed: play on from
        // the picture after it.
        m_streamClient->SetStepping(false);
        const int64_t lastPts = m_runState.Locked([this] { return m_lastShownPts; });
        RequestStep(lastPts + 1, lastPts);
    }
    const int result = m_streamClient->Pause();
    const bool paused = m_streamClient->CheckPaused() == 0;
    m_runState.Apply(paused ? RUN_EVENT_PAUSE : RUN_EVENT_RESUME);
    if (paused) FlushSound();
    HoldChanged();
    return result;
}

int AdapterBase::CheckPaused() { return Running() && m_streamClient ? m_streamClient->CheckPaused() : -1; }

int AdapterBase::CheckParameters(bool playback) {
    if (!m_params) return -1;
    DeviceSettings settings;
    int result = CheckDeviceParameters(*m_params, playback, settings);
    m_channel = settings.channel;
    m_port = settings.port;
    m_beginTime = settings.beginTime;
    m_endTime = settings.endTime;
    return result;
}

int AdapterBase::GetVideoWidth() { return m_videoWidth.load(std::memory_order_relaxed); }
int AdapterBase::GetVideoHeight() { return m_videoHeight.load(std::memory_order_relaxed); }

int AdapterBase::SetDrawingLine(const PointList& points) { return m_render.SetDrawingLine(points); }

int AdapterBase::AddShapes(const std::vector<PointList>& shapes) { return m_render.AddShapes(shapes); }

int AdapterBase::AddShape(const PointList& points) { return m_render.AddShape(points); }

int AdapterBase::ClearShapes() {
    m_render.ClearShapes();
    return 0;
}

int AdapterBase::Redraw() { return m_render.Redraw(); }

void AdapterBase::SetView(int aspectMode, const RECT& zoom) { m_render.SetView(aspectMode, zoom); }

void AdapterBase::DropDrawingLine() { m_render.DropDrawingLine(); }

void AdapterBase::SetRecordTap(IStreamRecord* record) {
    std::lock_guard<std::mutex> lock(m_tapLock);
    m_recordTap = record;
}

enCaptureResult AdapterBase::CapturePicture(const std::string& path) {
    RgbPicture picture;
    if (m_render.CapturePicture(picture) != 0) return CaptureNoPicture;
    return WritePictureFile(path, picture);
}

void AdapterBase::OnVideoPacket(const unsigned char* data, int size, int64_t timestamp, int frameType, int codecFmt) {
    // The read thread: once a step's picture was shown, or the packets that
    // bring it have all been read, the source waits again.
    if (m_stepShown.exchange(false) || ReadEnoughForStep(timestamp)) {
        if (m_streamClient) m_streamClient->SetStepping(false);
    }
    DecodeFrame(data, size, timestamp, frameType, codecFmt);
}

int AdapterBase::OnStreamEvent(int event, int, const char*) {
    if (event == StreamEventEnd) {
        // The last pictures are still in the decoder: show them before the
        // end is reported (the control deletes the adapter on 889).
        if (Running() && m_videoDecoder) m_videoDecoder->DrainFrames(kDrainTimeoutMs);
        PostNotify(NOTIFY_END, DurationNotifyValue());
    } else if (event == StreamEventAbort)
        PostNotify(NOTIFY_START_FAILED, 0);
    else if (event == StreamEventSeek)
        StartNewGeneration();
    else if (event == StreamEventLost)
        MarkSignalLost();
    return 0;
}
