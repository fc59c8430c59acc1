#pragma once
// The control with its real parts in the window tests: an event sink that
// keeps every EventAction, a factory that makes the default adapters and keeps
// the real video window in reach, and a URL run started on a clip.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CQuilletCtrl.h"
#include "HeadlessDesktop.h"
#include "QuilletWnd.h"

namespace controltest {

class CountingSink : public QuilletCtrlEventsCallback {
public:
    HRESULT EventAction(LONG eventType, LONG eventValue, BSTR eventDesc) override {
        char* desc = _com_util::ConvertBSTRToString(eventDesc);
        events.emplace_back(eventType, desc ? desc : "");
        values.push_back(eventValue);
        delete[] desc;
        return S_OK;
    }
    size_t Count(LONG type) const {
        size_t n = 0;
        for (const auto& e : events)
            n += e.first == type;
        return n;
    }
    size_t Count(LONG type, const std::string& desc) const {
        size_t n = 0;
        for (const auto& e : events)
            n += e.first == type && e.second == desc;
        return n;
    }
    // The text of the latest event of that type; empty when none came.
    std::string LastText(LONG type) const {
        for (auto e = events.rbegin(); e != events.rend(); ++e)
            if (e->first == type) return e->second;
        return "";
    }
    std::vector<std::pair<LONG, std::string>> events;
    std::vector<LONG> values;  // each event's value, in the same order
};

// The default factory's adapters, and the real video window kept in reach.
class WatchingFactory : public IControlFactory {
public:
    std::unique_ptr<IAdapter> CreateAdapter(enAdapterKind kind, Parameter* params, HWND notifyWnd) override {
        return m_default->CreateAdapter(kind, params, notifyWnd);
    }
    std::unique_ptr<IVideoWindow> CreateVideoWindow() override {
        auto wnd = std::make_unique<QuilletWnd>();
        window = wnd.get();
        return wnd;
    }
    bool OpenSoundOutput() override { return m_default->OpenSoundOutput(); }
    QuilletWnd* window = nullptr;  // owned by the control

private:
    std::unique_ptr<IControlFactory> m_default = IControlFactory::CreateDefault();
};

// The control with the real adapters and a watched video window, its own
// window a child of host covering width x height, its events going to sink;
// factory is set to the factory the control owns. Null when the window
// cannot be created.
inline std::unique_ptr<CQuilletCtrl> CreateWatchedControl(HWND host, int width, int height,
                                                          QuilletCtrlEventsCallback* sink, WatchingFactory** factory) {
    auto owned = std::make_unique<WatchingFactory>();
    *factory = owned.get();
    auto ctrl = std::make_unique<CQuilletCtrl>(std::move(owned));
    ctrl->Advise(sink);
    if (!ctrl->CreateControlWindow(host, RECT{0, 0, width, height})) return nullptr;
    return ctrl;
}

// A BSTR of a narrow ASCII text, freed with the object.
class Bstr {
public:
    explicit Bstr(const std::string& text) : m_bstr(SysAllocString(std::u16string(text.begin(), text.end()).c_str())) {}
    ~Bstr() { SysFreeString(m_bstr); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    operator BSTR() const { return m_bstr; }

private:
    BSTR m_bstr;
};

// The centre of a window in screen pixels, where a click lands on it.
inline POINT Centre(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Pumps the host's messages until the window shows the signal-lost picture
// with the retry button on top; false after timeoutMs.
inline bool ShowsSignalLost(QuilletWnd& wnd, DWORD timeoutMs) {
    return HeadlessDesktop::PumpUntil(
        [&] { return wnd.GetViewState() == VIEW_FAILED && wnd.RetryButton().IsWindowVisible(); }, timeoutMs);
}

// The milliseconds f() takes.
template <class F>
double TimedMs(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Pumps the host's messages until done() or timeoutMs, timing each dispatch:
// slowestMs keeps the longest so far. True when done.
template <class Done>
bool TimedPumpUntil(Done done, int timeoutMs, double& slowestMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            slowestMs = std::max(slowestMs, TimedMs([&] { DispatchMessageW(&msg); }));
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// Stores the "url" parameter and calls PlayVod; S_OK when it started.
inline HRESULT PlayUrl(CQuilletCtrl& ctrl, const std::string& url) {
    ctrl.PushParameter(Bstr("url"), Bstr(url));
    return ctrl.PlayVod();
}

}  // namespace controltest
