// Sending, posting, taking and dispatching messages; timers; the default
// window procedure.
#include <chrono>

#include "Desktop.h"

using win32::Desktop;
using win32::ThreadQueue;
using win32::WindowRecord;

namespace {

void StampMessage(MSG& msg) {
    msg.time = GetTickCount();
    GetCursorPos(&msg.pt);
}

// One look at the calling thread's sources, in GetMessageW's order.
bool TakeMessage(ThreadQueue& queue, MSG& msg, HWND filter, UINT filterMin, UINT filterMax, bool remove) {
    // Posted messages come first and return before the stamping below, because PostMessageW
    // stamped them when they were posted.
    if (queue.TakePosted(filter, filterMin, filterMax, remove, msg)) {
        if (remove) queue.SetLastMessageTime(msg.time);
        return true;
    }
    // The filter is not passed on, so a pending quit can be taken whatever window or message range
    // the caller asked for.
    bool found = queue.TakeQuit(remove, msg);
    // The handle -1 asks for thread messages only, which rules out painting for a window.
    if (!found && filter != reinterpret_cast<HWND>(-1)) {
        MSG paint{};
        paint.message = WM_PAINT;
        // No window is known yet, so only the message range is tested here; the window filter goes
        // to FindPaintWindowLocked. WM_PAINT is made up on the spot instead of being queued, so
        // nothing is removed for it even when remove is set.
        if (win32::MatchesFilter(paint, nullptr, filterMin, filterMax)) {
            Desktop& desktop = Desktop::Instance();
            auto lock = desktop.Lock();
            paint.hwnd = desktop.FindPaintWindowLocked(queue.ThreadId(), filter);
        }
        if (paint.hwnd) {
            msg = paint;
            found = true;
        }
    }
    if (!found) found = queue.TakeDueTimer(filter, filterMin, filterMax, remove, msg);
    if (!found) return false;
    StampMessage(msg);
    if (remove) queue.SetLastMessageTime(msg.time);
    return true;
}

// The queue holding the timers of hwnd (the calling thread's for null).
std::shared_ptr<ThreadQueue> TimerQueue(HWND hwnd) {
    if (!hwnd) return ThreadQueue::Current();
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    WindowRecord* w = desktop.FindOwnedLocked(hwnd);
    // The shared pointer is copied under the lock and keeps the queue alive after the lock is
    // released.
    return w ? w->queue : nullptr;
}

}  // namespace

extern "C" {

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The procedure is looked up under the lock but called after its release, so it can use
    // functions that lock the desktop themselves, and a slow one does not hold up other threads.
    WNDPROC proc;
    {
        Desktop& desktop = Desktop::Instance();
        auto lock = desktop.Lock();
        WindowRecord* w = desktop.FindOwnedLocked(hwnd);
        if (!w) return 0;
        proc = w->proc;
    }
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg{hwnd, message, wParam, lParam, 0, {0, 0}};
    StampMessage(msg);
    std::shared_ptr<ThreadQueue> queue;
    if (!hwnd) {
        // Without a window the message goes to the calling thread's own queue.
        queue = ThreadQueue::Current();
    } else {
        Desktop& desktop = Desktop::Instance();
        auto lock = desktop.Lock();
        WindowRecord* w = desktop.FindLocked(hwnd);
        if (w) queue = w->queue;
    }
    if (!queue) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // A queue that refuses the message is reported to the caller just like an unknown window.
    if (!queue->Post(msg)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!msg) return FALSE;
    // Only the PM_REMOVE bit is looked at, and the call returns at once when nothing is found.
    return TakeMessage(*ThreadQueue::Current(), *msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0);
}

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    // This is a third result besides TRUE and FALSE, so a message loop must test for a value above
    // 0, not just for non-zero.
    if (!msg) return -1;
    std::shared_ptr<ThreadQueue> queue = ThreadQueue::Current();
    for (;;) {
        queue->BeginScan();
        if (TakeMessage(*queue, *msg, hwnd, filterMin, filterMax, true)) return msg->message != WM_QUIT;
        // The hour limits a single wait, not the call: the loop looks again afterwards and returns
        // only with a message.
        queue->Wait(ThreadQueue::Clock::now() + std::chrono::hours(1));
    }
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE*, BOOL, DWORD milliseconds, DWORD) {
    // Waiting on handles is not supported; only a count of 0, which waits for messages alone, gets
    // past this point.
    if (count != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::shared_ptr<ThreadQueue> queue = ThreadQueue::Current();
    auto start = ThreadQueue::Clock::now();
    for (;;) {
        queue->BeginScan();
        MSG msg;
        // The message is only looked at, so it is still there for the PeekMessageW or GetMessageW
        // that follows.
        if (TakeMessage(*queue, msg, nullptr, 0, 0, false)) return WAIT_OBJECT_0;
        auto now = ThreadQueue::Clock::now();
        auto deadline = now + std::chrono::hours(1);
        if (milliseconds != INFINITE) {
            // Counted from start, so wake-ups without a message do not lengthen the timeout: with
            // 100 ms and a wake-up after 60, the next wait has 40 left. A timeout of 0 looks once
            // and returns.
            deadline = start + std::chrono::milliseconds(milliseconds);
            if (now >= deadline) return WAIT_TIMEOUT;
        }
        queue->Wait(deadline);
    }
}

BOOL WaitMessage() { return MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0; }

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageW(const MSG* msg) {
    if (!msg) return 0;
    // The timer's callback travels in lParam and is called directly, bypassing the window
    // procedure. This comes before the test for a null window because such timers may have none.
    if (msg->message == WM_TIMER && msg->lParam) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    if (!msg->hwnd) return 0;
    return SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode) {
    std::shared_ptr<ThreadQueue> queue = ThreadQueue::Current();
    // The quit is recorded apart from the posted messages, so TakeMessage hands it out only when
    // no matching posted message is left. It must be set before Wake, or the woken scan could miss
    // it.
    queue->SetQuit(exitCode);
    queue->Wake();
}

LONG GetMessageTime() { return static_cast<LONG>(ThreadQueue::Current()->LastMessageTime()); }

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    std::shared_ptr<ThreadQueue> queue = TimerQueue(hwnd);
    return queue ? queue->SetTimer(hwnd, id, elapse, proc) : 0;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    std::shared_ptr<ThreadQueue> queue = TimerQueue(hwnd);
    if (!queue) return FALSE;
    if (queue->KillTimer(hwnd, id)) return TRUE;
    SetLastError(ERROR_TIMER_NOT_FOUND);
    return FALSE;
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCREATE:
        // Returning 0 for this message would make window creation fail.
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_PAINT: {
        // BeginPaint empties the invalid region even though nothing is drawn; otherwise the window
        // would stay due for painting.
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        win32::IPaintProvider* provider = Desktop::Instance().PaintProvider();
        auto background = reinterpret_cast<HBRUSH>(GetClassLongPtrW(hwnd, GCLP_HBRBACKGROUND));
        // Returning 0 tells BeginPaint that the background was not erased, and it then leaves
        // fErase set.
        if (!provider || !background || !wParam) return 0;
        return provider->EraseBackground(hwnd, reinterpret_cast<HDC>(wParam), background);
    }
    case WM_MOUSEACTIVATE: {
        // A child asks its parent first. A parent that also ends up here asks its own parent, so
        // the question climbs until one gives a non-zero answer or the chain ends, and then the
        // default is to activate.
        HWND parent = (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr;
        if (parent && parent != GetDesktopWindow()) {
            LRESULT result = SendMessageW(parent, WM_MOUSEACTIVATE, wParam, lParam);
            if (result) return result;
        }
        return MA_ACTIVATE;
    }
    case WM_SETTEXT:
        return SetWindowTextW(hwnd, reinterpret_cast<LPCWSTR>(lParam));
    case WM_GETTEXT:
        return GetWindowTextW(hwnd, reinterpret_cast<LPWSTR>(lParam), static_cast<int>(wParam));
    default:
        return 0;
    }
}
}
