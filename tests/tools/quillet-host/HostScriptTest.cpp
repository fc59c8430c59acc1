// The host's line script: good lines and the errors of bad ones.
#include <gtest/gtest.h>

#include "HostScript.h"

namespace {

TEST(HostScript, GoodLinesBecomeTheirCommands) {
    HostCommand c;
    bool skip = false;
    std::string error;
    ASSERT_TRUE(ParseHostLine("2 PushParameter url \"a b \\\"c\\\".mp4\"", 2, c, skip, error)) << error;
    EXPECT_FALSE(skip);
    EXPECT_EQ(HostCommand::enCall, c.kind);
    EXPECT_EQ(2, c.view);
    EXPECT_EQ("PushParameter", c.method);
    EXPECT_EQ((std::vector<std::string>{"url", "a b \"c\".mp4"}), c.args);
    ASSERT_TRUE(ParseHostLine("wait 1 event 1 10s", 2, c, skip, error));
    EXPECT_EQ(HostCommand::enWait, c.kind);
    EXPECT_EQ(1, c.view);
    EXPECT_EQ(1, c.eventType);
    EXPECT_EQ(10000u, c.timeMs);
    ASSERT_TRUE(ParseHostLine("  sleep 250ms", 1, c, skip, error));
    EXPECT_EQ(HostCommand::enSleep, c.kind);
    EXPECT_EQ(250u, c.timeMs);
    ASSERT_TRUE(ParseHostLine("sleep 40", 1, c, skip, error));
    EXPECT_EQ(40u, c.timeMs);
    ASSERT_TRUE(ParseHostLine("dblclick 400 -3", 1, c, skip, error));
    EXPECT_EQ(HostCommand::enDoubleClick, c.kind);
    EXPECT_EQ(400, c.x);
    EXPECT_EQ(-3, c.y);
    ASSERT_TRUE(ParseHostLine("screenshot out dir/shot.png", 1, c, skip, error) == false);
    ASSERT_TRUE(ParseHostLine("screenshot \"out dir/shot.png\"", 1, c, skip, error));
    EXPECT_EQ("out dir/shot.png", c.path);
    for (const char* blank : {"", "   ", "# a comment", "#"}) {
        ASSERT_TRUE(ParseHostLine(blank, 1, c, skip, error)) << blank;
        EXPECT_TRUE(skip) << blank;
    }
}

TEST(HostScript, BadLinesAreRefusedWithTheirReason) {
    struct Case {
        const char* line;
        const char* error;
    };
    const Case cases[] = {
        {"3 PlayVod", "no view 3"},
        {"0 PlayVod", "no view 0"},
        {"1", "expected: <view> <Method> [argument ...]"},
        {"wait 1 event 1", "expected: wait <view> event <type> <time>"},
        {"wait 1 events 1 1s", "expected: wait <view> event <type> <time>"},
        {"wait 1 event x 1s", "bad event type x"},
        {"wait 1 event 1 soon", "bad time soon"},
        {"sleep -5", "expected: sleep <time>"},
        {"click 10", "expected: click <x> <y>"},
        {"pixel 1 y", "expected: pixel <x> <y>"},
        {"quit now", "quit takes nothing"},
        {"play 1", "unknown command play"},
        {"1 PushParameter \"open", "a quoted text is not closed"},
    };
    for (const Case& c : cases) {
        HostCommand command;
        bool skip = false;
        std::string error;
        EXPECT_FALSE(ParseHostLine(c.line, 2, command, skip, error)) << c.line;
        EXPECT_EQ(c.error, error) << c.line;
    }
}

}  // namespace
