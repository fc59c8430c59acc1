#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "windows.h"

namespace win32 {

// The message queue of one thread: posted messages, the thread's timers and
// its quit request. Created on a thread's first use of the layer, shared with
// its windows (so posting to a window of a thread that has ended is safe and
// fails), and marked ended when the thread ends.
// Posting and waking happen from any thread; taking messages, timers and
// quit only from the owner thread. m_lock guards every member below it.
//
// A host that runs its own main loop asks for the wakeup descriptor: an
// epoll descriptor over an eventfd (written at each post, wake and timer
// change) and a timerfd (armed for the earliest timer), to which the layer
// adds its other sources (an X connection). It polls readable whenever the
// owner thread has work.
class ThreadQueue {
public:
    using Clock = std::chrono::steady_clock;

    explicit ThreadQueue(DWORD threadId) : m_threadId(threadId) {}
    ~ThreadQueue();
    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;

    // The calling thread's queue (created on first use).
    static std::shared_ptr<ThreadQueue> Current();

    DWORD ThreadId() const { return m_threadId; }

    // False once the thread has ended. A WM_MOUSEMOVE right behind another
    // WM_MOUSEMOVE for the same window replaces it.
    bool Post(const MSG& msg);
    // Makes a waiting GetMessageW look again (paint or new timer).
    void Wake();
    void MarkEnded();

    // Owner thread only.
    bool TakePosted(HWND filter, UINT filterMin, UINT filterMax, bool remove, MSG& msg);
    void SetQuit(int exitCode);
    bool TakeQuit(bool remove, MSG& msg);
    UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
    bool KillTimer(HWND hwnd, UINT_PTR id);
    void KillTimers(HWND hwnd);
    bool TakeDueTimer(HWND filter, UINT filterMin, UINT filterMax, bool remove, MSG& msg);
    // Starts a wait round: clears the wake flag before the queue is scanned.
    void BeginScan();
    // Sleeps until woken since BeginScan, a timer is due or deadline.
    void Wait(Clock::time_point deadline);
    void SetLastMessageTime(DWORD time);
    DWORD LastMessageTime();

    // --- The wakeup descriptor (owner thread) ---
    // Made on first call; -1 when the kernel refuses the descriptors.
    int WakeupFd();
    // Clears the eventfd and the timerfd before the queue is looked at again.
    void ResetWakeup();
    // Arms the timerfd for the earliest timer (disarms without timers).
    void ArmTimerWakeup();
    // Another readable source of work for the descriptor (an X connection).
    bool AddWakeupSource(int fd);
    void RemoveWakeupSource(int fd);

private:
    void SignalWakeup();

    struct Timer {
        HWND hwnd;
        UINT_PTR id;
        std::chrono::milliseconds period;
        TIMERPROC proc;
        Clock::time_point due;
    };

    const DWORD m_threadId;
    std::mutex m_lock;
    std::condition_variable m_wakeUp;
    std::deque<MSG> m_posted;
    std::vector<Timer> m_timers;
    UINT_PTR m_nextThreadTimerId = 0x7FFF;
    bool m_quit = false;
    int m_quitCode = 0;
    bool m_woken = false;
    bool m_ended = false;
    DWORD m_lastMessageTime = 0;
    // Made once on the owner thread, then only read; -1 until then.
    std::atomic<int> m_eventFd{-1};
    int m_timerFd = -1;
    int m_epollFd = -1;
};

// Whether msg passes GetMessageW's window and range filter.
bool MatchesFilter(const MSG& msg, HWND filter, UINT filterMin, UINT filterMax);

}  // namespace win32
