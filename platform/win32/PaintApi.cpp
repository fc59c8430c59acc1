// Invalid regions, WM_PAINT and device contexts (made by the graphics
// layer's paint provider when one is registered).
#include "Desktop.h"

using win32::Desktop;
using win32::Effects;
using win32::WindowRecord;

extern "C" {

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    Desktop& desktop = Desktop::Instance();
    // Follow-up work is collected here under the lock and delivered only after the inner block has
    // released it.
    Effects effects;
    {
        auto lock = desktop.Lock();
        if (!hwnd) {
            // A null window invalidates every listed window in full; rect is ignored.
            for (WindowRecord* w : desktop.AllWindowsLocked())
                desktop.InvalidateLocked(w, nullptr, erase != FALSE, effects);
        } else {
            WindowRecord* w = desktop.FindLocked(hwnd);
            if (!w) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return FALSE;
            }
            // The desktop window is never invalidated, yet the call still succeeds for it.
            if (!desktop.IsDesktop(w)) desktop.InvalidateLocked(w, rect, erase != FALSE, effects);
        }
    }
    desktop.Deliver(effects);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    WindowRecord* w = desktop.FindLocked(hwnd);
    if (!w) return FALSE;
    if (rect) {
        w->invalid.Subtract(*rect);
    } else {
        w->invalid.Clear();
    }
    // A partly validated window keeps its pending erase, because the rest still has to be erased.
    if (w->invalid.IsEmpty()) w->erasePending = false;
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    WindowRecord* w = desktop.FindLocked(hwnd);
    if (!w) return FALSE;
    if (rect) *rect = w->invalid.Box();
    return !w->invalid.IsEmpty();
}

BOOL UpdateWindow(HWND hwnd) {
    bool needsPaint;
    {
        Desktop& desktop = Desktop::Instance();
        auto lock = desktop.Lock();
        WindowRecord* w = desktop.FindLocked(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // Decided under the lock, while the message is sent after its release. A window of another
        // thread, or one that is valid, hidden or update-locked, is left alone and the call still
        // returns TRUE.
        needsPaint = win32::IsOwnerThread(w) && !w->invalid.IsEmpty() && desktop.IsVisibleLocked(w) &&
                     !desktop.IsUpdateLockedLocked(w);
    }
    if (needsPaint) SendMessageW(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL LockWindowUpdate(HWND hwnd) {
    Desktop& desktop = Desktop::Instance();
    Effects effects;
    {
        auto lock = desktop.Lock();
        win32::InputState& input = desktop.InputLocked();
        if (hwnd) {
            // Only one window can be locked at a time. Locking the same one again succeeds,
            // another one fails until a call with null unlocks.
            if ((input.updateLocked && input.updateLocked != hwnd) || !desktop.FindLocked(hwnd)) return FALSE;
            input.updateLocked = hwnd;
        } else {
            // Looked up before the handle is cleared; the window may be gone by now. If it exists,
            // it is invalidated in full with erasing, to make up for painting held back during the
            // lock.
            WindowRecord* w = desktop.FindLocked(input.updateLocked);
            input.updateLocked = nullptr;
            if (w && !desktop.IsDesktop(w)) desktop.InvalidateLocked(w, nullptr, true, effects);
        }
    }
    desktop.Deliver(effects);
    return TRUE;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
    if (!paint) return nullptr;
    *paint = PAINTSTRUCT{};
    std::vector<RECT> rects;
    bool erase;
    {
        Desktop& desktop = Desktop::Instance();
        auto lock = desktop.Lock();
        WindowRecord* w = desktop.FindLocked(hwnd);
        if (!w || desktop.IsDesktop(w) || !win32::IsOwnerThread(w)) return nullptr;
        rects = w->invalid.Rects();
        paint->rcPaint = w->invalid.Box();
        erase = w->erasePending;
        w->invalid.Clear();
        w->erasePending = false;
    }
    win32::IPaintProvider* provider = Desktop::Instance().PaintProvider();
    paint->hdc = provider ? provider->BeginPaintDC(hwnd, rects) : nullptr;
    bool erased = false;
    if (erase && paint->hdc) erased = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0) != 0;
    paint->fErase = erase && !erased;
    return paint->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
    if (!paint) return FALSE;
    win32::IPaintProvider* provider = Desktop::Instance().PaintProvider();
    // Without a device context BeginPaint started nothing with the provider, so there is nothing
    // to end.
    if (provider && paint->hdc) provider->EndPaintDC(hwnd, *paint);
    return TRUE;
}

HDC GetDC(HWND hwnd) {
    // A null window passes this test and is handed to the provider as it is.
    if (hwnd && !IsWindow(hwnd)) return nullptr;
    win32::IPaintProvider* provider = Desktop::Instance().PaintProvider();
    return provider ? provider->GetWindowDC(hwnd) : nullptr;
}

HDC GetWindowDC(HWND hwnd) { return GetDC(hwnd); }

int ReleaseDC(HWND hwnd, HDC hdc) {
    win32::IPaintProvider* provider = Desktop::Instance().PaintProvider();
    return provider && hdc ? provider->ReleaseWindowDC(hwnd, hdc) : 0;
}
}
