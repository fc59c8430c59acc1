/*
 * Turns a duration and a position into the label's text, which OnPaint draws over a filled
 * background. SetDuration has to come before SetPos, which subtracts from the stored duration.
 */
#include "BarPlayTime.h"

#include "BarCommon.h"

namespace {
const COLORREF kBarColour = RGB(133, 137, 152);
}

void BarPlayTime::SetDuration(int durationMs) {
    m_duration = durationMs;
    m_text = bar::ClockText(durationMs) + ":";
    Invalidate();
}

void BarPlayTime::SetPos(int positionMs) {
    // With a duration of 90000, position 30000 gives "00:01:00"; at or past the end the text stays
    // at zero instead of going negative.
    m_text = positionMs < m_duration ? bar::ClockText(m_duration - positionMs) : "00:00:00";
    Invalidate();
}

int BarPlayTime::TextWidth() const { return bar::BarTextWidth(m_hWnd, "99:99:99"); }

void BarPlayTime::OnPaint() {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(m_hWnd, &ps);
    if (hdc) {
        RECT client{};
        GetClientRect(m_hWnd, &client);
        HBRUSH brush = CreateSolidBrush(kBarColour);
        FillRect(hdc, &client, brush);
        DeleteObject(brush);
        HFONT font = bar::CreateBarFont();
        HGDIOBJ old = SelectObject(hdc, font);
        SetBkMode(hdc, TRANSPARENT);
        SetTextColor(hdc, RGB(255, 255, 255));
        TextOutA(hdc, 3, 4, m_text.c_str(), static_cast<int>(m_text.size()));
        SelectObject(hdc, old);
        DeleteObject(font);
    }
    EndPaint(m_hWnd, &ps);
}
