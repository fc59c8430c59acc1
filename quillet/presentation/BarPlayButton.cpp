#include "BarPlayButton.h"

#include "BarCommon.h"
#include "BarResources.h"
#include "PlayNotify.h"

BarPlayButton::~BarPlayButton() {
    if (m_icon) DeleteObject(m_icon);
}

void BarPlayButton::SetPaused(bool paused) {
    m_paused = paused;
    Invalidate();
}

BOOL BarPlayButton::ProcessWindowMessage(HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
    switch (message) {
    case WM_PAINT:
        bar::PaintIcon(m_hWnd, m_paused ? IDB_PLAY : IDB_PAUSE, m_icon);
        break;
    case WM_LBUTTONUP:
        if (m_notifyWnd) PostMessageW(m_notifyWnd, WM_PLAY_NOTIFY, NOTIFY_PLAY_PAUSE, 0);
        m_paused = !m_paused;
        Invalidate();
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
