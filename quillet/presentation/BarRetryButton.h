#pragma once
// The retry button shown over the video window after a failed run; a click
// posts NOTIFY_RETRY to the notify window. Owned by QuilletWnd; on the
// user-interface thread.
#include "BarWidget.h"

class BarRetryButton : public BarWidget<BarRetryButton> {
public:
    ~BarRetryButton() override;

    void SetNotifyWindow(HWND notifyWnd) { m_notifyWnd = notifyWnd; }

private:
    void OnPaint() override;
    bool OnClick() override;

    HWND m_notifyWnd = nullptr;
    HBITMAP m_icon = nullptr;  // loaded by the last paint
};
