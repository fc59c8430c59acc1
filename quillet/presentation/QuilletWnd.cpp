#include "QuilletWnd.h"

#include <initializer_list>

#include "BarResources.h"
#include "windowsx.h"

namespace {
const UINT_PTR kBarTimerId = 1;
const UINT_PTR kRetryTimerId = 2;
const UINT kTimerPeriodMs = 1000;
const DWORD kPopupStyle = WS_POPUP | WS_VISIBLE;

// Picture of each view state, relative to the module directory; null where
// the renderer paints (playing, paused).
LPCWSTR PictureName(int viewState) {
    switch (viewState) {
    case VIEW_IDLE:
    case VIEW_ENDED:
        return u"res\\bg_default.png";
    case VIEW_CONNECTING:
        return u"res\\bg_connecting.png";
    case VIEW_PLAYING:
    case VIEW_PAUSED:
        return nullptr;
    default:
        return u"res\\bg_signal_lost.png";
    }
}

// Each window of the list that is hidden is shown and made topmost, so the
// bar floats above other windows.
void ShowTopmost(std::initializer_list<HWND> windows) {
    for (HWND hwnd : windows) {
        if (!hwnd || ::IsWindowVisible(hwnd)) continue;
        ShowWindow(hwnd, SW_SHOW);
        SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
    }
}
}  // namespace

QuilletWnd::~QuilletWnd() = default;

HWND QuilletWnd::CreateChild(HWND parent) { return Create(parent, RECT{0, 0, 0, 0}, u"", WS_CHILD | WS_VISIBLE); }

// ---- operations of the control ---------------------------------------------

void QuilletWnd::SetViewState(int viewState) {
    m_viewState = viewState;
    Invalidate(TRUE);
    UpdateRetryButton();
}

void QuilletWnd::SetPlayState(bool paused) { m_playButton.SetPaused(paused); }

void QuilletWnd::StartProgress(int durationMs, const std::string& beginTime) {
    m_slider.SetEnabled(true);
    m_slider.SetRange(0, durationMs, beginTime);
    m_slider.SetPos(0);
    m_playTime.SetDuration(durationMs);
    // The bar itself appears at a later tick, when the cursor is over the window.
    StartTimer(m_barTimer, kBarTimerId);
}

void QuilletWnd::SetProgress(int positionMs) {
    m_slider.SetPos(positionMs);
    m_playTime.SetPos(positionMs);
}

void QuilletWnd::EndProgress(int positionMs) {
    m_playButton.SetPaused(true);
    m_slider.SetPos(positionMs);
    m_playTime.SetPos(positionMs);
}

void QuilletWnd::HideBar() {
    StopTimer(m_barTimer);
    m_slider.ShowWindow(SW_HIDE);
    m_slider.SetPos(0);
    m_slider.SetEnabled(false);
    m_playButton.ShowWindow(SW_HIDE);
    m_playTime.ShowWindow(SW_HIDE);
}

void QuilletWnd::SetDrawMode(int drawMode) {
    m_shapePoints.clear();
    m_drawMode = drawMode;
    if (drawMode == DrawModeNone) return;
    m_slider.ShowWindow(SW_HIDE);
    m_playButton.ShowWindow(SW_HIDE);
    m_playTime.ShowWindow(SW_HIDE);
    m_retryButton.ShowWindow(SW_HIDE);
}

// ---- messages --------------------------------------------------------------

BOOL QuilletWnd::ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (OnZoomMouse(message, wParam, lParam)) {
        result = 0;
        return TRUE;
    }
    switch (message) {
    case WM_CREATE:
        OnCreate();
        break;
    case WM_DESTROY:
        OnDestroy();
        break;
    case WM_SIZE:
        LayoutBar();
        break;
    case WM_ERASEBKGND:
        // While video is shown the window keeps the renderer's last picture
        // until the renderer presents again: erasing to the window colour
        // first would flash between two pictures. Other states erase with
        // the class brush.
        if (!ShowsVideo()) return FALSE;
        result = 1;
        return TRUE;
    case WM_PAINT:
        OnPaint();
        break;
    case WM_TIMER:
        OnTimer(wParam);
        break;
    case WM_LBUTTONDBLCLK:
        // In a drawing mode a double click closes the shape instead.
        if (m_drawMode == DrawModeNone)
            OnDoubleClick();
        else
            OnShapeDoubleClick(lParam);
        break;
    case WM_LBUTTONDOWN:
        OnShapeButtonDown(lParam);
        break;
    case WM_MOUSEMOVE:
        OnShapeMouseMove(lParam);
        break;
    case WM_LBUTTONUP:
        break;  // a rectangle is drawn by click, move, click, not by dragging
    default:
        return FALSE;
    }
    result = 0;
    return TRUE;
}

void QuilletWnd::OnCreate() {
    const RECT none{0, 0, 0, 0};
    m_slider.Create(m_hWnd, none, u"", kPopupStyle);
    m_slider.LoadBitmaps(IDB_SLIDER_REST, IDB_SLIDER_PLAYED, IDB_SLIDER_THUMB);
    m_slider.SetNotifyWindow(m_notifyWnd);
    m_slider.ShowWindow(SW_HIDE);
    m_slider.SetEnabled(false);

    m_playButton.Create(m_hWnd, none, u"", kPopupStyle);
    m_playButton.SetNotifyWindow(m_notifyWnd);
    m_playButton.ShowWindow(SW_HIDE);

    m_playTime.Create(m_hWnd, none, u"", kPopupStyle);
    m_playTime.ShowWindow(SW_HIDE);

    m_retryButton.Create(m_hWnd, none, u"", kPopupStyle);
    m_retryButton.SetNotifyWindow(m_notifyWnd);
    m_retryButton.ShowWindow(SW_HIDE);

    FindModuleDirectory();
}

// The pictures live in res/ beside the control's module. Without that module
// (the control linked into a program) the program's own folder is used.
void QuilletWnd::FindModuleDirectory() {
    HMODULE module = GetModuleHandleA("quillet.dll");
    WCHAR buffer[MAX_PATH] = {};
    GetModuleFileNameW(module, buffer, MAX_PATH);
    std::u16string path(buffer);
    const size_t separator = path.find_last_of(u"/\\");
    m_moduleDirectory = separator == std::u16string::npos ? std::u16string() : path.substr(0, separator + 1);
}

void QuilletWnd::OnDestroy() {
    StopTimer(m_barTimer);
    StopTimer(m_retryTimer);
    m_slider.DestroyWindow();
    m_playButton.DestroyWindow();
    m_playTime.DestroyWindow();
    m_retryButton.DestroyWindow();
    m_background.Release();
}

void QuilletWnd::OnPaint() {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(m_hWnd, &ps);
    LPCWSTR name = PictureName(m_viewState);
    if (ShowsVideo()) {
        // The renderer has the last picture; ask the control to present it
        // again, so an uncovered or resized window shows it before the next
        // picture is decoded. No background shows meanwhile: its memory goes.
        if (m_notifyWnd) PostMessageW(m_notifyWnd, WM_PLAY_NOTIFY, NOTIFY_REDRAW, 0);
        m_background.Release();
    } else if (name) {
        // A missing picture leaves the erased background.
        RECT client{};
        GetClientRect(m_hWnd, &client);
        m_background.Paint(hdc, client, m_moduleDirectory + name);
    }
    EndPaint(m_hWnd, &ps);
}

bool QuilletWnd::ShowsVideo() const { return m_viewState == VIEW_PLAYING || m_viewState == VIEW_PAUSED; }

void QuilletWnd::OnTimer(WPARAM id) {
    if (m_barTimer > 0 && id == static_cast<WPARAM>(m_barTimer)) {
        UpdateBarVisibility();
    } else if (m_retryTimer > 0 && id == static_cast<WPARAM>(m_retryTimer)) {
        UpdateRetryButton();
    }
}

void QuilletWnd::OnDoubleClick() {
    ToggleFullScreen();
    for (HWND hwnd : {m_slider.m_hWnd, m_playButton.m_hWnd, m_playTime.m_hWnd, m_retryButton.m_hWnd})
        if (hwnd && ::IsWindowVisible(hwnd)) ::BringWindowToTop(hwnd);
}

// ---- shape point capture ---------------------------------------------------------

namespace {
// The message's client point, both coordinates read as unsigned 16-bit numbers.
POINT PointOf(LPARAM lParam) { return POINT{static_cast<LONG>(LOWORD(lParam)), static_cast<LONG>(HIWORD(lParam))}; }

// The closed rectangle with opposite corners a and p, starting and ending at a.
std::vector<POINT> RectangleOutline(POINT a, POINT p) { return {a, POINT{p.x, a.y}, p, POINT{a.x, p.y}, a}; }
}  // namespace

void QuilletWnd::AddPointIfNew(POINT p) {
    if (m_shapePoints.empty() || m_shapePoints.back().x != p.x || m_shapePoints.back().y != p.y)
        m_shapePoints.push_back(p);
}

void QuilletWnd::CloseShape() { m_shapePoints.push_back(m_shapePoints.front()); }

void QuilletWnd::PostShapeNotify(WPARAM closed, LPARAM lParam) {
    if (m_notifyWnd) PostMessageW(m_notifyWnd, WM_SHAPE_NOTIFY, closed, lParam);
}

void QuilletWnd::OnShapeButtonDown(LPARAM lParam) {
    const POINT p = PointOf(lParam);
    switch (m_drawMode) {
    case DrawModeRect:
        if (m_shapePoints.empty()) {
            m_shapePoints.push_back(p);  // the first corner; nothing to show yet
            return;
        }
        m_shapePoints = RectangleOutline(m_shapePoints.front(), p);
        PostShapeNotify(1, lParam);
        return;
    case DrawModeQuad:
        AddPointIfNew(p);
        if (m_shapePoints.size() < 2) return;
        if (m_shapePoints.size() == 4) {
            CloseShape();  // the fourth distinct corner closes it
            PostShapeNotify(1, lParam);
        } else {
            PostShapeNotify(0, lParam);
        }
        return;
    case DrawModePolygon:
        AddPointIfNew(p);
        if (m_shapePoints.size() >= 2) PostShapeNotify(0, lParam);
        return;
    default:
        return;
    }
}

// Only the rectangle follows the cursor; the other outlines show the corners
// clicked so far.
void QuilletWnd::OnShapeMouseMove(LPARAM lParam) {
    if (m_drawMode != DrawModeRect || m_shapePoints.empty()) return;
    m_shapePoints = RectangleOutline(m_shapePoints.front(), PointOf(lParam));
    PostShapeNotify(0, lParam);
}

// The first click of a double click has usually added the point already.
void QuilletWnd::OnShapeDoubleClick(LPARAM lParam) {
    AddPointIfNew(PointOf(lParam));
    CloseShape();
    PostShapeNotify(1, lParam);
}

// ---- zoom gestures ----------------------------------------------------------------

bool QuilletWnd::SetZoomMode(bool on) {
    m_zoomMode = on;
    if (on || !m_zoomDragging) return false;
    m_zoomDragging = false;
    ReleaseCapture();
    return true;
}

void QuilletWnd::PostZoomNotify(int gesture, int wheel, LPARAM lParam) {
    if (m_notifyWnd)
        PostMessageW(m_notifyWnd, WM_ZOOM_NOTIFY, MAKEWPARAM(gesture, static_cast<WORD>(static_cast<short>(wheel))),
                     lParam);
}

// A drawing mode has the mouse first; a double click still toggles full
// screen (its clicks are a drag too small to zoom).
bool QuilletWnd::OnZoomMouse(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!m_zoomMode || m_drawMode != DrawModeNone) return false;
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_LBUTTONDOWN:
        m_zoomDragging = true;
        m_zoomAnchor = m_zoomCorner = p;
        SetCapture(m_hWnd);
        return true;
    case WM_MOUSEMOVE:
        if (!m_zoomDragging) return false;
        m_zoomCorner = p;
        PostZoomNotify(ZOOM_DRAGGING);
        return true;
    case WM_LBUTTONUP:
        if (!m_zoomDragging) return false;
        m_zoomDragging = false;
        m_zoomCorner = p;
        ReleaseCapture();
        PostZoomNotify(ZOOM_DRAGGED);
        return true;
    case WM_MOUSEWHEEL: {
        POINT client{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};  // screen coordinates
        ScreenToClient(m_hWnd, &client);
        PostZoomNotify(ZOOM_WHEEL, GET_WHEEL_DELTA_WPARAM(wParam), MAKELPARAM(client.x, client.y));
        return true;
    }
    case WM_RBUTTONUP:
        PostZoomNotify(ZOOM_RESET);
        return true;
    default:
        return false;
    }
}

// ---- bar and retry button ------------------------------------------------------

void QuilletWnd::LayoutBar() {
    RECT r{};
    GetWindowRect(m_hWnd, &r);
    const int w = m_playTime.TextWidth();
    const int s = (r.right - r.left) - w - 54;
    if (m_playButton.IsWindow()) m_playButton.MoveWindow(r.left + 10, r.bottom - 32, 24, 24, TRUE);
    if (m_slider.IsWindow()) m_slider.MoveWindow(r.left + 39, r.bottom - 30, s, 20, TRUE);
    if (m_playTime.IsWindow()) m_playTime.MoveWindow(r.left + 44 + s, r.bottom - 30, w, 20, TRUE);
}

// Shown while the cursor is over the lower half of the window, and after the
// end of a run wherever the cursor is (while the window lies at positive
// screen coordinates, i.e. the host is not minimised).
void QuilletWnd::UpdateBarVisibility() {
    POINT cursor{};
    RECT r{};
    GetCursorPos(&cursor);
    GetWindowRect(m_hWnd, &r);
    RECT lowerHalf = r;
    lowerHalf.top = r.top + (r.bottom - r.top) / 2;
    if (PtInRect(&lowerHalf, cursor) && m_drawMode == DrawModeNone) {
        LayoutBar();
        ShowTopmost({m_playButton.m_hWnd, m_slider.m_hWnd, m_playTime.m_hWnd});
        return;
    }
    GetWindowRect(m_hWnd, &r);
    if (m_viewState == VIEW_ENDED && r.left > 0 && r.top > 0 && r.right > 0 && r.bottom > 0) {
        LayoutBar();
        ShowTopmost({m_slider.m_hWnd, m_playButton.m_hWnd, m_playTime.m_hWnd});
        return;
    }
    for (HWND hwnd : {m_slider.m_hWnd, m_playButton.m_hWnd, m_playTime.m_hWnd})
        if (hwnd && ::IsWindowVisible(hwnd)) ::ShowWindow(hwnd, SW_HIDE);
}

void QuilletWnd::UpdateRetryButton() {
    if (m_viewState == VIEW_FAILED) {
        StartTimer(m_retryTimer, kRetryTimerId);
        RECT r{};
        GetWindowRect(m_hWnd, &r);
        m_retryButton.MoveWindow(r.left + ((r.right - r.left) - 32) / 2, r.bottom - 82, 32, 32, TRUE);
        if (!m_retryButton.IsWindowVisible()) m_retryButton.ShowWindow(SW_SHOW);
    } else {
        StopTimer(m_retryTimer);
        if (m_retryButton.IsWindowVisible()) m_retryButton.ShowWindow(SW_HIDE);
    }
}

// Started only while not running (negative id); a failed SetTimer stores 0,
// which neither starts nor stops it again.
void QuilletWnd::StartTimer(int& timerId, UINT_PTR id) {
    if (timerId < 0) timerId = static_cast<int>(SetTimer(m_hWnd, id, kTimerPeriodMs, nullptr));
}

void QuilletWnd::StopTimer(int& timerId) {
    if (timerId > 0) {
        KillTimer(m_hWnd, timerId);
        timerId = -1;
    }
}
