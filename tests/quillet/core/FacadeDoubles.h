#pragma once
// Test doubles for the control facade: adapters and a video window that
// record what the control asks of them, a factory that hands them out, and a
// sink that records EventAction. Everything runs on the test's thread except
// the posting threads a double adapter may run.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "CProxy_IQuilletCtrlEvents.h"
#include "IControlFactory.h"
#include "IStartInterruptible.h"
#include "PlayNotify.h"

inline bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }
inline std::ostream& operator<<(std::ostream& out, const POINT& p) { return out << '(' << p.x << ',' << p.y << ')'; }

namespace facadetest {

// A flag written on the control's worker threads and read on the test's.
struct SharedFlag {
    SharedFlag(bool initial) : value(initial) {}
    SharedFlag(const SharedFlag& other) : value(other.value.load()) {}
    SharedFlag& operator=(bool v) {
        value = v;
        return *this;
    }
    operator bool() const { return value.load(); }
    std::atomic<bool> value;
};

// Holds a double adapter's start (on the control's starter thread) until
// the test opens it or the control interrupts it.
class StartGate {
public:
    void Open() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    void Interrupt() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_interrupted = true;
        m_changed.notify_all();
    }
    // False when interrupted.
    bool Wait() {
        std::unique_lock<std::mutex> lock(m_lock);
        m_entered = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open || m_interrupted; });
        return !m_interrupted;
    }
    bool WaitEntered(int timeoutMs) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_entered; });
    }
    bool Interrupted() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_interrupted;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
    bool m_interrupted = false;
    bool m_entered = false;
};

// How one double adapter answers, and what happened to it. The control
// starts and deletes its adapters on worker threads: read the observations
// after the fixture's Pump, which waits for them.
struct AdapterRecord {
    // Script.
    int checkResult = 0;
    int startResult = 0;
    int width = 0;
    int height = 0;
    // When set, StartRealPlay/StartPlayBack start a thread posting this code
    // to the notify window every few ms until the adapter is deleted, as a
    // device playback repeats its end notice.
    int repeatPostCode = 0;
    // When set, the destructor posts this code (a source reporting its end
    // while it is being released).
    int postOnDelete = 0;
    // When set, the start waits for it (see StartGate); with interruptible
    // the adapter also offers IStartInterruptible, which interrupts it.
    std::shared_ptr<StartGate> gate;
    bool interruptible = false;
    // When set, every Seek waits for it to open (a device restarting its
    // playback over the network).
    std::shared_ptr<StartGate> seekGate;

    // Observations.
    enAdapterKind kind = ADAPTER_VOD;
    HWND notifyWnd = nullptr;
    std::string url;  // "url" as the adapter's parameters held it
    SharedFlag alive = true;
    std::vector<std::string> calls;
    int checkPlayback = -1;
    HWND startWnd = nullptr;
    bool paused = false;
    int seekTo = -12345;
    PointList drawingLine;
    std::vector<PointList> shapes;

    bool Called(const std::string& name) const {
        for (const std::string& c : calls)
            if (c == name) return true;
        return false;
    }
};

class FakeAdapter : public IAdapter {
public:
    explicit FakeAdapter(std::shared_ptr<AdapterRecord> record) : m_rec(std::move(record)) {}
    ~FakeAdapter() override {
        m_stop = true;
        if (m_poster.joinable()) m_poster.join();
        if (m_rec->postOnDelete) PostMessageW(m_rec->notifyWnd, WM_PLAY_NOTIFY, m_rec->postOnDelete, 0);
        m_rec->alive = false;
    }

    void OnDecodedFrame(const unsigned char*, int, int, int64_t, uint64_t, int) override {}
    void OnDecodeEvent(const unsigned char*, int, int, int64_t, uint64_t, int) override {}
    void OnVideoPacket(const unsigned char*, int, int64_t, int, int) override {}
    int OnStreamEvent(int, int, const char*) override { return 0; }

    int StartRealPlay(HWND wnd) override { return Start("StartRealPlay", wnd); }
    int EndRealPlay() override {
        m_rec->calls.push_back("EndRealPlay");
        return 0;
    }
    int StartPlayBack(HWND wnd) override { return Start("StartPlayBack", wnd); }
    int EndPlayBack() override {
        m_rec->calls.push_back("EndPlayBack");
        return 0;
    }
    int TogglePause() override {
        m_rec->calls.push_back("TogglePause");
        m_rec->paused = !m_rec->paused;
        return 0;
    }
    int CheckPaused() override { return m_rec->paused ? 0 : -1; }
    int Seek(int positionMs) override {
        m_rec->calls.push_back("Seek");
        m_rec->seekTo = positionMs;
        if (m_rec->seekGate) m_rec->seekGate->Wait();
        return 0;
    }
    int CheckParameters(bool playback) override {
        m_rec->calls.push_back("CheckParameters");
        m_rec->checkPlayback = playback ? 1 : 0;
        return m_rec->checkResult;
    }
    int GetVideoWidth() override { return m_rec->width; }
    int GetVideoHeight() override { return m_rec->height; }
    int SetDrawingLine(const PointList& points) override {
        m_rec->calls.push_back("SetDrawingLine");
        m_rec->drawingLine = points;
        return 0;
    }
    int AddShapes(const std::vector<PointList>& shapes) override {
        m_rec->shapes.insert(m_rec->shapes.end(), shapes.begin(), shapes.end());
        return 0;
    }
    int AddShape(const PointList& points) override {
        m_rec->shapes.push_back(points);
        return 0;
    }
    int ClearShapes() override {
        m_rec->calls.push_back("ClearShapes");
        m_rec->shapes.clear();
        m_rec->drawingLine.clear();
        return 0;
    }
    int Redraw() override {
        m_rec->calls.push_back("Redraw");
        return 0;
    }
    int ReleaseSource() override { return 0; }
    enCaptureResult CapturePicture(const std::string&) override { return CaptureNoPicture; }
    void SetRecordTap(IStreamRecord*) override {}
    void SetView(int, const RECT&) override {}
    void DropDrawingLine() override {}
    int64_t DurationMs() override { return 0; }
    int SetPlaySpeed(int) override { return -1; }
    int GetPlaySpeed() override { return 0; }
    int StepFrame(bool) override { return -1; }
    int TimeToPosition(const char*, int*) override { return -1; }

private:
    int Start(const char* name, HWND wnd) {
        m_rec->calls.push_back(name);
        m_rec->startWnd = wnd;
        if (m_rec->gate && !m_rec->gate->Wait()) return -1;
        if (m_rec->repeatPostCode) {
            HWND target = m_rec->notifyWnd;
            int code = m_rec->repeatPostCode;
            // A few at once, so leftovers are queued whatever the scheduling.
            for (int i = 0; i < 3; ++i)
                PostMessageW(target, WM_PLAY_NOTIFY, code, 60000);
            m_poster = std::thread([this, target, code] {
                while (!m_stop) {
                    PostMessageW(target, WM_PLAY_NOTIFY, code, 60000);
                    Sleep(2);
                }
            });
        }
        return m_rec->startResult;
    }

    std::shared_ptr<AdapterRecord> m_rec;
    std::atomic<bool> m_stop{false};
    std::thread m_poster;
};

class InterruptibleFakeAdapter : public FakeAdapter, public IStartInterruptible {
public:
    using FakeAdapter::FakeAdapter;
    void InterruptStart() override { m_gate->Interrupt(); }

private:
    friend class FakeFactory;
    std::shared_ptr<StartGate> m_gate;
};

// What the control did to the video window.
struct WindowRecord {
    HWND notifyWnd = nullptr;
    HWND hwnd = nullptr;
    bool alive = true;
    int viewState = VIEW_IDLE;
    int playStatePaused = -1;  // -1: never set
    int drawMode = -1;
    std::vector<std::string> calls;
    std::vector<std::pair<int, std::string>> progressStarts;
    int progress = -1;
    int endProgress = -1;
    std::vector<POINT> shapePoints;

    int Count(const std::string& name) const {
        int n = 0;
        for (const std::string& c : calls)
            n += c == name;
        return n;
    }
};

class FakeVideoWindow : public IVideoWindow {
public:
    explicit FakeVideoWindow(std::shared_ptr<WindowRecord> record) : m_rec(std::move(record)) {}
    ~FakeVideoWindow() override { m_rec->alive = false; }

    void SetNotifyWindow(HWND notifyWnd) override { m_rec->notifyWnd = notifyWnd; }
    HWND CreateChild(HWND parent) override {
        static const bool registered = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof(wc);
            wc.style = CS_DBLCLKS;
            wc.lpfnWndProc = DefWindowProcW;
            wc.lpszClassName = u"FakeVideoWindow";
            return RegisterClassExW(&wc) != 0;
        }();
        if (!registered) return nullptr;
        m_rec->hwnd = CreateWindowExW(0, u"FakeVideoWindow", u"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent, nullptr,
                                      nullptr, nullptr);
        return m_rec->hwnd;
    }
    HWND GetHwnd() const override { return m_rec->hwnd; }
    void SetViewState(int viewState) override {
        m_rec->calls.push_back("SetViewState");
        m_rec->viewState = viewState;
    }
    int GetViewState() const override { return m_rec->viewState; }
    void SetPlayState(bool paused) override { m_rec->playStatePaused = paused ? 1 : 0; }
    void StartProgress(int durationMs, const std::string& beginTime) override {
        m_rec->progressStarts.emplace_back(durationMs, beginTime);
    }
    void SetProgress(int positionMs) override { m_rec->progress = positionMs; }
    void EndProgress(int positionMs) override { m_rec->endProgress = positionMs; }
    void HideBar() override { m_rec->calls.push_back("HideBar"); }
    void SetDrawMode(int drawMode) override {
        m_rec->drawMode = drawMode;
        m_rec->shapePoints.clear();
    }
    void GetShapePoints(std::vector<POINT>& points) const override { points = m_rec->shapePoints; }
    void ClearShapePoints() override {
        m_rec->calls.push_back("ClearShapePoints");
        m_rec->shapePoints.clear();
    }
    bool SetZoomMode(bool) override { return false; }
    void GetZoomDrag(POINT& anchor, POINT& corner) const override { anchor = corner = POINT{0, 0}; }

private:
    std::shared_ptr<WindowRecord> m_rec;
};

// Hands out one double adapter per request, scripted by `nextAdapter`, and
// keeps every record. With `adapterAvailable` false it answers null.
class FakeFactory : public IControlFactory {
public:
    std::unique_ptr<IAdapter> CreateAdapter(enAdapterKind kind, Parameter* params, HWND notifyWnd) override {
        if (!adapterAvailable) return nullptr;
        auto rec = std::make_shared<AdapterRecord>(nextAdapter);
        rec->kind = kind;
        rec->notifyWnd = notifyWnd;
        if (params) params->Get(PARAM_URL, rec->url);
        adapters.push_back(rec);
        if (rec->interruptible && rec->gate) {
            auto adapter = std::make_unique<InterruptibleFakeAdapter>(rec);
            adapter->m_gate = rec->gate;
            return adapter;
        }
        return std::make_unique<FakeAdapter>(rec);
    }
    std::unique_ptr<IVideoWindow> CreateVideoWindow() override {
        if (!windowAvailable) return nullptr;
        window = std::make_shared<WindowRecord>();
        return std::make_unique<FakeVideoWindow>(window);
    }

    AdapterRecord nextAdapter;
    bool adapterAvailable = true;
    bool windowAvailable = true;
    std::vector<std::shared_ptr<AdapterRecord>> adapters;
    std::shared_ptr<WindowRecord> window;
};

struct Event {
    LONG type;
    LONG value;
    std::string desc;
};

class RecordingSink : public QuilletCtrlEventsCallback {
public:
    HRESULT EventAction(LONG eventType, LONG eventValue, BSTR eventDesc) override {
        std::string desc;
        for (UINT i = 0; i < SysStringLen(eventDesc); ++i)
            desc += static_cast<char>(eventDesc[i]);
        events.push_back(Event{eventType, eventValue, desc});
        if (onEvent) onEvent(events.back());
        return result;
    }

    std::vector<Event> events;
    std::function<void(const Event&)> onEvent;
    HRESULT result = S_OK;
};

}  // namespace facadetest
