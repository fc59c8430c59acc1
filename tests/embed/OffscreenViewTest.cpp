// Offscreen views as a toolkit without X windows hosts them: the clip's
// pictures handed to the host, pointer input reaching the playback bar, a
// resize, and the wakeup descriptor quiet while nothing is due.
#include <gtest/gtest.h>
#include <quillet/quillet_embed.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "EmbedFixture.h"

namespace {

using embedtest::EmbedTest;
using embedtest::EventLog;

// The host's copy of the view's latest picture.
struct Picture {
    static void Take(void* user, const unsigned char* bgra, int stride, int width, int height, int, int, int, int) {
        auto* p = static_cast<Picture*>(user);
        p->width = width;
        p->height = height;
        p->pixels.assign(bgra, bgra + static_cast<size_t>(stride) * height);
        p->stride = stride;
        ++p->count;
    }
    // Whether (x, y) is near (r, g, b).
    bool Near(int x, int y, int r, int g, int b) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return false;
        const unsigned char* px = &pixels[static_cast<size_t>(y) * stride + x * 4];
        return std::abs(px[2] - r) < 40 && std::abs(px[1] - g) < 40 && std::abs(px[0] - b) < 40;
    }
    // The pixels of a w x h block at (x, y), for comparing looks.
    std::string Block(int x, int y, int w, int h) const {
        std::string block;
        for (int row = y; row < y + h && row < height; ++row)
            block.append(reinterpret_cast<const char*>(&pixels[static_cast<size_t>(row) * stride + x * 4]), w * 4);
        return block;
    }
    std::vector<unsigned char> pixels;
    int width = 0, height = 0, stride = 0, count = 0;
};

std::string RedClip() {
    return testsupport::CachedClip("embed-red-8s.mp4", "-loglevel error -f lavfi -i color=c=red:size=320x180:rate=25 "
                                                       "-t 8 -c:v libx264 -pix_fmt yuv420p -g 25");
}

void Play(quillet_view* view, const std::string& url) {
    const char* args[] = {"url", url.c_str()};
    ASSERT_EQ(QUILLET_OK, quillet_view_call(view, "PushParameter", 2, args, nullptr)) << quillet_last_error();
    ASSERT_EQ(QUILLET_OK, quillet_view_call(view, "PlayVod", 0, nullptr, nullptr)) << quillet_last_error();
}

// A 320 x 180 offscreen view playing `clip`, its pictures and events kept.
struct PlayingView {
    void Start(const std::string& clip) {
        ASSERT_FALSE(clip.empty());
        view = quillet_view_create_offscreen(320, 180, Picture::Take, &picture);
        ASSERT_NE(nullptr, view) << quillet_last_error();
        quillet_view_set_event_callback(view, EventLog::Record, &log);
        Play(view, clip);
    }
    Picture picture;
    EventLog log;
    quillet_view* view = nullptr;
};

TEST_F(EmbedTest, OffscreenViewHandsOverTheClipAndTakesThePointer) {
    const std::string clip = RedClip();
    PlayingView host;
    ASSERT_NO_FATAL_FAILURE(host.Start(clip));
    Picture& picture = host.picture;
    EventLog& log = host.log;
    quillet_view* view = host.view;
    ASSERT_TRUE(RunUntil([&] { return log.Has(1, "preview success") && picture.Near(160, 90, 255, 0, 0); }));
    EXPECT_EQ(320, picture.width);
    EXPECT_EQ(180, picture.height);

    // The bar shows under the pointer; its play button (10, h - 32, 24 x 24)
    // pauses the view and plays it on.
    quillet_view_pointer(view, QUILLET_POINTER_MOVE, 160, 150);
    EXPECT_STREQ("", quillet_last_error());
    ASSERT_TRUE(RunUntil([&] { return !picture.Near(22, 160, 255, 0, 0); })) << "the bar never showed";
    const std::string playing = picture.Block(10, 148, 24, 24);
    quillet_view_pointer(view, QUILLET_POINTER_DOWN, 22, 160);
    quillet_view_pointer(view, QUILLET_POINTER_UP, 22, 160);
    EXPECT_TRUE(RunUntil([&] { return picture.Block(10, 148, 24, 24) != playing; })) << "no pause icon";
    quillet_view_pointer(view, QUILLET_POINTER_DOWN, 22, 160);
    quillet_view_pointer(view, QUILLET_POINTER_UP, 22, 160);
    EXPECT_TRUE(RunUntil([&] { return picture.Block(10, 148, 24, 24) == playing; })) << "still paused";
    quillet_view_pointer(view, QUILLET_POINTER_LEAVE, 0, 0);

    // A new size: pictures of that size, the clip over all of it.
    EXPECT_EQ(QUILLET_OK, quillet_view_resize(view, 400, 240));
    EXPECT_TRUE(RunUntil([&] { return picture.width == 400 && picture.height == 240 && picture.Near(390, 20, 255, 0, 0); }));
    EXPECT_TRUE(RunUntil([&] { return log.Has(2, "preview eof"); }));
    quillet_view_destroy(view);
}

// A red clip with a blue block in its top-left corner (0, 0)-(80, 40).
std::string CorneredClip() {
    return testsupport::CachedClip("embed-cornered-8s.mp4",
                                   "-loglevel error -f lavfi -i color=c=red:size=320x180:rate=25 "
                                   "-vf drawbox=x=0:y=0:w=80:h=40:color=blue:t=fill "
                                   "-t 8 -c:v libx264 -pix_fmt yuv420p -g 25");
}

// The values of the view's zoom events (EventAction 25), in order.
std::vector<long> ZoomValues(const EventLog& log) {
    std::vector<long> values;
    for (const embedtest::Event& e : log.events)
        if (std::get<0>(e) == 25) values.push_back(std::get<1>(e));
    return values;
}

TEST_F(EmbedTest, OffscreenViewZoomsByTheWheelAndARightClickShowsTheWholePicture) {
    PlayingView host;
    ASSERT_NO_FATAL_FAILURE(host.Start(CorneredClip()));
    ASSERT_TRUE(RunUntil([&] { return host.picture.Near(20, 10, 0, 0, 255) && host.picture.Near(200, 60, 255, 0, 0); }))
        << "the clip never showed";
    const char* on[] = {"1"};
    ASSERT_EQ(QUILLET_OK, quillet_view_call(host.view, "SetZoomMode", 1, on, nullptr)) << quillet_last_error();

    // Five notches in around (200, 60), in the upper half where the bar stays
    // hidden: the corner block moves out past (40, 20), which shows red.
    ASSERT_EQ(QUILLET_OK, quillet_view_wheel(host.view, 200, 60, 5)) << quillet_last_error();
    ASSERT_TRUE(RunUntil([&] { return !ZoomValues(host.log).empty(); })) << "no zoom event";
    EXPECT_EQ(std::vector<long>{1}, ZoomValues(host.log));
    EXPECT_TRUE(RunUntil([&] { return host.picture.Near(40, 20, 255, 0, 0); })) << "the picture did not zoom";

    // A right click (pressed and released) shows the whole picture again.
    quillet_view_pointer(host.view, QUILLET_POINTER_RIGHT_DOWN, 200, 60);
    quillet_view_pointer(host.view, QUILLET_POINTER_RIGHT_UP, 200, 60);
    EXPECT_STREQ("", quillet_last_error());
    ASSERT_TRUE(RunUntil([&] { return ZoomValues(host.log).size() == 2; })) << "no reset event";
    EXPECT_EQ((std::vector<long>{1, 0}), ZoomValues(host.log));
    EXPECT_TRUE(RunUntil([&] { return host.picture.Near(40, 20, 0, 0, 255); })) << "still zoomed";

    // A notch out of the whole picture zooms nothing.
    ASSERT_EQ(QUILLET_OK, quillet_view_wheel(host.view, 200, 60, -1));
    EXPECT_FALSE(RunUntil([&] { return ZoomValues(host.log).size() > 2; }, 300));
    quillet_view_destroy(host.view);
}

TEST_F(EmbedTest, WakeupDescriptorIsQuietUntilWorkIsDue) {
    Picture picture;
    quillet_view* view = quillet_view_create_offscreen(160, 90, Picture::Take, &picture);
    ASSERT_NE(nullptr, view) << quillet_last_error();
    EventLog log;
    quillet_view_set_event_callback(view, EventLog::Record, &log);
    ASSERT_GE(quillet_wakeup_fd(), 0) << quillet_last_error();
    // The first picture and whatever creation left behind.
    ASSERT_TRUE(RunUntil([&] { return picture.count > 0; }));
    while (WakesWithin(0))
        quillet_dispatch();
    EXPECT_FALSE(WakesWithin(1000)) << "an idle view woke its host";
    // A stop posts its notice: the descriptor wakes, the event follows.
    ASSERT_EQ(QUILLET_OK, quillet_view_call(view, "StopPlayVod", 0, nullptr, nullptr));
    EXPECT_TRUE(WakesWithin(5000));
    EXPECT_TRUE(RunUntil([&] { return log.Has(2, "preview eof"); }));
    quillet_view_destroy(view);
}

}  // namespace
