// A URL run against an HTTPS camera with a self-signed certificate, through
// the whole control: refused by default with the certificate problem told to
// the host, played when the host trusts the camera's certificate through
// "ca_file" or switches checking off with "tls_verify" 0; any other
// "tls_verify" value is a parameter error.
#include <unistd.h>

#include <memory>

#include "HostedControlTest.h"
#include "TestSupport.h"
#include "TlsTestServer.h"
#include "WindowTestSupport.h"

using namespace windowtest;
using namespace controltest;

namespace {

constexpr int kW = 320, kH = 240;

class ControlTls : public HostedControlTest {
protected:
    void SetUp() override {
        HostedControlTest::SetUp();
        const std::string clip = testsupport::CachedClip(
            "tls-control.mp4",
            "-f lavfi -i testsrc=size=320x240:rate=25 -t 2 -c:v libx264 -g 25 -bf 0 -movflags +faststart");
        ASSERT_EQ(::symlink(clip.c_str(), m_dir.File("clip.mp4").c_str()), 0);
        m_server = std::make_unique<testsupport::TlsTestServer>(m_dir.Path(), "IP:127.0.0.1");
        ASSERT_TRUE(m_server->WaitReady());
        CreateControl(kW, kH);
    }
    void Push(const char* key, const std::string& value) { m_ctrl->PushParameter(Bstr(key), Bstr(value)); }
    HRESULT Play() { return PlayUrl(*m_ctrl, m_server->Url("https", "clip.mp4")); }
    bool WaitFor(LONG type) {
        return PumpUntil([&] { return m_sink.Count(type) > 0; }, 20000);
    }

    testsupport::TempDir m_dir;
    std::unique_ptr<testsupport::TlsTestServer> m_server;
};

TEST_F(ControlTls, UntrustedCameraIsAFailedStartNamingTheCertificateProblem) {
    ASSERT_EQ(S_OK, Play());
    ASSERT_TRUE(WaitFor(EVENT_ERROR));
    ASSERT_EQ(2u, m_sink.events.size());
    EXPECT_EQ(EVENT_TLS_REFUSED, m_sink.events[0].first);
    EXPECT_EQ("certificate refused: Peer certificate failed verification", m_sink.events[0].second);
    EXPECT_EQ(1u, m_sink.Count(EVENT_ERROR, "parameter error"));
    EXPECT_EQ(0u, m_sink.Count(EVENT_PREVIEW_SUCCESS));
    EXPECT_TRUE(PumpUntil([&] { return m_factory->window->GetViewState() == VIEW_FAILED; }, 5000));
}

TEST_F(ControlTls, TrustedCaFileOrCheckingOffPlays) {
    Push("ca_file", m_server->CertFile());
    ASSERT_EQ(S_OK, Play());
    ASSERT_TRUE(WaitFor(EVENT_PREVIEW_SUCCESS));
    m_ctrl->StopPlayVod();
    Push("ca_file", "");
    Push("tls_verify", "0");
    ASSERT_EQ(S_OK, Play());
    ASSERT_TRUE(PumpUntil([&] { return m_sink.Count(EVENT_PREVIEW_SUCCESS) == 2; }, 20000));
    EXPECT_EQ(0u, m_sink.Count(EVENT_ERROR));
    EXPECT_EQ(0u, m_sink.Count(EVENT_TLS_REFUSED));
}

TEST_F(ControlTls, TlsVerifyOtherThanZeroOrOneIsAParameterError) {
    Push("tls_verify", "no");
    EXPECT_EQ(S_FALSE, Play());
    EXPECT_EQ(1u, m_sink.Count(EVENT_ERROR, "parameter error"));
}

}  // namespace
