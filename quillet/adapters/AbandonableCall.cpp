#include "AbandonableCall.h"

#include <chrono>
#include <thread>

#include <atlbase.h>

namespace {

// The calls' threads that still run. At the process's exit the library's
// teardown waits for them (a bounded while), so none runs on into the device
// SDKs' own teardown, which comes after this library's.
class RunningCalls {
public:
    ~RunningCalls() {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_count == 0; });
    }
    void Add() {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_count;
    }
    // The thread's last touch of anything of this library.
    void Remove() {
        std::lock_guard<std::mutex> lock(m_lock);
        --m_count;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;  // guards m_count
    std::condition_variable m_changed;
    int m_count = 0;
};

RunningCalls& Running() {
    static RunningCalls calls;
    return calls;
}

}  // namespace

bool AbandonableCall::Run(std::function<void()> call, std::function<void()> undo) {
    auto shared = std::make_shared<Shared>();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_abandoned) return false;
        m_current = shared;
    }
    AtlModuleLock();
    Running().Add();
    std::thread([shared, call = std::move(call), undo = std::move(undo)]() mutable {
        call();
        bool undoIt;
        {
            std::lock_guard<std::mutex> lock(shared->lock);
            shared->done = true;
            undoIt = shared->undone = shared->abandoned;
            shared->changed.notify_all();
        }
        if (undoIt) undo();
        // Nothing of the call outlives the unlock below.
        call = nullptr;
        undo = nullptr;
        shared.reset();
        AtlModuleUnlock();
        Running().Remove();
    }).detach();
    bool finished;
    {
        std::unique_lock<std::mutex> lock(shared->lock);
        shared->changed.wait(lock, [&] { return shared->done || shared->abandoned; });
        finished = shared->done && !shared->undone;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_current.reset();
    return finished;
}

void AbandonableCall::Abandon() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_abandoned = true;
    if (!m_current) return;
    std::lock_guard<std::mutex> callLock(m_current->lock);
    m_current->abandoned = true;
    m_current->changed.notify_all();
}
