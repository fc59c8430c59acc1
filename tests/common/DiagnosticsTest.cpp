#include <gtest/gtest.h>

#include "Diagnostics.h"

// The form is: "\n" on stdout (flushed), then the text without a line end, on
// stdout for information and on stderr for errors; numbers in decimal.
TEST(Diagnostics, WritesLineEndFirstAndNumbersInDecimal) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    LogInfo("FfmpegDecoder::Open() width:", 1920, " height:", 1080);
    LogError("StreamClientImpl::Start() failed, ret:", -1);
    LogInfo("ratio:", static_cast<int64_t>(-9000000000LL), " flag:", true, " byte:", static_cast<unsigned char>(7));
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "\nFfmpegDecoder::Open() width:1920 height:1080\n\nratio:-9000000000 flag:1 byte:7");
    EXPECT_EQ(err, "StreamClientImpl::Start() failed, ret:-1");
}
