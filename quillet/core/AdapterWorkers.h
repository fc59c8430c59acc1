#pragma once
// The threads that start, seek and end adapters off the control's thread, so
// the host never waits for a device login, a stream opening, a device
// playback's restart or a teardown.
// Each start, seek and end runs on a thread of its own (a start abandoned on a
// dead network never delays the next one); finished threads are joined when
// the next one is launched, the rest by the destructor.
//
// Threads: every function is called on the control's thread. Outcomes go
// back as messages posted to the run's notice window: WM_RUN_STARTED after a
// start that was not cancelled, WM_RUN_SEEKED after a seek, WM_RUN_RETIRED
// once an adapter is gone.
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <thread>

#include "AdapterRun.h"

class AdapterWorkers {
public:
    AdapterWorkers() = default;
    ~AdapterWorkers();
    AdapterWorkers(const AdapterWorkers&) = delete;
    AdapterWorkers& operator=(const AdapterWorkers&) = delete;

    // Runs the adapter's StartRealPlay or StartPlayBack with videoWnd; then
    // posts WM_RUN_STARTED, or ends the adapter there when the run was
    // cancelled meanwhile.
    void Start(const std::shared_ptr<AdapterRun>& run, HWND videoWnd);
    // Cancels a launched start: interrupts it if the adapter can be
    // interrupted and it is still running (its thread then ends the
    // adapter), or ends the adapter when the start has returned already.
    void Cancel(const std::shared_ptr<AdapterRun>& run);
    // Runs the adapter's Seek (one at a time per run: the control waits for
    // WM_RUN_SEEKED before the next), then posts WM_RUN_SEEKED.
    void Seek(const std::shared_ptr<AdapterRun>& run, int positionMs);
    // Ends the adapter (EndRealPlay or EndPlayBack) once a seek in flight has
    // returned, deletes it, then posts WM_RUN_RETIRED.
    void End(const std::shared_ptr<AdapterRun>& run);
    // True while a start, a seek or an end is still running (its message may not be
    // posted yet).
    bool Busy() const;

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    static void EndAdapter(AdapterRun& run);
    void Launch(std::function<void()> task);

    std::list<Worker> m_workers;  // the control's thread only
};
