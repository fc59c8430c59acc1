#pragma once
// The window records of our Win32 layer and the desktop that holds them.
//
// For the graphics layer: it plugs in through two hooks and reads windows
// through snapshots, without editing this layer's logic.
//  - IWindowObserver: told after each window is created, destroyed, moved or
//    resized, shown or hidden, re-stacked or re-parented, and when the screen
//    is resized. Called on the thread that made the change, with no lock of
//    this layer held, so it may call back into any query.
//  - IPaintProvider: makes the HDC of BeginPaint / GetDC and erases
//    backgrounds for DefWindowProcW's WM_ERASEBKGND. Without one, BeginPaint
//    and GetDC return a null HDC.
//  - VisibleWindowsBottomToTop(): every visible window in composition order
//    (the desktop's children from bottom to top, each followed by its own
//    children from bottom to top), with its screen rectangle and the clip of
//    its ancestors' client areas (windows may lie beyond the screen: those
//    of embedded parents are placed far outside it). Topmost windows (and their owned windows)
//    come last; owned windows always above their owner.
//  - SetGraphicsData(): one opaque object per window (its surface, say),
//    released with the window record.
//
// Locking: m_lock (Lock()) guards every window record, the class table and
// the input state (capture, focus, active and foreground windows, cursor,
// pressed keys, last click), the update lock and the screen size. Window
// procedures, observers and providers are always called with it released.
// Lock order: a ThreadQueue's lock may be taken while m_lock is held, never
// the other way round.
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Region.h"
#include "ThreadQueue.h"
#include "windows.h"

namespace win32 {

enum enWindowChange {
    enWindowCreated,
    enWindowDestroyed,
    enWindowMovedOrResized,
    enWindowShownOrHidden,
    enWindowZOrderChanged,
    enWindowParentChanged,
    enScreenResized,  // reported for the desktop window
};

class IWindowObserver {
public:
    virtual void OnWindowChanged(HWND hwnd, enWindowChange change) = 0;

protected:
    virtual ~IWindowObserver() = default;
};

class IPaintProvider {
public:
    // On the window's owner thread. clip: the rectangles being painted, in
    // client coordinates (the DC should be clipped to them).
    virtual HDC BeginPaintDC(HWND hwnd, const std::vector<RECT>& clip) = 0;
    virtual void EndPaintDC(HWND hwnd, const PAINTSTRUCT& paint) = 0;
    // GetDC / GetWindowDC; a null window means the whole screen.
    virtual HDC GetWindowDC(HWND hwnd) = 0;
    virtual int ReleaseWindowDC(HWND hwnd, HDC hdc) = 0;
    // Fill the DC's clip area with the class background: a brush, or a
    // system colour index + 1 (COLOR_WINDOW + 1). Nonzero when erased.
    virtual BOOL EraseBackground(HWND hwnd, HDC hdc, HBRUSH background) = 0;

protected:
    virtual ~IPaintProvider() = default;
};

// A snapshot of one window, safe to keep after the lock is gone.
struct WindowInfo {
    HWND hwnd = nullptr;
    HWND parent = nullptr;  // the desktop window for top-level windows
    HWND owner = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    UINT classStyle = 0;
    HBRUSH classBackground = nullptr;
    RECT screenRect{};          // window (= client) rectangle in screen coordinates
    RECT clipRect{};            // area left by the ancestors' client areas (not cut to the screen)
    bool visible = false;       // WS_VISIBLE on it and on all its ancestors
    bool topmost = false;       // in the topmost band (itself or its root)
    bool updateLocked = false;  // it or an ancestor is under LockWindowUpdate
    DWORD threadId = 0;
};

struct WindowClass {
    ATOM atom = 0;
    std::u16string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int classExtra = 0;
    int windowExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON smallIcon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    int windowCount = 0;
};

struct WindowRecord {
    HWND handle = nullptr;
    std::shared_ptr<WindowClass> windowClass;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    WindowRecord* parent = nullptr;  // the desktop for top-level; null for the desktop
    HWND owner = nullptr;
    std::vector<WindowRecord*> children;  // z-order, top first
    RECT rect{};                          // in the parent's client coordinates
    RECT normalRect{};                    // restored position (placement)
    POINT minPosition{-1, -1};
    POINT maxPosition{-1, -1};
    std::u16string text;
    LONG_PTR userData = 0;
    LONG_PTR id = 0;
    HINSTANCE instance = nullptr;
    std::vector<BYTE> extra;
    DWORD threadId = 0;
    std::shared_ptr<ThreadQueue> queue;
    Region invalid;
    bool erasePending = false;
    bool destroying = false;
    std::shared_ptr<void> graphics;

    bool IsMaximized() const { return (style & WS_MAXIMIZE) != 0; }
    bool IsMinimized() const { return (style & WS_MINIMIZE) != 0; }
    bool IsTopmost() const { return (exStyle & WS_EX_TOPMOST) != 0; }
    RECT ClientRect() const { return {0, 0, rect.right - rect.left, rect.bottom - rect.top}; }
};

// What a change leaves to do once the lock is released: tell the observers,
// send (owner thread) or post (other threads) notifications, wake queues,
// free records.
struct Effects {
    struct Notice {
        HWND hwnd;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<std::pair<HWND, enWindowChange>> changes;
    std::vector<Notice> notices;
    std::vector<std::shared_ptr<ThreadQueue>> wakes;
    // Records of destroyed windows, freed after the lock is released (their
    // graphics data may call back into the layer).
    std::vector<std::unique_ptr<WindowRecord>> released;
};

// Width and height (px) of the area a second click must hit to make a
// double click (SM_CXDOUBLECLK, SM_CYDOUBLECLK).
constexpr int kDoubleClickSize = 4;

// Input and focus state of the desktop (guarded by Desktop's lock).
struct InputState {
    POINT cursor{0, 0};
    HWND capture = nullptr;
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND foreground = nullptr;
    HWND updateLocked = nullptr;
    bool keys[256] = {};
    UINT doubleClickTime = 500;
    // The last button press, for double-click detection.
    HWND lastClickWindow = nullptr;
    UINT lastClickMessage = 0;
    POINT lastClickPoint{0, 0};
    ULONGLONG lastClickTick = 0;
};

class Desktop {
public:
    // Never destroyed, so thread-exit cleanups may still reach it.
    static Desktop& Instance();

    // --- Graphics-layer hooks and snapshots (any thread) ---
    void AddObserver(IWindowObserver* observer);
    void RemoveObserver(IWindowObserver* observer);
    void SetPaintProvider(IPaintProvider* provider);
    IPaintProvider* PaintProvider();
    bool GetWindowInfo(HWND hwnd, WindowInfo& info);
    std::vector<WindowInfo> VisibleWindowsBottomToTop();
    std::vector<RECT> InvalidRects(HWND hwnd);
    SIZE ScreenSize();
    void SetScreenSize(int width, int height);
    void SetGraphicsData(HWND hwnd, std::shared_ptr<void> data);
    std::shared_ptr<void> GraphicsData(HWND hwnd);

    // --- Layer internals: *Locked functions need Lock() held ---
    std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(m_lock); }
    WindowRecord* FindLocked(HWND hwnd);  // includes the desktop window
    // A window (not the desktop) of the calling thread, or null with
    // ERROR_INVALID_WINDOW_HANDLE / ERROR_ACCESS_DENIED as the last error.
    WindowRecord* FindOwnedLocked(HWND hwnd);
    std::vector<WindowRecord*> AllWindowsLocked();  // without the desktop window
    WindowRecord* DesktopLocked() { return m_desktop; }
    bool IsDesktop(const WindowRecord* w) const { return w == m_desktop; }
    WindowRecord* AddLocked(std::unique_ptr<WindowRecord> record);
    std::unique_ptr<WindowRecord> RemoveLocked(WindowRecord* w);
    RECT ScreenRectLocked(const WindowRecord* w);
    POINT ClientOriginLocked(const WindowRecord* w);
    bool IsVisibleLocked(const WindowRecord* w);
    bool IsUpdateLockedLocked(const WindowRecord* w);
    WindowRecord* RootLocked(WindowRecord* w);
    bool IsTopLevel(const WindowRecord* w) const { return w->parent == m_desktop; }
    // Puts w among parent's children: HWND_TOP (top of its band),
    // HWND_BOTTOM, or right below a sibling. Owned windows follow their owner.
    void LinkLocked(WindowRecord* w, WindowRecord* parent, HWND insertAfter);
    void UnlinkLocked(WindowRecord* w);
    void InvalidateLocked(WindowRecord* w, const RECT* rect, bool erase, Effects& effects);
    // The first window of the thread (parents before children) that needs a
    // WM_PAINT, or null.
    HWND FindPaintWindowLocked(DWORD threadId, HWND filter);
    HWND HitTestLocked(POINT screen);
    void FillInfoLocked(const WindowRecord* w, WindowInfo& info);
    InputState& InputLocked() { return m_input; }
    std::vector<std::shared_ptr<WindowClass>>& ClassesLocked() { return m_classes; }

    // Observers, then notices, then wakes. Call without the lock.
    void Deliver(Effects& effects);
    // The windows of an ended thread are dropped without messages.
    void OnThreadEnded(DWORD threadId);

private:
    Desktop();
    void CollectVisibleLocked(const WindowRecord* w, std::vector<WindowInfo>& out);
    bool FindPaintInLocked(const WindowRecord* w, DWORD threadId, HWND filter, HWND& found);
    void RaiseOwnedLocked(WindowRecord* owner);
    size_t TopmostCountLocked() const;

    std::mutex m_lock;
    std::unordered_map<HWND, std::unique_ptr<WindowRecord>> m_windows;
    WindowRecord* m_desktop = nullptr;
    uintptr_t m_nextHandle = 0x10010;
    std::vector<std::shared_ptr<WindowClass>> m_classes;
    InputState m_input;
    std::vector<IWindowObserver*> m_observers;
    IPaintProvider* m_provider = nullptr;
};

// Owner-thread test used by the API functions.
inline bool IsOwnerThread(const WindowRecord* w) { return w->threadId == GetCurrentThreadId(); }

}  // namespace win32
