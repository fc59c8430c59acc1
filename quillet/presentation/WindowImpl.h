#pragma once
// A small window framework for the presentation classes: CWindowImpl<T>
// registers one window class per T on first creation (generated name, class
// style CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, background COLOR_WINDOW + 1,
// arrow cursor, no icon or menu) and routes every message of the window to
// T's message map, ProcessWindowMessage; what the map does not handle goes to
// DefWindowProcW.
//
// Threads: a window and its object belong to the thread that created it; the
// object must outlive its window (the owner destroys the window first).
#include <string>
#include <typeinfo>

#include <windows.h>

template <class T>
class CWindowImpl {
public:
    CWindowImpl() = default;
    CWindowImpl(const CWindowImpl&) = delete;
    CWindowImpl& operator=(const CWindowImpl&) = delete;
    virtual ~CWindowImpl() {
        // The object is going away: its window must not call back into it.
        if (m_hWnd && ::IsWindow(m_hWnd)) ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
    }

    // Creates the window; its handle, or null (also when it already exists).
    HWND Create(HWND parent, const RECT& rect, LPCWSTR title, DWORD style, DWORD exStyle = 0) {
        if (m_hWnd) return nullptr;
        const std::u16string& className = ClassName();
        if (className.empty()) return nullptr;
        return ::CreateWindowExW(exStyle, className.c_str(), title, style, rect.left, rect.top, rect.right - rect.left,
                                 rect.bottom - rect.top, parent, nullptr, ::GetModuleHandleW(nullptr), this);
    }
    BOOL DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }
    BOOL IsWindow() const { return m_hWnd && ::IsWindow(m_hWnd); }
    BOOL IsWindowVisible() const { return m_hWnd && ::IsWindowVisible(m_hWnd); }
    BOOL ShowWindow(int command) { return m_hWnd ? ::ShowWindow(m_hWnd, command) : FALSE; }
    BOOL MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE) {
        return m_hWnd ? ::MoveWindow(m_hWnd, x, y, width, height, repaint) : FALSE;
    }
    BOOL Invalidate(BOOL erase = TRUE) { return m_hWnd ? ::InvalidateRect(m_hWnd, nullptr, erase) : FALSE; }

    // The message map: true when the message was handled, with its result.
    virtual BOOL ProcessWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) = 0;

    HWND m_hWnd = nullptr;  // null before creation and after WM_NCDESTROY

private:
    static const std::u16string& ClassName() {
        static const std::u16string name = [] {
            // A name unique per T within the process.
            std::string narrow = std::string("Quillet:") + typeid(T).name();
            std::u16string wide(narrow.begin(), narrow.end());
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof(wc);
            wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
            wc.lpfnWndProc = &CWindowImpl::StartWindowProc;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
            wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
            wc.lpszClassName = wide.c_str();
            return ::RegisterClassExW(&wc) ? wide : std::u16string();
        }();
        return name;
    }

    static LRESULT CALLBACK StartWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<CWindowImpl*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (!self && message == WM_NCCREATE) {
            self = static_cast<CWindowImpl*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
            self->m_hWnd = hwnd;
            ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
        if (!self) return ::DefWindowProcW(hwnd, message, wParam, lParam);
        LRESULT result = 0;
        const BOOL handled = self->ProcessWindowMessage(hwnd, message, wParam, lParam, result);
        if (message == WM_NCDESTROY) {
            ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            self->m_hWnd = nullptr;
        }
        return handled ? result : ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
};
