/*
 * Records every message that reaches the test windows and lets a test answer some of them. The
 * shared window procedure logs a message first, then asks the current handler, and falls back to
 * DefWindowProcW when the handler gives no value. The log and the handler are process-wide, each
 * behind its own mutex, so SetUp and TearDown clear them between tests.
 */
#include "TestWindow.h"

#include <algorithm>

std::mutex MessageLog::s_lock;
std::vector<RecordedMessage> MessageLog::s_messages;

namespace {
std::mutex g_handlerLock;
TestHandler g_handler;

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MessageLog::Add({hwnd, message, wParam, lParam, GetCurrentThreadId()});
    // The handler is copied under the lock and called outside it. It may send messages that
    // re-enter this procedure, and a std::mutex cannot be locked twice by one thread.
    TestHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_handlerLock);
        handler = g_handler;
    }
    if (handler) {
        std::optional<LRESULT> answer = handler(hwnd, message, wParam, lParam);
        if (answer) return *answer;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void RegisterOnce(const WCHAR* name, UINT style) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = style;
    wc.lpfnWndProc = RecordingProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = name;
    // Classes outlive a single test, so every SetUp after the first finds them already registered.
    if (!RegisterClassExW(&wc)) {
        ASSERT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    }
}
}  // namespace

void MessageLog::Add(const RecordedMessage& m) {
    std::lock_guard<std::mutex> lock(s_lock);
    s_messages.push_back(m);
}

std::vector<RecordedMessage> MessageLog::All() {
    std::lock_guard<std::mutex> lock(s_lock);
    return s_messages;
}

std::vector<RecordedMessage> MessageLog::Of(UINT message, HWND hwnd) {
    std::lock_guard<std::mutex> lock(s_lock);
    std::vector<RecordedMessage> out;
    for (const auto& m : s_messages)
        if (m.message == message && (!hwnd || m.hwnd == hwnd)) out.push_back(m);
    return out;
}

void MessageLog::Clear() {
    std::lock_guard<std::mutex> lock(s_lock);
    s_messages.clear();
}

std::vector<UINT> MessagesFor(HWND hwnd, std::initializer_list<UINT> kinds) {
    std::vector<UINT> out;
    for (const auto& m : MessageLog::All())
        if (m.hwnd == hwnd && std::find(kinds.begin(), kinds.end(), m.message) != kinds.end()) out.push_back(m.message);
    return out;
}

void Win32Test::SetUp() {
    RegisterOnce(kDblClkClass, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS);
    RegisterOnce(kPlainClass, CS_HREDRAW | CS_VREDRAW);
    HeadlessDesktop::SetScreenSize(1920, 1080);
    HeadlessDesktop::ResetInput();
    HeadlessDesktop::PumpMessages();
    MessageLog::Clear();
}

// The handler goes first because it may refer to locals of the finished test. Windows are
// destroyed newest first, so children precede their parents; IsWindow skips those already gone.
void Win32Test::TearDown() {
    SetHandler(nullptr);
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it)
        if (IsWindow(*it)) DestroyWindow(*it);
    HeadlessDesktop::PumpMessages();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {  // a leftover WM_QUIT
    }
    MessageLog::Clear();
}

HWND Win32Test::Create(DWORD style, int x, int y, int w, int h, HWND parent, const WCHAR* className, DWORD exStyle,
                       void* param) {
    HWND hwnd = CreateWindowExW(exStyle, className, u"", style, x, y, w, h, parent, nullptr, nullptr, param);
    // ASSERT would not compile in a function that returns a value.
    EXPECT_NE(hwnd, nullptr);
    m_windows.push_back(hwnd);
    return hwnd;
}

void Win32Test::SetHandler(TestHandler handler) {
    std::lock_guard<std::mutex> lock(g_handlerLock);
    g_handler = std::move(handler);
}
