#include "CQuilletCtrl.h"

#include <algorithm>
#include <cctype>

#include "AnsiText.h"
#include "Diagnostics.h"
#include "ISeekInterruptible.h"
#include "ShapeText.h"

namespace {
const WCHAR kWindowClass[] = u"QuilletCtrlWindow";
const WCHAR kVersion[] = u"1.0.10.20200908";

const char kParameterError[] = "parameter error";
const char kRealPlayError[] = "realplay error";
const char kPlayBackError[] = "play back error";
const char kPreviewSuccess[] = "preview success";
const char kPreviewEof[] = "preview eof";
const char kStreamLost[] = "stream lost";
const char kPlaySpeed[] = "play speed";
const char kSeekTimeError[] = "seek time error";

const char* RecordErrorText(int error) {
    switch (error) {
    case RecordErrorUnknownExtension:
        return "unknown extension";
    case RecordErrorNotWritable:
        return "path not writable";
    case RecordErrorDiskFull:
        return "disk full";
    case RecordErrorCodec:
        return "codec the container cannot hold";
    default:
        return "write failed";
    }
}

const char* CaptureResultText(enCaptureResult result) {
    switch (result) {
    case CaptureNoPicture:
        return "no picture yet";
    case CaptureUnknownExtension:
        return "unknown extension";
    case CaptureNotWritable:
        return "path not writable";
    case CaptureDiskFull:
        return "disk full";
    default:
        return "write failed";
    }
}

bool RegisterControlClass(WNDPROC proc) {
    static const bool registered = [proc] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
        wc.lpszClassName = kWindowClass;
        return RegisterClassExW(&wc) != 0;
    }();
    return registered;
}
}  // namespace

CQuilletCtrl::CQuilletCtrl(std::unique_ptr<IControlFactory> factory) : m_factory(std::move(factory)) {}

CQuilletCtrl::~CQuilletCtrl() { DestroyControlWindow(); }

HWND CQuilletCtrl::CreateControlWindow(HWND parent, const RECT& rect) {
    if (m_hWnd || !RegisterControlClass(&CQuilletCtrl::WindowProc)) return nullptr;
    // WindowProc stores m_hWnd as soon as the first message arrives, so the
    // WM_CREATE handler already has it.
    HWND hwnd = CreateWindowExW(0, kWindowClass, u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, parent, nullptr,
                                GetModuleHandleW(nullptr), this);
    return hwnd;
}

void CQuilletCtrl::DestroyControlWindow() {
    if (m_hWnd) DestroyWindow(m_hWnd);
}

LRESULT CALLBACK CQuilletCtrl::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CQuilletCtrl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self && (msg == WM_NCCREATE || msg == WM_CREATE)) {
        self = static_cast<CQuilletCtrl*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->m_hWnd = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);

    switch (msg) {
    case WM_CREATE:
        return self->OnCreate();
    case WM_SIZE:
        return self->OnSize(lParam);
    case WM_DESTROY:
        return self->OnDestroy();
    case WM_PLAY_NOTIFY:
        return self->OnPlayNotify(wParam, lParam);
    case WM_SHAPE_NOTIFY:
        return self->OnShapeNotify(wParam);
    case WM_ZOOM_NOTIFY:
        return self->OnZoomNotify(wParam, lParam);
    case WM_RECORD_NOTIFY:
        return self->OnRecordNotify(static_cast<uint32_t>(lParam));
    case WM_NCDESTROY:
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->m_hWnd = nullptr;
        break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// ---- window messages -------------------------------------------------------

LRESULT CQuilletCtrl::OnCreate() {
    if (m_videoWnd) return 0;
    std::unique_ptr<IVideoWindow> videoWnd = m_factory->CreateVideoWindow();
    if (!videoWnd) return 0;
    videoWnd->SetNotifyWindow(m_hWnd);
    HWND child = videoWnd->CreateChild(m_hWnd);
    if (!child) return 0;
    videoWnd->SetZoomMode(m_zoomMode);
    ShowWindow(child, SW_SHOWNORMAL);
    // Cover the client area now; later WM_SIZE messages keep it covered.
    RECT client{};
    GetClientRect(m_hWnd, &client);
    MoveWindow(child, 0, 0, client.right - client.left, client.bottom - client.top, TRUE);
    m_videoWnd = std::move(videoWnd);
    return 0;
}

LRESULT CQuilletCtrl::OnSize(LPARAM lParam) {
    if (m_videoWnd) MoveWindow(m_videoWnd->GetHwnd(), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
    return 0;
}

LRESULT CQuilletCtrl::OnDestroy() {
    if (m_videoWnd) {
        HWND child = m_videoWnd->GetHwnd();
        if (child) DestroyWindow(child);
        m_videoWnd.reset();
    }
    RetireRun();
    return 0;
}

void CQuilletCtrl::OnRunNotice(uint32_t serial, WPARAM code, LPARAM value) {
    // A notice of a run that is over (replaced, stopped, ended) is dropped.
    if (m_run && m_run->serial == serial) OnPlayNotify(code, value, true);
}

void CQuilletCtrl::OnRunStarted(uint32_t serial) {
    if (!m_run || m_run->serial != serial || m_run->stage != AdapterRun::STAGE_STARTING) return;
    int result;
    {
        std::lock_guard<std::mutex> lock(m_run->m_lock);
        result = m_run->startResult;
    }
    m_run->stage = AdapterRun::STAGE_OWNED;
    if (result == 0) {
        m_adapter = m_run->adapter.get();
        return;
    }
    const enPlayMode mode = m_run->mode;
    const std::string refusal = m_run->adapter ? m_run->adapter->TlsRefusal() : std::string();
    ResetAndNotify(NOTIFY_START_FAILED);
    if (!refusal.empty()) FireEvent(EVENT_TLS_REFUSED, 0, refusal);
    FireEvent(EVENT_ERROR, 0,
              mode == MODE_REALPLAY   ? kRealPlayError
              : mode == MODE_PLAYBACK ? kPlayBackError
                                      : kParameterError);
}

void CQuilletCtrl::OnRunSeeked(uint32_t serial) {
    if (!m_run || m_run->serial != serial || m_run->stage != AdapterRun::STAGE_SEEKING) return;
    m_run->stage = AdapterRun::STAGE_OWNED;
    if (m_run->waitingSeekMs) {
        // Toggles that came after the latest seek wait for that one.
        const int positionMs = *m_run->waitingSeekMs;
        m_run->waitingSeekMs.reset();
        OnPlayNotify(NOTIFY_SEEK, positionMs);
    } else if (m_run->waitingToggle) {
        m_run->waitingToggle = false;
        OnPlayNotify(NOTIFY_PLAY_PAUSE, 0);
    }
}

void CQuilletCtrl::SeekRun(int positionMs) {
    if (m_adapter->CheckPaused() == 0) {
        m_adapter->TogglePause();
        if (m_videoWnd) m_videoWnd->SetPlayState(false);
    }
    if (m_run->mode == MODE_VOD) {
        m_adapter->Seek(positionMs);
        return;
    }
    // A device restarts its playback over the network.
    m_run->stage = AdapterRun::STAGE_SEEKING;
    m_workers.Seek(m_run, positionMs);
}

LRESULT CQuilletCtrl::OnPlayNotify(WPARAM code, LPARAM lParam, bool fromRun) {
    // Values travel as signed 32-bit numbers (durations are posted as their
    // low 32 bits).
    const int value = static_cast<int32_t>(lParam);
    switch (code) {
    case NOTIFY_CONNECTING:
        if (m_videoWnd) m_videoWnd->SetViewState(VIEW_CONNECTING);
        break;
    case NOTIFY_FIRST_FRAME:
        if (!m_videoWnd) break;
        m_videoWnd->SetPlayState(false);
        m_videoWnd->SetViewState(VIEW_PLAYING);
        if (value > 0) {
            std::string beginTime;
            if (m_playMode == MODE_PLAYBACK) m_params.Get(PARAM_BEGINTIME, beginTime);
            m_videoWnd->StartProgress(value, beginTime);
        }
        FireEvent(EVENT_PREVIEW_SUCCESS, 0, kPreviewSuccess);
        break;
    case NOTIFY_PLAY_PAUSE:
        if (!m_videoWnd) break;
        if (m_videoWnd->GetViewState() == VIEW_ENDED) {
            RestartLastRun();
        } else if (m_adapter && m_videoWnd->GetViewState() != VIEW_FAILED) {
            // A failed run is restarted with the retry button only: toggling
            // its dead source would show it as playing.
            if (m_run->stage == AdapterRun::STAGE_SEEKING) {
                m_run->waitingToggle = !m_run->waitingToggle;
                break;
            }
            m_adapter->TogglePause();
            m_videoWnd->SetViewState(m_adapter->CheckPaused() == 0 ? VIEW_PAUSED : VIEW_PLAYING);
        }
        break;
    case NOTIFY_RETRY:
        RestartLastRun();
        break;
    case NOTIFY_PROGRESS:
        if (m_videoWnd) m_videoWnd->SetProgress(value);
        break;
    case NOTIFY_END:
        // The adapter's own end ends its run. The control's end notice (a
        // stop's) comes after its run is already over, perhaps behind the
        // start of the next one, which it must leave alone.
        if (fromRun) RetireRun();
        if (m_videoWnd) {
            m_videoWnd->SetViewState(VIEW_ENDED);
            m_videoWnd->EndProgress(value);
        }
        FireEvent(EVENT_PREVIEW_EOF, 0, kPreviewEof);
        break;
    case NOTIFY_SEEK:
        if (!m_adapter) break;
        if (m_run->stage == AdapterRun::STAGE_SEEKING) {
            // The seek resumes the run anyway: toggles before it are void.
            m_run->waitingSeekMs = value;
            m_run->waitingToggle = false;
            break;
        }
        SeekRun(value);
        break;
    case NOTIFY_REDRAW:
        if (m_adapter) m_adapter->Redraw();
        break;
    case NOTIFY_START_FAILED:
        if (m_videoWnd) m_videoWnd->SetViewState(VIEW_FAILED);
        // A failed start has deleted its adapter before it posted; an adapter
        // that is still here lost its stream for good. A host that manages
        // many views learns which one died.
        if (m_adapter) FireEvent(EVENT_ERROR, 0, kStreamLost);
        break;
    case NOTIFY_PICTURE_REFUSED: {
        if (!m_adapter) break;  // its run is over
        const uint32_t size = static_cast<uint32_t>(value);
        FireEvent(EVENT_PICTURE_REFUSED, 0,
                  "picture too large: " + std::to_string(size >> 16) + "x" + std::to_string(size & 0xFFFF));
        break;
    }
    case NOTIFY_PARAMETER_ERROR:
    case NOTIFY_SIGNAL_LOST:
        // A lost live stream shows the signal-lost picture with the retry
        // button while its source reconnects; its next picture posts 881.
        if (m_videoWnd) m_videoWnd->SetViewState(VIEW_FAILED);
        break;
    default:
        break;
    }
    return 0;
}

LRESULT CQuilletCtrl::OnShapeNotify(WPARAM finished) {
    if (!m_adapter || !m_videoWnd) return 0;
    std::vector<POINT> points;
    m_videoWnd->GetShapePoints(points);
    if (finished == 1 && points.size() < 4) {
        m_videoWnd->ClearShapePoints();
        return 0;
    }
    const ViewPlacement placement = CurrentPlacement();
    if (!placement.Valid()) {
        // The window shrank to nothing after the points were posted (or no
        // picture came yet): there is no scale, so an open line is left as it
        // is and a closed shape dropped.
        if (finished == 1) m_videoWnd->ClearShapePoints();
        return 0;
    }
    // Through the aspect mode and the zoom: the shape is in picture pixels.
    PointList scaled;
    scaled.reserve(points.size());
    for (const POINT& p : points)
        scaled.push_back(ClientToVideo(placement, p));
    if (finished != 1) {
        m_adapter->SetDrawingLine(scaled);
        return 0;
    }
    m_adapter->SetDrawingLine(PointList());
    m_adapter->AddShape(scaled);
    m_videoWnd->ClearShapePoints();
    FireEvent(EVENT_SHAPE, 0, FormatShapeText(scaled));
    return 0;
}

// ---- run control -----------------------------------------------------------

void CQuilletCtrl::RetireRun() {
    EndRecording();
    m_adapter = nullptr;
    if (!m_run) return;
    std::shared_ptr<AdapterRun> run = std::move(m_run);
    if (run->stage == AdapterRun::STAGE_NEW) {
        // Never started: nothing to wait for.
        run->adapter.reset();
        if (run->noticeWnd) DestroyWindow(run->noticeWnd);
    } else if (run->stage == AdapterRun::STAGE_SEEKING) {
        // A device seek waits for the recorder on the run's worker: it gives
        // up, so the end queued behind it follows at once.
        if (auto* interruptible = dynamic_cast<ISeekInterruptible*>(run->adapter.get()))
            interruptible->InterruptSeek();
        m_workers.End(run);
    } else if (run->stage != AdapterRun::STAGE_STARTING) {
        m_workers.End(run);
    } else {
        m_workers.Cancel(run);
    }
}

void CQuilletCtrl::ResetAndNotify(int code) {
    RetireRun();
    if (m_videoWnd) {
        m_videoWnd->HideBar();
        m_videoWnd->SetDrawMode(DrawModeNone);
    }
    // Without a window there is nobody to tell (a null handle would post to
    // the thread's queue).
    if (m_hWnd) PostMessageW(m_hWnd, WM_PLAY_NOTIFY, code, 0);
}

bool CQuilletCtrl::DeviceAdapterKind(enAdapterKind& kind) {
    std::string devType;
    if (m_params.Get(PARAM_DEVTYPE, devType) != 0 || devType.empty()) {
        LogInfo("CQuilletCtrl::Start(), refused: no \"devtype\"");
        return false;
    }
    std::transform(devType.begin(), devType.end(), devType.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    if (devType == "hik") {
        kind = ADAPTER_HIK;
    } else if (devType == "dahua") {
        kind = ADAPTER_DAHUA;
    } else {
        LogInfo("CQuilletCtrl::Start(), refused: unknown \"devtype\"");
        return false;
    }
    return true;
}

HRESULT CQuilletCtrl::StartRun(enPlayMode mode) {
    AutoLock lock(m_lock);
    // Without the video window there is nothing to render into or to show a
    // state in: the start is refused and nothing changes.
    if (!m_videoWnd || !m_hWnd) {
        LogInfo("CQuilletCtrl::Start(), refused: the control has no window yet");
        return S_FALSE;
    }
    // Refused only while a run is playing; after a stop the view still shows
    // the stopped run until its end notice is handled, and a new start may
    // follow at once.
    const int state = m_videoWnd->GetViewState();
    if ((state == VIEW_PLAYING || state == VIEW_PAUSED) && m_run) {
        LogInfo("CQuilletCtrl::Start(), refused: a run is playing; stop it first");
        return S_FALSE;
    }

    m_playMode = mode;
    ResetAndNotify(NOTIFY_CONNECTING);
    enAdapterKind kind = ADAPTER_VOD;
    if (mode != MODE_VOD && !DeviceAdapterKind(kind)) {
        ResetAndNotify(NOTIFY_PARAMETER_ERROR);
        FireEvent(EVENT_ERROR, 0, kParameterError);
        return S_FALSE;
    }

    const bool playback = mode == MODE_PLAYBACK;
    const char* startError = mode == MODE_REALPLAY   ? kRealPlayError
                             : mode == MODE_PLAYBACK ? kPlayBackError
                                                     : kParameterError;
    m_run = std::make_shared<AdapterRun>(++m_lastRunSerial, m_params, mode);
    m_run->noticeWnd = RunNoticeWindow::Create(m_hWnd, m_run->serial, this);
    if (m_run->noticeWnd) m_run->adapter = m_factory->CreateAdapter(kind, &m_run->params, m_run->noticeWnd);
    // A new run shows another picture: the whole of it, in the aspect mode.
    m_view.Reset();
    if (m_run->adapter) {
        m_run->adapter->SetView(m_view.AspectMode(), m_view.Zoom());
        m_run->adapter->SetSoundVolume(m_volume);
        m_run->adapter->SetSound(m_soundOn);
    }
    // An adapter kind that is not available is reported as a failed start.
    if (!m_run->adapter) {
        ResetAndNotify(NOTIFY_START_FAILED);
        FireEvent(EVENT_ERROR, 0, startError);
        return S_FALSE;
    }
    if (m_run->adapter->CheckParameters(playback) != 0) {
        ResetAndNotify(NOTIFY_PARAMETER_ERROR);
        FireEvent(EVENT_ERROR, 0, kParameterError);
        return S_FALSE;
    }
    // The start (login, opening, playback request) goes to the starter
    // thread; its outcome comes back through the run's notice window.
    m_run->stage = AdapterRun::STAGE_STARTING;
    m_workers.Start(m_run, m_videoWnd->GetHwnd());
    return S_OK;
}

HRESULT CQuilletCtrl::StopRun() {
    AutoLock lock(m_lock);
    ResetAndNotify(NOTIFY_END);
    return S_OK;
}

void CQuilletCtrl::RestartLastRun() {
    // Through the host's own methods, with their gate, lock and events; the
    // result is not needed (a failure has reported itself).
    switch (m_playMode) {
    case MODE_REALPLAY:
        RealPlay();
        break;
    case MODE_PLAYBACK:
        PlayBack();
        break;
    case MODE_VOD:
        PlayVod();
        break;
    default:
        break;
    }
}

void CQuilletCtrl::FireEvent(LONG eventType, LONG eventValue, const std::string& desc) {
    BSTR text = AnsiToBstr(desc);
    // Out of memory: the event cannot be delivered and is dropped.
    if (!text) return;
    Fire_EventAction(eventType, eventValue, text);
    SysFreeString(text);
}

// ---- IQuilletCtrl ----------------------------------------------------------

HRESULT CQuilletCtrl::PushParameter(BSTR key, BSTR value) {
    AutoLock lock(m_lock);
    if (!key || !value) return S_FALSE;
    std::string narrowKey, narrowValue;
    if (!BstrToAnsi(key, narrowKey) || !BstrToAnsi(value, narrowValue)) return S_FALSE;
    try {
        m_params.Set(narrowKey, narrowValue);
    } catch (const std::bad_alloc&) {
        return S_FALSE;
    }
    return S_OK;
}

HRESULT CQuilletCtrl::RealPlay() { return StartRun(MODE_REALPLAY); }
HRESULT CQuilletCtrl::PlayBack() { return StartRun(MODE_PLAYBACK); }
HRESULT CQuilletCtrl::PlayVod() { return StartRun(MODE_VOD); }
HRESULT CQuilletCtrl::StopRealPlay() { return StopRun(); }
HRESULT CQuilletCtrl::StopPlayBack() { return StopRun(); }
HRESULT CQuilletCtrl::StopPlayVod() { return StopRun(); }

bool CQuilletCtrl::VideoShown() const {
    if (!m_videoWnd) return false;
    const int state = m_videoWnd->GetViewState();
    return state == VIEW_PLAYING || state == VIEW_PAUSED;
}

HRESULT CQuilletCtrl::VideoSize(LONG* out, bool width) {
    if (!out) return S_FALSE;
    *out = 0;
    AutoLock lock(m_lock);
    if (!VideoShown() || !m_adapter) return S_FALSE;
    *out = width ? m_adapter->GetVideoWidth() : m_adapter->GetVideoHeight();
    return S_OK;
}

HRESULT CQuilletCtrl::VideoWidth(LONG* width) { return VideoSize(width, true); }
HRESULT CQuilletCtrl::VideoHeight(LONG* height) { return VideoSize(height, false); }

HRESULT CQuilletCtrl::SetDrawModeGated(int drawMode) {
    AutoLock lock(m_lock);
    if (!VideoShown()) return S_FALSE;
    m_videoWnd->SetDrawMode(drawMode);
    return S_OK;
}

HRESULT CQuilletCtrl::DrawRect1() { return SetDrawModeGated(DrawModeRect); }
HRESULT CQuilletCtrl::DrawRect() { return SetDrawModeGated(DrawModeQuad); }
HRESULT CQuilletCtrl::DrawPolygon() { return SetDrawModeGated(DrawModePolygon); }
HRESULT CQuilletCtrl::StopDraw() { return SetDrawModeGated(DrawModeNone); }

HRESULT CQuilletCtrl::ClearShape() {
    AutoLock lock(m_lock);
    if (!VideoShown()) return S_FALSE;
    m_videoWnd->ClearShapePoints();
    if (m_adapter) m_adapter->ClearShapes();
    return S_OK;
}

HRESULT CQuilletCtrl::PushMultiShape(BSTR shapes) {
    AutoLock lock(m_lock);
    if (!shapes || !VideoShown()) return S_FALSE;
    std::string text;
    if (!BstrToAnsi(shapes, text)) return S_OK;
    // All at once: the renderer rebuilds its shape layer once per call.
    if (m_adapter) m_adapter->AddShapes(ParseMultiShape(text));
    return S_OK;
}

HRESULT CQuilletCtrl::CapturePicture(BSTR path) {
    AutoLock lock(m_lock);
    std::string narrowPath;
    enCaptureResult result = CaptureNotWritable;
    if (path && BstrToAnsi(path, narrowPath) && !narrowPath.empty())
        result = m_adapter ? m_adapter->CapturePicture(narrowPath) : CaptureNoPicture;
    if (result == CaptureWritten) {
        FireEvent(EVENT_SNAPSHOT, 0, narrowPath);
        return S_OK;
    }
    FireEvent(EVENT_SNAPSHOT, -1, CaptureResultText(result));
    return S_FALSE;
}

HRESULT CQuilletCtrl::StartRecord(BSTR path) {
    AutoLock lock(m_lock);
    if (m_record || !m_adapter || !VideoShown() || !m_hWnd) return S_FALSE;
    std::string narrowPath;
    auto session = std::make_unique<RecordSession>(++m_lastRecordSerial, m_hWnd);
    const int error = path && BstrToAnsi(path, narrowPath) && !narrowPath.empty() ? session->Start(narrowPath)
                                                                                  : RecordErrorNotWritable;
    if (error != RecordErrorNone) {
        FireEvent(EVENT_RECORD_FAILED, -1, RecordErrorText(error));
        return S_FALSE;
    }
    m_adapter->SetRecordTap(session->Recorder());
    m_record = std::move(session);
    return S_OK;
}

HRESULT CQuilletCtrl::StopRecord() {
    AutoLock lock(m_lock);
    if (!m_record) return S_FALSE;
    EndRecording();
    return S_OK;
}

void CQuilletCtrl::EndRecording() {
    if (!m_record) return;
    if (m_adapter) m_adapter->SetRecordTap(nullptr);
    m_record->Stop();
    m_finishingRecords.push_back(std::move(m_record));
}

LRESULT CQuilletCtrl::OnRecordNotify(uint32_t serial) {
    RecordSession* session = m_record && m_record->Serial() == serial ? m_record.get() : nullptr;
    for (const auto& finishing : m_finishingRecords)
        if (finishing->Serial() == serial) session = finishing.get();
    if (!session) return 0;
    bool over = false;
    for (const RecordNotice& notice : session->TakeNotices()) {
        switch (notice.event) {
        case RecordEventStarted:
            FireEvent(EVENT_RECORD_STARTED, 0, notice.path);
            break;
        case RecordEventNextFile:
            FireEvent(EVENT_RECORD_NEXT_FILE, notice.value, notice.path);
            break;
        case RecordEventStopped:
            over = true;
            FireEvent(EVENT_RECORD_STOPPED, notice.value, notice.path);
            break;
        default:
            over = true;
            FireEvent(EVENT_RECORD_FAILED, -1, RecordErrorText(notice.value));
            break;
        }
    }
    if (!over) return 0;
    // Its writer thread has nothing left to write: the session goes now.
    if (session == m_record.get()) EndRecording();
    m_finishingRecords.erase(std::remove_if(m_finishingRecords.begin(), m_finishingRecords.end(),
                                            [&](const std::unique_ptr<RecordSession>& s) { return s.get() == session; }),
                             m_finishingRecords.end());
    return 0;
}

// ---- zoom and aspect ---------------------------------------------------------

ViewPlacement CQuilletCtrl::CurrentPlacement() const {
    if (!m_adapter || !m_videoWnd) return ViewPlacement();
    RECT client{};
    GetClientRect(m_videoWnd->GetHwnd(), &client);
    const int vw = m_adapter->GetVideoWidth(), vh = m_adapter->GetVideoHeight();
    return m_view.Placement(vw, vh, client);
}

void CQuilletCtrl::ApplyView(bool zoomChanged) {
    if (m_adapter) {
        m_adapter->SetView(m_view.AspectMode(), m_view.Zoom());
        m_adapter->Redraw();
    }
    if (zoomChanged && m_adapter)
        FireEvent(EVENT_ZOOM, m_view.Zoomed() ? 1 : 0,
                  m_view.ShownText(m_adapter->GetVideoWidth(), m_adapter->GetVideoHeight()));
}

LRESULT CQuilletCtrl::OnZoomNotify(WPARAM wParam, LPARAM lParam) {
    const ViewPlacement placement = CurrentPlacement();
    if (!placement.Valid() || !m_zoomMode) return 0;
    const int vw = m_adapter->GetVideoWidth(), vh = m_adapter->GetVideoHeight();
    POINT anchor{}, corner{};
    m_videoWnd->GetZoomDrag(anchor, corner);
    switch (LOWORD(wParam)) {
    case ZOOM_DRAGGING: {
        // The rectangle being dragged, drawn as the open line.
        PointList outline;
        for (POINT p : {anchor, POINT{corner.x, anchor.y}, corner, POINT{anchor.x, corner.y}, anchor})
            outline.push_back(ClientToVideo(placement, p));
        m_adapter->SetDrawingLine(outline);
        if (m_adapter->CheckPaused() == 0) m_adapter->Redraw();
        break;
    }
    case ZOOM_DRAGGED: {
        m_adapter->DropDrawingLine();
        const bool changed = m_view.ZoomToClientRect(placement, anchor, corner, vw, vh);
        ApplyView(changed);
        break;
    }
    case ZOOM_WHEEL: {
        const POINT at{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        if (m_view.ZoomByWheel(placement, at, static_cast<SHORT>(HIWORD(wParam)), vw, vh)) ApplyView(true);
        break;
    }
    case ZOOM_RESET:
        if (m_view.Reset()) ApplyView(true);
        break;
    default:
        break;
    }
    return 0;
}

HRESULT CQuilletCtrl::SetZoomMode(LONG mode) {
    AutoLock lock(m_lock);
    if (mode != 0 && mode != 1) return S_FALSE;
    m_zoomMode = mode == 1;
    // A drag cut short leaves no rectangle behind.
    if (m_videoWnd && m_videoWnd->SetZoomMode(m_zoomMode) && m_adapter) {
        m_adapter->DropDrawingLine();
        m_adapter->Redraw();
    }
    return S_OK;
}

HRESULT CQuilletCtrl::ResetZoom() {
    AutoLock lock(m_lock);
    if (m_view.Reset()) ApplyView(true);
    return S_OK;
}

HRESULT CQuilletCtrl::SetAspectMode(LONG mode) {
    AutoLock lock(m_lock);
    if (!m_view.SetAspectMode(static_cast<int>(mode))) return S_FALSE;
    ApplyView(false);
    return S_OK;
}

HRESULT CQuilletCtrl::OpenSound() {
    AutoLock lock(m_lock);
    if (!m_factory->OpenSoundOutput()) {
        FireEvent(EVENT_SOUND, -1, "no audio device");
        return S_FALSE;
    }
    m_soundOn = true;
    if (m_run && m_run->adapter) m_run->adapter->SetSound(true);
    FireEvent(EVENT_SOUND, 0, "sound opened");
    return S_OK;
}

HRESULT CQuilletCtrl::CloseSound() {
    AutoLock lock(m_lock);
    m_soundOn = false;
    if (m_run && m_run->adapter) m_run->adapter->SetSound(false);
    return S_OK;
}

HRESULT CQuilletCtrl::SetVolume(LONG volume) {
    AutoLock lock(m_lock);
    if (volume < 0 || volume > 100) return S_FALSE;
    m_volume = static_cast<int>(volume);
    if (m_run && m_run->adapter) m_run->adapter->SetSoundVolume(m_volume);
    return S_OK;
}

HRESULT CQuilletCtrl::GetVolume(LONG* volume) {
    if (!volume) return S_FALSE;
    AutoLock lock(m_lock);
    *volume = m_volume;
    return S_OK;
}

HRESULT CQuilletCtrl::GetVersion(BSTR* version) {
    if (!version) return S_FALSE;
    *version = SysAllocString(kVersion);
    return *version ? S_OK : S_FALSE;
}

// ---- review playback -------------------------------------------------------

bool CQuilletCtrl::ReviewableRun() const { return VideoShown() && m_adapter && m_adapter->DurationMs() > 0; }

HRESULT CQuilletCtrl::SetPlaySpeed(LONG step) {
    AutoLock lock(m_lock);
    // A device seek on its worker holds the source: refused, never waited for.
    if (!ReviewableRun() || m_run->stage != AdapterRun::STAGE_OWNED) return S_FALSE;
    const int before = m_adapter->GetPlaySpeed();
    if (m_adapter->SetPlaySpeed(static_cast<int>(step)) != 0) return S_FALSE;
    if (step != before) FireEvent(EVENT_PLAY_SPEED, step, kPlaySpeed);
    return S_OK;
}

HRESULT CQuilletCtrl::GetPlaySpeed(LONG* step) {
    if (!step) return S_FALSE;
    *step = 0;
    AutoLock lock(m_lock);
    if (!ReviewableRun()) return S_FALSE;
    *step = m_adapter->GetPlaySpeed();
    return S_OK;
}

HRESULT CQuilletCtrl::StepGated(bool back) {
    AutoLock lock(m_lock);
    if (!ReviewableRun() || m_videoWnd->GetViewState() != VIEW_PAUSED || m_run->stage != AdapterRun::STAGE_OWNED)
        return S_FALSE;
    return m_adapter->StepFrame(back) == 0 ? S_OK : S_FALSE;
}

HRESULT CQuilletCtrl::StepFrame() { return StepGated(false); }
HRESULT CQuilletCtrl::StepFrameBack() { return StepGated(true); }

HRESULT CQuilletCtrl::SeekTo(LONG positionMs) {
    AutoLock lock(m_lock);
    if (!ReviewableRun() || positionMs < 0) return S_FALSE;
    // The bar's own seek, with its end rule: the bar shows the target at once.
    m_videoWnd->SetProgress(static_cast<int>(positionMs));
    OnPlayNotify(NOTIFY_SEEK, static_cast<LPARAM>(positionMs));
    return S_OK;
}

HRESULT CQuilletCtrl::SeekToTime(BSTR wallClock) {
    AutoLock lock(m_lock);
    if (!wallClock || !ReviewableRun() || m_run->mode != MODE_PLAYBACK) return S_FALSE;
    std::string text;
    int positionMs = 0;
    if (!BstrToAnsi(wallClock, text)) return S_FALSE;
    if (m_adapter->TimeToPosition(text.c_str(), &positionMs) != 0) {
        FireEvent(EVENT_SEEK_TIME_ERROR, 0, kSeekTimeError);
        return S_FALSE;
    }
    m_videoWnd->SetProgress(positionMs);
    OnPlayNotify(NOTIFY_SEEK, static_cast<LPARAM>(positionMs));
    return S_OK;
}
