#pragma once
// Watches a source for silence on a thread of its own: each time nothing was
// fed for silenceMs (time while held does not count), it calls onSilence on
// that thread and counts the silence afresh from then.
//
// Threads: Start and Stop run on the thread that owns the run (never at the
// same time); Feed on any thread. isHeld and onSilence run on the watch's
// thread and must not block; none runs once Stop has returned.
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
    void Feed() { m_lastFeedMs.store(NowMs(), std::memory_order_relaxed); }
    // Ends the watch and joins its thread; nothing when none runs.
    void Stop();

private:
    static int64_t NowMs();
    void Run(int silenceMs, const std::function<bool()>& isHeld, const std::function<void()>& onSilence);

    std::atomic<int64_t> m_lastFeedMs{0};
    std::mutex m_lock;  // guards m_stopping for the wait
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};
