/*
 * Draws the retry bitmap through PaintIcon and turns a left-button release into a posted message;
 * it keeps no click state.
 */
#include "BarRetryButton.h"

#include "BarCommon.h"
#include "BarResources.h"
#include "PlayNotify.h"

BarRetryButton::~BarRetryButton() {
    if (m_icon) DeleteObject(m_icon);
}

void BarRetryButton::OnPaint() { bar::PaintIcon(m_hWnd, IDB_RETRY, m_icon); }

bool BarRetryButton::OnClick() {
    if (m_notifyWnd) PostMessageW(m_notifyWnd, WM_PLAY_NOTIFY, NOTIFY_RETRY, 0);
    return true;
}
