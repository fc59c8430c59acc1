#pragma once
// The retry button shown over the video window after a failed run; a click
// posts NOTIFY_RETRY to the notify window. Owned by QuilletWnd; on the
// user-interface thread.
#include "WindowImpl.h"

class BarRetryButton : public CWindowImpl<BarRetryButton> {
public:
    ~BarRetryButton() override;

    void SetNotifyWindow(HWND notifyWnd) { m_notifyWnd = notifyWnd; }

    BOOL ProcessWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    HWND m_notifyWnd = nullptr;
    HBITMAP m_icon = nullptr;  // loaded by the last paint
};
