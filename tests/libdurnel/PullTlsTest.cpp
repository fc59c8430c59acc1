// TLS servers are trusted only when their certificate checks out: against
// the system's CA store by default, against a CA file the caller names, or
// not at all when the caller switches checking off for the client.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "PacketRecorder.h"
#include "TestClips.h"
#include "TestSupport.h"
#include "TlsTestServer.h"

namespace {

using testsupport::TempDir;
using testsupport::TlsTestServer;

const TestClip kClip{"tls-h264-25.mp4", 1, 25, 1, "-movflags +faststart"};

struct TrustCase {
    const char* name;
    const char* subjectAltName;  // what the server's certificate names
    bool useCaFile;              // trust the server's own certificate
    int verify;
    bool opens;
    const char* reason;  // in GetOpenError when refused
};

void PrintTo(const TrustCase& c, std::ostream* out) { *out << c.name; }

class PullTls : public testing::TestWithParam<TrustCase> {};

TEST_P(PullTls, OpensOnlyATrustedServerForItsHostName) {
    const TrustCase& c = GetParam();
    TempDir dir;
    ASSERT_EQ(::symlink(MakeClip(kClip).c_str(), dir.File("clip.mp4").c_str()), 0);
    TlsTestServer server(dir.Path(), c.subjectAltName);
    ASSERT_TRUE(server.WaitReady());
    ScopedTuning fast(FastFailureTuning());

    PacketRecorder recorder;
    ClientHolder client(ActivePull);
    ASSERT_EQ(client->SetTlsTrust(c.useCaFile ? server.CertFile().c_str() : nullptr, c.verify), 0);
    const std::string url = server.Url("https", "clip.mp4");
    if (c.opens) {
        ASSERT_EQ(client->Start(url.c_str(), true, &recorder), 0);
        EXPECT_TRUE(recorder.WaitForPackets(5, 10000));
        EXPECT_STREQ(client->GetOpenError(), "");
    } else {
        EXPECT_EQ(client->Start(url.c_str(), true, &recorder), -1);
        EXPECT_NE(std::string(client->GetOpenError()).find(c.reason), std::string::npos) << client->GetOpenError();
        EXPECT_EQ(recorder.PacketCount(), 0u);
    }
}

const TrustCase kTrustCases[] = {
    {"UnknownIssuerRefusedByDefault", "IP:127.0.0.1", false, 1, false, "certificate failed verification"},
    {"TrustedThroughCaFile", "IP:127.0.0.1", true, 1, true, ""},
    {"OtherHostRefusedDespiteCaFile", "DNS:camera.example", true, 1, false, "does not match hostname"},
    {"CheckingSwitchedOff", "DNS:camera.example", false, 0, true, ""},
};

INSTANTIATE_TEST_SUITE_P(Trust, PullTls, testing::ValuesIn(kTrustCases),
                         [](const testing::TestParamInfo<TrustCase>& info) { return std::string(info.param.name); });

// The RTSP demuxer opens its TLS connection without the caller's options:
// the server is checked through a connection of its own first.
TEST(PullTlsRtsps, UntrustedServerIsRefusedBeforeTheSessionOpens) {
    TempDir dir;
    TlsTestServer server(dir.Path(), "IP:127.0.0.1");
    ASSERT_TRUE(server.WaitReady());
    ScopedTuning fast(FastFailureTuning());
    const std::string url = server.Url("rtsps", "stream");

    PacketRecorder recorder;
    ClientHolder refused(ActivePull);
    EXPECT_EQ(refused->Start(url.c_str(), true, &recorder), -1);
    EXPECT_NE(std::string(refused->GetOpenError()).find("certificate failed verification"), std::string::npos);

    // Trusted, the checks pass; the server is no RTSP server, so the session
    // itself fails, for another reason.
    ClientHolder trusted(ActivePull);
    ASSERT_EQ(trusted->SetTlsTrust(server.CertFile().c_str(), 1), 0);
    EXPECT_EQ(trusted->Start(url.c_str(), true, &recorder), -1);
    EXPECT_STREQ(trusted->GetOpenError(), "");
}

TEST(PullTlsPassive, TrustIsAPullSetting) {
    ClientHolder passive(PassiveReceived);
    EXPECT_EQ(passive->SetTlsTrust(nullptr, 0), -1);
}

}  // namespace
