#include "BarProgressSlider.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include "BarCommon.h"
#include "PlayNotify.h"
#include "winresource.h"

namespace {
const UINT_PTR kTooltipTimerId = 1;
const UINT kTooltipPeriodMs = 500;
const ULONGLONG kSeekSettleMs = 1000;

// Truncates toward zero; a quotient by zero (infinite or undefined) or one
// beyond the int range becomes the most negative int, which the clamps that
// follow every use turn into the left end.
int TruncToInt(double value) {
    if (!std::isfinite(value) || value >= 2147483648.0 || value <= -2147483649.0) return INT_MIN;
    return static_cast<int>(value);
}

int SaturatedInt(long long value) {
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}
}  // namespace

BarProgressSlider::~BarProgressSlider() { ReleaseBitmaps(); }

// Not clamped; callers do that. With margin 10, width 220 and range 0 to 1000, value 250 gives 10
// + 0.25 * 200 = 60. An empty range divides by zero and ends up far left.
int BarProgressSlider::ValueToPixel(int value) const {
    const double span = static_cast<double>(static_cast<long long>(m_max) - m_min);
    // Widened before subtracting, since the difference of two ints may not fit an int.
    const double offset = static_cast<double>(static_cast<long long>(value) - m_min);
    return SaturatedInt(static_cast<long long>(m_margin) + TruncToInt(offset / span * (m_width - 2 * m_margin)));
}

// The inverse of ValueToPixel: in the same example pixel 60 gives 50 / 200 * 1000 = 250. One pixel
// then spans 5 values, so a round trip can lose the exact value.
int BarProgressSlider::PixelToValue(int x) const {
    const double track = static_cast<double>(m_width - 2 * m_margin);
    const double span = static_cast<double>(static_cast<long long>(m_max) - m_min);
    return TruncToInt((x - m_margin) / track * span + m_min);
}

// Raised to at least the margin, then limited to the right end.
int BarProgressSlider::ClampToTrack(int x) const {
    // The order matters when the window is narrower than two margins: with width 0 and margin 10
    // the right end wins and the result is -10.
    if (x < m_margin) x = m_margin;
    if (x > m_width - m_margin) x = m_width - m_margin;
    return x;
}

// Limited to max, then raised to min.
int BarProgressSlider::ClampToRange(int value) const {
    if (value > m_max) value = m_max;
    if (value < m_min) value = m_min;
    return value;
}

void BarProgressSlider::ReleaseBitmaps() {
    // The DCs go first, so no bitmap is deleted while selected.
    for (HDC* dc : {&m_restDC, &m_playedDC, &m_thumbDC}) {
        if (*dc) DeleteDC(*dc);
        *dc = nullptr;
    }
    for (HBITMAP* bitmap : {&m_restBitmap, &m_playedBitmap, &m_thumbBitmap}) {
        if (*bitmap) DeleteObject(*bitmap);
        *bitmap = nullptr;
    }
}

void BarProgressSlider::LoadBitmaps(int restId, int playedId, int thumbId) {
    ReleaseBitmaps();
    HDC windowDC = GetDC(m_hWnd);
    struct Slot {
        int id;
        HBITMAP* bitmap;
        HDC* dc;
    } slots[] = {{restId, &m_restBitmap, &m_restDC},
                 {playedId, &m_playedBitmap, &m_playedDC},
                 {thumbId, &m_thumbBitmap, &m_thumbDC}};
    bool complete = true;
    for (Slot& slot : slots) {
        *slot.bitmap = LoadBitmapW(bar::ResourceModule(), MAKEINTRESOURCEW(slot.id));
        if (!*slot.bitmap) {
            complete = false;
            break;
        }
        *slot.dc = CreateCompatibleDC(windowDC);
        // The bitmap stays selected in its memory DC until ReleaseBitmaps, so OnPaint can copy
        // straight from the DC.
        SelectObject(*slot.dc, *slot.bitmap);
    }
    if (windowDC) ReleaseDC(m_hWnd, windowDC);
    if (!complete) return;  // sizes stay as they were; paints use what loaded

    BITMAP info{};
    GetObjectW(m_thumbBitmap, sizeof(info), &info);
    // The strip holds two frames side by side: 40 pixels wide means a 20 pixel thumb and a margin
    // of 10, which keeps the thumb inside the window at both track ends.
    m_thumbWidth = info.bmWidth / 2;
    m_thumbHeight = info.bmHeight;
    GetObjectW(m_restBitmap, sizeof(info), &info);
    m_restWidth = info.bmWidth;
    m_restHeight = info.bmHeight;
    m_margin = m_thumbWidth / 2;
    Invalidate();
}

void BarProgressSlider::SetEnabled(bool enabled) {
    m_enabled = enabled;
    // OnButtonUp ignores a disabled slider, so the drag and the mouse capture have to end here.
    if (!enabled && m_dragging) {
        // The drag ends without a seek.
        m_dragging = false;
        ReleaseCapture();
    }
    Invalidate();
}

void BarProgressSlider::SetRange(int min, int max, const std::string& beginTime) {
    m_min = min;
    m_max = max;
    if (beginTime.empty()) {
        m_beginTime = std::tm{};
    } else {
        // Fields the text does not reach keep their earlier values.
        strptime(beginTime.c_str(), "%Y-%m-%d %H:%M:%S", &m_beginTime);
    }
}

void BarProgressSlider::SetPos(int value) {
    if (m_dragging || !m_enabled || value == m_pos) return;
    // Also a position of the very millisecond of the release is held back.
    const ULONGLONG now = GetTickCount64();
    // m_released tells a real release from the initial tick of 0. A position 999 ms after the
    // release is dropped, one at 1000 ms is taken.
    if (m_released && now >= m_lastReleaseTick && now - m_lastReleaseTick < kSeekSettleMs) return;
    // Pixel and value are clamped separately: in a range of 0 to 1000 with margin 10 and width
    // 220, 1200 maps to 250, is cut to 210, and is stored as 1000.
    m_thumbX = ClampToTrack(ValueToPixel(value));
    m_pos = ClampToRange(value);
    Invalidate();
}

BOOL BarProgressSlider::ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case WM_CREATE:
        OnCreate();
        break;
    case WM_DESTROY:
        OnDestroy();
        break;
    case WM_SIZE:
        OnSize(lParam);
        break;
    case WM_PAINT:
        OnPaint();
        break;
    case WM_KEYDOWN:
        OnKeyDown(wParam);
        break;
    case WM_SHOWWINDOW:
        // The tooltip follows the cursor only while the slider shows: a
        // hidden bar costs the host's thread no wakeups.
        if (wParam) {
            StartTooltipTimer();
        } else {
            StopTooltipTimer();
        }
        break;
    case WM_TIMER:
        if (wParam == static_cast<WPARAM>(m_tooltipTimer)) OnTooltipTimer();
        break;
    case WM_LBUTTONDOWN:
        OnButtonDown(lParam);
        break;
    case WM_MOUSEMOVE:
        DragStep(lParam);
        break;
    case WM_LBUTTONUP:
        OnButtonUp();
        break;
    default:
        return FALSE;
    }
    result = 0;
    return TRUE;
}

void BarProgressSlider::OnCreate() {
    m_tooltip.Create(m_hWnd, RECT{0, 0, 10, 10}, u"", WS_POPUP | WS_VISIBLE);
    m_tooltip.ShowWindow(SW_HIDE);
    m_tooltip.MoveWindow(0, 0, m_tooltip.TextWidth(), 20, TRUE);
    StartTooltipTimer();
}

void BarProgressSlider::OnDestroy() {
    StopTooltipTimer();
    ReleaseBitmaps();
}

void BarProgressSlider::StartTooltipTimer() {
    if (m_tooltipTimer < 0)
        m_tooltipTimer = static_cast<int>(SetTimer(m_hWnd, kTooltipTimerId, kTooltipPeriodMs, nullptr));
}

void BarProgressSlider::StopTooltipTimer() {
    if (m_tooltipTimer > 0) {
        KillTimer(m_hWnd, m_tooltipTimer);
        m_tooltipTimer = -1;
    }
}

void BarProgressSlider::OnSize(LPARAM lParam) {
    bar::SetRoundedRegion(m_hWnd);
    m_width = LOWORD(lParam);
    m_height = HIWORD(lParam);
    // The track length follows the width, so the thumb's pixel is worked out anew from the
    // unchanged value.
    m_thumbX = ClampToTrack(ValueToPixel(m_pos));
}

void BarProgressSlider::OnPaint() {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(m_hWnd, &ps);
    if (!hdc) {
        EndPaint(m_hWnd, &ps);
        return;
    }
    const int m = m_margin, tx = m_thumbX, w = m_width, h = m_height;
    // The picture is put together off screen and copied in one step, so the overlapping layers
    // don't flicker.
    HDC buffer = CreateCompatibleDC(hdc);
    HBITMAP bufferBitmap = CreateCompatibleBitmap(hdc, w, h);
    HGDIOBJ old = SelectObject(buffer, bufferBitmap);
    // Left end cap, right end cap, the played and the rest track between.
    StretchBlt(buffer, 0, 0, m, h, m_playedDC, 0, 0, m, m_restHeight, SRCCOPY);
    StretchBlt(buffer, w - m, 0, m, h, m_restDC, m_restWidth - m, 0, m, m_restHeight, SRCCOPY);
    // With margin 10, thumb at 60 and width 220, played fills 10 to 60 and rest 60 to 210 between
    // the caps. Both tracks use the rest bitmap's height as source height, so the two bitmaps must
    // be equally high.
    StretchBlt(buffer, m, 0, tx - m, h, m_playedDC, m, 0, m, m_restHeight, SRCCOPY);
    StretchBlt(buffer, tx, 0, w - tx - m, h, m_restDC, m, 0, m, m_restHeight, SRCCOPY);
    // The strip's second frame is the thumb's look during a drag.
    const int frameX = (m_dragging && m_enabled) ? m_thumbWidth : 0;
    BitBlt(buffer, tx - m_thumbWidth / 2, (h - m_thumbHeight) / 2, m_thumbWidth, m_thumbHeight, m_thumbDC, frameX, 0,
           SRCCOPY);
    BitBlt(hdc, 0, 0, w, h, buffer, 0, 0, SRCCOPY);
    SelectObject(buffer, old);
    DeleteObject(bufferBitmap);
    DeleteDC(buffer);
    EndPaint(m_hWnd, &ps);
}

void BarProgressSlider::OnKeyDown(WPARAM key) {
    if (!m_enabled) return;
    int value;
    switch (key) {
    case VK_END:
        value = m_max;
        break;
    case VK_HOME:
        value = m_min;
        break;
    case VK_LEFT:
    case VK_UP:
        value = m_pos - 1;
        break;
    case VK_RIGHT:
    case VK_DOWN:
        // A step past either end is clamped by SetPos.
        value = m_pos + 1;
        break;
    default:
        return;
    }
    SetPos(value);
    // The value after SetPos, which may have kept the old one.
    PostSeek();
}

void BarProgressSlider::OnTooltipTimer() {
    if (!IsWindowVisible()) return;
    POINT cursor{};
    RECT rect{};
    GetCursorPos(&cursor);
    GetWindowRect(m_hWnd, &rect);
    // Polling the cursor also notices when it has left the slider, which brings no mouse move
    // here.
    if (!PtInRect(&rect, cursor)) {
        if (m_tooltip.IsWindowVisible()) m_tooltip.ShowWindow(SW_HIDE);
        return;
    }
    POINT client = cursor;
    ScreenToClient(m_hWnd, &client);
    // The same steps as in DragStep, so during a drag the tooltip shows the value under the thumb.
    const int value = ClampToRange(PixelToValue(ClampToTrack(client.x - m_grabOffset)));
    // An all-zero start time, as SetRange leaves it for an empty text, means that positions are
    // shown as plain durations.
    if (m_beginTime.tm_year > 0 || m_beginTime.tm_mon > 0 || m_beginTime.tm_mday != 0) {
        std::tm local = m_beginTime;
        // Lets mktime find out whether daylight saving time applies.
        local.tm_isdst = -1;
        // A start of 10:00:00 and a value of 90500 show 10:01:30.
        const std::time_t t = std::mktime(&local) + value / 1000;
        std::tm shown{};
        localtime_r(&t, &shown);
        m_tooltip.SetClock(shown.tm_hour, shown.tm_min, shown.tm_sec);
    } else {
        m_tooltip.SetValue(value);
    }
    if (!m_tooltip.IsWindowVisible()) m_tooltip.ShowWindow(SW_SHOW);
    // The tooltip is 20 pixels high, so this leaves a gap of 5 above the slider.
    SetWindowPos(m_tooltip.m_hWnd, nullptr, cursor.x + 1, rect.top - 25, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void BarProgressSlider::OnButtonDown(LPARAM lParam) {
    if (!m_enabled) return;
    SetCapture(m_hWnd);
    SetFocus(m_hWnd);
    m_dragging = true;
    const unsigned x = LOWORD(lParam);
    // A negative x arrives as a large unsigned number, -5 as 65531, and is turned away here too.
    if (x > static_cast<unsigned>(m_width)) return;
    // In 64 bits: over an empty range the thumb's pixel is near INT_MIN.
    const long long d = static_cast<long long>(x) - ValueToPixel(m_pos);
    // With a 20 pixel thumb at 60, a press at 64 keeps the offset 4 and the thumb stays put; a
    // press at 100 is 40 away, so the offset is 0 and the thumb jumps there.
    m_grabOffset = std::llabs(d) <= m_thumbWidth / 2 ? static_cast<int>(d) : 0;
    DragStep(lParam);
    Invalidate();
}

void BarProgressSlider::DragStep(LPARAM lParam) {
    if (!m_dragging || !m_enabled) return;
    // Signed, because with the mouse captured the cursor can be left of the window.
    const int x = ClampToTrack(static_cast<short>(LOWORD(lParam)) - m_grabOffset);
    // Without this a press on the thumb would coarsen the value: over 200 pixels for 0 to 1000,
    // 253 sits at pixel 60, which maps back to 250.
    if (ValueToPixel(m_pos) == x) return;
    m_thumbX = x;
    m_pos = ClampToRange(PixelToValue(x));
    Invalidate();
}

void BarProgressSlider::OnButtonUp() {
    if (!m_enabled) return;
    ReleaseCapture();
    m_dragging = false;
    Invalidate();
    // Starts the time during which SetPos holds positions back.
    m_lastReleaseTick = GetTickCount64();
    m_released = true;
    PostSeek();
}

// A null notify window would make the post a thread message: skipped.
void BarProgressSlider::PostSeek() {
    if (m_notifyWnd) PostMessageW(m_notifyWnd, WM_PLAY_NOTIFY, NOTIFY_SEEK, m_pos);
}
