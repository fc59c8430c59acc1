#include "Desktop.h"

#include <algorithm>

namespace win32 {

namespace {
constexpr LONG kUnbounded = 1 << 30;
}  // namespace

Desktop& Desktop::Instance() {
    static Desktop* desktop = new Desktop();
    return *desktop;
}

// The desktop is a record in the same map, with the first handle, 0x10010, so lookups find it like
// a window. Its parent stays null, which ends the walks up the tree.
Desktop::Desktop() {
    auto record = std::make_unique<WindowRecord>();
    record->handle = reinterpret_cast<HWND>(m_nextHandle);
    m_nextHandle += 4;
    record->windowClass = std::make_shared<WindowClass>();
    record->windowClass->name = u"#32769";
    record->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
    record->rect = {0, 0, 1920, 1080};
    record->normalRect = record->rect;
    // Taken before the record moves into the map; the unique_ptr keeps its address stable, even
    // when the map rehashes.
    m_desktop = record.get();
    m_windows.emplace(record->handle, std::move(record));
}

void Desktop::AddObserver(IWindowObserver* observer) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_observers.push_back(observer);
}

void Desktop::RemoveObserver(IWindowObserver* observer) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

void Desktop::SetPaintProvider(IPaintProvider* provider) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_provider = provider;
}

IPaintProvider* Desktop::PaintProvider() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_provider;
}

// Leaves info untouched when it returns false.
bool Desktop::GetWindowInfo(HWND hwnd, WindowInfo& info) {
    std::lock_guard<std::mutex> lock(m_lock);
    WindowRecord* w = FindLocked(hwnd);
    if (!w) return false;
    FillInfoLocked(w, info);
    return true;
}

void Desktop::FillInfoLocked(const WindowRecord* w, WindowInfo& info) {
    info.hwnd = w->handle;
    info.parent = w->parent ? w->parent->handle : nullptr;
    info.owner = w->owner;
    info.style = w->style;
    info.exStyle = w->exStyle;
    info.classStyle = w->windowClass->style;
    info.classBackground = w->windowClass->background;
    info.screenRect = ScreenRectLocked(w);
    // Not cut to the screen: windows of embedded parents lie beyond it.
    info.clipRect = RECT{-kUnbounded, -kUnbounded, kUnbounded, kUnbounded};
    for (const WindowRecord* a = w->parent; a && a != m_desktop; a = a->parent) {
        RECT client = ScreenRectLocked(a);
        IntersectRect(&info.clipRect, &info.clipRect, &client);
    }
    info.visible = IsVisibleLocked(w);
    const WindowRecord* root = w;
    while (root->parent && root->parent != m_desktop)
        root = root->parent;
    info.topmost = root->IsTopmost();
    info.updateLocked = IsUpdateLockedLocked(w);
    info.threadId = w->threadId;
}

std::vector<WindowInfo> Desktop::VisibleWindowsBottomToTop() {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<WindowInfo> out;
    for (auto it = m_desktop->children.rbegin(); it != m_desktop->children.rend(); ++it)
        CollectVisibleLocked(*it, out);
    return out;
}

void Desktop::CollectVisibleLocked(const WindowRecord* w, std::vector<WindowInfo>& out) {
    // A hidden window takes its whole subtree out of the list, whatever style its children have.
    if (!(w->style & WS_VISIBLE)) return;
    WindowInfo info;
    FillInfoLocked(w, info);
    out.push_back(info);
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
        CollectVisibleLocked(*it, out);
}

std::vector<RECT> Desktop::InvalidRects(HWND hwnd) {
    std::lock_guard<std::mutex> lock(m_lock);
    WindowRecord* w = FindLocked(hwnd);
    return w ? w->invalid.Rects() : std::vector<RECT>();
}

SIZE Desktop::ScreenSize() {
    std::lock_guard<std::mutex> lock(m_lock);
    // The rectangle starts at 0,0, so right and bottom are the width and height.
    return {m_desktop->rect.right, m_desktop->rect.bottom};
}

void Desktop::SetScreenSize(int width, int height) {
    // Outlives the locked block, because observers may query the desktop and would otherwise block
    // on m_lock.
    Effects effects;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // At least one pixel each way: a request for 0 by -5 gives a 1 by 1 screen.
        m_desktop->rect = {0, 0, std::max(width, 1), std::max(height, 1)};
        m_desktop->normalRect = m_desktop->rect;
        effects.changes.emplace_back(m_desktop->handle, enScreenResized);
    }
    Deliver(effects);
}

void Desktop::SetGraphicsData(HWND hwnd, std::shared_ptr<void> data) {
    std::shared_ptr<void> old;
    std::lock_guard<std::mutex> lock(m_lock);
    WindowRecord* w = FindLocked(hwnd);
    if (!w) return;
    old.swap(w->graphics);  // freed after the lock is released (declared first)
    w->graphics = std::move(data);
}

std::shared_ptr<void> Desktop::GraphicsData(HWND hwnd) {
    std::lock_guard<std::mutex> lock(m_lock);
    WindowRecord* w = FindLocked(hwnd);
    return w ? w->graphics : nullptr;
}

WindowRecord* Desktop::FindLocked(HWND hwnd) {
    if (!hwnd) return nullptr;
    auto it = m_windows.find(hwnd);
    return it == m_windows.end() ? nullptr : it->second.get();
}

// Callers that change a window come through here for the ownership test. The desktop is reported
// as an invalid handle even though FindLocked knows it.
WindowRecord* Desktop::FindOwnedLocked(HWND hwnd) {
    WindowRecord* w = FindLocked(hwnd);
    if (!w || w == m_desktop) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (!IsOwnerThread(w)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return w;
}

std::vector<WindowRecord*> Desktop::AllWindowsLocked() {
    std::vector<WindowRecord*> all;
    for (auto& entry : m_windows)
        if (entry.second.get() != m_desktop) all.push_back(entry.second.get());
    return all;
}

// Gives the record its handle and hands it to the map. The window has no place in the z-order
// until LinkLocked is called. The returned pointer holds until RemoveLocked takes the record out.
WindowRecord* Desktop::AddLocked(std::unique_ptr<WindowRecord> record) {
    record->handle = reinterpret_cast<HWND>(m_nextHandle);
    m_nextHandle += 4;
    WindowRecord* w = record.get();
    m_windows.emplace(w->handle, std::move(record));
    return w;
}

// Cuts the links other records have to w, then passes ownership to the caller, who should let the
// record die after the lock is released. Children stay in the map without a parent, so
// IsVisibleLocked reports them as invisible.
std::unique_ptr<WindowRecord> Desktop::RemoveLocked(WindowRecord* w) {
    UnlinkLocked(w);
    for (WindowRecord* child : w->children)
        child->parent = nullptr;
    for (auto& entry : m_windows)
        if (entry.second->owner == w->handle) entry.second->owner = nullptr;
    w->windowClass->windowCount--;
    auto it = m_windows.find(w->handle);
    std::unique_ptr<WindowRecord> record = std::move(it->second);
    m_windows.erase(it);
    return record;
}

// Sums the rectangles' corners up to the desktop; window and client area are the same here, so no
// frame is added. A child at 10,20 in a top-level window at 100,50 gets 110,70.
POINT Desktop::ClientOriginLocked(const WindowRecord* w) {
    POINT origin{0, 0};
    for (const WindowRecord* a = w; a && a != m_desktop; a = a->parent) {
        origin.x += a->rect.left;
        origin.y += a->rect.top;
    }
    return origin;
}

RECT Desktop::ScreenRectLocked(const WindowRecord* w) {
    if (w == m_desktop) return w->rect;
    POINT origin = ClientOriginLocked(w);
    return {origin.x, origin.y, origin.x + (w->rect.right - w->rect.left), origin.y + (w->rect.bottom - w->rect.top)};
}

bool Desktop::IsVisibleLocked(const WindowRecord* w) {
    for (const WindowRecord* a = w; a; a = a->parent) {
        if (!(a->style & WS_VISIBLE)) return false;
        if (a == m_desktop) return true;
    }
    return false;  // detached from the desktop
}

bool Desktop::IsUpdateLockedLocked(const WindowRecord* w) {
    if (!m_input.updateLocked) return false;
    for (const WindowRecord* a = w; a; a = a->parent)
        if (a->handle == m_input.updateLocked) return true;
    return false;
}

WindowRecord* Desktop::RootLocked(WindowRecord* w) {
    while (w->parent && w->parent != m_desktop)
        w = w->parent;
    return w;
}

// Counts the run at the front of the list and stops at the first ordinary window. This is right as
// long as topmost windows are kept together at the front, which LinkLocked sees to.
size_t Desktop::TopmostCountLocked() const {
    size_t count = 0;
    while (count < m_desktop->children.size() && m_desktop->children[count]->IsTopmost())
        ++count;
    return count;
}

void Desktop::UnlinkLocked(WindowRecord* w) {
    if (!w->parent) return;
    auto& siblings = w->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
}

void Desktop::LinkLocked(WindowRecord* w, WindowRecord* parent, HWND insertAfter) {
    // Comes before the position is worked out, so that the indices below are counted without w
    // itself.
    UnlinkLocked(w);
    w->parent = parent;
    auto& siblings = parent->children;
    size_t position = 0;
    if (insertAfter == HWND_BOTTOM) {
        position = siblings.size();
    } else if (insertAfter != HWND_TOP) {
        auto it =
            std::find_if(siblings.begin(), siblings.end(), [&](WindowRecord* s) { return s->handle == insertAfter; });
        // One past the sibling puts w directly below it. A handle that is not among the siblings
        // counts as the top.
        position = it == siblings.end() ? 0 : static_cast<size_t>(it - siblings.begin()) + 1;
    }
    if (parent == m_desktop) {
        // Keep the topmost band first.
        size_t topmost = TopmostCountLocked();
        // With two topmost windows and two ordinary ones, an ordinary window asking for the top
        // moves from 0 to 2, just below the band. A topmost one asking for the bottom moves from 4
        // to 2, the end of its band.
        position = w->IsTopmost() ? std::min(position, topmost) : std::max(position, topmost);
    }
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(position), w);
    // At the bottom of its band the owner is already below its owned windows, so nothing has to
    // follow it.
    if (parent == m_desktop && insertAfter != HWND_BOTTOM) RaiseOwnedLocked(w);
}

// Owned windows stay directly above their owner, in their relative order;
// those in a higher band than the owner are already above it.
void Desktop::RaiseOwnedLocked(WindowRecord* owner) {
    // Gathered first, because the loop below rearranges the list this one walks.
    std::vector<WindowRecord*> owned;
    for (WindowRecord* s : m_desktop->children)
        if (s->owner == owner->handle && s->IsTopmost() == owner->IsTopmost()) owned.push_back(s);
    auto& siblings = m_desktop->children;
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
        WindowRecord* o = *it;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), o), siblings.end());
        // Looked up again for each window, since the erase may have shifted the owner.
        auto ownerAt = std::find(siblings.begin(), siblings.end(), owner);
        siblings.insert(ownerAt, o);
    }
    // Owned windows can own others, which must follow them in turn.
    for (WindowRecord* o : owned)
        RaiseOwnedLocked(o);
}

// A null rect means the whole client area. Otherwise the part inside it counts: {80,40,120,60} in
// a 100 by 50 window becomes {80,40,100,50}. When nothing is left, neither the erase flag nor the
// queue is touched. The wake waits in effects until the lock is released.
void Desktop::InvalidateLocked(WindowRecord* w, const RECT* rect, bool erase, Effects& effects) {
    RECT client = w->ClientRect();
    RECT area = client;
    if (rect && !IntersectRect(&area, rect, &client)) return;
    if (IsRectEmpty(&area)) return;
    w->invalid.Add(area);
    if (erase) w->erasePending = true;
    if (w->queue) effects.wakes.push_back(w->queue);
}

HWND Desktop::FindPaintWindowLocked(DWORD threadId, HWND filter) {
    HWND found = nullptr;
    FindPaintInLocked(m_desktop, threadId, filter, found);
    return found;
}

bool Desktop::FindPaintInLocked(const WindowRecord* w, DWORD threadId, HWND filter, HWND& found) {
    // Returning here skips the children too, so a hidden or update-locked window holds back
    // painting for its whole subtree.
    if (!(w->style & WS_VISIBLE) || w->handle == m_input.updateLocked) return false;
    // Windows of other threads are passed over but still searched, as their children may belong to
    // this thread. The filter accepts that one window, not its children.
    if (w != m_desktop && w->threadId == threadId && !w->invalid.IsEmpty() && (!filter || filter == w->handle)) {
        found = w->handle;
        return true;
    }
    for (const WindowRecord* child : w->children)
        if (FindPaintInLocked(child, threadId, filter, found)) return true;
    return false;
}

// Goes down one level at a time, taking the first child in z-order that contains the point, until
// no child does. Since each step lies inside the one before, parts of a child outside its parent
// are not hit. Null means that no window, just the bare desktop, is there.
HWND Desktop::HitTestLocked(POINT screen) {
    const WindowRecord* hit = nullptr;
    const WindowRecord* level = m_desktop;
    for (bool descended = true; descended;) {
        descended = false;
        for (const WindowRecord* child : level->children) {
            // A disabled window is passed over with its children, so the point goes to a sibling
            // underneath or to the parent.
            if (!(child->style & WS_VISIBLE) || (child->style & WS_DISABLED)) continue;
            RECT r = ScreenRectLocked(child);
            if (!PtInRect(&r, screen)) continue;
            hit = level = child;
            descended = true;
            break;
        }
    }
    return hit ? hit->handle : nullptr;
}

void Desktop::Deliver(Effects& effects) {
    if (!effects.changes.empty()) {
        std::vector<IWindowObserver*> observers;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // Copied so that the observers run without the lock and may add or remove observers
            // meanwhile.
            observers = m_observers;
        }
        for (const auto& change : effects.changes)
            for (IWindowObserver* observer : observers)
                observer->OnWindowChanged(change.first, change.second);
    }
    for (const Effects::Notice& notice : effects.notices) {
        DWORD owner = GetWindowThreadProcessId(notice.hwnd, nullptr);
        // The window is gone by now, perhaps through an observer or an earlier notice.
        if (owner == 0) continue;
        if (owner == GetCurrentThreadId()) {
            SendMessageW(notice.hwnd, notice.message, notice.wParam, notice.lParam);
        } else {
            // Posted, so this thread does not wait for another one to handle the message.
            PostMessageW(notice.hwnd, notice.message, notice.wParam, notice.lParam);
        }
    }
    for (const auto& queue : effects.wakes)
        queue->Wake();
    // Frees the released records, after the observers have heard of the change, and leaves effects
    // empty so that a second call repeats nothing.
    effects = Effects();
}

void Desktop::OnThreadEnded(DWORD threadId) {
    Effects effects;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Collected first, because RemoveLocked erases from the map this loop walks.
        std::vector<WindowRecord*> ended;
        for (auto& entry : m_windows)
            if (entry.second->threadId == threadId && entry.second.get() != m_desktop)
                ended.push_back(entry.second.get());
        for (WindowRecord* w : ended) {
            // Clears the input roles the window held, so none of them names a handle that is about
            // to disappear.
            for (HWND* state :
                 {&m_input.capture, &m_input.focus, &m_input.active, &m_input.foreground, &m_input.updateLocked})
                if (*state == w->handle) *state = nullptr;
            effects.changes.emplace_back(w->handle, enWindowDestroyed);
        }
        // Children first, so no record outlives the pointer to its parent.
        for (WindowRecord* w : ended)
            UnlinkLocked(w);
        for (WindowRecord* w : ended) {
            w->children.clear();
            // The records are held here until Deliver ends, so their graphics data is freed
            // outside the lock. By the time observers hear enWindowDestroyed, the handle can no
            // longer be looked up.
            effects.released.push_back(RemoveLocked(w));
        }
    }
    Deliver(effects);
}

}  // namespace win32
