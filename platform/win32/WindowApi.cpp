// Creating and destroying windows; the window tree; window data.
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "Desktop.h"
#include "TextConversion.h"

using win32::Desktop;
using win32::Effects;
using win32::WindowRecord;

namespace win32 {
// Takes the desktop lock itself, so CreateWindowExW calls it before locking.
std::shared_ptr<WindowClass> FindWindowClass(LPCWSTR name);
}

namespace {

// Lists a parent before its children. For A with children B and C, and D under B, the result is A,
// B, D, C; DestroyWindow relies on this order in both directions.
void CollectSubtreeLocked(WindowRecord* w, std::vector<HWND>& out) {
    out.push_back(w->handle);
    for (WindowRecord* child : w->children)
        CollectSubtreeLocked(child, out);
}

bool Contains(const std::vector<HWND>& handles, HWND hwnd) {
    return hwnd && std::find(handles.begin(), handles.end(), hwnd) != handles.end();
}

// Sends WM_NCDESTROY and frees the record of one window.
void FinishDestroy(HWND hwnd) {
    // Sent without the desktop lock, since the window procedure may call back into this API. The
    // record is looked up again afterwards because the handler may have changed things.
    SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
    Desktop& desktop = Desktop::Instance();
    Effects effects;
    {
        auto lock = desktop.Lock();
        WindowRecord* w = desktop.FindLocked(hwnd);
        if (!w) return;
        // Takes the queue's lock while the desktop lock is held. Keep this order; taking the
        // desktop lock from inside a ThreadQueue method that holds m_lock could deadlock.
        if (w->queue) w->queue->KillTimers(hwnd);
        effects.changes.emplace_back(hwnd, win32::enWindowDestroyed);
        // What RemoveLocked returns is parked in effects, which outlives the lock scope, so it is
        // not let go while the desktop is locked.
        effects.released.push_back(desktop.RemoveLocked(w));
    }
    desktop.Deliver(effects);
}

}  // namespace

extern "C" {

// Works in stages: the record is built and linked under the lock, then the creation messages are
// sent without it, and only then is the window made visible. As handlers run in between, the
// window is addressed by handle and looked up again instead of keeping the record pointer.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    std::shared_ptr<win32::WindowClass> windowClass = win32::FindWindowClass(className);
    if (!windowClass) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return nullptr;
    }
    // A default in x overrides y too, so CW_USEDEFAULT with y = 50 gives (0, 0). A default width
    // likewise sets the height to 0.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) width = height = 0;
    width = std::max(width, 0);
    height = std::max(height, 0);
    // Binds the window to the calling thread: its queue is created here if this is the thread's
    // first use.
    std::shared_ptr<win32::ThreadQueue> queue = win32::ThreadQueue::Current();
    Desktop& desktop = Desktop::Instance();
    Effects effects;
    HWND hwnd = nullptr;
    {
        auto lock = desktop.Lock();
        WindowRecord* parentRecord = desktop.FindLocked(parent);
        if (parent && !parentRecord) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        bool child = (style & WS_CHILD) != 0;
        if (child && !parentRecord) {
            SetLastError(ERROR_TLW_WITH_WSCHILD);
            return nullptr;
        }
        auto record = std::make_unique<WindowRecord>();
        record->windowClass = windowClass;
        record->proc = windowClass->proc;
        // WS_VISIBLE is held back so that the window does not count as shown while WM_NCCREATE and
        // WM_CREATE run; it is set again near the end.
        record->style = style & ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);
        record->exStyle = child ? exStyle & ~WS_EX_TOPMOST : exStyle;
        record->rect = {x, y, x + width, y + height};
        record->normalRect = record->rect;
        if (windowName) record->text = windowName;
        // The menu argument has two meanings: for a child window it carries the control id.
        record->id = child ? reinterpret_cast<LONG_PTR>(menu) : 0;
        record->instance = instance;
        // Zero-filled, so GetWindowLongPtrW reads 0 from extra bytes that were not set yet.
        record->extra.assign(static_cast<size_t>(windowClass->windowExtra), 0);
        record->threadId = queue->ThreadId();
        record->queue = queue;
        // A window without WS_CHILD always hangs under the desktop. The given parent becomes its
        // owner instead, raised to its root window, so passing a button inside a dialog makes the
        // dialog the owner.
        if (!child) {
            if (parentRecord && !desktop.IsDesktop(parentRecord))
                record->owner = desktop.RootLocked(parentRecord)->handle;
            parentRecord = desktop.DesktopLocked();
        }
        WindowRecord* w = desktop.AddLocked(std::move(record));
        // Counted under the lock; UnregisterClassW refuses the class while this is above zero.
        windowClass->windowCount++;
        desktop.LinkLocked(w, parentRecord, child ? HWND_BOTTOM : HWND_TOP);
        hwnd = w->handle;
        effects.changes.emplace_back(hwnd, win32::enWindowCreated);
    }
    desktop.Deliver(effects);

    // Carries the style as the caller gave it, WS_VISIBLE included, but the position and size
    // after defaults and clamping. It lives on this stack frame, so handlers may use the pointer
    // only during the two messages.
    CREATESTRUCTW cs{param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
                     windowName, className, exStyle};
    // A zero answer ends creation early: the window gets WM_NCDESTROY but no WM_DESTROY. A -1 from
    // WM_CREATE below goes through the full DestroyWindow instead.
    if (!SendMessageW(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        FinishDestroy(hwnd);
        return nullptr;
    }
    if (SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // The WM_CREATE handler may have destroyed the window and still returned success.
    if (!IsWindow(hwnd)) return nullptr;
    // The size is packed as two 16-bit halves, width low: 300 x 200 gives 0x00C8012C.
    SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(x, y));
    if (style & WS_VISIBLE) {
        {
            auto lock = desktop.Lock();
            WindowRecord* w = desktop.FindLocked(hwnd);
            // The handlers of WM_SIZE and WM_MOVE may also have destroyed the window.
            if (!w) return nullptr;
            w->style |= WS_VISIBLE;
            desktop.InvalidateLocked(w, nullptr, true, effects);
            effects.changes.emplace_back(hwnd, win32::enWindowShownOrHidden);
        }
        desktop.Deliver(effects);
    }
    // Delivering the effects can run code too, so the handle is checked a last time before it is
    // handed out.
    return IsWindow(hwnd) ? hwnd : nullptr;
}

// Destroys in two passes. Owned windows go first, each through its own full DestroyWindow; then
// the subtree is marked, detached from the input state, told WM_DESTROY from the top down and
// freed from the bottom up. Messages are sent only while the desktop lock is not held.
BOOL DestroyWindow(HWND hwnd) {
    Desktop& desktop = Desktop::Instance();
    std::vector<HWND> owned;
    {
        auto lock = desktop.Lock();
        WindowRecord* w = desktop.FindOwnedLocked(hwnd);
        if (!w) return FALSE;
        // Makes a nested call harmless: a handler that destroys its own window again during
        // WM_DESTROY gets TRUE and nothing is repeated.
        if (w->destroying) return TRUE;
        w->destroying = true;
        // Owned windows are top-level, so the desktop's children are the place to look. Handles
        // are copied because the recursive calls change that list, and windows of other threads
        // are left out.
        for (WindowRecord* top : desktop.DesktopLocked()->children)
            if (top->owner == hwnd && win32::IsOwnerThread(top)) owned.push_back(top->handle);
    }
    for (HWND o : owned)
        DestroyWindow(o);

    std::vector<HWND> subtree;
    Effects effects;
    {
        auto lock = desktop.Lock();
        WindowRecord* w = desktop.FindLocked(hwnd);
        // The handlers of the owned windows may have finished this one already, which counts as
        // success.
        if (!w) return TRUE;
        CollectSubtreeLocked(w, subtree);
        // Marks the children as well, so a DestroyWindow on one of them from a handler does not
        // start a second teardown. The lookup cannot fail here, as the handles were collected
        // under this same lock.
        for (HWND h : subtree)
            desktop.FindLocked(h)->destroying = true;
        if (w->style & WS_VISIBLE) {
            w->style &= ~WS_VISIBLE;
            effects.changes.emplace_back(hwnd, win32::enWindowShownOrHidden);
        }
        win32::InputState& input = desktop.InputLocked();
        // The notice is queued with the old handle before the field is cleared; in the other order
        // there would be no window left to notify. The focus below follows the same rule.
        if (Contains(subtree, input.capture)) {
            effects.notices.push_back({input.capture, WM_CAPTURECHANGED, 0, 0});
            input.capture = nullptr;
        }
        if (Contains(subtree, input.focus)) {
            effects.notices.push_back({input.focus, WM_KILLFOCUS, 0, 0});
            input.focus = nullptr;
        }
        // These three are cleared without a notice, so that no state keeps pointing at a handle
        // about to vanish.
        for (HWND* state : {&input.active, &input.foreground, &input.updateLocked})
            if (Contains(subtree, *state)) *state = nullptr;
    }
    desktop.Deliver(effects);
    // Parents hear WM_DESTROY while their children still exist. The check is needed because an
    // earlier handler may have removed a later window of the list.
    for (HWND h : subtree)
        if (IsWindow(h)) SendMessageW(h, WM_DESTROY, 0, 0);
    // In reverse, so a child's record goes before its parent's: A, B, D, C is freed as C, D, B, A.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it)
        FinishDestroy(*it);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    return desktop.FindLocked(hwnd) != nullptr;
}

BOOL IsWindowVisible(HWND hwnd) {
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    WindowRecord* w = desktop.FindLocked(hwnd);
    return w && desktop.IsVisibleLocked(w);
}

BOOL IsChild(HWND parent, HWND hwnd) {
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    WindowRecord* w = desktop.FindLocked(hwnd);
    if (!w) return FALSE;
    // Starts at the parent, so a window is not its own child, and stops before the desktop, so the
    // desktop is not reported as a parent of anything.
    for (WindowRecord* a = w->parent; a && !desktop.IsDesktop(a); a = a->parent)
        if (a->handle == parent) return TRUE;
    return FALSE;
}

BOOL IsIconic(HWND hwnd) {
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    WindowRecord* w = desktop.FindLocked(hwnd);
    return w && w->IsMinimized();
}

BOOL IsZoomed(HWND hwnd) {
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    WindowRecord* w = desktop.FindLocked(hwnd);
    return w && w->IsMaximized();
}

HWND GetParent(HWND hwnd) {
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    WindowRecord* w = desktop.FindLocked(hwnd);
    if (!w || desktop.IsDesktop(w)) return nullptr;
    // The style bit decides, not the tree: a window moved by SetParent without WS_CHILD still
    // reports its owner, which may be null.
    if ((w->style & WS_CHILD) && w->parent) return w->parent->handle;
    return w->owner;
}

HWND SetParent(HWND hwnd, HWND newParent) {
    Desktop& desktop = Desktop::Instance();
    Effects effects;
    HWND old = nullptr;
    {
        auto lock = desktop.Lock();
        WindowRecord* w = desktop.FindLocked(hwnd);
        // A null parent means the desktop, which makes the window top-level.
        WindowRecord* parent = newParent ? desktop.FindLocked(newParent) : desktop.DesktopLocked();
        if (!w || desktop.IsDesktop(w) || !parent) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        // Refuses a new parent that is the window itself or lies below it; linking it would close
        // a loop and the walks up the parent chain would not end.
        for (WindowRecord* a = parent; a; a = a->parent) {
            if (a == w) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
        }
        // A top-level window yields the desktop's handle here, so null is left to signal failure.
        old = w->parent ? w->parent->handle : nullptr;
        if (!desktop.IsDesktop(parent)) w->exStyle &= ~WS_EX_TOPMOST;
        desktop.LinkLocked(w, parent, HWND_TOP);
        effects.changes.emplace_back(hwnd, win32::enWindowParentChanged);
        if (desktop.IsVisibleLocked(w)) desktop.InvalidateLocked(w, nullptr, true, effects);
    }
    desktop.Deliver(effects);
    return old;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    WindowRecord* w = desktop.FindLocked(hwnd);
    if (!w || desktop.IsDesktop(w) || !w->parent) return nullptr;
    switch (flags) {
    case GA_PARENT:
        return w->parent->handle;
    case GA_ROOT:
        return desktop.RootLocked(w)->handle;
    case GA_ROOTOWNER: {
        WindowRecord* root = desktop.RootLocked(w);
        // Climbs from owner to owner until one no longer resolves to a record: for a dialog owned
        // by a tool window owned by a main window, the result is the main window.
        while (WindowRecord* owner = desktop.FindLocked(root->owner))
            root = owner;
        return root->handle;
    }
    default:
        return nullptr;
    }
}

HWND GetWindow(HWND hwnd, UINT command) {
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    WindowRecord* w = desktop.FindLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Children and owner are answered before the parent check, so these commands also work for a
    // window without a parent. The sibling commands need one.
    if (command == GW_CHILD) return w->children.empty() ? nullptr : w->children.front()->handle;
    if (command == GW_OWNER) return w->owner;
    if (!w->parent) return nullptr;
    const auto& siblings = w->parent->children;
    // Relies on the tree being consistent: a window with a parent is in that parent's list, so the
    // search succeeds and the list is not empty.
    auto at = std::find(siblings.begin(), siblings.end(), w);
    switch (command) {
    case GW_HWNDFIRST:
        return siblings.front()->handle;
    case GW_HWNDLAST:
        return siblings.back()->handle;
    case GW_HWNDNEXT:
        return at + 1 == siblings.end() ? nullptr : (*(at + 1))->handle;
    case GW_HWNDPREV:
        return at == siblings.begin() ? nullptr : (*(at - 1))->handle;
    default:
        return nullptr;
    }
}

HWND GetDesktopWindow() {
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    return desktop.DesktopLocked()->handle;
}

HWND WindowFromPoint(POINT point) {
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    return desktop.HitTestLocked(point);
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    WindowRecord* w = desktop.FindLocked(hwnd);
    if (!w) return 0;
    // All windows live in this process, so its own id is the answer. For an unknown handle the
    // output is left untouched.
    if (processId) *processId = static_cast<DWORD>(getpid());
    return w->threadId;
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    WindowRecord* w = desktop.FindLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(w->owner);
    case GWLP_ID:
        return w->id;
    case GWL_STYLE:
        return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(w->exStyle);
    case GWLP_USERDATA:
        return w->userData;
    }
    // Other indexes are byte offsets into the extra bytes, and a whole LONG_PTR must fit. With 16
    // extra bytes and an 8-byte LONG_PTR, offset 8 passes (8 + 8 = 16) and 9 is refused.
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    LONG_PTR value;
    // Copied bytewise because the offset need not be aligned for a LONG_PTR.
    std::memcpy(&value, w->extra.data() + index, sizeof(value));
    return value;
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    Desktop& desktop = Desktop::Instance();
    Effects effects;
    LONG_PTR old = 0;
    {
        auto lock = desktop.Lock();
        WindowRecord* w = desktop.FindLocked(hwnd);
        if (!w || desktop.IsDesktop(w)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        // An old value of 0 is a valid result, so the error is cleared first: 0 with ERROR_SUCCESS
        // means it worked.
        SetLastError(ERROR_SUCCESS);
        switch (index) {
        case GWLP_WNDPROC:
            old = reinterpret_cast<LONG_PTR>(w->proc);
            // Takes effect for later reads of proc; the returned old pointer is what a replacement
            // procedure needs to pass messages on.
            w->proc = reinterpret_cast<WNDPROC>(value);
            break;
        case GWLP_HINSTANCE:
            old = reinterpret_cast<LONG_PTR>(w->instance);
            w->instance = reinterpret_cast<HINSTANCE>(value);
            break;
        case GWLP_ID:
            old = w->id;
            w->id = value;
            break;
        case GWL_STYLE:
            old = static_cast<LONG>(w->style);
            // The XOR keeps only bits that differ, so the change is reported just when WS_VISIBLE
            // flips and not on other style edits.
            if ((w->style ^ static_cast<DWORD>(value)) & WS_VISIBLE)
                effects.changes.emplace_back(hwnd, win32::enWindowShownOrHidden);
            w->style = static_cast<DWORD>(value);
            break;
        case GWL_EXSTYLE:
            old = static_cast<LONG>(w->exStyle);
            w->exStyle = static_cast<DWORD>(value);
            break;
        case GWLP_USERDATA:
            old = w->userData;
            w->userData = value;
            break;
        default:
            if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
                SetLastError(ERROR_INVALID_INDEX);
                return 0;
            }
            std::memcpy(&old, w->extra.data() + index, sizeof(old));
            std::memcpy(w->extra.data() + index, &value, sizeof(value));
        }
    }
    desktop.Deliver(effects);
    return old;
}

LONG GetWindowLongW(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrW(hwnd, index)); }

LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
    return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    WindowRecord* w = desktop.FindLocked(hwnd);
    if (!w) return FALSE;
    // A null text is stored as an empty string.
    w->text = text ? text : u"";
    return TRUE;
}

int GetWindowTextW(HWND hwnd, LPWSTR text, int size) {
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    WindowRecord* w = desktop.FindLocked(hwnd);
    if (!w) return 0;
    return win32::CopyWide(w->text, text, size);
}

int GetWindowTextLengthW(HWND hwnd) {
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    WindowRecord* w = desktop.FindLocked(hwnd);
    // Counts UTF-16 units without the NUL, so a buffer for GetWindowTextW needs one more than
    // this.
    return w ? static_cast<int>(w->text.size()) : 0;
}
}
