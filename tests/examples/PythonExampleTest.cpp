// The Python ctypes example as a host developer runs it, with Debian's
// Python: an offscreen view plays a clip, its events and pictures reach the
// script.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "EmbedFixture.h"

namespace {

using embedtest::EmbedTest;

TEST_F(EmbedTest, PythonExampleCountsThePicturesOfAClip) {
    const std::string clip = testsupport::CachedClip(
        "embed-blue-1s.mp4",
        "-loglevel error -f lavfi -i color=c=blue:size=160x90:rate=25 -t 1 -c:v libx264 -pix_fmt yuv420p");
    ASSERT_FALSE(clip.empty());
    const std::string log = m_dir.File("python.log");
    // In a sanitizer build the interpreter needs the sanitizer's runtime
    // first.
    const std::string runtime = QUILLET_SANITIZER_RUNTIME;
    if (!runtime.empty()) setenv("LD_PRELOAD", runtime.c_str(), 1);
    testsupport::ChildProcess python({"/usr/bin/python3", QUILLET_SOURCE_DIR "/examples/python/offscreen.py", clip,
                                      QUILLET_BINARY_DIR "/lib/libquillet_embed.so"},
                                     log);
    if (!runtime.empty()) unsetenv("LD_PRELOAD");
    EXPECT_EQ(0, python.Wait());
    const std::vector<unsigned char> output = testsupport::ReadFileBytes(log);
    const std::string text(output.begin(), output.end());
    EXPECT_NE(std::string::npos, text.find("event 1 0 preview success")) << text;
    EXPECT_NE(std::string::npos, text.find("event 2 0 preview eof")) << text;
    EXPECT_EQ(std::string::npos, text.find("pictures 0\n")) << text;
}

}  // namespace
