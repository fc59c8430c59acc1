#pragma once
// The object the host talks to: it stores parameters, starts and stops one
// run at a time through an adapter, turns the notices posted to its window
// into view states of the video window and into EventAction events.
//
// Threads: every method, the control's window and its message handlers run
// on the host's thread (the one that created the window), and none of them
// waits for the network: an adapter's start runs on a starter thread, a
// device playback's seek and every end on a worker thread (AdapterWorkers). Other threads only post: the
// adapter its notices to its run's notice window (RunNoticeWindow), the
// workers the start's outcome and a seek's return. While a device seek runs,
// pause toggles and further seeks of its run wait for its return (the
// latest seek only). The methods hold m_lock (recursive, so a
// restart from inside a notice handler takes it again); the handlers take no
// lock.
//
// Ownership: the control owns the parameters for its whole life, the video
// window from its own window's WM_CREATE to its WM_DESTROY, and at most one
// current run (m_run), from a start to the next start, stop, end notice or
// WM_DESTROY; a retired run's adapter is ended and deleted by a worker.
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "AdapterRun.h"
#include "AdapterWorkers.h"
#include "CProxy_IQuilletCtrlEvents.h"
#include "CritSec.h"
#include "IControlFactory.h"
#include "Parameter.h"
#include "RecordSession.h"
#include "PlayNotify.h"
#include "RunNoticeWindow.h"
#include "ViewZoom.h"

class CQuilletCtrl : public CProxy_IQuilletCtrlEvents, private RunNoticeCallback {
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
    // True while an adapter is being started or ended off this thread, or a
    // start's outcome waits in the message queue. A host that must know
    // everything has settled (tests, a clean shutdown) pumps messages until
    // this turns false.
    bool WorkPending() const { return m_workers.Busy() || (m_run && m_run->stage == AdapterRun::STAGE_STARTING); }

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
    // The picture the view shows now, at its decoded size, to a PNG, JPEG or
    // BMP file by the path's extension: S_OK with EventAction(20, 0, path)
    // once written; S_FALSE with EventAction(20, -1, why) otherwise.
    HRESULT CapturePicture(BSTR path);
    // Records the run's compressed video as it arrives to a fragmented MP4
    // (.mp4) or Matroska (.mkv) file: S_OK once the file is made (events 21
    // when its first key frame is written, 24 for each next file, 22 at the
    // end with its duration, 23 with the reason when it fails); S_FALSE with
    // event 23 when the file cannot be made, and S_FALSE without an event
    // when no video is shown or a recording runs already. The run's end ends
    // its recording.
    HRESULT StartRecord(BSTR path);
    // Ends the recording; S_FALSE when none runs. The file is finished off
    // this thread and event 22 follows.
    HRESULT StopRecord();
    // Zoom mode 1: dragging a rectangle over the video magnifies that part
    // to the window, the wheel zooms around the pointer, a right click goes
    // back to the whole picture (EventAction 25 after each change); 0 ends
    // the mode and keeps the zoom. Drawing modes have the mouse first. S_OK,
    // or S_FALSE for another value.
    HRESULT SetZoomMode(LONG mode);
    // The whole picture again. S_OK (event 25 when it was zoomed).
    HRESULT ResetZoom();
    // 0 stretches the picture over the window (the default), 1 fits it with
    // bars, 2 fills the window cropping its edges; shapes and the mouse
    // follow. S_OK, or S_FALSE for another value.
    HRESULT SetAspectMode(LONG mode);
    // Review playback of a finite run (file, finite URL, device playback);
    // S_FALSE for a live run.
    HRESULT SetPlaySpeed(LONG step);
    HRESULT GetPlaySpeed(LONG* step);
    HRESULT StepFrame();
    HRESULT StepFrameBack();
    HRESULT SeekTo(LONG positionMs);
    HRESULT SeekToTime(BSTR wallClock);
    // The view's sound on, for this run and the ones after it: S_OK with
    // EventAction(40, 0, "sound opened"); S_FALSE with EventAction(40, -1,
    // "no audio device") when the process has no audio output (the view
    // plays silently, and a later call tries again).
    HRESULT OpenSound();
    // The view's sound off. S_OK.
    HRESULT CloseSound();
    // 0 to 100 (the default), linear; kept across runs and while the sound
    // is off. S_OK, or S_FALSE for another value.
    HRESULT SetVolume(LONG volume);
    HRESULT GetVolume(LONG* volume);

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT OnCreate();
    LRESULT OnSize(LPARAM lParam);
    LRESULT OnDestroy();
    // fromRun: posted by the current run's adapter (through its notice
    // window), not by the control itself or the video window.
    LRESULT OnPlayNotify(WPARAM code, LPARAM lParam, bool fromRun = false);
    void OnRunNotice(uint32_t serial, WPARAM code, LPARAM value) override;
    void OnRunStarted(uint32_t serial) override;
    void OnRunSeeked(uint32_t serial) override;
    LRESULT OnShapeNotify(WPARAM finished);
    LRESULT OnRecordNotify(uint32_t serial);
    LRESULT OnZoomNotify(WPARAM wParam, LPARAM lParam);
    // Where the picture of the current run lands in the video window now;
    // not Valid before a picture.
    ViewPlacement CurrentPlacement() const;
    // Hands the framing to the adapter and shows it; zoomChanged fires 25.
    void ApplyView(bool zoomChanged);
    // Takes the recording off the run's source and lets it finish.
    void EndRecording();

    HRESULT StartRun(enPlayMode mode);
    HRESULT StopRun();
    void RestartLastRun();
    // Resumes a paused run, then seeks: a device playback's seek on a worker
    // (its run's seek is then in flight), a URL's here (it only hands the
    // position to its read thread).
    void SeekRun(int positionMs);
    bool DeviceAdapterKind(enAdapterKind& kind);
    void ResetAndNotify(int code);
    // Makes the current run a past one: a launched adapter is cancelled or
    // ended off this thread, one never started is deleted here.
    void RetireRun();
    void FireEvent(LONG eventType, LONG eventValue, const std::string& desc);
    bool VideoShown() const;
    HRESULT VideoSize(LONG* out, bool width);
    HRESULT SetDrawModeGated(int drawMode);
    // Video shown and the run finite (it has a length): the review methods' gate.
    bool ReviewableRun() const;
    HRESULT StepGated(bool back);

    int m_playMode = MODE_NONE;                // the last kind of run; never reset
    std::unique_ptr<IVideoWindow> m_videoWnd;  // null before WM_CREATE and after WM_DESTROY
    std::shared_ptr<AdapterRun> m_run;         // the current run; null when none
    // The current run's adapter once its start's outcome was taken (owned by
    // m_run); null otherwise, also while the start runs.
    IAdapter* m_adapter = nullptr;
    uint32_t m_lastRunSerial = 0;
    CritSec m_lock;  // serialises the IQuilletCtrl methods
    Parameter m_params;
    std::unique_ptr<IControlFactory> m_factory;
    HWND m_hWnd = nullptr;  // the control's window, target of the control's own notices
    // The recording that runs (null when none) and the ones finishing their
    // files, each destroyed once it reported its last event.
    std::unique_ptr<RecordSession> m_record;
    std::vector<std::unique_ptr<RecordSession>> m_finishingRecords;
    uint32_t m_lastRecordSerial = 0;
    ViewZoom m_view;
    bool m_zoomMode = false;
    // The view's sound, handed to every run's adapter at its start.
    bool m_soundOn = false;
    int m_volume = 100;
    // Last: destroyed first, joining the starts and ends still running.
    AdapterWorkers m_workers;
};
