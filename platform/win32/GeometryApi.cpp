// Position, size, stacking, visibility and placement of windows.
#include <algorithm>

#include "Desktop.h"

using win32::Desktop;
using win32::Effects;
using win32::WindowRecord;

namespace {

// Parking place of a minimized window, 160 by 28, so right is -31840 and bottom -31972. The corner
// still fits the signed 16-bit halves of the WM_MOVE parameter.
constexpr RECT kMinimizedRect{-32000, -32000, -32000 + 160, -32000 + 28};

// Gives the wParam of WM_SIZE from the window's present state. Minimized is tested first, so it
// wins should both states hold.
WPARAM SizeType(const WindowRecord* w) {
    if (w->IsMinimized()) return SIZE_MINIMIZED;
    if (w->IsMaximized()) return SIZE_MAXIMIZED;
    return SIZE_RESTORED;
}

// Moves and sizes w; a size change invalidates it all when redraw is set.
void ApplyRectLocked(Desktop& desktop, WindowRecord* w, RECT rect, bool redraw, Effects& effects) {
    // An inverted rectangle collapses to an empty one: left 10 with right 4 becomes right 10, so
    // width and height are not negative below.
    rect.right = std::max(rect.right, rect.left);
    rect.bottom = std::max(rect.bottom, rect.top);
    RECT old = w->rect;
    w->rect = rect;
    // The restore rectangle follows the window only in its normal state. Callers that minimize or
    // maximize must therefore set the style bit before calling, or this line would overwrite it
    // with the parked or maximized rectangle.
    if (!w->IsMaximized() && !w->IsMinimized()) w->normalRect = rect;
    // Position and size are compared apart, since each has its own message. Going from 0,0,100,50
    // to 10,0,110,50 counts as moved only, because the width stays 100.
    bool moved = old.left != rect.left || old.top != rect.top;
    bool sized = old.right - old.left != rect.right - rect.left || old.bottom - old.top != rect.bottom - rect.top;
    // normalRect has been stored by now, even when nothing else is reported.
    if (!moved && !sized) return;
    effects.changes.emplace_back(w->handle, win32::enWindowMovedOrResized);
    if (moved) effects.notices.push_back({w->handle, WM_MOVE, 0, MAKELPARAM(rect.left, rect.top)});
    if (sized) {
        // Pending paint is cut to the new client area, so a shrunken window keeps none outside it.
        // With redraw off this is the only change to the invalid region.
        w->invalid.IntersectWith(w->ClientRect());
        if (redraw) desktop.InvalidateLocked(w, nullptr, true, effects);
        effects.notices.push_back(
            {w->handle, WM_SIZE, SizeType(w), MAKELPARAM(rect.right - rect.left, rect.bottom - rect.top)});
    }
}

void SetVisibleLocked(Desktop& desktop, WindowRecord* w, bool visible, bool sendShowWindow, Effects& effects) {
    // A call that changes nothing leaves no notice and no change record, so showing a window twice
    // reports it once.
    if (((w->style & WS_VISIBLE) != 0) == visible) return;
    // Queued here but delivered after the lock is released, when the style bit already has its new
    // value.
    if (sendShowWindow) effects.notices.push_back({w->handle, WM_SHOWWINDOW, visible, 0});
    if (visible) {
        w->style |= WS_VISIBLE;
        desktop.InvalidateLocked(w, nullptr, true, effects);
    } else {
        w->style &= ~WS_VISIBLE;
    }
    effects.changes.emplace_back(w->handle, win32::enWindowShownOrHidden);
}

// Sets or clears the bit on w and, by recursion, on the windows it owns and those they own. It
// touches no stacking order, which is left to ReorderLocked, and it relies on ownership having no
// cycle.
void SetTopmostLocked(Desktop& desktop, WindowRecord* w, bool topmost) {
    if (topmost) {
        w->exStyle |= WS_EX_TOPMOST;
    } else {
        w->exStyle &= ~WS_EX_TOPMOST;
    }
    std::vector<WindowRecord*> owned;
    for (WindowRecord* s : desktop.DesktopLocked()->children)
        if (s->owner == w->handle) owned.push_back(s);
    for (WindowRecord* o : owned)
        SetTopmostLocked(desktop, o, topmost);
}

// Re-stacks w as SetWindowPos's insertAfter asks.
void ReorderLocked(Desktop& desktop, WindowRecord* w, HWND insertAfter, Effects& effects) {
    // A copy of the sibling order, compared at the end, so that raising a window that is already
    // on top reports no change.
    std::vector<WindowRecord*> before = w->parent->children;
    if (!desktop.IsTopLevel(w)) {
        // The topmost band applies to top-level windows only; for a child both values mean the top
        // of its siblings.
        if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) insertAfter = HWND_TOP;
        desktop.LinkLocked(w, w->parent, insertAfter);
    } else if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
        bool topmost = insertAfter == HWND_TOPMOST;
        // HWND_NOTOPMOST on a window that is not topmost leaves its place alone.
        if (topmost || w->IsTopmost()) {
            SetTopmostLocked(desktop, w, topmost);
            // Gathered before linking, because LinkLocked rearranges the very list this loop
            // walks.
            std::vector<WindowRecord*> owned;
            for (WindowRecord* s : desktop.DesktopLocked()->children)
                if (s->owner == w->handle) owned.push_back(s);
            for (WindowRecord* o : owned)
                desktop.LinkLocked(o, w->parent, HWND_TOP);
            desktop.LinkLocked(w, w->parent, HWND_TOP);
        }
    } else {
        // Sending a window to the bottom also ends its topmost state, and it does so first so that
        // LinkLocked sees the final flag.
        if (insertAfter == HWND_BOTTOM) SetTopmostLocked(desktop, w, false);
        desktop.LinkLocked(w, w->parent, insertAfter);
    }
    if (before != w->parent->children) effects.changes.emplace_back(w->handle, win32::enWindowZOrderChanged);
}

void ActivateLocked(Desktop& desktop, WindowRecord* w, Effects& effects) {
    // Child windows and WS_EX_NOACTIVATE windows leave before the restack, so showing them neither
    // raises nor activates them.
    if (!desktop.IsTopLevel(w) || (w->exStyle & WS_EX_NOACTIVATE)) return;
    ReorderLocked(desktop, w, HWND_TOP, effects);
    desktop.InputLocked().active = w->handle;
    desktop.InputLocked().foreground = w->handle;
}

RECT MaximizedRectLocked(const WindowRecord* w) { return w->parent->ClientRect(); }

// ShowWindow's state change, shared with SetWindowPlacement.
void ShowLocked(Desktop& desktop, WindowRecord* w, int command, Effects& effects) {
    switch (command) {
    case SW_HIDE:
        SetVisibleLocked(desktop, w, false, true, effects);
        return;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        SetVisibleLocked(desktop, w, true, true, effects);
        // The style goes first because ApplyRectLocked reads it: normalRect then stays untouched
        // and WM_SIZE carries SIZE_MINIMIZED. Maximizing below depends on the same order.
        w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
        ApplyRectLocked(desktop, w, kMinimizedRect, true, effects);
        return;
    case SW_SHOWMAXIMIZED:
        SetVisibleLocked(desktop, w, true, true, effects);
        w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
        ApplyRectLocked(desktop, w, MaximizedRectLocked(w), true, effects);
        ActivateLocked(desktop, w, effects);
        return;
    case SW_SHOW:
    case SW_SHOWNA:
        SetVisibleLocked(desktop, w, true, true, effects);
        // The two commands differ only in activation. The state bits stay, so a minimized window
        // is made visible but remains minimized.
        if (command == SW_SHOW) ActivateLocked(desktop, w, effects);
        return;
    default:  // SW_SHOWNORMAL, SW_RESTORE, SW_SHOWNOACTIVATE, SW_SHOWDEFAULT
        SetVisibleLocked(desktop, w, true, true, effects);
        if (w->IsMaximized() || w->IsMinimized()) {
            // Cleared before the rectangle is applied, so WM_SIZE reports SIZE_RESTORED. A window
            // with normalRect 10,10,210,110 returns to 200 by 100 at that place.
            w->style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
            ApplyRectLocked(desktop, w, w->normalRect, true, effects);
        }
        if (command != SW_SHOWNOACTIVATE) ActivateLocked(desktop, w, effects);
        return;
    }
}

// Runs body on the record of hwnd under the lock (not for the desktop),
// then delivers what it left to do.
template <typename Body>
BOOL WithWindow(HWND hwnd, Body body) {
    Desktop& desktop = Desktop::Instance();
    Effects effects;
    BOOL result;
    {
        // The lock lives in this block only, so that Deliver runs without it. A bad handle returns
        // before body has collected anything to deliver.
        auto lock = desktop.Lock();
        WindowRecord* w = desktop.FindLocked(hwnd);
        if (!w || desktop.IsDesktop(w)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        result = body(desktop, w, effects);
    }
    // From here on w must not be touched, since without the lock its record may change. The result
    // was fixed before delivery.
    desktop.Deliver(effects);
    return result;
}

// Runs read on the record of hwnd (the desktop included) under the lock.
template <typename Read>
BOOL ReadWindow(HWND hwnd, Read read) {
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    const WindowRecord* w = desktop.FindLocked(hwnd);
    if (!w) return FALSE;
    // Runs only for a found window, so the caller's output stays as it was on failure.
    read(desktop, w);
    return TRUE;
}

}  // namespace

extern "C" {

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    return WithWindow(hwnd, [&](Desktop& desktop, WindowRecord* w, Effects& effects) {
        RECT rect = w->rect;
        // Shifting by the difference keeps the size: 10,10,110,60 sent to 30,20 becomes
        // 30,20,130,70.
        if (!(flags & SWP_NOMOVE)) OffsetRect(&rect, x - rect.left, y - rect.top);
        if (!(flags & SWP_NOSIZE)) {
            // Measured from the corner after the move, so the move has to come first. A negative
            // size counts as zero.
            rect.right = rect.left + std::max(cx, 0);
            rect.bottom = rect.top + std::max(cy, 0);
        }
        ApplyRectLocked(desktop, w, rect, !(flags & SWP_NOREDRAW), effects);
        if (!(flags & SWP_NOZORDER)) ReorderLocked(desktop, w, insertAfter, effects);
        // Visibility comes last and without WM_SHOWWINDOW. If both flags are given, the window
        // ends hidden.
        if (flags & SWP_SHOWWINDOW) SetVisibleLocked(desktop, w, true, false, effects);
        if (flags & SWP_HIDEWINDOW) SetVisibleLocked(desktop, w, false, false, effects);
        return TRUE;
    });
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    // The null insertAfter is not read, because SWP_NOZORDER skips the restack.
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL ShowWindow(HWND hwnd, int command) {
    return WithWindow(hwnd, [&](Desktop& desktop, WindowRecord* w, Effects& effects) {
        // Taken before the change, as the return value tells the earlier visibility and not
        // success: showing a hidden window gives FALSE.
        BOOL wasVisible = (w->style & WS_VISIBLE) != 0;
        ShowLocked(desktop, w, command, effects);
        return wasVisible;
    });
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    return rect &&
           ReadWindow(hwnd, [&](Desktop& desktop, const WindowRecord* w) { *rect = desktop.ScreenRectLocked(w); });
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    return rect && ReadWindow(hwnd, [&](Desktop&, const WindowRecord* w) { *rect = w->ClientRect(); });
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
    return point && ReadWindow(hwnd, [&](Desktop& desktop, const WindowRecord* w) {
               POINT origin = desktop.ClientOriginLocked(w);
               point->x += origin.x;
               point->y += origin.y;
           });
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
    return point && ReadWindow(hwnd, [&](Desktop& desktop, const WindowRecord* w) {
               // The reverse of ClientToScreen. With the client origin at 100,50, screen point
               // 130,70 becomes 30,20.
               POINT origin = desktop.ClientOriginLocked(w);
               point->x -= origin.x;
               point->y -= origin.y;
           });
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    // A null handle stands for the desktop, so its side of the mapping is in screen coordinates.
    WindowRecord* a = from ? desktop.FindLocked(from) : desktop.DesktopLocked();
    WindowRecord* b = to ? desktop.FindLocked(to) : desktop.DesktopLocked();
    if (!a || !b) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    POINT oa = desktop.ClientOriginLocked(a);
    POINT ob = desktop.ClientOriginLocked(b);
    // One shift serves all the points. From origin 100,50 to origin 40,20 it is 60,30, so point
    // 5,5 becomes 65,35.
    int dx = oa.x - ob.x;
    int dy = oa.y - ob.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // Zero is also a valid shift, when both origins coincide. Clearing the error lets a caller
    // tell that from the failure above.
    SetLastError(ERROR_SUCCESS);
    return MAKELONG(dx, dy);
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement) {
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    WindowRecord* w = desktop.FindLocked(hwnd);
    if (!w || !placement) return FALSE;
    placement->length = sizeof(WINDOWPLACEMENT);
    placement->flags = 0;
    placement->showCmd = w->IsMinimized() ? SW_SHOWMINIMIZED : w->IsMaximized() ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    placement->ptMinPosition = w->minPosition;
    placement->ptMaxPosition = w->maxPosition;
    // The restore rectangle and not the current one, so a minimized window does not report its
    // parking place.
    placement->rcNormalPosition = w->normalRect;
    return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement) {
    if (!placement) return FALSE;
    return WithWindow(hwnd, [&](Desktop& desktop, WindowRecord* w, Effects& effects) {
        // Stored before any state change, because the steps below and a later restore read
        // normalRect.
        w->normalRect = placement->rcNormalPosition;
        w->minPosition = placement->ptMinPosition;
        w->maxPosition = placement->ptMaxPosition;
        int command = static_cast<int>(placement->showCmd);
        if (command == SW_HIDE) {
            SetVisibleLocked(desktop, w, false, true, effects);
            // A minimized or maximized window is hidden where it is and takes up the new rectangle
            // when it is restored.
            if (!w->IsMaximized() && !w->IsMinimized()) ApplyRectLocked(desktop, w, w->normalRect, true, effects);
            return TRUE;
        }
        bool keepsState = command == SW_SHOWMINIMIZED || command == SW_MINIMIZE || command == SW_SHOWMINNOACTIVE ||
                          command == SW_SHOWMAXIMIZED;
        if (!keepsState) {
            // Restore to the normal rectangle even if the window is normal now.
            w->style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
            // With both bits cleared and the rectangle applied, ShowLocked finds nothing to
            // restore and is left with showing and, depending on the command, activating.
            ApplyRectLocked(desktop, w, w->normalRect, true, effects);
        }
        ShowLocked(desktop, w, command, effects);
        return TRUE;
    });
}
}
