#pragma once
// One run of the control: its adapter, the copy of the parameters that
// adapter reads, and the window its notices go to (RunNoticeWindow).
//
// Shared (std::shared_ptr) by the control's thread and the AdapterWorkers
// thread that starts or ends the adapter. Who may touch the adapter follows
// the run's stage:
// - STAGE_NEW and STAGE_OWNED: the control's thread (before the start is
//   launched, and once it has taken the start's outcome);
// - STAGE_STARTING: the starter thread; the control's thread then only
//   interrupts it, under m_lock;
// - STAGE_SEEKING: a seek's worker; the control's thread then holds back
//   pause toggles and further seeks (what waits for the seek) and calls
//   only the adapter's thread-safe queries and drawing slots, and, when it
//   retires the run, its InterruptSeek;
// - the worker that ends it, once the run is retired.
// m_lock guards startReturned, startResult and cancelled. The run's start,
// seeks and end run in order on its one worker, so an end comes after a seek
// still in flight.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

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

    // The control's thread only. NEW -> STARTING (launched) -> OWNED (its
    // outcome taken) <-> SEEKING (a device seek runs on a worker).
    enum enStage { STAGE_NEW, STAGE_STARTING, STAGE_OWNED, STAGE_SEEKING };
    enStage stage = STAGE_NEW;
    // While seeking, what waits for the seek's return, in this order: the
    // latest seek asked for meanwhile, then an odd number of pause toggles.
    std::optional<int> waitingSeekMs;
    bool waitingToggle = false;

    std::mutex m_lock;
    bool startReturned = false;
    int startResult = -1;
    bool cancelled = false;

    bool Playback() const { return mode == MODE_PLAYBACK; }
};
