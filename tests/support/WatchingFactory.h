#pragma once
// A control factory with the default adapters that keeps the real video
// window in reach, for the tests and tools that watch its view state. Owned
// by the control it is given to; the window is owned by the control too.
#include <memory>

#include "IControlFactory.h"
#include "QuilletWnd.h"

namespace testsupport {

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

}  // namespace testsupport
