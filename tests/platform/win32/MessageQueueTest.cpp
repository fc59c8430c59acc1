// Posting across threads, sending, quitting, timers and ended threads.
#include <atomic>
#include <thread>

#include "TestWindow.h"

namespace {

using MessageQueueTest = Win32Test;
constexpr UINT kNotify = WM_USER + 24;
constexpr DWORD kGenerous = 10000;  // ms; bounds that only a hang would reach

TEST_F(MessageQueueTest, PostsFromAnotherThreadWakeTheOwnerInOrder) {
    HWND hwnd = Create(WS_POPUP, 0, 0, 10, 10);
    const DWORD owner = GetCurrentThreadId();
    // Starts as true, so the check at the end passes only if the worker really stored false.
    std::atomic<bool> sendCalledProc{true};
    std::thread worker([&] {
        Sleep(50);  // let the owner block in GetMessageW first
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE(PostMessageW(hwnd, kNotify, i, -i));
        // Clears the thread's last error, so that an old ERROR_ACCESS_DENIED cannot pass for the
        // result of this send.
        SetLastError(0);
        // A send from a thread that does not own the window is expected to be refused, with result
        // 0 and ERROR_ACCESS_DENIED, and not carried over to the owner.
        sendCalledProc = SendMessageW(hwnd, kNotify, 999, 0) != 0 || GetLastError() != ERROR_ACCESS_DENIED;
    });
    MSG msg;
    std::vector<WPARAM> seen;
    // The count is tested first: after the hundredth message another GetMessageW could block for
    // good.
    while (seen.size() < 100 && GetMessageW(&msg, nullptr, 0, 0)) {
        if (msg.message != kNotify) {
            DispatchMessageW(&msg);
            continue;
        }
        EXPECT_EQ(msg.hwnd, hwnd);
        // The worker posts i with -i, for example 5 with -5, so this shows that both parameters
        // arrive together and keep their sign.
        EXPECT_EQ(msg.lParam, -static_cast<LPARAM>(msg.wParam));
        DispatchMessageW(&msg);
        seen.push_back(msg.wParam);
    }
    // Only after the join are the send's result and the full log there to be checked.
    worker.join();
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], i);
    auto handled = MessageLog::Of(kNotify, hwnd);
    ASSERT_EQ(handled.size(), 100u);  // the cross-thread send reached no procedure
    for (const auto& m : handled)
        EXPECT_EQ(m.threadId, owner);
    EXPECT_FALSE(sendCalledProc);
}

// A worker that resizes and invalidates a window: the owner, blocked in
// GetMessageW, wakes and handles WM_SIZE and WM_PAINT on its own thread.
TEST_F(MessageQueueTest, ChangesFromAnotherThreadReachTheOwnerThread) {
    HWND hwnd = Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    // Handles what creating the window caused, so that after Clear the log holds only the worker's
    // changes.
    HeadlessDesktop::PumpMessages();
    MessageLog::Clear();
    std::thread worker([&] {
        Sleep(50);
        MoveWindow(hwnd, 0, 0, 320, 240, FALSE);
        RECT part{0, 0, 8, 8};
        InvalidateRect(hwnd, &part, FALSE);
    });
    MSG msg;
    // Stops at the first WM_PAINT, so the one WM_SIZE checked below has to be handled before it.
    while (MessageLog::Of(WM_PAINT).empty() && GetMessageW(&msg, nullptr, 0, 0))
        DispatchMessageW(&msg);
    worker.join();
    auto sizes = MessageLog::Of(WM_SIZE, hwnd);
    ASSERT_EQ(sizes.size(), 1u);
    // The low word of lParam is the client width, which for this borderless popup is the full 320.
    EXPECT_EQ(LOWORD(sizes[0].lParam), 320);
    for (UINT kind : {WM_SIZE, WM_PAINT})
        EXPECT_EQ(MessageLog::Of(kind, hwnd)[0].threadId, GetCurrentThreadId());
}

TEST_F(MessageQueueTest, SendOnTheOwnerThreadCallsTheProcedureAtOnce) {
    HWND hwnd = Create(WS_POPUP, 0, 0, 10, 10);
    // The value returned by the handler becomes the result of the send: 21 * 2 = 42.
    SetHandler([](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == kNotify) return static_cast<LRESULT>(wParam * 2);
        return std::nullopt;
    });
    EXPECT_EQ(SendMessageW(hwnd, kNotify, 21, 0), 42);
}

TEST_F(MessageQueueTest, PostingToAGoneWindowFails) {
    HWND hwnd = Create(WS_POPUP, 0, 0, 10, 10);
    PostMessageW(hwnd, kNotify, 1, 0);
    DestroyWindow(hwnd);
    EXPECT_FALSE(PostMessageW(hwnd, kNotify, 2, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(PostMessageW(reinterpret_cast<HWND>(0x1234), kNotify, 0, 0));
    // The message posted before the destruction is taken but reaches nobody.
    HeadlessDesktop::PumpMessages();
    EXPECT_TRUE(MessageLog::Of(kNotify).empty());
}

TEST_F(MessageQueueTest, QuitComesAfterPostedMessagesWithItsExitCode) {
    HWND hwnd = Create(WS_POPUP, 0, 0, 10, 10);
    // Asked for before the post, yet WM_QUIT has to wait until the queue holds no posted message.
    PostQuitMessage(3);
    PostMessageW(hwnd, kNotify, 0, 0);
    MSG msg;
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(kNotify));
    // GetMessageW returns FALSE for WM_QUIT, and wParam carries the exit code 3.
    EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
    // The quit is delivered once; taking it leaves the queue empty.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, TimersTickOnTheOwnerThreadUntilKilled) {
    HWND hwnd = Create(WS_POPUP, 0, 0, 10, 10);
    EXPECT_EQ(SetTimer(hwnd, 1, 20, nullptr), 1u);
    // Due after 1000 seconds, so it must not tick during the test, and each WM_TIMER seen has to
    // carry id 1.
    EXPECT_EQ(SetTimer(hwnd, 2, 1000000, nullptr), 2u);
    ASSERT_TRUE(HeadlessDesktop::PumpUntil([&] { return MessageLog::Of(WM_TIMER).size() >= 3; }, kGenerous));
    for (const auto& m : MessageLog::Of(WM_TIMER)) {
        EXPECT_EQ(m.hwnd, hwnd);
        EXPECT_EQ(m.wParam, 1u);
        EXPECT_EQ(m.threadId, GetCurrentThreadId());
    }
    EXPECT_TRUE(KillTimer(hwnd, 1));
    EXPECT_FALSE(KillTimer(hwnd, 1));
    MessageLog::Clear();
    // The condition is never true, so this pumps for the whole 100 ms, five periods of the killed
    // timer.
    HeadlessDesktop::PumpUntil([] { return false; }, 100);
    EXPECT_TRUE(MessageLog::Of(WM_TIMER).empty());

    // A timer on a window of another thread is refused.
    UINT_PTR foreign = 1;
    std::thread([&] { foreign = SetTimer(hwnd, 3, 10, nullptr); }).join();
    EXPECT_EQ(foreign, 0u);
}

TEST_F(MessageQueueTest, GetMessageSleepsUntilATimerIsDue) {
    HWND hwnd = Create(WS_POPUP, 0, 0, 10, 10);
    SetTimer(hwnd, 7, 30, nullptr);
    ULONGLONG start = GetTickCount64();
    MSG msg;
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(msg.wParam, 7u);
    // The clock is read after the timer is set, so slightly less than the full 30 ms may be
    // measured; 25 leaves room for that.
    EXPECT_GE(GetTickCount64() - start, 25u);
}

TEST_F(MessageQueueTest, ThreadTimerCallsItsProcedure) {
    // Static because the timer procedure is a plain function pointer and its lambda can capture
    // nothing. The reset below it matters when the test runs again in the same process.
    static std::atomic<int> calls{0};
    calls = 0;
    // Without a window the id passed in is not used; the call returns a new one, which KillTimer
    // needs.
    UINT_PTR id = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) { ++calls; });
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(HeadlessDesktop::PumpUntil([] { return calls >= 2; }, kGenerous));
    EXPECT_TRUE(KillTimer(nullptr, id));
}

TEST_F(MessageQueueTest, WindowsOfAnEndedThreadAreGone) {
    HWND hwnd = nullptr;
    std::thread([&] {
        hwnd = CreateWindowExW(0, kDblClkClass, u"", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                               nullptr);
    }).join();
    // The handle is not null, so the window did exist; it went when its thread ended, before join
    // returned.
    ASSERT_NE(hwnd, nullptr);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(PostMessageW(hwnd, kNotify, 0, 0));
    // The window was visible and covered (5, 5), so it would be found here if it were still on the
    // desktop.
    EXPECT_EQ(WindowFromPoint({5, 5}), nullptr);
}

TEST_F(MessageQueueTest, MsgWaitTimesOutOnAnEmptyQueue) {
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT), WAIT_TIMEOUT);
    PostMessageW(nullptr, kNotify, 0, 0);  // a thread message
    // With no handles to wait for, WAIT_OBJECT_0 + 0 means that input is in the queue.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, kGenerous, QS_ALLINPUT), WAIT_OBJECT_0);
    MSG msg;
    // The window value -1 selects only messages posted to the thread itself, those whose hwnd is
    // null.
    ASSERT_TRUE(PeekMessageW(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.message, static_cast<UINT>(kNotify));
}

}  // namespace
