/*
 * Keeps the paused flag that picks the icon, set from outside by SetPaused or flipped by a click.
 */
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

void BarPlayButton::OnPaint() { bar::PaintIcon(m_hWnd, m_paused ? IDB_PLAY : IDB_PAUSE, m_icon); }

bool BarPlayButton::OnClick() {
    if (m_notifyWnd) PostMessageW(m_notifyWnd, WM_PLAY_NOTIFY, NOTIFY_PLAY_PAUSE, 0);
    // Flipped at once, without waiting for the posted message to be handled.
    m_paused = !m_paused;
    Invalidate();
    return true;
}
