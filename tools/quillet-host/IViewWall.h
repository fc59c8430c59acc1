#pragma once
// A container's screen: one top-level window on our desktop, laid out as a
// grid of equal tiles, one hosted control in each; the desktop headless, or
// shown in the SDL window. The container drives the views, pumps the
// messages, injects input and takes screenshots through this.
//
// Threads: Create, every call and Destroy on one thread (the container's),
// which the wall makes a COM apartment while it lives; the views' events
// arrive on it while it pumps.
#include <functional>
#include <string>

#include "IHostedView.h"

struct ViewWallOptions {
    int cols = 1;
    int rows = 1;
    int width = 480;  // the window, in pixels; the tiles share it evenly
    int height = 270;
    bool display = false;  // show the screen in the SDL window (stays headless when there is none)
    // Views over the control's C++ class built in, instead of controls made
    // by class id through the registry and driven through IDispatch.
    bool direct = false;
};

class IViewWall {
public:
    // The window and its views, placed; null (with a diagnostic) when the
    // window or a view cannot be made. sink (not owned) hears every view.
    static IViewWall* Create(const ViewWallOptions& options, HostedViewEventCallback* sink);
    // Closes every view, then the window and the SDL display.
    static void Destroy(IViewWall* wall);

    virtual int ViewCount() const = 0;
    // View `number`, 1 to ViewCount() (left to right, then top to bottom);
    // null outside that range.
    virtual IHostedView* View(int number) = 0;
    // The tile of view `number` in screen coordinates.
    virtual RECT Tile(int number) const = 0;
    virtual HWND Window() const = 0;

    // Dispatches messages until done() or timeoutMs; returns done().
    virtual bool PumpUntil(const std::function<bool()>& done, unsigned timeoutMs) = 0;
    // Dispatches messages for ms.
    virtual void PumpFor(unsigned ms) = 0;
    // The whole window as a PNG file; 0 or -1.
    virtual int Screenshot(const std::string& path) = 0;
    // True while the SDL window is shown and not closed by the user.
    virtual bool DisplayOpen() const = 0;

protected:
    virtual ~IViewWall() = default;
};
