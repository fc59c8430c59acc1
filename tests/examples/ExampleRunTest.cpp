// The GTK and the Qt example (with Qt 5 and Qt 6) as a person uses them, under Xvfb: each plays a
// clip in all four of its views, read back as pixels from the X server
// inside each widget's rectangle; a click through XTest on a view's play
// button pauses it and another resumes it; a double click goes full screen
// and back; a new size of the toolkit's window resizes the views; each view
// tells the host of its run; closing the window while they play ends every
// run and the process cleanly.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "EmbedFixture.h"
#include "X11TestScreen.h"

namespace {

using testsupport::ScreenRect;
using testsupport::X11TestScreen;

constexpr unsigned long kRed = 0xFF0000;

bool WaitFor(const std::function<bool()>& done, int timeoutMs = 20000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// What the example printed: its window's and its views' X window ids, and
// its views' events.
struct ExampleOutput {
    explicit ExampleOutput(const std::string& path) : m_path(path) {}
    std::string Text() const {
        std::ifstream in(m_path);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The number after `prefix` at a line's start (0 when not printed yet).
    unsigned long Id(const std::string& prefix) const {
        const std::string text = "\n" + Text();
        const size_t at = text.find("\n" + prefix + " 0x");
        return at == std::string::npos ? 0 : std::strtoul(text.c_str() + at + prefix.size() + 2, nullptr, 16);
    }
    int Count(const std::string& line) const {
        const std::string text = "\n" + Text();
        int n = 0;
        for (size_t at = text.find("\n" + line + "\n"); at != std::string::npos; at = text.find("\n" + line + "\n", at + 1))
            ++n;
        return n;
    }
    bool EveryView(const std::string& event) const {
        for (int view = 1; view <= 4; ++view)
            if (Count("view " + std::to_string(view) + " event " + event) == 0) return false;
        return true;
    }

private:
    std::string m_path;
};

class ExampleRunTest : public embedtest::EmbedTest, public ::testing::WithParamInterface<const char*> {};

// The play button sits at (10, h - 32) of the view, 24 x 24.
ScreenRect PlayButton(const ScreenRect& view) { return ScreenRect{view.x + 10, view.y + view.height - 32, 24, 24}; }

// The button's look: its pixels in a row through its middle and a column.
std::string Look(X11TestScreen& screen, const ScreenRect& button) {
    std::ostringstream look;
    for (int i = 2; i < 22; ++i)
        look << screen.Pixel(button.x + i, button.y + 12) << ';' << screen.Pixel(button.x + 12, button.y + i) << ';';
    return look.str();
}

TEST_P(ExampleRunTest, PlaysInFourViewsThatFollowThePointerAndTheWindow) {
    // The screen's DISPLAY is the example's.
    X11TestScreen screen;
    std::string why;
    ASSERT_TRUE(screen.Start(why, "1280x800x24")) << why;
    const std::string clip = testsupport::CachedClip(
        "embed-red-20s.mp4", "-loglevel error -f lavfi -i color=c=red:size=320x180:rate=25 -t 20 -c:v libx264 "
                            "-pix_fmt yuv420p -g 25");
    ASSERT_FALSE(clip.empty());
    const std::string log = m_dir.File("example.log");
    testsupport::ChildProcess example({QUILLET_BINARY_DIR "/bin/" + std::string(GetParam()), "--url", clip, "--play",
                                       "--events"},
                                      log);
    ExampleOutput output(log);
    ASSERT_TRUE(WaitFor([&] { return output.Id("view 4") != 0; })) << output.Text();
    unsigned long views[4];
    for (int i = 0; i < 4; ++i)
        views[i] = output.Id("view " + std::to_string(i + 1));
    const unsigned long window = output.Id("window");

    // The clip in every widget's rectangle.
    ASSERT_TRUE(WaitFor([&] { return output.EveryView("1 0 preview success"); })) << output.Text();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(WaitFor([&] { return screen.Filled(screen.Place(views[i]), kRed); })) << "view " << i + 1;

    // The play button of view 1 pauses it and plays it on.
    const ScreenRect first = screen.Place(views[0]);
    const ScreenRect button = PlayButton(first);
    screen.MoveTo(first.x + first.width / 2, first.y + first.height * 3 / 4);
    ASSERT_TRUE(WaitFor([&] { return !screen.Filled(button, kRed); })) << "the bar never showed";
    const std::string playing = Look(screen, button);
    screen.Click(button.x + 12, button.y + 12);
    EXPECT_TRUE(WaitFor([&] { return Look(screen, button) != playing; })) << "the button kept its pause icon";
    screen.Click(button.x + 12, button.y + 12);
    EXPECT_TRUE(WaitFor([&] { return Look(screen, button) == playing; })) << "the view stayed paused";

    // A double click on view 2 covers the screen, another brings it back.
    const ScreenRect second = screen.Place(views[1]);
    const int cornerX = screen.Width() - 4, cornerY = screen.Height() - 4;
    ASSERT_FALSE(X11TestScreen::Near(screen.Pixel(cornerX, cornerY), kRed));
    screen.DoubleClick(second.x + second.width / 2, second.y + second.height / 4);
    EXPECT_TRUE(WaitFor([&] { return X11TestScreen::Near(screen.Pixel(cornerX, cornerY), kRed); })) << "no full screen";
    screen.DoubleClick(screen.Width() / 2, screen.Height() / 4);
    EXPECT_TRUE(WaitFor([&] { return !X11TestScreen::Near(screen.Pixel(cornerX, cornerY), kRed); }))
        << "full screen stayed";
    EXPECT_TRUE(WaitFor([&] { return screen.Filled(screen.Place(views[1]), kRed); })) << "view 2 did not come back";

    // A smaller window: smaller views, each filled again.
    const ScreenRect before = screen.Place(views[3]);
    screen.ResizeWindow(window, 720, 460);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(WaitFor([&] {
            const ScreenRect now = screen.Place(views[i]);
            return now.width < before.width && screen.Filled(now, kRed);
        })) << "view " << i + 1 << " after the resize";

    // Closing the window while the four views play ends them all and the
    // process.
    screen.RequestClose(window);
    EXPECT_EQ(0, example.Wait()) << output.Text();
}

INSTANTIATE_TEST_SUITE_P(Toolkits, ExampleRunTest,
                         ::testing::Values("quillet-gtk-example", "quillet-qt-example", "quillet-qt6-example"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             const std::string name = info.param;
                             return name == "quillet-gtk-example" ? "Gtk" : name == "quillet-qt-example" ? "Qt5" : "Qt6";
                         });

}  // namespace
