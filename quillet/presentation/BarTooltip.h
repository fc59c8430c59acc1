#pragma once
// The slider's time tooltip: a small pop-up owned by the slider that shows
// one clock text. Created, moved and shown by BarProgressSlider; on the
// user-interface thread.
#include <string>

#include "WindowImpl.h"

class BarTooltip : public CWindowImpl<BarTooltip> {
public:
    ~BarTooltip() override = default;

    void SetValue(int ms);
    void SetClock(int hours, int minutes, int seconds);
    // Width of "00:00:00" in the bar font plus 6.
    int TextWidth() const;
    const std::string& Text() const { return m_text; }

    BOOL ProcessWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void OnPaint();

    std::string m_text = "00:00:00";
};
