// Window classes, cursors and class queries.
#include <algorithm>

#include "Desktop.h"
#include "TextConversion.h"

using win32::Desktop;
using win32::WindowClass;

namespace {

// Counts up with each registration: the first class gets 0xC000, the next 0xC001. Unregistering
// does not give a value back.
ATOM g_nextAtom = 0xC000;  // guarded by the desktop lock

// The name may be a text or an atom in pointer form. Small pointer values are compared as numbers
// and not dereferenced, which covers a null name too. The caller must hold the desktop lock; the
// returned shared pointer keeps the class alive after it is released.
std::shared_ptr<WindowClass> FindClassLocked(LPCWSTR name) {
    auto& classes = Desktop::Instance().ClassesLocked();
    for (const auto& c : classes) {
        if (IS_INTRESOURCE(name) ? c->atom == reinterpret_cast<ULONG_PTR>(name)
                                 : win32::EqualsIgnoreCase(c->name, name))
            return c;
    }
    return nullptr;
}

ATOM Register(const WNDCLASSEXW& wc) {
    // A class needs a real text name, so an atom is refused here although lookups accept one.
    if (!wc.lpszClassName || IS_INTRESOURCE(wc.lpszClassName) || !wc.lpfnWndProc || wc.cbWndExtra < 0 ||
        wc.cbClsExtra < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    // Checked and added under one lock, so two threads cannot both register a name. Case is
    // ignored: "Panel" clashes with "PANEL".
    if (FindClassLocked(wc.lpszClassName)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto c = std::make_shared<WindowClass>();
    c->atom = g_nextAtom++;
    c->name = wc.lpszClassName;
    c->style = wc.style;
    c->proc = wc.lpfnWndProc;
    c->classExtra = wc.cbClsExtra;
    c->windowExtra = wc.cbWndExtra;
    c->instance = wc.hInstance;
    c->icon = wc.hIcon;
    c->smallIcon = wc.hIconSm;
    c->cursor = wc.hCursor;
    c->background = wc.hbrBackground;
    desktop.ClassesLocked().push_back(c);
    return c->atom;
}

}  // namespace

namespace win32 {
// The entry point for callers that do not hold the desktop lock, such as CreateWindowExW.
std::shared_ptr<WindowClass> FindWindowClass(LPCWSTR name) {
    auto lock = Desktop::Instance().Lock();
    return FindClassLocked(name);
}
}  // namespace win32

extern "C" {

ATOM RegisterClassExW(const WNDCLASSEXW* windowClass) {
    // The size field shows that the caller filled in this layout of the structure; another value
    // is refused before the other fields are read.
    if (!windowClass || windowClass->cbSize != sizeof(WNDCLASSEXW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Register(*windowClass);
}

ATOM RegisterClassW(const WNDCLASSW* windowClass) {
    if (!windowClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Filled by position, so the order must match the fields of WNDCLASSEXW. The trailing null is
    // the small icon, which WNDCLASSW does not have.
    WNDCLASSEXW wc{sizeof(WNDCLASSEXW),       windowClass->style,         windowClass->lpfnWndProc,
                   windowClass->cbClsExtra,   windowClass->cbWndExtra,    windowClass->hInstance,
                   windowClass->hIcon,        windowClass->hCursor,       windowClass->hbrBackground,
                   windowClass->lpszMenuName, windowClass->lpszClassName, nullptr};
    return Register(wc);
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    std::shared_ptr<WindowClass> c = FindClassLocked(className);
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // CreateWindowExW raises this count under the same lock.
    if (c->windowCount > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    auto& classes = desktop.ClassesLocked();
    // Compares shared pointers, so exactly the class found above is removed.
    classes.erase(std::remove(classes.begin(), classes.end(), c), classes.end());
    return TRUE;
}

BOOL GetClassInfoExW(HINSTANCE, LPCWSTR className, WNDCLASSEXW* windowClass) {
    if (!windowClass) return FALSE;
    auto lock = Desktop::Instance().Lock();
    std::shared_ptr<WindowClass> c = FindClassLocked(className);
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *windowClass =
        WNDCLASSEXW{sizeof(WNDCLASSEXW), c->style,      c->proc, c->classExtra, c->windowExtra, c->instance, c->icon,
                    c->cursor,           c->background, nullptr, className,     c->smallIcon};
    // The atom serves as the true value. The class name in the result is the caller's own pointer,
    // so it lasts only as long as that argument.
    return c->atom;
}

int GetClassNameW(HWND hwnd, LPWSTR className, int size) {
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    win32::WindowRecord* w = desktop.FindLocked(hwnd);
    if (!w || !className || size <= 0) {
        // A bad handle takes precedence: the buffer error is set only when the window exists.
        SetLastError(w ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return win32::CopyWide(w->windowClass->name, className, size);
}

ULONG_PTR GetClassLongPtrW(HWND hwnd, int index) {
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    win32::WindowRecord* w = desktop.FindLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The reference stays valid because the window's record holds the class and the lock is kept
    // until return.
    const WindowClass& c = *w->windowClass;
    switch (index) {
    case GCLP_HBRBACKGROUND:
        return reinterpret_cast<ULONG_PTR>(c.background);
    case GCLP_HCURSOR:
        return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCLP_HICON:
        return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCLP_WNDPROC:
        return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_STYLE:
        return c.style;
    default:
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

// System cursors are fixed non-null handles; the headless desktop shows none.
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR cursorName) {
    // Only system cursors are known: no instance, and an id in place of a name.
    if (instance || !IS_INTRESOURCE(cursorName)) return nullptr;
    // The id is turned into a handle by a shift: IDC_ARROW, 32512 or 0x7F00, becomes 0x7F000. The
    // same id therefore gives the same handle on each call.
    return reinterpret_cast<HCURSOR>(reinterpret_cast<ULONG_PTR>(cursorName) << 4);
}

HCURSOR SetCursor(HCURSOR cursor) {
    // Kept per thread, so the first call on a thread returns null whatever other threads have set.
    static thread_local HCURSOR current = nullptr;
    HCURSOR previous = current;
    current = cursor;
    return previous;
}
}
