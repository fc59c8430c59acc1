#pragma once
// The threads that start, seek and end adapters off the control's thread, so
// the host never waits for a device login, a stream opening, a device
// playback's restart or a teardown.
// One worker per run: a run's start, seeks and end run in order on a thread
// of that run's (so an end always comes after a seek in flight, and a start
// abandoned on a dead network never delays the next run's). The thread exists
// only while the run has work queued: it ends when its queue is empty and is
// joined at the next launch or by the destructor; so there are never more
// threads than runs with unfinished work.
//
// Threads: every function is called on the control's thread; the tasks run
// on the workers. Outcomes go back as messages posted to the run's notice
// window: WM_RUN_STARTED after a start that was not cancelled, WM_RUN_SEEKED
// after a seek, WM_RUN_RETIRED once an adapter is gone.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "AdapterRun.h"

class AdapterWorkers {
public:
    AdapterWorkers() = default;
    // Joins every worker once it has run what it was given.
    ~AdapterWorkers();
    AdapterWorkers(const AdapterWorkers&) = delete;
    AdapterWorkers& operator=(const AdapterWorkers&) = delete;

    // Runs the adapter's StartRealPlay or StartPlayBack with videoWnd; then
    // posts WM_RUN_STARTED, or ends the adapter there when the run was
    // cancelled meanwhile.
    void Start(const std::shared_ptr<AdapterRun>& run, HWND videoWnd);
    // Cancels a launched start: interrupts it if the adapter can be
    // interrupted and it is still running (its task then ends the adapter),
    // or ends the adapter when the start has returned already.
    void Cancel(const std::shared_ptr<AdapterRun>& run);
    // Runs the adapter's Seek (one at a time per run: the control waits for
    // WM_RUN_SEEKED before the next), then posts WM_RUN_SEEKED.
    void Seek(const std::shared_ptr<AdapterRun>& run, int positionMs);
    // Ends the adapter (EndRealPlay or EndPlayBack) after what the run's
    // worker runs already, deletes it, then posts WM_RUN_RETIRED.
    void End(const std::shared_ptr<AdapterRun>& run);
    // True while a start, a seek or an end is queued or running (its message
    // may not be posted yet).
    bool Busy() const { return m_unfinished.load() > 0; }

private:
    // One run's queue and the thread that works it off.
    struct RunWorker {
        std::mutex lock;  // guards tasks and running
        std::deque<std::function<void()>> tasks;
        bool running = false;  // the thread takes tasks; it clears this when none is left
        std::thread thread;    // the control's thread starts and joins it
    };

    static void EndAdapter(AdapterRun& run);
    void Launch(uint32_t serial, std::function<void()> task);
    // Joins and forgets the workers whose thread has ended.
    void ReapFinished();
    // A worker's thread: runs its tasks until none is left.
    void WorkOff(RunWorker& worker);

    std::map<uint32_t, std::unique_ptr<RunWorker>> m_workers;  // by run serial; the control's thread only
    std::atomic<int> m_unfinished{0};                          // tasks launched and not yet run to their end
};
