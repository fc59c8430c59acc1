#include "AdapterWorkers.h"

#include "IStartInterruptible.h"
#include "RunNoticeWindow.h"

AdapterWorkers::~AdapterWorkers() {
    for (auto& entry : m_workers)
        if (entry.second->thread.joinable()) entry.second->thread.join();
}

void AdapterWorkers::ReapFinished() {
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        RunWorker& worker = *it->second;
        bool finished;
        {
            std::lock_guard<std::mutex> lock(worker.lock);
            finished = !worker.running;
        }
        if (finished) {
            if (worker.thread.joinable()) worker.thread.join();
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
}

void AdapterWorkers::Launch(uint32_t serial, std::function<void()> task) {
    ReapFinished();
    ++m_unfinished;
    std::unique_ptr<RunWorker>& worker = m_workers[serial];
    if (!worker) worker = std::make_unique<RunWorker>();
    std::lock_guard<std::mutex> lock(worker->lock);
    worker->tasks.push_back(std::move(task));
    if (worker->running) return;  // its thread takes the task after the ones before it
    // A thread that found the queue empty has let go of the lock for good.
    if (worker->thread.joinable()) worker->thread.join();
    worker->running = true;
    worker->thread = std::thread(&AdapterWorkers::WorkOff, this, std::ref(*worker));
}

void AdapterWorkers::WorkOff(RunWorker& worker) {
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard<std::mutex> lock(worker.lock);
            if (worker.tasks.empty()) {
                worker.running = false;
                return;
            }
            task = std::move(worker.tasks.front());
            worker.tasks.pop_front();
        }
        task();
        --m_unfinished;
    }
}

void AdapterWorkers::EndAdapter(AdapterRun& run) {
    if (run.adapter) {
        if (run.Playback())
            run.adapter->EndPlayBack();
        else
            run.adapter->EndRealPlay();
        run.adapter.reset();
    }
    // Every notice the adapter posted is queued before this one.
    PostMessageW(run.noticeWnd, WM_RUN_RETIRED, run.serial, 0);
}

void AdapterWorkers::Start(const std::shared_ptr<AdapterRun>& run, HWND videoWnd) {
    Launch(run->serial, [run, videoWnd] {
        {
            std::lock_guard<std::mutex> lock(run->m_lock);
            run->startReturned = run->cancelled;
        }
        // Replaced before its thread even began: not worth opening.
        if (run->startReturned) return EndAdapter(*run);
        IAdapter& adapter = *run->adapter;
        const int result = run->Playback() ? adapter.StartPlayBack(videoWnd) : adapter.StartRealPlay(videoWnd);
        bool cancelled;
        {
            std::lock_guard<std::mutex> lock(run->m_lock);
            run->startResult = result;
            run->startReturned = true;
            // A notice window that is gone (the control's window was
            // destroyed) cannot take the outcome: the run ends here too.
            cancelled = run->cancelled || !PostMessageW(run->noticeWnd, WM_RUN_STARTED, run->serial, 0);
            run->cancelled = cancelled;
        }
        if (cancelled) EndAdapter(*run);
    });
}

void AdapterWorkers::Cancel(const std::shared_ptr<AdapterRun>& run) {
    {
        std::lock_guard<std::mutex> lock(run->m_lock);
        run->cancelled = true;
        if (!run->startReturned) {
            // Under the lock: the starter thread deletes the adapter only
            // after it took the lock and saw the cancel.
            if (auto* interruptible = dynamic_cast<IStartInterruptible*>(run->adapter.get()))
                interruptible->InterruptStart();
            return;
        }
    }
    End(run);
}

void AdapterWorkers::Seek(const std::shared_ptr<AdapterRun>& run, int positionMs) {
    Launch(run->serial, [run, positionMs] {
        // Null when the run's end came first.
        if (run->adapter) run->adapter->Seek(positionMs);
        // Behind the seek's own notices and ahead of an end's WM_RUN_RETIRED.
        PostMessageW(run->noticeWnd, WM_RUN_SEEKED, run->serial, 0);
    });
}

void AdapterWorkers::End(const std::shared_ptr<AdapterRun>& run) {
    Launch(run->serial, [run] { EndAdapter(*run); });
}
