/*
 * A thread compares a steady clock, which wall-clock changes do not move, with the time of the
 * last feed and reports once the gap reaches the limit.
 */
#include "SilenceWatch.h"

#include <algorithm>
#include <chrono>

namespace {
// How often the watch looks at a held source, so a release restarts the
// silence within this much.
constexpr int64_t kHeldPollMs = 250;
}  // namespace

int64_t SilenceWatch::NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SilenceWatch::Start(int silenceMs, std::function<bool()> isHeld, std::function<void()> onSilence) {
    Stop();
    m_stopping = false;
    Feed();
    m_thread = std::thread(
        [this, silenceMs, held = std::move(isHeld), silence = std::move(onSilence)] { Run(silenceMs, held, silence); });
}

void SilenceWatch::Run(int silenceMs, const std::function<bool()>& isHeld, const std::function<void()>& onSilence) {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        const int64_t silent = NowMs() - m_lastFeedMs.load(std::memory_order_relaxed);
        // Sleeps until the silence could be complete, but at most 250 ms and at least 1: with a
        // limit of 5000, 1000 ms silent gives 250 and 4900 gives 100.
        const int64_t waitMs = std::min(kHeldPollMs, std::max<int64_t>(silenceMs - silent, 1));
        if (m_wake.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return m_stopping; })) return;
        if (isHeld()) {
            Feed();
        } else if (NowMs() - m_lastFeedMs.load(std::memory_order_relaxed) >= silenceMs) {
            onSilence();
            Feed();
        }
    }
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
