// Every tool answers --help and -h with its usage on stdout (exit 0), and a
// bad command line with what is wrong and the usage on stderr (exit 2);
// everything it prints ends with a line end. quillet-host refuses what it
// cannot lay out before it makes any window.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "TestSupport.h"

namespace {

using ToolRun = testsupport::CommandResult;

ToolRun RunTool(const std::string& tool, const std::string& args) {
    return testsupport::RunCapturing(std::string(QUILLET_BINARY_DIR) + "/bin/" + tool + " " + args);
}

TEST(ToolCommandLine, HelpGoesToStdoutAndABadOptionExitsTwo) {
    for (const char* tool : {"quillet-host", "regsvr", "devsim", "quillet_demo", "quillet_soak"}) {
        SCOPED_TRACE(tool);
        const std::string usage = std::string("usage: ") + tool;
        for (const char* help : {"--help", "-h"}) {
            const ToolRun run = RunTool(tool, help);
            EXPECT_EQ(run.status, 0) << help;
            EXPECT_EQ(run.out.rfind(usage, 0), 0u) << run.out;
            EXPECT_EQ(run.out.back(), '\n');
            EXPECT_EQ(run.err, "");
        }
        const ToolRun bad = RunTool(tool, "--frobnicate");
        EXPECT_EQ(bad.status, 2);
        EXPECT_EQ(bad.out, "");
        EXPECT_EQ(bad.err.rfind(std::string(tool) + ": unknown option --frobnicate\n" + usage, 0), 0u) << bad.err;
        EXPECT_EQ(bad.err.back(), '\n');
    }
}

// The README shows each usage as the tool prints it, indented as a block.
TEST(ToolCommandLine, TheReadmeShowsEachUsageAsPrinted) {
    std::ifstream in(QUILLET_SOURCE_DIR "/README.md");
    const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(readme.empty());
    for (const char* tool : {"quillet-host", "regsvr", "devsim", "quillet_demo", "quillet_soak"}) {
        SCOPED_TRACE(tool);
        const std::string usage = RunTool(tool, "--help").out;
        std::string block;
        for (size_t from = 0; from < usage.size();) {
            const size_t end = usage.find('\n', from);
            block += "    " + usage.substr(from, end + 1 - from);
            from = end + 1;
        }
        EXPECT_NE(readme.find(block), std::string::npos) << block;
    }
}

TEST(ToolCommandLine, QuilletHostRefusesWhatItCannotLayOut) {
    const struct {
        const char* args;
        const char* says;
    } cases[] = {
        {"--size 40000x10", "quillet-host: a 40000x10 window is too large"},
        {"--size 32768x10", "quillet-host: a 32768x10 window is too large"},
        {"--size 10000x10000", "quillet-host: a 10000x10000 window is too large"},
        {"--grid 64x1", "quillet-host: a 30720x270 window is too large"},
        {"--grid 65x1", "quillet-host: at most 64 views"},
        {"--grid 99999x99999", "quillet-host: at most 64 views"},
        {"--grid 4x4 --size 3x100", "quillet-host: a 3x100 window has no pixel for every tile"},
        {"--size 0x10", "quillet-host: bad --size value '0x10'"},
        {"--grid", "quillet-host: --grid needs a value"},
        {"a b", "quillet-host: only one script"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun run = RunTool("quillet-host", c.args);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_EQ(run.err.rfind(c.says, 0), 0u) << run.err;
    }
}

}  // namespace
