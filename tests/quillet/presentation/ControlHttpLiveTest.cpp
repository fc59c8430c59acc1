// A live HTTP transport stream through the whole control: ffmpeg serving its
// live output to one client over HTTP, as a streaming server does, with no
// duration. Killed, it is shown lost at once and plays again when a server
// is back; stalled, it is shown lost within the silence bound (before its
// reads time out) and plays again when it thaws. Never an end of file.
#include <signal.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>

#include "HostedControlTest.h"
#include "TestSupport.h"

using namespace windowtest;
using namespace controltest;

namespace {

// ffmpeg encoding a test pattern in real time into MPEG-TS for the first
// client of http://127.0.0.1:port/live.ts.
class HttpLiveTsServer {
public:
    explicit HttpLiveTsServer(const std::string& logFile) : m_port(testsupport::FreeLoopbackPort()) {
        Restart(logFile);
    }
    // A new server on the same port (the old one killed first).
    void Restart(const std::string& logFile) {
        m_process.reset();
        m_process = std::make_unique<testsupport::ChildProcess>(
            std::vector<std::string>{"ffmpeg", "-nostdin", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                                     "testsrc=size=320x240:rate=25", "-c:v", "libx264", "-preset", "ultrafast",
                                     "-tune", "zerolatency", "-g", "25", "-bf", "0", "-f", "mpegts", "-listen", "1",
                                     Url()},
            logFile);
    }
    // True once the server listens. A probe connection would be its one
    // client, so the kernel's socket table is read instead.
    bool WaitListening(int timeoutMs = 20000) const {
        std::ostringstream local;
        local << "0100007F:" << std::uppercase << std::hex << m_port << " 00000000:0000 0A";
        return PumpUntil(
            [&] {
                std::ifstream table("/proc/net/tcp");
                return std::string(std::istreambuf_iterator<char>(table), {}).find(local.str()) != std::string::npos;
            },
            timeoutMs);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/live.ts"; }
    testsupport::ChildProcess& Process() { return *m_process; }

private:
    int m_port;
    std::unique_ptr<testsupport::ChildProcess> m_process;
};

class ControlHttpLive : public HostedControlTest {
protected:
    void SetUp() override {
        HostedControlTest::SetUp();
        ASSERT_TRUE(m_server.WaitListening());
        CreateControl(320, 240);
        ASSERT_EQ(S_OK, PlayUrl(*m_ctrl, m_server.Url()));
        ASSERT_TRUE(WaitForSuccesses(1));
    }
    QuilletWnd& Wnd() { return *m_factory->window; }
    bool WaitForSuccesses(size_t n) {
        return PumpUntil([&] { return m_sink.Count(EVENT_PREVIEW_SUCCESS) >= n; }, 30000);
    }
    void ExpectNoEndOrFailure() {
        EXPECT_EQ(0u, m_sink.Count(EVENT_PREVIEW_EOF));
        EXPECT_EQ(0u, m_sink.Count(EVENT_ERROR));
    }

    // The silence bound is 2.5 s and the socket time-out 5 s at this scale.
    testsupport::ScopedScheduleScale m_scale{0.5};
    testsupport::TempDir m_dir;
    HttpLiveTsServer m_server{m_dir.File("server.log")};
};

TEST_F(ControlHttpLive, KilledServerIsShownLostAndPlaysAgainWhenBack) {
    m_server.Process().Kill();
    ASSERT_TRUE(ShowsSignalLost(Wnd(), 5000)) << "lost, not frozen in the playing state nor ended";
    m_server.Restart(m_dir.File("server2.log"));
    ASSERT_TRUE(m_server.WaitListening());
    ASSERT_TRUE(WaitForSuccesses(2));
    EXPECT_EQ(VIEW_PLAYING, Wnd().GetViewState());
    ExpectNoEndOrFailure();
}

TEST_F(ControlHttpLive, StalledServerIsShownLostWithinTheSilenceBoundAndPlaysWhenItThaws) {
    const auto stalled = std::chrono::steady_clock::now();
    m_server.Process().Signal(SIGSTOP);
    ASSERT_TRUE(ShowsSignalLost(Wnd(), 10000));
    EXPECT_LT(std::chrono::steady_clock::now() - stalled, std::chrono::milliseconds(4000))
        << "the silence bound, not the socket time-out";
    m_server.Process().Signal(SIGCONT);
    ASSERT_TRUE(WaitForSuccesses(2));
    EXPECT_EQ(VIEW_PLAYING, Wnd().GetViewState());
    ExpectNoEndOrFailure();
}

}  // namespace
