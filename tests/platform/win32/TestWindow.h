#pragma once
// A window class whose procedure records every message (with the thread
// that handled it) and lets a test answer chosen messages itself.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "HeadlessDesktop.h"
#include "windows.h"

struct RecordedMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD threadId;
};

// Shared by every window of the two test classes; thread-safe.
class MessageLog {
public:
    static void Add(const RecordedMessage& m);
    static std::vector<RecordedMessage> All();
    // Messages of one kind (any window when hwnd is null), in order.
    static std::vector<RecordedMessage> Of(UINT message, HWND hwnd = nullptr);
    static void Clear();

private:
    static std::mutex s_lock;
    static std::vector<RecordedMessage> s_messages;
};

// Answers a message instead of DefWindowProcW when it returns a value.
using TestHandler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

class Win32Test : public ::testing::Test {
protected:
    static constexpr const WCHAR* kDblClkClass = u"QuilletTestDblClk";  // CS_DBLCLKS
    static constexpr const WCHAR* kPlainClass = u"QuilletTestPlain";    // no CS_DBLCLKS

    void SetUp() override;
    void TearDown() override;

    // Creates a window on the calling thread and destroys it after the test.
    HWND Create(DWORD style, int x, int y, int w, int h, HWND parent = nullptr, const WCHAR* className = kDblClkClass,
                DWORD exStyle = 0, void* param = nullptr);
    void SetHandler(TestHandler handler);

    std::vector<HWND> m_windows;
};

// Messages (of the given kinds) recorded for hwnd, in order.
std::vector<UINT> MessagesFor(HWND hwnd, std::initializer_list<UINT> kinds);
