#pragma once
// The frame the bar's small widgets share: a window with rounded corners
// (set again on every WM_SIZE) that paints itself and may take a click.
// On the user-interface thread, like the window it belongs to.
#include "BarCommon.h"
#include "WindowImpl.h"

template <class T>
class BarWidget : public CWindowImpl<T> {
public:
    BOOL ProcessWindowMessage(HWND, UINT message, WPARAM, LPARAM, LRESULT& result) override {
        switch (message) {
        case WM_PAINT:
            OnPaint();
            break;
        case WM_LBUTTONUP:
            if (!OnClick()) return FALSE;
            break;
        case WM_SIZE:
            bar::SetRoundedRegion(this->m_hWnd);
            break;
        default:
            return FALSE;
        }
        result = 0;
        return TRUE;
    }

protected:
    // WM_PAINT: paints the whole client area between BeginPaint and EndPaint.
    virtual void OnPaint() = 0;
    // A left-button release; false leaves it to the default handling.
    virtual bool OnClick() { return false; }
};
