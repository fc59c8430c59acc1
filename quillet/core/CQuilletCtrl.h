#pragma once
// The object the host talks to: it stores parameters, starts and stops one
// run at a time through an adapter, turns the notices posted to its window
// into view states of the video window and into EventAction events.
//
// Threads: every method, the control's window and its message handlers run
// on the host's thread (the one that created the window). Other threads only
// post WM_PLAY_NOTIFY to the window. The methods hold m_lock (recursive, so a
// restart from inside a notice handler takes it again); the handlers take no
// lock.
//
// Ownership: the control owns the parameters for its whole life, the video
// window from its own window's WM_CREATE to its WM_DESTROY, and at most one
// adapter, from a start to the next start, stop, end notice or WM_DESTROY.
#include <memory>
#include <string>

#include <windows.h>

#include "CProxy_IQuilletCtrlEvents.h"
#include "CritSec.h"
#include "IControlFactory.h"
#include "Parameter.h"
#include "PlayNotify.h"

class CQuilletCtrl : public CProxy_IQuilletCtrlEvents {
public:
    // factory makes the adapters and the video window (IControlFactory::CreateDefault
    // for the real ones).
    explicit CQuilletCtrl(std::unique_ptr<IControlFactory> factory);
    ~CQuilletCtrl() override;
    CQuilletCtrl(const CQuilletCtrl&) = delete;
    CQuilletCtrl& operator=(const CQuilletCtrl&) = delete;

    // The control's own window, a child of parent covering rect (what the
    // container's in-place activation makes); null on failure or when it
    // already exists. Its WM_CREATE makes the video window.
    HWND CreateControlWindow(HWND parent, const RECT& rect);
    // Destroys the control's window (and with it the video window and any
    // adapter).
    void DestroyControlWindow();
    HWND GetHwnd() const { return m_hWnd; }

    // IQuilletCtrl. Only S_OK or S_FALSE are returned; failures reach the
    // host as EventAction events and view states.
    HRESULT PushParameter(BSTR key, BSTR value);
    HRESULT RealPlay();
    HRESULT StopRealPlay();
    HRESULT PlayBack();
    HRESULT StopPlayBack();
    HRESULT PlayVod();
    HRESULT StopPlayVod();
    HRESULT VideoWidth(LONG* width);
    HRESULT VideoHeight(LONG* height);
    HRESULT DrawRect1();
    HRESULT DrawRect();
    HRESULT DrawPolygon();
    HRESULT StopDraw();
    HRESULT ClearShape();
    HRESULT PushMultiShape(BSTR shapes);
    HRESULT GetVersion(BSTR* version);

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT OnCreate();
    LRESULT OnSize(LPARAM lParam);
    LRESULT OnDestroy();
    LRESULT OnPlayNotify(WPARAM code, LPARAM lParam);
    LRESULT OnShapeNotify(WPARAM finished);

    HRESULT StartRun(enPlayMode mode);
    HRESULT StopRun();
    void RestartLastRun();
    bool CreateDeviceAdapter();
    void ResetAndNotify(int code);
    void DeleteAdapter();
    // Ends the current run through the adapter's own stop (EndPlayBack for a
    // playback, EndRealPlay otherwise), then deletes the adapter.
    void EndAdapter();
    void DiscardQueuedNotices();
    void FireEvent(LONG eventType, LONG eventValue, const std::string& desc);
    bool VideoShown() const;
    HRESULT VideoSize(LONG* out, bool width);
    HRESULT SetDrawModeGated(int drawMode);

    int m_playMode = MODE_NONE;                // the last kind of run; never reset
    std::unique_ptr<IVideoWindow> m_videoWnd;  // null before WM_CREATE and after WM_DESTROY
    std::unique_ptr<IAdapter> m_adapter;       // the current run's source; null when none
    enPlayMode m_adapterMode = MODE_NONE;      // the mode m_adapter was started in
    CritSec m_lock;                            // serialises the IQuilletCtrl methods
    Parameter m_params;
    std::unique_ptr<IControlFactory> m_factory;
    HWND m_hWnd = nullptr;  // the control's window, target of every notice
};
