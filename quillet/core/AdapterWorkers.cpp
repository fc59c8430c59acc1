#include "AdapterWorkers.h"

#include "IStartInterruptible.h"
#include "RunNoticeWindow.h"

AdapterWorkers::~AdapterWorkers() {
    for (Worker& worker : m_workers)
        worker.thread.join();
}

void AdapterWorkers::Launch(std::function<void()> task) {
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if (it->done->load()) {
            it->thread.join();
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    m_workers.push_back(Worker{std::thread([task = std::move(task), done] {
                                   task();
                                   *done = true;
                               }),
                               done});
}

bool AdapterWorkers::Busy() const {
    for (const Worker& worker : m_workers)
        if (!worker.done->load()) return true;
    return false;
}

void AdapterWorkers::EndAdapter(AdapterRun& run) {
    {
        std::lock_guard<std::mutex> lock(run.m_callLock);
        if (run.adapter) {
            if (run.Playback())
                run.adapter->EndPlayBack();
            else
                run.adapter->EndRealPlay();
            run.adapter.reset();
        }
    }
    // Every notice the adapter posted is queued before this one.
    PostMessageW(run.noticeWnd, WM_RUN_RETIRED, run.serial, 0);
}

void AdapterWorkers::Start(const std::shared_ptr<AdapterRun>& run, HWND videoWnd) {
    Launch([run, videoWnd] {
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
    Launch([run, positionMs] {
        std::lock_guard<std::mutex> lock(run->m_callLock);
        // Null when the run's end came first.
        if (run->adapter) run->adapter->Seek(positionMs);
        // Behind the seek's own notices and ahead of an end's WM_RUN_RETIRED.
        PostMessageW(run->noticeWnd, WM_RUN_SEEKED, run->serial, 0);
    });
}

void AdapterWorkers::End(const std::shared_ptr<AdapterRun>& run) {
    Launch([run] { EndAdapter(*run); });
}
