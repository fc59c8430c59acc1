#include "AbandonableCall.h"

#include <thread>

#include <atlbase.h>

bool AbandonableCall::Run(std::function<void()> call, std::function<void()> undo) {
    const std::shared_ptr<Shared> shared = m_shared;
    {
        std::lock_guard<std::mutex> lock(shared->lock);
        if (shared->abandoned) return false;
    }
    AtlModuleLock();
    std::thread([shared, call = std::move(call), undo = std::move(undo)] {
        call();
        bool undoIt;
        {
            std::lock_guard<std::mutex> lock(shared->lock);
            shared->done = true;
            undoIt = shared->undone = shared->abandoned;
            shared->changed.notify_all();
        }
        if (undoIt) undo();
        AtlModuleUnlock();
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
