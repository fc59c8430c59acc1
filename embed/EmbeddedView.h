#pragma once
// One embedded view: the control made by its class id through the registry
// and activated in place in a parent window the view owns (an X11 window of
// the host's toolkit wrapped as a window, or an offscreen window), its
// EventAction passed to the host's callback, its methods called by name.
//
// Threads: the host's thread, for every call and every callback.
//
// Ownership: the view owns the control's one reference, its site and sink
// (members, released after the control) and its parent window (destroyed
// last). The host's callbacks are not owned.
#include <quillet/quillet_embed.h>

#include <memory>
#include <string>
#include <vector>

#include <atlbase.h>

#include "ContainerSiteImpl.h"
#include "MethodCall.h"
#include "ViewEventSink.h"

namespace embed {

class EmbeddedView {
public:
    // A view in the X11 window `x11Window`, or null with *error set.
    static std::unique_ptr<EmbeddedView> CreateX11(unsigned long x11Window, std::string* error);
    // An offscreen view handing its pictures to onFrame, or null with *error.
    static std::unique_ptr<EmbeddedView> CreateOffscreen(int width, int height, quillet_frame_cb onFrame, void* user,
                                                         std::string* error);
    ~EmbeddedView();
    EmbeddedView(const EmbeddedView&) = delete;
    EmbeddedView& operator=(const EmbeddedView&) = delete;

    MethodResult Call(const std::string& method, const std::vector<std::string>& args);
    void SetEventCallback(quillet_event_cb callback, void* user) { m_sink.SetCallback(callback, user); }
    // Offscreen views: a new size (0, or -1 when the platform refuses it).
    int Resize(int width, int height);
    // Offscreen views: pointer input in the view's pixels (0 or -1).
    int Pointer(int kind, int x, int y);
    // Offscreen views: wheel notches at (x, y) (0 or -1).
    int Wheel(int x, int y, int notches);
    // X11 views: places the control over the parent's whole client area when
    // the toolkit has resized it.
    void FollowParent();
    bool Offscreen() const { return m_offscreen; }
    // True while one of the host's callbacks of this view runs.
    bool InCallback() const { return m_sink.InCallback() || m_framesInProgress > 0; }
    // From now on no callback of this view reaches the host.
    void Silence();
    // Posts a message to the view's parent so the wakeup descriptor turns
    // readable (a destroy waiting for a callback to return is then done).
    void Wake() const;

private:
    EmbeddedView() = default;
    // Makes the control and activates it in m_parent (width x height).
    bool Activate(int width, int height, std::string* error);
    void Place(int width, int height);
    static void OnFrame(void* user, const unsigned char* bgra, int stride, int width, int height, int dirtyX,
                        int dirtyY, int dirtyW, int dirtyH);

    HWND m_parent = nullptr;
    ContainerSiteImpl m_site;
    ViewEventSink m_sink;
    CComPtr<IDispatch> m_ctrl;  // released before the site and the sink
    CComPtr<IConnectionPoint> m_point;
    DWORD m_cookie = 0;
    RECT m_place{};
    bool m_offscreen = false;
    quillet_frame_cb m_frameCallback = nullptr;  // offscreen views, until silenced
    void* m_frameUser = nullptr;
    int m_framesInProgress = 0;
};

}  // namespace embed
