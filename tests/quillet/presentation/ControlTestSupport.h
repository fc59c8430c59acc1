#pragma once
// Helpers for tests of the whole control with its real video window: an
// event sink that records every EventAction, and the default factory with
// the video window it made kept in reach. Everything runs on the test's
// thread.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CQuilletCtrl.h"
#include "QuilletWnd.h"
#include "WindowTestSupport.h"

namespace windowtest {

class CountingSink : public QuilletCtrlEventsCallback {
public:
    HRESULT EventAction(LONG eventType, LONG, BSTR eventDesc) override {
        char* desc = _com_util::ConvertBSTRToString(eventDesc);
        events.emplace_back(eventType, desc ? desc : "");
        delete[] desc;
        return S_OK;
    }
    std::vector<std::pair<LONG, std::string>> events;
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
    QuilletWnd* window = nullptr;  // owned by the control

private:
    std::unique_ptr<IControlFactory> m_default = IControlFactory::CreateDefault();
};

inline POINT Centre(HWND hwnd) {
    const RECT r = WindowRect(hwnd);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

inline size_t CountEvents(const CountingSink& sink, LONG type) {
    size_t n = 0;
    for (const auto& e : sink.events)
        n += e.first == type;
    return n;
}

inline size_t CountEvents(const CountingSink& sink, LONG type, const std::string& desc) {
    size_t n = 0;
    for (const auto& e : sink.events)
        n += e.first == type && e.second == desc;
    return n;
}

inline void PushText(CQuilletCtrl& ctrl, const std::u16string& key, const std::string& value) {
    BSTR k = SysAllocString(key.c_str());
    BSTR v = SysAllocString(std::u16string(value.begin(), value.end()).c_str());
    ctrl.PushParameter(k, v);
    SysFreeString(k);
    SysFreeString(v);
}

}  // namespace windowtest
