#pragma once
// A host as an application embeds the control: a window with the real
// control (default factory) inside, on the test's thread, with every control
// call and every message the host's loop dispatches timed. Used by the host
// timing test and the open benchmark.
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CQuilletCtrl.h"
#include "HeadlessDesktop.h"
#include "PlayNotify.h"

namespace hosttest {

class EventLog : public QuilletCtrlEventsCallback {
public:
    HRESULT EventAction(LONG eventType, LONG, BSTR) override {
        types.push_back(eventType);
        return S_OK;
    }
    size_t Count(LONG type) const { return std::count(types.begin(), types.end(), type); }
    std::vector<LONG> types;
};

class TimedHost {
public:
    using Clock = std::chrono::steady_clock;

    TimedHost() {
        static const bool registered = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = DefWindowProcW;
            wc.lpszClassName = u"TimedHostWindow";
            return RegisterClassExW(&wc) != 0;
        }();
        if (registered)
            m_host = CreateWindowExW(0, u"TimedHostWindow", u"host", WS_POPUP | WS_VISIBLE, 0, 0, 320, 240, nullptr,
                                     nullptr, nullptr, nullptr);
        ctrl = std::make_unique<CQuilletCtrl>(IControlFactory::CreateDefault());
        ctrl->Advise(&events);
        if (m_host) ctrl->CreateControlWindow(m_host, RECT{0, 0, 320, 240});
        Pump(std::chrono::milliseconds(0));
    }
    ~TimedHost() {
        Call([this] { ctrl->StopPlayVod(); });
        Settle();
        ctrl.reset();
        if (m_host) DestroyWindow(m_host);
        HeadlessDesktop::PumpMessages();
    }
    TimedHost(const TimedHost&) = delete;
    TimedHost& operator=(const TimedHost&) = delete;

    bool Ready() const { return m_host && ctrl->GetHwnd(); }

    // Runs one control call on this (the host's) thread and times it.
    double Call(const std::function<void()>& call) {
        const Clock::time_point start = Clock::now();
        call();
        return Note(start);
    }
    HRESULT Push(const char16_t* key, const std::u16string& value) {
        HRESULT hr = S_FALSE;
        Call([&] {
            BSTR k = SysAllocString(key), v = SysAllocString(value.c_str());
            hr = ctrl->PushParameter(k, v);
            SysFreeString(k);
            SysFreeString(v);
        });
        return hr;
    }
    // Runs the host's message loop for `span`, timing every dispatch.
    void Pump(Clock::duration span) {
        PumpUntil([] { return false; }, span);
    }
    // Runs the loop until done() or timeout; true when done.
    bool PumpUntil(const std::function<bool()>& done, Clock::duration timeout) {
        const Clock::time_point deadline = Clock::now() + timeout;
        for (;;) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                const Clock::time_point start = Clock::now();
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
                Note(start);
                if (done()) return true;
            }
            if (done()) return true;
            if (Clock::now() >= deadline) return false;
            Sleep(1);
        }
    }
    // Until every start and end the control runs off this thread has
    // reported back (or 20 s).
    bool Settle() {
        const bool settled = PumpUntil([this] { return !ctrl->WorkPending(); }, std::chrono::seconds(20));
        Pump(std::chrono::milliseconds(0));
        return settled;
    }
    // True once EventAction of that type has fired n times (or timeout).
    bool WaitForEvents(LONG type, size_t n, Clock::duration timeout) {
        return PumpUntil([&] { return events.Count(type) >= n; }, timeout);
    }

    // The longest a call or a dispatched message held this thread, ms.
    double LongestMs() const { return m_longestMs; }
    void ResetLongest() { m_longestMs = 0; }

    std::unique_ptr<CQuilletCtrl> ctrl;
    EventLog events;

private:
    double Note(Clock::time_point start) {
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        m_longestMs = std::max(m_longestMs, ms);
        return ms;
    }

    HWND m_host = nullptr;
    double m_longestMs = 0;
};

}  // namespace hosttest
