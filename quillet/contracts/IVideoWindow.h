#pragma once
// The contract of the child window that fills the control: it shows the
// background picture of each view state, hosts the playback bar and collects
// the points of a shape being drawn. It reports only by posting to its notify
// window. Every operation runs on the control's thread.
#include <string>
#include <vector>

#include "wintypes.h"

class IVideoWindow {
public:
    virtual ~IVideoWindow() {}

    // The window that receives everything this window and its bar post; set
    // before CreateChild.
    virtual void SetNotifyWindow(HWND notifyWnd) = 0;
    // Creates the window as a visible child of parent with an empty title and
    // an empty rectangle; its handle, or null on failure.
    virtual HWND CreateChild(HWND parent) = 0;
    // The window's handle; null before CreateChild and after its destruction.
    virtual HWND GetHwnd() const = 0;

    virtual void SetViewState(int viewState) = 0;
    virtual int GetViewState() const = 0;
    // true: the play button shows the play icon; false: the pause icon.
    virtual void SetPlayState(bool paused) = 0;
    // Arms the playback bar for a run of known length.
    virtual void StartProgress(int durationMs, const std::string& beginTime) = 0;
    virtual void SetProgress(int positionMs) = 0;
    // End of a run: play icon, slider and time at positionMs.
    virtual void EndProgress(int positionMs) = 0;
    // Hides and disarms the playback bar.
    virtual void HideBar() = 0;
    // Starts or ends shape drawing; drops the points collected so far.
    virtual void SetDrawMode(int drawMode) = 0;
    // The points of the shape being drawn, in client pixels.
    virtual void GetShapePoints(std::vector<POINT>& points) const = 0;
    virtual void ClearShapePoints() = 0;
    // In zoom mode (and no drawing mode) a left drag, the wheel and a right
    // click post WM_ZOOM_NOTIFY; the drag's corners in client pixels. true
    // when ending the mode cut a drag short (its rectangle is still shown).
    virtual bool SetZoomMode(bool on) = 0;
    virtual void GetZoomDrag(POINT& anchor, POINT& corner) const = 0;
};
