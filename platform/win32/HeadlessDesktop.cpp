#include "HeadlessDesktop.h"

#include <chrono>
#include <cstdlib>
#include <memory>

#include "Desktop.h"

using win32::Desktop;
using win32::WindowRecord;

namespace HeadlessDesktop {

namespace {

struct ButtonMessages {
    UINT vk, down, up, dblclk;
    WPARAM flag;
};

ButtonMessages Messages(enMouseButton button) {
    switch (button) {
    case enMouseButtonRight:
        return {VK_RBUTTON, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, MK_RBUTTON};
    case enMouseButtonMiddle:
        return {VK_MBUTTON, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, MK_MBUTTON};
    default:
        return {VK_LBUTTON, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, MK_LBUTTON};
    }
}

// Builds the wParam of mouse messages from the keys held now. Callers update the key table first,
// so WM_LBUTTONDOWN carries MK_LBUTTON and WM_LBUTTONUP does not.
WPARAM KeyFlagsLocked(const win32::InputState& input) {
    WPARAM flags = 0;
    if (input.keys[VK_LBUTTON]) flags |= MK_LBUTTON;
    if (input.keys[VK_RBUTTON]) flags |= MK_RBUTTON;
    if (input.keys[VK_MBUTTON]) flags |= MK_MBUTTON;
    if (input.keys[VK_SHIFT]) flags |= MK_SHIFT;
    if (input.keys[VK_CONTROL]) flags |= MK_CONTROL;
    return flags;
}

// The window mouse input goes to now: the capture window, else the one
// under the cursor.
WindowRecord* MouseTargetLocked(Desktop& desktop) {
    win32::InputState& input = desktop.InputLocked();
    WindowRecord* capture = desktop.FindLocked(input.capture);
    return capture ? capture : desktop.FindLocked(desktop.HitTestLocked(input.cursor));
}

void PostTo(const std::shared_ptr<win32::ThreadQueue>& queue, const MSG& msg) {
    if (queue && msg.hwnd) queue->Post(msg);
}

MSG MouseMessageLocked(Desktop& desktop, WindowRecord* target, UINT message) {
    win32::InputState& input = desktop.InputLocked();
    // lParam is relative to the target's client area while the last field keeps the screen
    // position. With origin 100,50 and cursor 130,70 it holds 30,20; under capture it can be
    // negative.
    POINT origin = desktop.ClientOriginLocked(target);
    MSG msg{target->handle,        message,
            KeyFlagsLocked(input), MAKELPARAM(input.cursor.x - origin.x, input.cursor.y - origin.y),
            GetTickCount(),        input.cursor};
    return msg;
}

// Posts one mouse message; build picks the message for the target, finish
// (if any) rewrites its parameters.
template <typename Build>
void PostMouse(Build build, const std::function<void(MSG&)>& finish = nullptr) {
    Desktop& desktop = Desktop::Instance();
    std::shared_ptr<win32::ThreadQueue> queue;
    MSG msg{};
    {
        auto lock = desktop.Lock();
        WindowRecord* target = MouseTargetLocked(desktop);
        if (!target) return;
        UINT message = build(desktop.InputLocked(), target);
        msg = MouseMessageLocked(desktop, target, message);
        if (finish) finish(msg);
        queue = target->queue;
    }
    PostTo(queue, msg);
}

void PostKey(UINT virtualKey, bool down) {
    Desktop& desktop = Desktop::Instance();
    std::shared_ptr<win32::ThreadQueue> queue;
    MSG msg{};
    {
        auto lock = desktop.Lock();
        win32::InputState& input = desktop.InputLocked();
        bool wasDown = input.keys[virtualKey & 0xFF];
        // Recorded even when no window has the focus and no message is posted. The mask keeps the
        // index within 256 entries.
        input.keys[virtualKey & 0xFF] = down;
        WindowRecord* target = desktop.FindLocked(input.focus);
        if (!target) return;
        // The low word is a repeat count of 1, bit 30 says the key was already down and bit 31
        // marks a release. A first press gives 1, a second press without a release 0x40000001.
        LPARAM flags = 1 | (wasDown ? (1L << 30) : 0) | (down ? 0 : (1L << 31));
        msg = MSG{target->handle, static_cast<UINT>(down ? WM_KEYDOWN : WM_KEYUP), virtualKey, flags, GetTickCount(),
                  input.cursor};
        queue = target->queue;
    }
    PostTo(queue, msg);
}

}  // namespace

void SetScreenSize(int width, int height) { Desktop::Instance().SetScreenSize(width, height); }

SIZE GetScreenSize() { return Desktop::Instance().ScreenSize(); }

void MouseMove(int x, int y) {
    {
        Desktop& desktop = Desktop::Instance();
        auto lock = desktop.Lock();
        // Stored before PostMouse, whose hit test and coordinates use the new position.
        desktop.InputLocked().cursor = {x, y};
    }
    PostMouse([](win32::InputState&, WindowRecord*) -> UINT { return WM_MOUSEMOVE; });
}

void MouseDown(enMouseButton button) {
    ButtonMessages m = Messages(button);
    {
        Desktop& desktop = Desktop::Instance();
        auto lock = desktop.Lock();
        desktop.InputLocked().keys[m.vk] = true;
    }
    PostMouse([&](win32::InputState& input, WindowRecord* target) -> UINT {
        ULONGLONG now = GetTickCount64();
        // A second press counts as double only on the same window with the same button, in time,
        // within half of kDoubleClickSize on each axis, and if the window class asks for it.
        bool isDouble = input.lastClickWindow == target->handle && input.lastClickMessage == m.down &&
                        now - input.lastClickTick <= input.doubleClickTime &&
                        std::abs(input.cursor.x - input.lastClickPoint.x) <= win32::kDoubleClickSize / 2 &&
                        std::abs(input.cursor.y - input.lastClickPoint.y) <= win32::kDoubleClickSize / 2 &&
                        (target->windowClass->style & CS_DBLCLKS);
        if (isDouble) {
            // Forgetting the click makes a third quick press start over: down, double, down.
            input.lastClickWindow = nullptr;
            return m.dblclk;
        }
        input.lastClickWindow = target->handle;
        input.lastClickMessage = m.down;
        input.lastClickPoint = input.cursor;
        input.lastClickTick = now;
        return m.down;
    });
}

void MouseUp(enMouseButton button) {
    ButtonMessages m = Messages(button);
    {
        Desktop& desktop = Desktop::Instance();
        auto lock = desktop.Lock();
        desktop.InputLocked().keys[m.vk] = false;
    }
    PostMouse([&](win32::InputState&, WindowRecord*) -> UINT { return m.up; });
}

void Click(int x, int y, enMouseButton button) {
    MouseMove(x, y);
    MouseDown(button);
    MouseUp(button);
}

void DoubleClick(int x, int y, enMouseButton button) {
    // For a window class with CS_DBLCLKS the button messages are down, up, double, up.
    Click(x, y, button);
    Click(x, y, button);
}

void MouseWheel(int delta) {
    PostMouse(
        [](win32::InputState&, WindowRecord*) -> UINT { return WM_MOUSEWHEEL; },
        [delta](MSG& msg) {
            // The wheel's wParam carries the rotation, its lParam the cursor on the screen.
            msg.wParam = MAKEWPARAM(static_cast<WORD>(msg.wParam), static_cast<WORD>(static_cast<short>(delta)));
            msg.lParam = MAKELPARAM(msg.pt.x, msg.pt.y);
        });
}

void KeyDown(UINT virtualKey) { PostKey(virtualKey, true); }

void KeyUp(UINT virtualKey) { PostKey(virtualKey, false); }

void ResetInput() {
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    win32::InputState& input = desktop.InputLocked();
    // The update lock survives the reset; all other fields, the double-click time among them,
    // return to their defaults.
    HWND updateLocked = input.updateLocked;
    input = win32::InputState();
    input.updateLocked = updateLocked;
}

int PumpMessages() {
    constexpr int kLimit = 100000;  // a paint handler that never validates
    int count = 0;
    MSG msg;
    while (count < kLimit && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Posted again so that an outer loop also sees the quit. It is not part of the count.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        ++count;
    }
    return count;
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    MSG msg;
    for (;;) {
        // Tested before any message is taken and again after each one, so no more are dispatched
        // than the condition needs.
        if (done()) return true;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                return done();
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            continue;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // The time limit is checked when the queue is empty. The last call to done() catches a
        // condition that came true during the wait.
        if (left.count() <= 0) return done();
        // Short slices: done() may turn true without any message.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<long long>(left.count(), 10)),
                                  QS_ALLINPUT);
    }
}

}  // namespace HeadlessDesktop
