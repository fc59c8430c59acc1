#pragma once
// The play/pause button of the playback bar: shows the play icon while
// paused and the pause icon while playing; a click posts NOTIFY_PLAY_PAUSE
// to the notify window and flips the icon. Owned by QuilletWnd; on the
// user-interface thread.
#include "BarWidget.h"

class BarPlayButton : public BarWidget<BarPlayButton> {
public:
    ~BarPlayButton() override;

    void SetNotifyWindow(HWND notifyWnd) { m_notifyWnd = notifyWnd; }
    void SetPaused(bool paused);
    bool IsPaused() const { return m_paused; }

private:
    void OnPaint() override;
    bool OnClick() override;

    HWND m_notifyWnd = nullptr;
    bool m_paused = false;
    HBITMAP m_icon = nullptr;  // loaded by the last paint
};
