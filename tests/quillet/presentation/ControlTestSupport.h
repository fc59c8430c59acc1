#pragma once
// For the tests of the control with its real parts: a sink that keeps every
// EventAction, and the default factory with the video window kept in reach.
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
    size_t Count(LONG type) const {
        size_t n = 0;
        for (const auto& e : events)
            n += e.first == type;
        return n;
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

}  // namespace windowtest
