// A live RTSP camera through the whole control, on the product's retry
// schedule at a fifth of its length (the schedule scale): a camera that goes
// away (killed or frozen) shows the signal-lost picture with the retry
// button at once, a camera that comes back within the schedule plays again
// with a new "preview success", and one that stays away ends with "stream
// lost"; the retry button then plays again.
#include <signal.h>

#include <chrono>
#include <memory>

#include "ControlTestSupport.h"
#include "WindowTestSupport.h"
#include "TestSupport.h"

using namespace windowtest;
using namespace controltest;

namespace {

constexpr int kX = 100, kY = 100, kW = 640, kH = 360;

class ControlLiveLoss : public WindowTest {
protected:
    explicit ControlLiveLoss(double scale = 0.2) : m_scale(scale) {}
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(m_server.WaitReady());
        m_host = CreateHost(kX, kY, kW, kH);
        m_ctrl = CreateWatchedControl(m_host, kW, kH, &m_sink, &m_factory);
        ASSERT_TRUE(m_ctrl);
        ASSERT_EQ(S_OK, PlayUrl(*m_ctrl, m_server.Url()));
        ASSERT_TRUE(WaitForSuccesses(1));
    }
    void TearDown() override {
        if (m_ctrl) {
            m_ctrl->DestroyControlWindow();
            m_ctrl.reset();
        }
        if (m_host) DestroyWindow(m_host);
        WindowTest::TearDown();
    }

    QuilletWnd& Wnd() { return *m_factory->window; }
    bool WaitForSuccesses(size_t n, DWORD timeoutMs = 30000) {
        return PumpUntil([&] { return m_sink.Count(EVENT_PREVIEW_SUCCESS) >= n; }, timeoutMs);
    }
    bool ShowsSignalLost(DWORD timeoutMs) { return controltest::ShowsSignalLost(Wnd(), timeoutMs); }
    void ExpectNoEndOrFailure() {
        EXPECT_EQ(0u, m_sink.Count(EVENT_PREVIEW_EOF));
        EXPECT_EQ(0u, m_sink.Count(EVENT_ERROR));
    }

    testsupport::ScopedScheduleScale m_scale;
    testsupport::TempDir m_dir;
    testsupport::RtspTestServer m_server{"h264", m_dir.File("server.log")};
    HWND m_host = nullptr;
    CountingSink m_sink;
    WatchingFactory* m_factory = nullptr;
    std::unique_ptr<CQuilletCtrl> m_ctrl;
};

TEST_F(ControlLiveLoss, KilledCameraRestartedInTimePlaysAgain) {
    m_server.Process().Kill();
    ASSERT_TRUE(ShowsSignalLost(15000)) << "lost at once, not frozen in the playing state";
    // The red strike of the signal-lost picture runs through the centre.
    EXPECT_TRUE(PumpUntil([&] {
        return CountNear(RECT{kX + 240, kY + 100, kX + 400, kY + 260}, RGB(219, 81, 54), 20) > 100;
    }));
    m_server.Restart(m_dir.File("server2.log"));
    ASSERT_TRUE(m_server.WaitReady());
    ASSERT_TRUE(WaitForSuccesses(2)) << "a second preview success tells the host the view is live again";
    EXPECT_EQ(VIEW_PLAYING, Wnd().GetViewState());
    ExpectNoEndOrFailure();
}

TEST_F(ControlLiveLoss, FrozenCameraIsShownLostAndPlaysAgainWhenItThaws) {
    m_server.Process().Signal(SIGSTOP);
    // The reads time out after the socket time-out (10 s, scaled).
    ASSERT_TRUE(ShowsSignalLost(40000));
    m_server.Process().Signal(SIGCONT);
    ASSERT_TRUE(WaitForSuccesses(2, 60000));
    EXPECT_EQ(VIEW_PLAYING, Wnd().GetViewState());
    ExpectNoEndOrFailure();
}

TEST_F(ControlLiveLoss, StopIsPromptWhileReconnecting) {
    const int port = m_server.Port();
    m_server.Process().Kill();
    testsupport::SilentTcpListener silent(port);  // the reconnection hangs here
    ASSERT_TRUE(ShowsSignalLost(15000));
    ASSERT_TRUE(PumpUntil([&] { return silent.WaitForConnection(0); }, 15000)) << "the reconnection waits here";
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(S_OK, m_ctrl->StopPlayVod());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1000));
    Pump();
    EXPECT_EQ(VIEW_ENDED, Wnd().GetViewState());
    EXPECT_EQ(1u, m_sink.Count(EVENT_PREVIEW_EOF));
}

// A camera gone for good needs no time to come back: its schedule runs at a
// tenth.
class ControlLiveLossForGood : public ControlLiveLoss {
protected:
    ControlLiveLossForGood() : ControlLiveLoss(0.1) {}
};

TEST_F(ControlLiveLossForGood, CameraGoneForGoodEndsInStreamLostAndTheRetryButtonPlaysAgain) {
    m_server.Process().Kill();
    ASSERT_TRUE(ShowsSignalLost(15000));
    // The whole schedule: 1 s + 2 s + ... + 10 s of waits, scaled.
    ASSERT_TRUE(PumpUntil([&] { return m_sink.Count(EVENT_ERROR) > 0; }, 120000));
    PumpFor(500);
    EXPECT_EQ(1u, m_sink.Count(EVENT_ERROR, "stream lost"));
    EXPECT_EQ(1u, m_sink.Count(EVENT_ERROR)) << "once";
    EXPECT_EQ(0u, m_sink.Count(EVENT_PREVIEW_EOF));
    EXPECT_TRUE(ShowsSignalLost(0));

    m_server.Restart(m_dir.File("server2.log"));
    ASSERT_TRUE(m_server.WaitReady());
    const POINT retry = Centre(Wnd().RetryButton().m_hWnd);
    HeadlessDesktop::Click(retry.x, retry.y);
    ASSERT_TRUE(WaitForSuccesses(2));
    EXPECT_EQ(VIEW_PLAYING, Wnd().GetViewState());
}

}  // namespace
