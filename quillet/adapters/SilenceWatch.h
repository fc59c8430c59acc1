#pragma once
// Watches a source for silence on a thread of its own: each time nothing was
// fed for silenceMs (time while held does not count), it calls onSilence on
// that thread and counts the silence afresh from then. silenceMs runs on the
// schedule's clock (ScheduleScale.h). The thread sleeps until the silence is
// due, a stop, or a change of the hold; it does not poll.
//
// Threads: Start and Stop run on the thread that owns the run (never at the
// same time); Feed and HoldChanged on any thread. isHeld and onSilence run
// on the watch's thread with no lock of the watch held, must not block, and
// none runs once Stop has returned.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class SilenceWatch {
public:
    SilenceWatch() = default;
    ~SilenceWatch() { Stop(); }
    SilenceWatch(const SilenceWatch&) = delete;
    SilenceWatch& operator=(const SilenceWatch&) = delete;

    // Starts the watch (stopping one that runs); the silence counts from now.
    void Start(int silenceMs, std::function<bool()> isHeld, std::function<void()> onSilence);
    // The source delivered.
    void Feed() { m_lastFeedUs.store(NowUs(), std::memory_order_relaxed); }
    // What isHeld answers may have changed (a pause, a resume, an end): the
    // watch looks at once, and a hold that ended counts the silence afresh
    // from now. Without this call the watch still looks once per silenceMs,
    // so a missed change delays a loss but never reports one early.
    void HoldChanged() const;
    // Ends the watch and joins its thread; nothing when none runs.
    void Stop();

private:
    // Microseconds, so a silence is never cut short by a rounded feed time.
    static int64_t NowUs();
    void Run(int64_t silenceMs, const std::function<bool()>& isHeld, const std::function<void()>& onSilence);

    std::atomic<int64_t> m_lastFeedUs{0};
    // A note of a change, so an owner may give it from a const function.
    mutable std::mutex m_lock;  // guards m_stopping and m_holdChanged for the wait
    mutable std::condition_variable m_wake;
    bool m_stopping = false;
    mutable bool m_holdChanged = false;
    std::thread m_thread;
};
