#include "ThreadQueue.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>

#include "Desktop.h"

namespace win32 {

namespace {
// Ends the thread's queue when the thread ends, and drops its windows.
struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder() {
        // The queue is null when the thread never called Current, so there is nothing to end.
        if (!queue) return;
        // Marked ended first, so posts from other threads already fail while the desktop handles
        // the thread's end.
        queue->MarkEnded();
        Desktop::Instance().OnThreadEnded(queue->ThreadId());
    }
};
thread_local QueueHolder t_holder;
}  // namespace

std::shared_ptr<ThreadQueue> ThreadQueue::Current() {
    if (!t_holder.queue) t_holder.queue = std::make_shared<ThreadQueue>(GetCurrentThreadId());
    return t_holder.queue;
}

// A filter of -1 accepts only messages without a window, and a null filter accepts messages with
// or without one. The range is inclusive, and 0 to 0 means no range at all.
bool MatchesFilter(const MSG& msg, HWND filter, UINT filterMin, UINT filterMax) {
    if (filter == reinterpret_cast<HWND>(-1)) {
        if (msg.hwnd) return false;
    } else if (filter && msg.hwnd != filter) {
        return false;
    }
    if (filterMin == 0 && filterMax == 0) return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

bool ThreadQueue::Post(const MSG& msg) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_ended) return false;
        if (msg.message == WM_MOUSEMOVE && !m_posted.empty() && m_posted.back().message == WM_MOUSEMOVE &&
            m_posted.back().hwnd == msg.hwnd) {
            m_posted.back() = msg;
        } else {
            m_posted.push_back(msg);
        }
        m_woken = true;
    }
    m_wakeUp.notify_all();
    SignalWakeup();
    return true;
}

void ThreadQueue::Wake() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_woken = true;
    }
    m_wakeUp.notify_all();
    SignalWakeup();
}

void ThreadQueue::MarkEnded() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_ended = true;
    m_posted.clear();
    m_timers.clear();
}

bool ThreadQueue::TakePosted(HWND filter, UINT filterMin, UINT filterMax, bool remove, MSG& msg) {
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto it = m_posted.begin(); it != m_posted.end(); ++it) {
        if (!MatchesFilter(*it, filter, filterMin, filterMax)) continue;
        msg = *it;
        if (remove) m_posted.erase(it);
        return true;
    }
    return false;
}

void ThreadQueue::SetQuit(int exitCode) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_quit = true;
    m_quitCode = exitCode;
    m_woken = true;
}

// Quit is a flag and not an entry in m_posted, so it takes no filter and does not depend on what
// was posted before it.
bool ThreadQueue::TakeQuit(bool remove, MSG& msg) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_quit) return false;
    msg = MSG{};
    msg.message = WM_QUIT;
    msg.wParam = static_cast<WPARAM>(m_quitCode);
    if (remove) m_quit = false;
    return true;
}

UINT_PTR ThreadQueue::SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    elapse = std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    std::lock_guard<std::mutex> lock(m_lock);
    if (!hwnd) {
        auto existing =
            std::find_if(m_timers.begin(), m_timers.end(), [&](const Timer& t) { return !t.hwnd && t.id == id; });
        if (id == 0 || existing == m_timers.end()) {
            do {
                id = ++m_nextThreadTimerId;
            } while (
                std::any_of(m_timers.begin(), m_timers.end(), [&](const Timer& t) { return !t.hwnd && t.id == id; }));
        }
    }
    std::chrono::milliseconds period(elapse);
    Timer timer{hwnd, id, period, proc, Clock::now() + period};
    auto it =
        std::find_if(m_timers.begin(), m_timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it != m_timers.end()) {
        *it = timer;
    } else {
        m_timers.push_back(timer);
    }
    m_woken = true;
    m_wakeUp.notify_all();
    SignalWakeup();
    return hwnd && id == 0 ? 1 : id;
}

bool ThreadQueue::KillTimer(HWND hwnd, UINT_PTR id) {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it =
        std::find_if(m_timers.begin(), m_timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == m_timers.end()) return false;
    m_timers.erase(it);
    return true;
}

void ThreadQueue::KillTimers(HWND hwnd) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_timers.erase(std::remove_if(m_timers.begin(), m_timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                   m_timers.end());
}

bool ThreadQueue::TakeDueTimer(HWND filter, UINT filterMin, UINT filterMax, bool remove, MSG& msg) {
    std::lock_guard<std::mutex> lock(m_lock);
    Clock::time_point now = Clock::now();
    for (Timer& timer : m_timers) {
        if (timer.due > now) continue;
        MSG candidate{};
        candidate.hwnd = timer.hwnd;
        candidate.message = WM_TIMER;
        candidate.wParam = timer.id;
        candidate.lParam = reinterpret_cast<LPARAM>(timer.proc);
        if (!MatchesFilter(candidate, filter, filterMin, filterMax)) continue;
        msg = candidate;
        // Counted from now and not from the old due time, so missed periods merge: a 10 ms timer
        // looked at 35 ms late gives one message and is next due in 10 ms.
        if (remove) timer.due = now + timer.period;
        return true;
    }
    return false;
}

void ThreadQueue::BeginScan() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_woken = false;
}

void ThreadQueue::Wait(Clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(m_lock);
    // The earliest timer shortens the sleep: with a timer due in 5 ms and a deadline in 100 ms, it
    // ends after 5.
    for (const Timer& timer : m_timers)
        deadline = std::min(deadline, timer.due);
    m_wakeUp.wait_until(lock, deadline, [&] { return m_woken; });
}

void ThreadQueue::SetLastMessageTime(DWORD time) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_lastMessageTime = time;
}

DWORD ThreadQueue::LastMessageTime() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lastMessageTime;
}

ThreadQueue::~ThreadQueue() {
    for (int fd : {m_epollFd, m_timerFd, m_eventFd.load()})
        if (fd >= 0) close(fd);
}

int ThreadQueue::WakeupFd() {
    if (m_epollFd >= 0) return m_epollFd;
    int eventFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    int timerFd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    int epollFd = epoll_create1(EPOLL_CLOEXEC);
    if (eventFd < 0 || timerFd < 0 || epollFd < 0) {
        for (int fd : {eventFd, timerFd, epollFd})
            if (fd >= 0) close(fd);
        return -1;
    }
    m_timerFd = timerFd;
    m_epollFd = epollFd;
    AddWakeupSource(eventFd);
    AddWakeupSource(timerFd);
    m_eventFd = eventFd;
    // Whatever is already waiting must show.
    SignalWakeup();
    return m_epollFd;
}

void ThreadQueue::SignalWakeup() {
    int fd = m_eventFd.load();
    if (fd < 0) return;
    uint64_t one = 1;
    // A full counter is still readable; nothing is lost by a failed write.
    (void)!write(fd, &one, sizeof one);
}

void ThreadQueue::ResetWakeup() {
    uint64_t count;
    for (int fd : {m_eventFd.load(), m_timerFd})
        if (fd >= 0) (void)!read(fd, &count, sizeof count);
}

void ThreadQueue::ArmTimerWakeup() {
    if (m_timerFd < 0) return;
    itimerspec wakeAt{};
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_timers.empty()) {
            Clock::time_point due = m_timers.front().due;
            for (const Timer& timer : m_timers)
                due = std::min(due, timer.due);
            auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(due.time_since_epoch()).count();
            // Zero disarms: a timer due at once (or overdue) fires a nanosecond on.
            ns = std::max<long long>(ns, 1);
            wakeAt.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
            wakeAt.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
        }
    }
    timerfd_settime(m_timerFd, TFD_TIMER_ABSTIME, &wakeAt, nullptr);
}

bool ThreadQueue::AddWakeupSource(int fd) {
    if (m_epollFd < 0) return false;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    return epoll_ctl(m_epollFd, EPOLL_CTL_ADD, fd, &event) == 0;
}

void ThreadQueue::RemoveWakeupSource(int fd) {
    if (m_epollFd >= 0) epoll_ctl(m_epollFd, EPOLL_CTL_DEL, fd, nullptr);
}

}  // namespace win32
