#pragma once
// One run of the control: its adapter, the copy of the parameters that
// adapter reads, and the window its notices go to (RunNoticeWindow).
//
// Shared (std::shared_ptr) by the control's thread and the AdapterWorkers
// thread that starts or ends the adapter. Who may touch the adapter:
// - the control's thread until the start is launched, and again once it has
//   taken the start's outcome (hostOwned);
// - the starter thread while the start runs; the control's thread then only
//   interrupts it, under m_lock;
// - a seek's worker while the seek runs; the control's thread then holds
//   back pause toggles and further seeks (seekInFlight and what is pending)
//   and calls only the adapter's thread-safe queries and drawing slots;
// - the worker that ends it, once the run is retired.
// m_lock guards startReturned, startResult and cancelled. m_callLock is held
// by a seek's worker and by the worker that ends the adapter, so an end
// waits for a seek still in flight.
#include <cstdint>
#include <memory>
#include <mutex>

#include "IAdapter.h"
#include "Parameter.h"
#include "PlayNotify.h"

struct AdapterRun {
    AdapterRun(uint32_t runSerial, const Parameter& runParams, enPlayMode runMode)
        : serial(runSerial), params(runParams), mode(runMode) {}

    const uint32_t serial;
    // What the host had pushed when the run started: a start on the starter
    // thread never races with a later PushParameter.
    Parameter params;  // never written after construction
    const enPlayMode mode;
    HWND noticeWnd = nullptr;
    std::unique_ptr<IAdapter> adapter;

    // The control's thread only.
    bool startLaunched = false;
    bool hostOwned = true;
    bool seekInFlight = false;        // a device seek runs on a worker
    bool seekPending = false;         // a later seek waits for it
    int pendingSeekMs = 0;            // the latest position asked for
    bool pauseTogglePending = false;  // an odd number of toggles waits for it

    std::mutex m_lock;
    bool startReturned = false;
    int startResult = -1;
    bool cancelled = false;

    std::mutex m_callLock;

    bool Playback() const { return mode == MODE_PLAYBACK; }
};
