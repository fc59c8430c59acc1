/*
 * Supplies playback parts that decode and draw nothing, so the control can be run on timing alone.
 * The factory pairs an adapter, which acts out a three second play, with a bare child window. The
 * adapter's worker thread reports by posting messages to the notify window, so they are handled on
 * that window's own thread. The remaining methods mostly accept their call and do nothing.
 */
#include "DemoParts.h"

#include <atomic>
#include <thread>

#include <windows.h>

#include "PlayNotify.h"

namespace {
// The length reported with the first picture and also the point where the worker stops, so the
// last progress notice matches it.
const int kDurationMs = 3000;

// Its worker thread posts the first picture, then one progress notice per
// second of the run; deleting the adapter joins it.
class DemoAdapter : public IAdapter {
public:
    explicit DemoAdapter(HWND notifyWnd) : m_notifyWnd(notifyWnd) {}
    ~DemoAdapter() override {
        // The flag must fall before the join, or the join would wait for the whole run. The worker
        // checks it between sleeps of 100 ms, so the wait is short. Destroying a thread that is
        // still joinable would end the program.
        m_running = false;
        if (m_worker.joinable()) m_worker.join();
    }

    void OnDecodedFrame(const unsigned char*, int, int, int64_t, uint64_t, int) override {}
    void OnDecodeEvent(const unsigned char*, int, int, int64_t, uint64_t, int) override {}
    void OnVideoPacket(const unsigned char*, int, int64_t, int, int) override {}
    int OnStreamEvent(int, int, const char*) override { return 0; }

    int StartRealPlay(HWND videoWnd) override {
        // The window is tested first, so a null one does not use up the start. The exchange lets
        // one caller through; the flag stays set when the run ends, so an adapter plays once.
        if (!videoWnd || m_running.exchange(true)) return -1;
        m_worker = std::thread([this] {
            PostMessageW(m_notifyWnd, WM_PLAY_NOTIFY, NOTIFY_FIRST_FRAME, kDurationMs);
            // Thirty short steps instead of three long ones let the destructor interrupt quickly.
            // Progress goes out at t = 1000, 2000 and 3000.
            for (int t = 100; t <= kDurationMs && m_running; t += 100) {
                Sleep(100);
                if (t % 1000 == 0) PostMessageW(m_notifyWnd, WM_PLAY_NOTIFY, NOTIFY_PROGRESS, t);
            }
        });
        return 0;
    }
    // Reports success but leaves the worker running; the notices stop when the run is over or the
    // adapter is deleted.
    int EndRealPlay() override { return 0; }
    int StartPlayBack(HWND videoWnd) override { return StartRealPlay(videoWnd); }
    int EndPlayBack() override { return 0; }
    // Pausing and seeking answer -1, since the timed run can do neither.
    int TogglePause() override { return -1; }
    int CheckPaused() override { return -1; }
    int Seek(int) override { return -1; }
    int CheckParameters(bool) override { return 0; }
    int GetVideoWidth() override { return 0; }
    int GetVideoHeight() override { return 0; }
    int SetDrawingLine(const PointList&) override { return 0; }
    int AddShapes(const std::vector<PointList>&) override { return 0; }
    int AddShape(const PointList&) override { return 0; }
    int ClearShapes() override { return 0; }
    int Redraw() override { return 0; }
    int ReleaseSource() override { return 0; }

private:
    HWND m_notifyWnd;
    std::atomic<bool> m_running{false};
    std::thread m_worker;
};

// A plain child window that only keeps the view state.
class DemoVideoWindow : public IVideoWindow {
public:
    void SetNotifyWindow(HWND) override {}
    HWND CreateChild(HWND parent) override {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"QuilletDemoVideo";
        // The result is not checked, so a class that an earlier window already registered does not
        // prevent this one.
        RegisterClassExW(&wc);
        // The window starts with no size and shows nothing until it is resized.
        m_hwnd = CreateWindowExW(0, u"QuilletDemoVideo", u"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent, nullptr,
                                 nullptr, nullptr);
        return m_hwnd;
    }
    HWND GetHwnd() const override { return m_hwnd; }
    void SetViewState(int viewState) override { m_viewState = viewState; }
    int GetViewState() const override { return m_viewState; }
    void SetPlayState(bool) override {}
    void StartProgress(int, const std::string&) override {}
    void SetProgress(int) override {}
    void EndProgress(int) override {}
    void HideBar() override {}
    void SetDrawMode(int) override {}
    // Emptied so that the caller does not take points left from an earlier call for shapes.
    void GetShapePoints(std::vector<POINT>& points) const override { points.clear(); }
    void ClearShapePoints() override {}

private:
    HWND m_hwnd = nullptr;
    int m_viewState = VIEW_IDLE;
};

class DemoFactory : public IControlFactory {
public:
    // The kind and the parameters are ignored: each request gets the same timed adapter, bound to
    // the given notify window.
    std::unique_ptr<IAdapter> CreateAdapter(enAdapterKind, Parameter*, HWND notifyWnd) override {
        return std::make_unique<DemoAdapter>(notifyWnd);
    }
    std::unique_ptr<IVideoWindow> CreateVideoWindow() override { return std::make_unique<DemoVideoWindow>(); }
};
}  // namespace

std::unique_ptr<IControlFactory> CreateDemoFactory() { return std::make_unique<DemoFactory>(); }
