#include <gtest/gtest.h>

#include "HostScript.h"

namespace {

TEST(HostScriptTest, GoodLinesBecomeTheirCommands) {
    struct Case {
        std::string line;
        enScriptCommand kind;
        int view;
        std::string method;
        std::vector<std::string> args;
        long eventType;
        unsigned ms;
        int x, y;
        std::string file;
    };
    const Case cases[] = {
        {"1 PushParameter url sample.mp4", enScriptCall, 1, "PushParameter", {"url", "sample.mp4"}, 0, 0, 0, 0, ""},
        {"  12\tPlayVod  ", enScriptCall, 12, "PlayVod", {}, 0, 0, 0, 0, ""},
        {"2 PushMultiShape \"a b \\\"c\\\" \\\\\"",
         enScriptCall,
         2,
         "PushMultiShape",
         {"a b \"c\" \\"},
         0,
         0,
         0,
         0,
         ""},
        {"3 PushParameter title \"\"", enScriptCall, 3, "PushParameter", {"title", ""}, 0, 0, 0, 0, ""},
        {"wait 1 event 1 10s", enScriptWait, 1, "", {}, 1, 10000, 0, 0, ""},
        {"wait 4 event 0 750ms", enScriptWait, 4, "", {}, 0, 750, 0, 0, ""},
        {"wait 2 event 10 1500", enScriptWait, 2, "", {}, 10, 1500, 0, 0, ""},
        {"click 400 300", enScriptClick, 0, "", {}, 0, 0, 400, 300, ""},
        {"pixel 160 120", enScriptPixel, 0, "", {}, 0, 0, 160, 120, ""},
        {"dblclick 5 -2", enScriptDoubleClick, 0, "", {}, 0, 0, 5, -2, ""},
        {"move 0 0", enScriptMove, 0, "", {}, 0, 0, 0, 0, ""},
        {"sleep 500", enScriptSleep, 0, "", {}, 0, 500, 0, 0, ""},
        {"sleep 2s", enScriptSleep, 0, "", {}, 0, 2000, 0, 0, ""},
        {"screenshot \"out dir/wall.png\"", enScriptScreenshot, 0, "", {}, 0, 0, 0, 0, "out dir/wall.png"},
        {"quit", enScriptQuit, 0, "", {}, 0, 0, 0, 0, ""},
        {"", enScriptNothing, 0, "", {}, 0, 0, 0, 0, ""},
        {"   # 1 PlayVod", enScriptNothing, 0, "", {}, 0, 0, 0, 0, ""},
        {" \f\v ", enScriptNothing, 0, "", {}, 0, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ScriptCommand command;
        std::string error;
        ASSERT_EQ(ParseScriptLine(c.line, 7, &command, &error), 0) << error;
        EXPECT_EQ(command.kind, c.kind);
        EXPECT_EQ(command.line, 7);
        EXPECT_EQ(command.view, c.view);
        EXPECT_EQ(command.method, c.method);
        EXPECT_EQ(command.args, c.args);
        EXPECT_EQ(command.eventType, c.eventType);
        EXPECT_EQ(command.ms, c.ms);
        EXPECT_EQ(command.x, c.x);
        EXPECT_EQ(command.y, c.y);
        EXPECT_EQ(command.file, c.file);
    }
}

TEST(HostScriptTest, ZoomGesturesCarryTheirPoints) {
    struct Case {
        std::string line;
        enScriptCommand kind;
        int x, y, x2, y2, notches;
    };
    const Case cases[] = {
        {"rclick 10 20", enScriptRightClick, 10, 20, 0, 0, 0},
        {"drag 1 2 300 -4", enScriptDrag, 1, 2, 300, -4, 300},
        {"wheel 160 90 -2", enScriptWheel, 160, 90, -2, 0, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ScriptCommand command;
        std::string error;
        ASSERT_EQ(ParseScriptLine(c.line, 1, &command, &error), 0) << error;
        EXPECT_EQ(command.kind, c.kind);
        EXPECT_EQ(command.x, c.x);
        EXPECT_EQ(command.y, c.y);
        if (c.kind == enScriptDrag) {
            EXPECT_EQ(command.x2, c.x2);
            EXPECT_EQ(command.y2, c.y2);
        }
        if (c.kind == enScriptWheel) {
            EXPECT_EQ(command.notches, c.notches);
        }
    }
}

TEST(HostScriptTest, BadLinesAreRefusedWithTheirLineNumber) {
    const struct {
        std::string line;
        std::string says;
    } cases[] = {
        {"0 PlayVod", "view number must be 1 or more"},
        {"-1 PlayVod", "view number must be 1 or more"},
        {"1", "expected a method name"},
        {"1 9Play", "expected a method name"},
        {"1 PushParameter \"url", "unterminated quote"},
        {"1 PushParameter \"url\"x y", "followed by a blank"},
        {"wait 1 event 1", "usage: wait"},
        {"wait 1 events 1 10s", "usage: wait"},
        {"wait 0 event 1 10s", "view number"},
        {"wait 1 event x 10s", "event type must be a number"},
        {"wait 1 event 1 10m", "bad timeout '10m'"},
        {"wait 1 event 1 -5", "bad timeout"},
        {"wait 1 event 1 99999999999s", "bad timeout"},
        {"click 400", "usage: click X Y"},
        {"dblclick a b", "usage: dblclick X Y"},
        {"move 1 2 3", "usage: move X Y"},
        {"rclick 1", "usage: rclick X Y"},
        {"drag 1 2 3", "usage: drag X1 Y1 X2 Y2"},
        {"wheel 1 2 up", "usage: wheel X Y NOTCHES"},
        {"sleep", "usage: sleep"},
        {"sleep soon", "usage: sleep"},
        {"screenshot", "usage: screenshot FILE"},
        {"screenshot a b", "usage: screenshot FILE"},
        {"quit now", "quit takes nothing"},
        {"PlayVod", "unknown command PlayVod"},
        {"pixel 3", "usage: pixel X Y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ScriptCommand command;
        std::string error;
        EXPECT_EQ(ParseScriptLine(c.line, 42, &command, &error), -1);
        EXPECT_EQ(error.rfind("line 42: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(command.kind, enScriptNothing);
    }
}

}  // namespace
