// The C API over the control made by class id: every call's checks (the
// table of refused calls with their texts), calls by name through the type
// library, events on the host's thread, a view destroyed from inside its own
// event, and a control that is not registered.
#include <gtest/gtest.h>
#include <quillet/quillet_embed.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Diagnostics.h"
#include "EmbedFixture.h"

namespace {

using embedtest::EmbedTest;
using embedtest::EventLog;

void IgnoreFrame(void*, const unsigned char*, int, int, int, int, int, int, int) {}

quillet_view* OffscreenView() { return quillet_view_create_offscreen(320, 180, IgnoreFrame, nullptr); }

int Call(quillet_view* view, const char* method, std::vector<const char*> args = {}, std::string* out = nullptr) {
    char* result = nullptr;
    const int code =
        quillet_view_call(view, method, static_cast<int>(args.size()), args.empty() ? nullptr : args.data(), &result);
    if (out) *out = result ? result : "(none)";
    quillet_free(result);
    return code;
}

TEST_F(EmbedTest, RefusedCallsSayWhatWasWrongAndChangeNothing) {
    quillet_view* view = OffscreenView();
    ASSERT_NE(nullptr, view) << quillet_last_error();
    quillet_view* gone = OffscreenView();
    ASSERT_NE(nullptr, gone) << quillet_last_error();
    quillet_view_destroy(gone);
    unsetenv("DISPLAY");
    const char* one[] = {"x"};
    const char* withNull[] = {"url", nullptr};
    struct Case {
        const char* what;
        std::function<int()> call;
        int code;
        std::string text;
    } cases[] = {
        {"null view", [&] { return Call(nullptr, "PlayVod"); }, QUILLET_E_NO_VIEW, "view is NULL"},
        {"destroyed view", [&] { return Call(gone, "PlayVod"); }, QUILLET_E_NO_VIEW, "view was destroyed"},
        {"made-up view", [&] { return Call(reinterpret_cast<quillet_view*>(0x7fff0000), "PlayVod"); },
         QUILLET_E_NO_VIEW, "not a view of this library"},
        {"unknown method", [&] { return Call(view, "PlayVodd"); }, QUILLET_E_UNKNOWN_METHOD,
         "unknown method PlayVodd"},
        {"empty method", [&] { return Call(view, ""); }, QUILLET_E_UNKNOWN_METHOD, "unknown method "},
        {"null method", [&] { return quillet_view_call(view, nullptr, 0, nullptr, nullptr); }, QUILLET_E_INVALID,
         "the method name is NULL"},
        {"too many arguments", [&] { return Call(view, "PlayVod", {"x"}); }, QUILLET_E_ARGUMENT_COUNT,
         "method PlayVod takes 0 arguments, got 1"},
        {"too few arguments", [&] { return Call(view, "PushParameter", {"url"}); }, QUILLET_E_ARGUMENT_COUNT,
         "method PushParameter takes 2 arguments, got 1"},
        {"one argument", [&] { return Call(view, "PushMultiShape"); }, QUILLET_E_ARGUMENT_COUNT,
         "method PushMultiShape takes 1 argument, got 0"},
        {"argument of another type", [&] { return Call(view, "SetAspectMode", {"wide"}); }, QUILLET_E_ARGUMENT_TYPE,
         "argument 1 of SetAspectMode must be an integer, got \"wide\""},
        {"negative count", [&] { return quillet_view_call(view, "PlayVod", -1, one, nullptr); }, QUILLET_E_INVALID,
         "the arguments are missing"},
        {"count without arguments", [&] { return quillet_view_call(view, "PushMultiShape", 1, nullptr, nullptr); },
         QUILLET_E_INVALID, "the arguments are missing"},
        {"null argument", [&] { return quillet_view_call(view, "PushParameter", 2, withNull, nullptr); },
         QUILLET_E_INVALID, "argument 2 is NULL"},
        {"resize to nothing", [&] { return quillet_view_resize(view, 0, 10); }, QUILLET_E_INVALID,
         "a view needs a width and a height above 0"},
        {"resize a destroyed view", [&] { return quillet_view_resize(gone, 100, 100); }, QUILLET_E_NO_VIEW,
         "view was destroyed"},
        {"unknown pointer kind", [&] { quillet_view_pointer(view, 99, 1, 1); return QUILLET_E_INVALID; },
         QUILLET_E_INVALID, "unknown pointer kind 99"},
        {"pointer kind past the right button", [&] { quillet_view_pointer(view, QUILLET_POINTER_RIGHT_UP + 1, 1, 1); return QUILLET_E_INVALID; },
         QUILLET_E_INVALID, "unknown pointer kind 7"},
        {"negative pointer kind", [&] { quillet_view_pointer(view, -1, 1, 1); return QUILLET_E_INVALID; },
         QUILLET_E_INVALID, "unknown pointer kind -1"},
        {"wheel without notches", [&] { return quillet_view_wheel(view, 1, 1, 0); }, QUILLET_E_INVALID,
         "a wheel input turns 1 to 100 notches either way, not 0"},
        {"wheel past its range", [&] { return quillet_view_wheel(view, 1, 1, -101); }, QUILLET_E_INVALID,
         "a wheel input turns 1 to 100 notches either way, not -101"},
        {"wheel on a destroyed view", [&] { return quillet_view_wheel(gone, 1, 1, 1); }, QUILLET_E_NO_VIEW,
         "view was destroyed"},
        {"pointer on a destroyed view", [&] { quillet_view_pointer(gone, QUILLET_POINTER_MOVE, 1, 1); return QUILLET_E_NO_VIEW; },
         QUILLET_E_NO_VIEW, "view was destroyed"},
        {"events of a destroyed view", [&] { quillet_view_set_event_callback(gone, EventLog::Record, nullptr); return QUILLET_E_NO_VIEW; },
         QUILLET_E_NO_VIEW, "view was destroyed"},
        {"destroy twice", [&] { quillet_view_destroy(gone); return QUILLET_E_NO_VIEW; }, QUILLET_E_NO_VIEW,
         "view was destroyed"},
        {"X11 window 0", [&] { return quillet_view_create_x11(0) ? 0 : QUILLET_E_INVALID; }, QUILLET_E_INVALID,
         "the X11 window is 0"},
        {"X11 window without an X server", [&] { return quillet_view_create_x11(0x3039) ? 0 : QUILLET_E_FAILED; },
         QUILLET_E_FAILED, "X11 window 0x3039 cannot be used (no X display, or no such window)"},
        {"offscreen without a size", [&] { return quillet_view_create_offscreen(0, 10, IgnoreFrame, nullptr) ? 0 : QUILLET_E_INVALID; },
         QUILLET_E_INVALID, "an offscreen view needs a width and a height above 0"},
        {"offscreen without a callback", [&] { return quillet_view_create_offscreen(10, 10, nullptr, nullptr) ? 0 : QUILLET_E_INVALID; },
         QUILLET_E_INVALID, "an offscreen view needs a frame callback"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.code, c.call()) << c.what;
        EXPECT_EQ(c.text, quillet_last_error()) << c.what;
    }
    // The view still answers, and a success clears the last error.
    // A text that is a number reaches a long parameter.
    EXPECT_EQ(QUILLET_OK, Call(view, "SetAspectMode", {"1"})) << quillet_last_error();
    std::string version;
    EXPECT_EQ(QUILLET_OK, Call(view, "GetVersion", {}, &version));
    EXPECT_EQ("1.0.10.20200908", version);
    EXPECT_STREQ("", quillet_last_error());
    quillet_view_destroy(view);
}

TEST_F(EmbedTest, CallsFromAnotherThreadAreRefusedThere) {
    quillet_view* view = OffscreenView();
    ASSERT_NE(nullptr, view) << quillet_last_error();
    int code = 0, fd = 0;
    quillet_view* made = nullptr;
    std::string text, createText;
    std::thread other([&] {
        code = Call(view, "GetVersion");
        text = quillet_last_error();
        made = OffscreenView();
        createText = quillet_last_error();
        fd = quillet_wakeup_fd();
        quillet_view_destroy(view);
    });
    other.join();
    const std::string wanted = "called from a thread other than the one that created the first view";
    EXPECT_EQ(QUILLET_E_THREAD, code);
    EXPECT_EQ(wanted, text);
    EXPECT_EQ(nullptr, made);
    EXPECT_EQ(wanted, createText);
    EXPECT_EQ(-1, fd);
    // The host's thread is untouched by the other's errors, and its view lives.
    EXPECT_STREQ("", quillet_last_error());
    EXPECT_EQ(QUILLET_OK, Call(view, "GetVersion"));
    quillet_view_destroy(view);
}

TEST_F(EmbedTest, MethodsAnswerWithTheirOutValuesAndEventsReachTheHost) {
    quillet_view* view = OffscreenView();
    ASSERT_NE(nullptr, view) << quillet_last_error();
    EventLog log;
    quillet_view_set_event_callback(view, EventLog::Record, &log);
    std::string width;
    EXPECT_EQ(QUILLET_FALSE, Call(view, "VideoWidth", {}, &width));  // nothing plays
    EXPECT_EQ("0", width);
    std::string none;
    EXPECT_EQ(QUILLET_OK, Call(view, "PushParameter", {"url", "/n\xC3\xA4mlich/missing.mp4"}, &none));
    EXPECT_EQ("(none)", none);
    // A start on a missing file fails as the control reports it: an error
    // event once the opening gave up.
    EXPECT_EQ(QUILLET_OK, Call(view, "PlayVod"));
    EXPECT_TRUE(RunUntil([&] { return log.Has(0, "parameter error"); }));
    EXPECT_EQ(QUILLET_FALSE, Call(view, "VideoWidth", {}, &width));
    EXPECT_EQ(QUILLET_OK, Call(view, "StopPlayVod"));
    EXPECT_TRUE(RunUntil([&] { return log.Has(2, "preview eof"); }));
    quillet_view_destroy(view);
}

// A host that destroys the view from inside its event gets no crash: the
// handle is dead at once, the control goes once its event has returned.
TEST_F(EmbedTest, AViewDestroyedFromItsOwnEventEndsAfterIt) {
    quillet_view* view = OffscreenView();
    ASSERT_NE(nullptr, view) << quillet_last_error();
    struct Host {
        quillet_view* view;
        int events = 0;
    } host{view};
    quillet_view_set_event_callback(
        view,
        [](void* user, long, long, const char*) {
            auto* h = static_cast<Host*>(user);
            ++h->events;
            quillet_view_destroy(h->view);
        },
        &host);
    EXPECT_EQ(QUILLET_OK, Call(view, "StopPlayVod"));
    EXPECT_TRUE(RunUntil([&] { return host.events > 0; }));
    EXPECT_EQ(QUILLET_E_NO_VIEW, Call(view, "GetVersion"));
    EXPECT_STREQ("view was destroyed", quillet_last_error());
    quillet_dispatch();
    EXPECT_EQ(1, host.events);
}

TEST_F(EmbedTest, AControlThatIsNotRegisteredNamesTheCommandThatRegistersIt) {
    setenv("QUILLET_REGISTRY_ROOT", m_dir.File("empty").c_str(), 1);
    EXPECT_EQ(nullptr, OffscreenView());
    EXPECT_EQ("module not registered: run regsvr " QUILLET_BINARY_DIR "/lib/libquillet.so",
              std::string(quillet_last_error()));
}

}  // namespace

namespace {

struct LogCapture {
    std::vector<std::string> lines;
    static void Take(void* user, int level, const char* component, const char* text) {
        static_cast<LogCapture*>(user)->lines.push_back(std::to_string(level) + " " + component + " " + text);
    }
};

// A host's own log receives the lines that pass the levels, with their level
// and component; NULL gives the lines back to the standard streams.
TEST(EmbedLogTest, TheHostsCallbackReceivesTheLinesThatPassTheLevels) {
    LogCapture capture;
    quillet_set_log_callback(&LogCapture::Take, &capture);
    ASSERT_EQ(QUILLET_OK, quillet_set_log_levels("error"));
    LogInfo("filtered out");
    LogError("passes the levels");
    EXPECT_EQ(QUILLET_E_INVALID, quillet_set_log_levels("loud"));
    EXPECT_STREQ("unknown log levels loud", quillet_last_error());
    ASSERT_EQ(QUILLET_OK, quillet_set_log_levels("info"));
    quillet_set_log_callback(nullptr, nullptr);
    testing::internal::CaptureStdout();
    LogInfo("back on standard output");
    EXPECT_EQ("back on standard output\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(std::vector<std::string>{"0 quillet passes the levels"}, capture.lines);
}

}  // namespace
