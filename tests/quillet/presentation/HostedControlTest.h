#pragma once
// A test of the real control in a host window (at (100, 100) unless told): its events
// counted by m_sink, its factory watched through m_factory; the control and
// the host are destroyed in TearDown. All on the test's thread.
#include <memory>

#include "ControlTestSupport.h"
#include "WindowTestSupport.h"

namespace controltest {

class HostedControlTest : public windowtest::WindowTest {
protected:
    // The host at (x, y) and the control, both width x height.
    void CreateControl(int width, int height, int x = 100, int y = 100) {
        m_host = windowtest::CreateHost(x, y, width, height);
        m_ctrl = CreateWatchedControl(m_host, width, height, &m_sink, &m_factory);
        ASSERT_TRUE(m_ctrl);
    }
    void TearDown() override {
        if (m_ctrl) {
            m_ctrl->DestroyControlWindow();
            m_ctrl.reset();
        }
        if (m_host) DestroyWindow(m_host);
        windowtest::WindowTest::TearDown();
    }

    HWND m_host = nullptr;
    CountingSink m_sink;
    WatchingFactory* m_factory = nullptr;  // owned by m_ctrl
    std::unique_ptr<CQuilletCtrl> m_ctrl;
};

}  // namespace controltest
