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
    const std::shared_ptr<Shared> shared = m_shared;
    {
        std::lock_guard<std::mutex> lock(shared->lock);
        if (shared->abandoned) return false;
    }
    AtlModuleLock();
    Running().Add();
    std::thread([shared = m_shared, call = std::move(call), undo = std::move(undo)]() mutable {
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
    std::unique_lock<std::mutex> lock(shared->lock);
    shared->changed.wait(lock, [&] { return shared->done || shared->abandoned; });
    return shared->done && !shared->undone;
}

void AbandonableCall::Abandon() {
    std::lock_guard<std::mutex> lock(m_shared->lock);
    m_shared->abandoned = true;
    m_shared->changed.notify_all();
}
