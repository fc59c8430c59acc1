#include "EmbeddingTestSupport.h"

namespace {

LRESULT CALLBACK ChildProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        RECT client{};
        GetClientRect(hwnd, &client);
        HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)));
        FillRect(hdc, &client, brush);
        DeleteObject(brush);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_SIZE:
    case WM_DESTROY:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        ChildMessages().push_back(ChildMessage{hwnd, message, LOWORD(lParam), HIWORD(lParam)});
        break;
    case WM_MOUSEWHEEL:  // the rotation and the screen point's x
        ChildMessages().push_back(ChildMessage{hwnd, message, GET_WHEEL_DELTA_WPARAM(wParam), LOWORD(lParam)});
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

std::vector<ChildMessage>& ChildMessages() {
    static std::vector<ChildMessage> messages;
    return messages;
}

std::vector<ChildMessage> MessagesOf(HWND hwnd, std::initializer_list<UINT> kinds) {
    std::vector<ChildMessage> out;
    for (const ChildMessage& m : ChildMessages())
        for (UINT kind : kinds)
            if (m.hwnd == hwnd && m.message == kind) out.push_back(m);
    return out;
}

HWND CreatePaintedChild(HWND parent, RECT rect, COLORREF colour) {
    static bool registered = [] {
        WNDCLASSW wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = ChildProc;
        wc.lpszClassName = u"EmbeddingTestChild";
        return RegisterClassW(&wc) != 0;
    }();
    if (!registered) return nullptr;
    DWORD style = parent ? WS_CHILD | WS_VISIBLE : WS_POPUP;
    HWND child = CreateWindowExW(0, u"EmbeddingTestChild", u"", style, rect.left, rect.top,
                                 rect.right - rect.left, rect.bottom - rect.top, parent, nullptr, nullptr, nullptr);
    if (child) {
        SetWindowLongPtrW(child, GWLP_USERDATA, static_cast<LONG_PTR>(colour));
        InvalidateRect(child, nullptr, TRUE);
    }
    return child;
}
