#pragma once
// The video window: the child window that fills the control. The renderer
// presents video into it; around that it paints the background picture of
// each view state, owns the playback bar's pop-ups (placed from its window
// rectangle, shown by a one-second poll of the cursor), shows the retry
// button after a failed run, toggles full screen on a double click and, in a
// drawing mode, collects the points of the shape the user draws; in zoom
// mode, reports the zoom gestures (drag, wheel, right click).
//
// Ownership: the control owns this object and destroys its window before
// deleting it; this object owns the four bar widgets (their windows live
// from its WM_CREATE to its WM_DESTROY) and the last background picture.
// Threads: everything runs on the control's user-interface thread; it
// reports to the control only by posting to the notify window.
#include <string>
#include <vector>

#include "BackgroundPicture.h"
#include "BarPlayButton.h"
#include "BarPlayTime.h"
#include "BarProgressSlider.h"
#include "BarRetryButton.h"
#include "FullScreen.h"
#include "IVideoWindow.h"
#include "PlayNotify.h"
#include "WindowImpl.h"

class QuilletWnd : public CWindowImpl<QuilletWnd>, public FullScreen<QuilletWnd>, public IVideoWindow {
public:
    QuilletWnd() = default;
    ~QuilletWnd() override;

    // IVideoWindow
    void SetNotifyWindow(HWND notifyWnd) override { m_notifyWnd = notifyWnd; }
    HWND CreateChild(HWND parent) override;
    HWND GetHwnd() const override { return m_hWnd; }
    void SetViewState(int viewState) override;
    int GetViewState() const override { return m_viewState; }
    void SetPlayState(bool paused) override;
    void StartProgress(int durationMs, const std::string& beginTime) override;
    void SetProgress(int positionMs) override;
    void EndProgress(int positionMs) override;
    void HideBar() override;
    void SetDrawMode(int drawMode) override;
    void GetShapePoints(std::vector<POINT>& points) const override { points = m_shapePoints; }
    void ClearShapePoints() override { m_shapePoints.clear(); }
    bool SetZoomMode(bool on) override;
    void GetZoomDrag(POINT& anchor, POINT& corner) const override {
        anchor = m_zoomAnchor;
        corner = m_zoomCorner;
    }

    // The widgets, for the control's tests and the demo.
    const BarProgressSlider& Slider() const { return m_slider; }
    const BarPlayButton& PlayButton() const { return m_playButton; }
    const BarPlayTime& PlayTime() const { return m_playTime; }
    const BarRetryButton& RetryButton() const { return m_retryButton; }
    const std::u16string& ModuleDirectory() const { return m_moduleDirectory; }

    BOOL ProcessWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void OnCreate();
    void OnDestroy();
    void OnPaint();
    // Whether the renderer's pictures fill the window (playing or paused).
    bool ShowsVideo() const;
    void OnTimer(WPARAM id);
    void OnDoubleClick();
    // Shape point capture in the drawing modes (client pixels); each change
    // of the points posts WM_SHAPE_NOTIFY, wParam 1 once the shape is closed.
    void OnShapeButtonDown(LPARAM lParam);
    void OnShapeMouseMove(LPARAM lParam);
    void OnShapeDoubleClick(LPARAM lParam);
    // Zoom gestures; false when the message is not one (not in zoom mode).
    bool OnZoomMouse(UINT message, WPARAM wParam, LPARAM lParam);
    void PostZoomNotify(int gesture, int wheel = 0, LPARAM lParam = 0);
    void AddPointIfNew(POINT p);
    void CloseShape();
    void PostShapeNotify(WPARAM closed, LPARAM lParam);
    void LayoutBar();
    void ShowBar();
    void UpdateBarVisibility();
    void UpdateRetryButton();
    void StartTimer(int& timerId, UINT_PTR id);
    void StopTimer(int& timerId);
    void FindModuleDirectory();

    std::u16string m_moduleDirectory;  // with its trailing separator; empty: relative paths
    HWND m_notifyWnd = nullptr;
    int m_barTimer = -1;
    int m_retryTimer = -1;
    int m_viewState = VIEW_IDLE;
    BackgroundPicture m_background;
    BarProgressSlider m_slider;
    BarPlayButton m_playButton;
    BarPlayTime m_playTime;
    BarRetryButton m_retryButton;
    int m_drawMode = DrawModeNone;
    std::vector<POINT> m_shapePoints;
    bool m_zoomMode = false;
    bool m_zoomDragging = false;  // the left button is down in zoom mode; the mouse is captured
    POINT m_zoomAnchor = {0, 0}, m_zoomCorner = {0, 0};
};
