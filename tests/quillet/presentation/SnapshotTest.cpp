// CapturePicture through the control with its real parts: the picture shown
// (here while paused) is written at its decoded size with the renderer's
// colours, which match ffmpeg's own decode of the clip to RGB; and every
// failure is S_FALSE with its reason, leaving no file behind.
#include <sys/resource.h>

#include <csignal>
#include <dirent.h>

#include "ControlTestSupport.h"
#include "PngCodec.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"

using namespace windowtest;
using namespace controltest;

namespace {

class Snapshot : public WindowTest {
protected:
    // A still test pattern coded losslessly, so every frame decodes alike;
    // long enough that a loaded machine pauses it before its end.
    static std::string Clip() {
        return testsupport::CachedClip("snapshot-bars-30s.mp4",
                                       "-f lavfi -i smptehdbars=size=320x240:rate=25 -t 30 -c:v libx264 -qp 0 "
                                       "-pix_fmt yuv420p -g 25");
    }
    // ffmpeg's decode of the clip's first frame, as R, G, B bytes.
    static std::vector<unsigned char> FfmpegRgb(const std::string& clip, const testsupport::TempDir& dir) {
        const std::string out = dir.File("reference.rgb");
        EXPECT_EQ(0, testsupport::RunCommand("ffmpeg -v error -y -i " + clip +
                                             " -frames:v 1 -f rawvideo -pix_fmt rgb24 " + out));
        return testsupport::ReadFileBytes(out);
    }
    static size_t FilesIn(const std::string& dir) {
        size_t n = 0;
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d))
                n += e->d_name[0] != '.';
            closedir(d);
        }
        return n;
    }
};

TEST_F(Snapshot, PausedPictureMatchesFfmpegsDecodeAndEveryFailureSaysWhy) {
    const std::string clip = Clip();
    ASSERT_FALSE(clip.empty());
    testsupport::TempDir dir;
    const std::vector<unsigned char> reference = FfmpegRgb(clip, dir);
    ASSERT_EQ(320u * 240u * 3u, reference.size());

    HWND host = CreateHost(100, 100, 640, 360);
    CountingSink sink;
    WatchingFactory* factory = nullptr;
    {
        auto ctrl = CreateWatchedControl(host, 640, 360, &sink, &factory);
        ASSERT_TRUE(ctrl);
        EXPECT_EQ(S_FALSE, ctrl->CapturePicture(Bstr(dir.File("early.png"))));
        EXPECT_EQ(1u, sink.Count(EVENT_SNAPSHOT, "no picture yet"));

        ASSERT_EQ(S_OK, PlayUrl(*ctrl, clip));
        ASSERT_TRUE(PumpUntil([&] { return sink.Count(EVENT_PREVIEW_SUCCESS) == 1; }, 20000));
        POINT button = Centre(factory->window->PlayButton().m_hWnd);
        HeadlessDesktop::MouseMove(button.x, button.y);
        ASSERT_TRUE(PumpUntil([&] { return factory->window->PlayButton().IsWindowVisible(); }, 10000));
        HeadlessDesktop::Click(button.x, button.y);
        ASSERT_TRUE(PumpUntil([&] { return factory->window->GetViewState() == VIEW_PAUSED; }, 10000));

        const std::string png = dir.File("shot.PNG");
        ASSERT_EQ(S_OK, ctrl->CapturePicture(Bstr(png)));
        EXPECT_EQ(1u, sink.Count(EVENT_SNAPSHOT, png));
        gdi::PngPicture picture;
        std::string error;
        ASSERT_TRUE(gdi::ReadPng(png, picture, error)) << error;
        ASSERT_EQ(320, picture.width) << "the decoded size, not the window's";
        ASSERT_EQ(240, picture.height);
        ASSERT_EQ(gdi::enPngLayout::Bgr24, picture.layout);
        int worst = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                for (int c = 0; c < 3; ++c) {
                    const int ours = picture.pixels[static_cast<size_t>(y) * picture.stride + 3 * x + (2 - c)];
                    const int theirs = reference[(static_cast<size_t>(y) * 320 + x) * 3 + c];
                    worst = std::max(worst, std::abs(ours - theirs));
                }
        EXPECT_LE(worst, 2) << "largest difference per channel against ffmpeg's rgb24";

        // The other formats by extension.
        const std::string bmp = dir.File("shot.bmp"), jpeg = dir.File("shot.jpg");
        EXPECT_EQ(S_OK, ctrl->CapturePicture(Bstr(bmp)));
        EXPECT_EQ(S_OK, ctrl->CapturePicture(Bstr(jpeg)));
        const std::vector<unsigned char> bmpBytes = testsupport::ReadFileBytes(bmp);
        ASSERT_EQ(54u + 320u * 240u * 3u, bmpBytes.size());
        EXPECT_EQ('B', bmpBytes[0]);
        // Bottom-up rows: the first stored pixel is the picture's bottom left.
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(picture.pixels[static_cast<size_t>(239) * picture.stride + c], bmpBytes[54 + c]);
        const std::vector<unsigned char> jpegBytes = testsupport::ReadFileBytes(jpeg);
        ASSERT_GT(jpegBytes.size(), 100u);
        EXPECT_EQ(0xFF, jpegBytes[0]);
        EXPECT_EQ(0xD8, jpegBytes[1]);
        const size_t written = FilesIn(dir.Path());

        struct Failure {
            std::string path;
            const char* reason;
        };
        const Failure failures[] = {{dir.File("shot.gif"), "unknown extension"},
                                    {dir.File("noext"), "unknown extension"},
                                    {dir.File("missing/shot.png"), "path not writable"},
                                    {"", "path not writable"}};
        for (const Failure& failure : failures) {
            EXPECT_EQ(S_FALSE, ctrl->CapturePicture(Bstr(failure.path))) << failure.path;
            EXPECT_EQ(std::make_pair(LONG{EVENT_SNAPSHOT}, std::string(failure.reason)), sink.events.back())
                << failure.path;
        }

        // A full disk, as a file-size limit shows it: no file under the final
        // name and no temporary one left over.
        rlimit old{};
        ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
        rlimit small = old;
        small.rlim_cur = 4096;
        auto previous = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
        const HRESULT full = ctrl->CapturePicture(Bstr(dir.File("full.bmp")));
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        EXPECT_EQ(S_FALSE, full);
        EXPECT_EQ(std::make_pair(LONG{EVENT_SNAPSHOT}, std::string("disk full")), sink.events.back());
        EXPECT_EQ(written, FilesIn(dir.Path()));
        ctrl->DestroyControlWindow();
    }
    DestroyWindow(host);
}

}  // namespace
