#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Diagnostics.h"

namespace {
// Puts the logger back to its defaults after each test.
class DiagnosticsTest : public testing::Test {
protected:
    void TearDown() override {
        quillet::SetLogSink(nullptr);
        quillet::SetLogLevels("");
        quillet::SetLogFormat("");
    }
};

struct CapturedLine {
    quillet::enLogLevel level;
    std::string component;
    std::string text;
};

class RecordingSinkCallback : public quillet::LogSinkCallback {
public:
    void OnLogLine(quillet::enLogLevel level, const char* component, const char* text) override {
        m_lines.push_back({level, component, text});
    }
    std::vector<CapturedLine> m_lines;
};
}  // namespace

// Each message is one line of its own, on stdout for information and on
// stderr for errors and warnings; numbers in decimal; debug is off by default.
TEST_F(DiagnosticsTest, EachMessageEndsItsOwnLineOnItsStream) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    LogInfo("FfmpegDecoder::Open() width:", 1920, " height:", 1080);
    LogError("StreamClientImpl::Start() failed, ret:", -1);
    LogWarning("careful");
    LogDebug("not shown by default");
    LogInfo("ratio:", static_cast<int64_t>(-9000000000LL), " flag:", true, " byte:", static_cast<unsigned char>(7));
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "FfmpegDecoder::Open() width:1920 height:1080\nratio:-9000000000 flag:1 byte:7\n");
    EXPECT_EQ(err, "StreamClientImpl::Start() failed, ret:-1\ncareful\n");
}

// This file is built without a component of its own, so it logs as "quillet".
TEST_F(DiagnosticsTest, LevelsFilterByComponent) {
    struct Case {
        const char* levels;
        bool error, info, debug;
    } cases[] = {
        {"", true, true, false},
        {"error", true, false, false},
        {"off", false, false, false},
        {"debug", true, true, true},
        {"error,quillet:debug", true, true, true},
        {"debug,quillet:off", false, false, false},
        {"durnel:debug", true, true, false},
        {" debug , quillet : error ", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levels);
        ASSERT_EQ(quillet::SetLogLevels(c.levels), 0);
        RecordingSinkCallback sink;
        quillet::SetLogSink(&sink);
        LogError("e");
        LogInfo("i");
        LogDebug("d");
        quillet::SetLogSink(nullptr);
        std::string seen;
        for (const CapturedLine& line : sink.m_lines) seen += line.text;
        EXPECT_EQ(seen, std::string(c.error ? "e" : "") + (c.info ? "i" : "") + (c.debug ? "d" : ""));
    }
}

// A text that does not parse leaves the settings as they were.
TEST_F(DiagnosticsTest, UnknownLevelsAndFormatsAreRefused) {
    ASSERT_EQ(quillet::SetLogLevels("error"), 0);
    EXPECT_EQ(quillet::SetLogLevels("loud"), -1);
    EXPECT_EQ(quillet::SetLogLevels("durnel:loud"), -1);
    EXPECT_EQ(quillet::SetLogLevels(":debug"), -1);
    EXPECT_EQ(quillet::SetLogFormat("time,colour"), -1);
    testing::internal::CaptureStdout();
    LogInfo("still filtered");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(DiagnosticsTest, SinkReceivesEveryLineInsteadOfTheStreams) {
    RecordingSinkCallback sink;
    quillet::SetLogSink(&sink);
    quillet::SetLogFormat("time,level,component");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    LogInfo("opened ", 3);
    LogError("start rtsp failed");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(sink.m_lines.size(), 2u);
    EXPECT_EQ(sink.m_lines[0].level, quillet::LOG_LEVEL_INFO);
    EXPECT_EQ(sink.m_lines[0].component, "quillet");
    EXPECT_EQ(sink.m_lines[0].text, "opened 3");
    EXPECT_EQ(sink.m_lines[1].level, quillet::LOG_LEVEL_ERROR);
    EXPECT_EQ(sink.m_lines[1].text, "start rtsp failed");
}

TEST_F(DiagnosticsTest, FormatAddsTimeLevelAndComponent) {
    ASSERT_EQ(quillet::SetLogFormat("level,component"), 0);
    testing::internal::CaptureStdout();
    LogInfo("hello");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "info quillet: hello\n");
    ASSERT_EQ(quillet::SetLogFormat("time"), 0);
    testing::internal::CaptureStderr();
    LogError("bad");
    std::string err = testing::internal::GetCapturedStderr();
    // "2027-01-02 02:05:51.123 bad\n"
    ASSERT_EQ(err.size(), 24u + 4u);
    EXPECT_EQ(err.substr(4, 1), "-");
    EXPECT_EQ(err.substr(19, 1), ".");
    EXPECT_EQ(err.substr(23), " bad\n");
}
