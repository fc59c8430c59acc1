#pragma once
// The progress slider of the playback bar: a rounded track, teal left of
// the thumb and grey right of it, with a draggable thumb and a time tooltip
// that follows the cursor. Releasing the button, or Home, End and the arrow
// keys, post NOTIFY_SEEK with the value to the notify window. Positions from
// the run (SetPos) are ignored while dragging and for 1000 ms after a
// release, so the thumb does not jump back before the seek has taken effect.
//
// Owned by QuilletWnd, which creates and destroys its window; the slider owns
// the tooltip and its three bitmaps with their memory DCs. Everything runs on
// the user-interface thread.
#include <ctime>
#include <string>

#include "BarTooltip.h"
#include "WindowImpl.h"

class BarProgressSlider : public CWindowImpl<BarProgressSlider> {
public:
    ~BarProgressSlider() override;

    void SetNotifyWindow(HWND notifyWnd) { m_notifyWnd = notifyWnd; }
    // Resource ids of the rest track, the played track and the thumb strip.
    void LoadBitmaps(int restId, int playedId, int thumbId);
    void SetEnabled(bool enabled);
    // beginTime: "%Y-%m-%d %H:%M:%S", the wall-clock time of position 0, or
    // empty when positions are shown as such.
    void SetRange(int min, int max, const std::string& beginTime);
    void SetPos(int value);

    int Pos() const { return m_pos; }
    int ThumbX() const { return m_thumbX; }
    int Margin() const { return m_margin; }
    bool IsDragging() const { return m_dragging; }
    bool IsEnabled() const { return m_enabled; }
    const BarTooltip& Tooltip() const { return m_tooltip; }

    BOOL ProcessWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void OnCreate();
    void OnDestroy();
    void OnSize(LPARAM lParam);
    void OnPaint();
    void OnKeyDown(WPARAM key);
    void OnTooltipTimer();
    void StartTooltipTimer();
    void StopTooltipTimer();
    void OnButtonDown(LPARAM lParam);
    void DragStep(LPARAM lParam);
    void OnButtonUp();
    void PostSeek();
    void ReleaseBitmaps();

    int ValueToPixel(int value) const;
    int PixelToValue(int x) const;
    int ClampToTrack(int x) const;
    int ClampToRange(int value) const;

    HWND m_notifyWnd = nullptr;
    BarTooltip m_tooltip;
    int m_tooltipTimer = -1;
    std::tm m_beginTime{};
    ULONGLONG m_lastReleaseTick = 0;
    bool m_released = false;  // a release has set m_lastReleaseTick
    HBITMAP m_restBitmap = nullptr;
    HBITMAP m_playedBitmap = nullptr;
    HBITMAP m_thumbBitmap = nullptr;
    HDC m_restDC = nullptr;
    HDC m_playedDC = nullptr;
    HDC m_thumbDC = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_restWidth = 0;
    int m_restHeight = 0;
    int m_thumbWidth = 0;
    int m_thumbHeight = 0;
    int m_margin = 10;
    int m_max = 0;
    int m_min = 0;
    int m_pos = 0;
    int m_thumbX = 0;
    bool m_dragging = false;
    bool m_enabled = true;
    int m_grabOffset = 0;
};
