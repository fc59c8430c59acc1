#include "BarRetryButton.h"

#include "BarCommon.h"
#include "BarResources.h"
#include "PlayNotify.h"

BarRetryButton::~BarRetryButton() {
    if (m_icon) DeleteObject(m_icon);
}

BOOL BarRetryButton::ProcessWindowMessage(HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
    switch (message) {
    case WM_PAINT:
        bar::PaintIcon(m_hWnd, IDB_RETRY, m_icon);
        break;
    case WM_LBUTTONUP:
        if (m_notifyWnd) PostMessageW(m_notifyWnd, WM_PLAY_NOTIFY, NOTIFY_RETRY, 0);
        break;
    case WM_SIZE:
        bar::SetRoundedRegion(m_hWnd);
        break;
    default:
        return FALSE;
    }
    result = 0;
    return TRUE;
}
