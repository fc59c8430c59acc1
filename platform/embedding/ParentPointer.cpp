#include "ParentPointer.h"

#include "Desktop.h"
#include "NativeEmbedding.h"

namespace embedding {

void RoutePress(POINT onScreen, HeadlessDesktop::enMouseButton button, bool secondOfDouble) {
    HeadlessDesktop::MouseMove(onScreen.x, onScreen.y);
    {
        // The next press is a double click's second whatever the time since
        // the first (who sent it has decided already), or a first one.
        win32::Desktop& desktop = win32::Desktop::Instance();
        auto lock = desktop.Lock();
        win32::InputState& input = desktop.InputLocked();
        if (!secondOfDouble) {
            input.lastClickWindow = nullptr;
        } else if (input.lastClickWindow) {
            input.lastClickTick = GetTickCount64();
        }
    }
    HeadlessDesktop::MouseDown(button);
}

bool RouteParentPress(HWND parent, int x, int y, HeadlessDesktop::enMouseButton button, bool secondOfDouble) {
    RECT r{};
    if (!GetWindowRect(parent, &r)) return false;
    RoutePress(POINT{r.left + x, r.top + y}, button, secondOfDouble);
    return true;
}

bool RouteParentPointer(HWND parent, int kind, int x, int y, HeadlessDesktop::enMouseButton button) {
    RECT r{};
    if (!GetWindowRect(parent, &r)) return false;
    switch (kind) {
    case NATIVE_POINTER_MOVE:
        HeadlessDesktop::MouseMove(r.left + x, r.top + y);
        return true;
    case NATIVE_POINTER_DOWN:
        HeadlessDesktop::MouseMove(r.left + x, r.top + y);
        HeadlessDesktop::MouseDown(button);
        return true;
    case NATIVE_POINTER_UP:
        HeadlessDesktop::MouseMove(r.left + x, r.top + y);
        HeadlessDesktop::MouseUp(button);
        return true;
    case NATIVE_POINTER_DOUBLE:
        RoutePress(POINT{r.left + x, r.top + y}, button, true);
        return true;
    case NATIVE_POINTER_RIGHT_DOWN:
        return RouteParentPointer(parent, NATIVE_POINTER_DOWN, x, y, HeadlessDesktop::enMouseButtonRight);
    case NATIVE_POINTER_RIGHT_UP:
        return RouteParentPointer(parent, NATIVE_POINTER_UP, x, y, HeadlessDesktop::enMouseButtonRight);
    case NATIVE_POINTER_LEAVE:
        // Just outside the parent's corner, where no window of any region lies.
        HeadlessDesktop::MouseMove(r.left - 1, r.top - 1);
        return true;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
}

bool RouteParentWheel(HWND parent, unsigned xButton, int x, int y) {
    if (xButton != 4 && xButton != 5) return false;
    return RouteParentNotches(parent, x, y, xButton == 4 ? 1 : -1);
}

bool RouteParentNotches(HWND parent, int x, int y, int notches) {
    RECT r{};
    if (notches == 0 || notches > NATIVE_WHEEL_MAX_NOTCHES || notches < -NATIVE_WHEEL_MAX_NOTCHES) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (!GetWindowRect(parent, &r)) return false;
    HeadlessDesktop::MouseMove(r.left + x, r.top + y);
    HeadlessDesktop::MouseWheel(notches * WHEEL_DELTA);
    return true;
}

bool MouseButtonOf(unsigned xButton, HeadlessDesktop::enMouseButton& button) {
    switch (xButton) {
    case 1:
        button = HeadlessDesktop::enMouseButtonLeft;
        return true;
    case 2:
        button = HeadlessDesktop::enMouseButtonMiddle;
        return true;
    case 3:
        button = HeadlessDesktop::enMouseButtonRight;
        return true;
    default:
        return false;
    }
}

}  // namespace embedding
