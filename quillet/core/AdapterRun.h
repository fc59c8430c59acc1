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
// - the worker that ends it, once the run is retired.
// m_lock guards startReturned, startResult and cancelled.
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

    std::mutex m_lock;
    bool startReturned = false;
    int startResult = -1;
    bool cancelled = false;

    bool Playback() const { return mode == MODE_PLAYBACK; }
};
