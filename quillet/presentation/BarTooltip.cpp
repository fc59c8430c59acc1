/*
 * Holds one clock text, set from milliseconds by SetValue or from ready clock fields by SetClock,
 * and redraws it on WM_PAINT.
 */
#include "BarTooltip.h"

#include "BarCommon.h"

void BarTooltip::SetValue(int ms) {
    const bar::ClockValues c = bar::ToClock(ms);
    SetClock(c.hours, c.minutes, c.seconds);
}

void BarTooltip::SetClock(int hours, int minutes, int seconds) {
    m_text = bar::ClockText(hours, minutes, seconds);
    Invalidate();
}

int BarTooltip::TextWidth() const { return bar::BarTextWidth(m_hWnd, "00:00:00"); }

BOOL BarTooltip::ProcessWindowMessage(HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
    // Everything but painting is left to the default handling.
    if (message != WM_PAINT) return FALSE;
    OnPaint();
    result = 0;
    return TRUE;
}

// Black text on an opaque white text background, the DC's defaults.
void BarTooltip::OnPaint() {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(m_hWnd, &ps);
    if (hdc) {
        HFONT font = bar::CreateBarFont();
        HGDIOBJ old = SelectObject(hdc, font);
        // Starting at x = 3 splits the 6 extra pixels of TextWidth evenly between both sides.
        TextOutA(hdc, 3, 4, m_text.c_str(), static_cast<int>(m_text.size()));
        SelectObject(hdc, old);
        DeleteObject(font);
    }
    EndPaint(m_hWnd, &ps);
}
