#pragma once
// Live view and recorded playback from a recorder reached through the
// dhnetsdk SDK, whose operations are bound by ordinal. The SDK's bytes (a
// container stream) are pushed into a passive stream client; its read thread
// then feeds the base's OnVideoPacket, and everything after the packets is
// the base's. Made by the control for "devtype" "dahua".
//
// Threads: the control calls starts, stops, seek and deletion (a start or a
// seek may run on a worker thread; a stop may come from another thread while
// a start runs, and comes only after a seek has returned). The SDK calls the data, progress and disconnect callbacks on
// threads of its own; a data callback may wait inside PushData while the
// client's buffer is full, and the end of a playback waits there until the
// client has read what it holds.
//
// A device whose data stops (stalled, gone) shows as lost through the base's
// silence watch; a device that drops the login is lost at once through the
// SDK's disconnect callback, which finds the run by its login handle.
//
// Locks: the base's m_sourceLock serialises starts, stops and seeks; a stop
// ends the run first, so a start in progress gives up at its next step, and
// only the destructor waits for that. m_drainLock orders the end handling's
// look at the stream client and its notice before a stop or a seek stops
// that client; the client's stop ends the end handling's wait for it.
//
// Ownership: the adapter owns its login, its SDK stream and (through the
// base) the stream client, the decoder and the renderer.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "DhNetSdkLoader.h"
#include "AbandonableCall.h"
#include "AdapterBase.h"
#include "CallbackRoute.h"
#include "ISeekInterruptible.h"
#include "IStartInterruptible.h"

class DahuaAdapter : public AdapterBase, public IStartInterruptible, public ISeekInterruptible {
public:
    // Initialises the SDK with the disconnect callback.
    DahuaAdapter(Parameter* params, HWND notifyWnd);
    // Ends whatever runs, then releases the SDK.
    ~DahuaAdapter() override;

    // Logs in and opens the channel's real-time stream. 0 or -1.
    int StartRealPlay(HWND videoWnd) override;
    // Stops the run: the stream client, the SDK streams, the login, then the
    // decoder and the renderer. Both ends do the whole stop, promptly: during
    // a start on another thread they only tell it to give up. Always 0.
    int EndRealPlay() override;
    // Logs in and starts the playback of [begin time, end time]. 0 or -1.
    int StartPlayBack(HWND videoWnd) override;
    int EndPlayBack() override;
    // Stops the device playback.
    int ReleaseSource() override;
    // Control's thread, during a start on a worker: the login or the
    // stream's opening gives up its wait for the recorder at once and the
    // start returns -1.
    void InterruptStart() override;
    // Control's thread, while a seek may run on a worker: the run ends and
    // the restarted playback's opening gives up its wait at once.
    void InterruptSeek() override;

protected:
    // Restarts the device playback positionMs after the begin time with a
    // fresh stream client (the base's seek ends the run in the last second).
    int SeekWithinRun(int positionMs) override;

private:
    // The start's and the seek's steps (see AdapterBase::StartDeviceRun);
    // each device stream gets a started passive client.
    int DeviceLogin() override;
    int OpenDeviceStream(bool playback) override;
    void StopSourceForSeek() override;
    int RestartSource(int positionMs) override;
    // The playback's speed: the SDK's normal, fast and slow playback, and
    // the passive client's pacing at the same rate.
    int ApplySourceSpeed(int step) override;
    bool DeviceSpeedCommand(enDeviceSpeed command) override;
    int StartStreamClient();
    int StartDevicePlayBack(NET_TIME begin, NET_TIME end);
    int SdkChannel() const;
    // Runs call through m_deviceCalls on a thread that holds an SDK
    // initialisation of its own while it calls, since it may outlive the
    // adapter; undo runs there when the call was given up on. True when the
    // call's result is the adapter's.
    bool RunDeviceCall(std::function<void()> call, std::function<void()> undo);
    // The whole stop; without waitForStart it returns at once while a start
    // runs on another thread.
    int StopRun(bool waitForStart);
    // Waits out an end handling that is looking at the stream client or
    // posting its notice; later ones see the cancellation (call after
    // running dropped or a seek began).
    void FenceEndHandling();
    bool DrainCancelled() const;
    // SDK threads:
    void PushDeviceBytes(LONG handle, const BYTE* buffer, DWORD size);
    void OnPlayBackEnd();

    static void CALLBACK OnDisconnect(LONG loginId, char* ip, LONG port, void* user);
    static void CALLBACK OnRealData(LONG realHandle, DWORD dataType, BYTE* buffer, DWORD size, LONG param, void* user);
    static void CALLBACK OnPlayBackProgress(LONG playHandle, DWORD totalSize, DWORD downloadedSize, void* user);
    static int CALLBACK OnPlayBackData(LONG playHandle, DWORD dataType, BYTE* buffer, DWORD size, void* user);

    LONG m_loginHandle = 0;          // 0 when not logged in
    LONG m_liveHandle = 0;           // 0 when no real-time stream
    LONG m_playbackHandle = 0;       // 0 when no device playback
    const DhNetSdkFunctions* m_sdk;  // null when the library lacks an operation
    // The run's login and stream openings; abandoned by InterruptStart and
    // InterruptSeek.
    AbandonableCall m_deviceCalls;
    // The device playback's callbacks (registered inside its opening call,
    // which a stop may give up on) go through it; revoked with the playback.
    std::shared_ptr<CallbackRoute<DahuaAdapter>> m_playbackRoute;
    std::mutex m_drainLock;
    std::atomic<bool> m_replacingPlayback{false};  // a seek is swapping playback and client
};
