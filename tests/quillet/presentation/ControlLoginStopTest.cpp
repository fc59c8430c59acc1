// A device view whose recorder takes the connection and never answers the
// login: stopping the run, or destroying the control, does not wait for the
// SDK's login time; the login given up on ends on its own thread soon after.
#include <atlbase.h>

#include <chrono>
#include <memory>
#include <string>

#include "HostedControlTest.h"
#include "TestSupport.h"

using namespace windowtest;
using namespace controltest;

namespace {

class ControlLoginStop : public HostedControlTest, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        HostedControlTest::SetUp();
        CreateControl(320, 240);
        const std::pair<const char*, std::string> params[] = {
            {"devtype", GetParam()}, {"devaddress", "127.0.0.1"}, {"devport", std::to_string(m_silent->Port())},
            {"username", "admin"},   {"password", "secret"},      {"channel", "1"}};
        for (const auto& p : params)
            m_ctrl->PushParameter(Bstr(p.first), Bstr(p.second));
        ASSERT_EQ(S_OK, m_ctrl->RealPlay());
        // The login waits for the recorder, the view shows it connecting.
        PumpUntil(
            [&] { return m_silent->WaitForConnection(0) && m_factory->window->GetViewState() == VIEW_CONNECTING; },
            10000);
        ASSERT_TRUE(m_silent->WaitForConnection(0)) << "the login has connected";
        ASSERT_EQ(VIEW_CONNECTING, m_factory->window->GetViewState());
    }
    void TearDown() override {
        HostedControlTest::TearDown();
        // The listener's close resets the connection: the login given up on
        // fails and its thread ends (else within the SDK's login time).
        m_silent.reset();
        EXPECT_TRUE(PumpUntil([] { return AtlModuleLockCount() == 0; }, 10000));
    }
    static double MsSince(std::chrono::steady_clock::time_point start) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }

    std::unique_ptr<testsupport::SilentTcpListener> m_silent = std::make_unique<testsupport::SilentTcpListener>();
};

TEST_P(ControlLoginStop, DestroyingTheControlDoesNotWaitForTheLogin) {
    const auto started = std::chrono::steady_clock::now();
    m_ctrl->DestroyControlWindow();
    m_ctrl.reset();
    EXPECT_LT(MsSince(started), 1000.0) << "the SDK waits 3 s for the recorder";
}

TEST_P(ControlLoginStop, StopEndsTheRunAndItsWorkerAtOnce) {
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(S_OK, m_ctrl->StopRealPlay());
    ASSERT_TRUE(PumpUntil([&] { return !m_ctrl->WorkPending(); }, 5000));
    EXPECT_LT(MsSince(started), 1000.0) << "the worker waits 3 s for the recorder";
    // The stop's end notice may still wait in the queue behind other messages.
    EXPECT_TRUE(PumpUntil([&] { return m_factory->window->GetViewState() == VIEW_ENDED; }, 5000));
    EXPECT_EQ(0u, m_sink.Count(EVENT_PREVIEW_SUCCESS));
}

INSTANTIATE_TEST_SUITE_P(Devices, ControlLoginStop, testing::Values("HIK", "dahua"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
