#pragma once
// Live view and recorded playback from a recorder reached through the
// recorder SDK (libhcnetsdk.so, its functions imported by name).
//
// Live view: log in, open a preview that the SDK does not render, collect the
// program-stream bytes the SDK delivers into whole packs and hand each pack
// to the embedded demuxer as soon as it is whole; its video frames go to the
// decoder. Playback: log in, play the time range by time with an
// elementary-stream callback, take the codec from the stream's header packet,
// pace the frames at the frame rate the SDK reports and post the end notice
// once the range is played out; a seek restarts the device playback at a
// later begin time.
//
// Threads: starts, stops, pause, seek and destruction run on the thread the
// control gives them (a seek on a worker of its own; one at a time, never
// overlapping, which the control ensures); the SDK's callbacks
// and the demuxer run on the SDK's stream thread. The run's state tells the
// callbacks to stop delivering (paused or pacing ones wait on it), and each
// stop ends the run first, then
// joins the base's silence watch, stops the SDK stream (after which no
// callback runs), and only then frees the pack assembler and tears down the
// decoder and renderer. A device that falls silent (stalled, gone, or while
// the SDK reconnects) shows as lost until its frames flow again.
//
// Ownership: the adapter owns its SDK login and stream handles, the demuxer
// and the pack assembler with its buffer (plus what AdapterBase owns).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "AbandonableCall.h"
#include "AdapterBase.h"
#include "CallbackRoute.h"
#include "HCNetSDK.h"
#include "ISeekInterruptible.h"
#include "IStartInterruptible.h"
#include "psformat/PSFrameDemuxerCallback.h"
#include "psformat/PsFrameDemuxer.h"
#include "psformat/PsPackAssembler.h"

class HikAdapter : public AdapterBase,
                   public PSFrameDemuxerCallback,
                   public IStartInterruptible,
                   public ISeekInterruptible {
public:

    // Initialises the SDK (connect wait 3000 ms, one attempt, reconnection
    // every 10 s), so a lost connection comes back without the control.
    HikAdapter(Parameter* params, HWND notifyWnd);
    ~HikAdapter() override;

    // Logs in and opens the live view of "channel". Blocks during the login.
    // 0, or -1 after a logged failure.
    int StartRealPlay(HWND videoWnd) override;
    int EndRealPlay() override;
    // Logs in and plays the range from "begintime" to "endtime". 0 or -1.
    int StartPlayBack(HWND videoWnd) override;
    int EndPlayBack() override;
    int TogglePause() override;
    int CheckPaused() override;
    int ReleaseSource() override;
    // Control's thread, during a start on a worker: the login or the
    // stream's opening gives up its wait for the recorder at once and the
    // start returns -1.
    void InterruptStart() override;
    // Control's thread, while a seek may run on a worker: the run ends and
    // the restarted playback's opening gives up its wait at once.
    void InterruptSeek() override;

    // One video frame of a pack, from the demuxer on the SDK's thread.
    void OnVideoFrame(const unsigned char* data, int size, int streamType, int64_t pts) override;
    // The G.711 of the live view's packs and of the playback's sound
    // packets (stream types 0x90 A-law, 0x91 mu-law, 8 kHz mono as
    // recorders send it) to the sound while it is on.
    void OnAudioFrame(const unsigned char* data, int size, int streamType, int64_t pts) override;

    // The SDK's callbacks (SDK threads); user is the live view's route
    // (RealDataCallback) or the adapter (PlayBackEsCallback, set once the
    // playback was opened).
    static void CALLBACK RealDataCallback(LONG realHandle, DWORD dataType, BYTE* buffer, DWORD size, void* user);
    static void CALLBACK PlayBackEsCallback(LONG playHandle, NET_DVR_PACKET_INFO_EX* packet, void* user);

protected:
    // Restarts the device playback at begin time + positionMs (the base's
    // seek ends the run (889) when the position lies within the last
    // second); a restart the device refuses posts 901 (the run is lost) and
    // returns -1.
    int SeekWithinRun(int positionMs) override;

private:
    // The start's and the seek's steps (see AdapterBase::StartDeviceRun).
    int DeviceLogin() override;
    int OpenDeviceStream(bool playback) override;
    void StopSourceForSeek() override;
    int RestartSource(int positionMs) override;
    // The playback's speed through NET_DVR_PlayBackControl_V40 (normal, fast, slow).
    int ApplySourceSpeed(int step) override { return CommandDeviceSpeed(step); }
    bool DeviceSpeedCommand(enDeviceSpeed command) override;
    // Device playback from begin to end (end's second asked one higher).
    int HikPlayBack(const ParamTime& begin, const ParamTime& end);
    // The first steps of every stop: running to 0, the silence watch ended,
    // the preview and the playback stopped (no SDK callback runs after this), the login ended.
    void StopDevice();
    // Unregisters the callback and stops the device playback, if any.
    void StopDevicePlayBack();
    void TakeLiveChunk(const BYTE* buffer, int size);
    // A G.711 packet (streamType 0x90 A-law, 0x91 mu-law) to the sound, due
    // at dueUs on the steady clock (0: played as it arrives).
    void PlaySound(const unsigned char* data, int size, int streamType, int64_t pts, int64_t dueUs);
    void TakePlayBackPacket(const NET_DVR_PACKET_INFO_EX& packet);
    // The run stopped, or a stop of the device playback is under way; the
    // Locked form under m_runState's lock.
    bool PlayBackStopping() const;
    bool PlayBackStoppingLocked() const;
    int StreamChannel() const { return m_channel + m_firstDigitalChannel - 1; }
    // Runs call through m_deviceCalls on a thread that holds an SDK
    // initialisation of its own while it calls, since it may outlive the
    // adapter; undo runs there when the call was given up on. True when the
    // call's result is the adapter's.
    bool RunDeviceCall(std::function<void()> call, std::function<void()> undo);
    // Opens a device stream through RunDeviceCall: open returns its handle
    // (-1 when refused), close stops one opened after the call was given up.
    // The handle, or -1 (logged as what).
    LONG OpenStream(const char* what, std::function<LONG()> open, std::function<void(LONG)> close);

    int m_loginId = -1;
    // The run's login and stream openings; abandoned by InterruptStart and
    // InterruptSeek.
    AbandonableCall m_deviceCalls;
    // The live view's callbacks go through it; revoked when the view stops.
    std::shared_ptr<CallbackRoute<HikAdapter>> m_liveRoute;
    int m_previewHandle = -1;
    int m_playbackHandle = -1;
    int m_firstDigitalChannel = 0;
    // Written by the playback callback (SDK thread), cleared by the stops.
    std::atomic<int> m_playbackCodecFmt{0};
    uint64_t m_lastDelivery = 0;  // tick count of the last paced frame; SDK thread while playing
    // The pacing clock's anchor for the playback's sound: when the last paced
    // frame was delivered (steady clock, us) and its recorded time (ms). SDK
    // thread while playing; valid while m_lastDelivery is not 0.
    int64_t m_lastDeliveryUs = 0;
    int64_t m_lastDeliveryFrameMs = 0;
    PsFrameDemuxer m_demuxer;     // SDK thread while live
    std::unique_ptr<PsPackAssembler> m_packAssembler;  // SDK thread while live
    // Set while a stop of the device playback is under way, so a paused or
    // pacing callback (waiting on m_runState) lets the SDK's stream thread end.
    std::atomic<bool> m_playbackStopping{false};
};
