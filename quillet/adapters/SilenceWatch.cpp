#include "SilenceWatch.h"

#include <chrono>

#include "ScheduleScale.h"

int64_t SilenceWatch::NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SilenceWatch::Start(int silenceMs, std::function<bool()> isHeld, std::function<void()> onSilence) {
    Stop();
    m_stopping = false;
    m_holdChanged = false;
    Feed();
    m_thread = std::thread([this, silence = ScheduleMs(silenceMs), held = std::move(isHeld),
                            lost = std::move(onSilence)] { Run(silence, held, lost); });
}

void SilenceWatch::Run(int64_t silenceMs, const std::function<bool()>& isHeld,
                       const std::function<void()>& onSilence) {
    using Clock = std::chrono::steady_clock;
    bool held = false;  // what isHeld answered at the last look
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        // Held: look again after a silence at the latest. Otherwise the
        // silence is due silenceMs after the last feed; a feed since only
        // moves that later, so waking early and looking again is enough.
        const int64_t silenceUs = silenceMs * 1000;
        const int64_t waitUs = held ? silenceUs : m_lastFeedUs.load(std::memory_order_relaxed) + silenceUs - NowUs();
        m_wake.wait_until(lock, Clock::now() + std::chrono::microseconds(waitUs > 0 ? waitUs : 0),
                          [this] { return m_stopping || m_holdChanged; });
        if (m_stopping) return;
        m_holdChanged = false;
        lock.unlock();
        const bool heldNow = isHeld();
        if (heldNow || held) {
            // Time while held does not count: the silence starts again at the
            // release.
            Feed();
        } else if (NowUs() - m_lastFeedUs.load(std::memory_order_relaxed) >= silenceUs) {
            onSilence();
            Feed();
        }
        held = heldNow;
        lock.lock();
    }
}

void SilenceWatch::HoldChanged() const {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_holdChanged = true;
    }
    m_wake.notify_all();
}

void SilenceWatch::Stop() {
    if (!m_thread.joinable()) return;
    {
        // Set under the lock, so the change cannot fall between the thread's check and its sleep
        // and delay the join by a whole wait.
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}
