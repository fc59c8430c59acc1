// The URL adapter end to end: real files and a real RTSP server, through the
// real stream client and decoder, into a plain window.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "AdapterTestSupport.h"
#include "IControlFactory.h"
#include "TestSupport.h"
#include "VodAdapter.h"

namespace {

using adaptertest::Notice;
using adaptertest::NotifyRecorder;
using adaptertest::WaitForColour;
using rendertest::Rgb;

constexpr Rgb kRed = {255, 0, 0}, kBlue = {0, 0, 255}, kLime = {0, 255, 0};

// 6 s at 25 fps: red, blue, lime for 2 s each; a key frame every second.
std::string ColourClip() {
    return testsupport::CachedClip(
        "vod_colours_6s.mp4",
        "-f lavfi -i color=c=red:s=160x120:r=25:d=2 -f lavfi -i color=c=blue:s=160x120:r=25:d=2 "
        "-f lavfi -i color=c=lime:s=160x120:r=25:d=2 -filter_complex '[0][1][2]concat=n=3:v=1:a=0' "
        "-c:v libx264 -g 25 -bf 0 -pix_fmt yuv420p");
}

// One second, for the start/stop loops.
std::string ShortClip() {
    return testsupport::CachedClip("vod_short_1s.mp4",
                                   "-f lavfi -i color=c=blue:s=64x48:r=25:d=1 -c:v libx264 -g 25 -bf 0 "
                                   "-pix_fmt yuv420p");
}

class VodAdapterTest : public ::testing::Test {
protected:
    void SetUp() override { m_liveBefore = D3d9Test_LiveObjects(); }
    void TearDown() override {
        m_adapter.reset();
        EXPECT_EQ(D3d9Test_LiveObjects(), m_liveBefore) << "Direct3D objects left unreleased";
    }

    VodAdapter& Start(const std::string& url) {
        m_params.Set("url", url);
        m_adapter = std::make_unique<VodAdapter>(&m_params, m_recorder.Handle());
        EXPECT_EQ(m_adapter->CheckParameters(false), 0);
        EXPECT_EQ(m_adapter->StartRealPlay(m_video.Handle()), 0);
        return *m_adapter;
    }

    // The latest progress value handled, or -1.
    int LastProgress() const {
        auto progress = m_recorder.Of(NOTIFY_PROGRESS);
        return progress.empty() ? -1 : progress.back().value;
    }

    NotifyRecorder m_recorder;
    rendertest::PlainWindow m_video{320, 240};
    Parameter m_params;
    std::unique_ptr<VodAdapter> m_adapter;
    long m_liveBefore = 0;
};

TEST_F(VodAdapterTest, FilePlaysIntoTheWindowWithItsNotices) {
    VodAdapter& adapter = Start(ColourClip());
    ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_FIRST_FRAME, 20000));
    const Notice first = m_recorder.Notices().front();
    EXPECT_EQ(first.code, NOTIFY_FIRST_FRAME);
    EXPECT_NEAR(first.value, 6000, 100) << "the first picture carries the duration";
    EXPECT_TRUE(WaitForColour(m_video.Handle(), kRed, 5000));
    EXPECT_EQ(adapter.GetVideoWidth(), 160);
    EXPECT_EQ(adapter.GetVideoHeight(), 120);

    ASSERT_TRUE(HeadlessDesktop::PumpUntil([&] { return LastProgress() >= 2000; }, 20000));
    EXPECT_TRUE(WaitForColour(m_video.Handle(), kBlue, 5000));
    ASSERT_TRUE(HeadlessDesktop::PumpUntil([&] { return LastProgress() >= 4000; }, 20000));
    EXPECT_TRUE(WaitForColour(m_video.Handle(), kLime, 5000));

    ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_END, 20000));
    m_recorder.PumpFor(500);
    auto ends = m_recorder.Of(NOTIFY_END);
    ASSERT_EQ(ends.size(), 1u) << "one end notice at the natural end";
    EXPECT_EQ(ends[0].value, first.value);
    EXPECT_EQ(m_recorder.Of(NOTIFY_FIRST_FRAME).size(), 1u);

    // Progress: at most one notice per second of stream time, in order.
    auto progress = m_recorder.Of(NOTIFY_PROGRESS);
    EXPECT_GE(progress.size(), 4u);
    EXPECT_LE(progress.size(), 6u);
    for (size_t i = 1; i < progress.size(); ++i)
        EXPECT_GE(progress[i].value - progress[i - 1].value, 1000);
}

// Counts the pictures the decoder hands to the adapter while it runs.
class CountingVodAdapter : public VodAdapter {
public:
    using VodAdapter::VodAdapter;
    void OnDecodedFrame(const unsigned char* picture, int width, int height, int64_t pts, uint64_t frameSeq,
                        int isSoftDecode) override {
        if (Running()) ++pictures;
        VodAdapter::OnDecodedFrame(picture, width, height, pts, frameSeq, isSoftDecode);
    }
    std::atomic<int> pictures{0};
};

// The decoder keeps its last pictures back until it is drained: the end of
// the file shows every one of them before the end is reported.
TEST_F(VodAdapterTest, EveryFrameOfAFileIsShownBeforeItsEnd) {
    const std::string clip =
        testsupport::CachedClip("vod_750_frames.mp4",
                                "-f lavfi -i testsrc=size=64x48:rate=250 -frames:v 750 -c:v libx264 -g 250 -bf 0 "
                                "-pix_fmt yuv420p");
    m_params.Set("url", clip);
    CountingVodAdapter adapter(&m_params, m_recorder.Handle());
    ASSERT_EQ(adapter.CheckParameters(false), 0);
    ASSERT_EQ(adapter.StartRealPlay(m_video.Handle()), 0);
    ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_END, 60000));
    EXPECT_EQ(adapter.pictures.load(), 750);
}

// Odd picture sizes (4:4:4 sources, converted to 4:2:0 by the decoder) reach
// the screen whole, with each half in its own colour: the renderer's surface
// is one pixel larger and the chroma planes are read where the decoder packs
// them.
TEST_F(VodAdapterTest, OddSizedPicturesShowTheirColoursWhole) {
    struct Case {
        const char* name;
        const char* encoder;
    };
    const Case cases[] = {
        {"h264", "-c:v libx264 -pix_fmt yuv444p"},
        {"h265", "-c:v libx265 -x265-params log-level=error -pix_fmt yuv444p"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 99x57: the left 50 columns red, the right 49 blue.
        const std::string clip =
            testsupport::CachedClip(std::string("vod_odd_99x57_") + c.name + ".mp4",
                                    std::string("-f lavfi -i color=c=red:s=99x57:r=25:d=2,format=yuv444p -vf "
                                                "drawbox=x=50:y=0:w=49:h=57:color=blue:t=fill "
                                                "-g 25 -bf 0 ") +
                                        c.encoder);
        rendertest::PlainWindow video(320, 240);  // a fresh window shows nothing of the last case
        m_recorder.Clear();
        m_params.Set("url", clip);
        m_adapter = std::make_unique<VodAdapter>(&m_params, m_recorder.Handle());
        ASSERT_EQ(m_adapter->CheckParameters(false), 0);
        ASSERT_EQ(m_adapter->StartRealPlay(video.Handle()), 0);
        ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_FIRST_FRAME, 20000));
        // 99x57 fitted into 320x240 fills the width, 184 rows from row 28.
        rendertest::Frame frame;
        const bool shown = HeadlessDesktop::PumpUntil(
            [&] {
                return frame.ReadWindow(video.Handle()) && frame.width == 320 &&
                       rendertest::Near(frame.RgbAt(40, 120), kRed, 40) &&
                       rendertest::Near(frame.RgbAt(280, 120), kBlue, 40);
            },
            5000);
        ASSERT_TRUE(shown);
        // The last column and row of the picture are blue too, not a seam.
        EXPECT_TRUE(rendertest::Near(frame.RgbAt(318, 208), kBlue, 40));
        EXPECT_TRUE(rendertest::Near(frame.RgbAt(40, 32), kRed, 40));
        EXPECT_EQ(m_adapter->GetVideoWidth(), 99);
        EXPECT_EQ(m_adapter->GetVideoHeight(), 57);
        m_adapter.reset();
    }
}

TEST_F(VodAdapterTest, PauseHoldsThePictureAndSeekLandsNearItsTarget) {
    VodAdapter& adapter = Start(ColourClip());
    ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_FIRST_FRAME, 20000));
    ASSERT_TRUE(WaitForColour(m_video.Handle(), kRed, 5000));
    EXPECT_EQ(adapter.CheckPaused(), -1);
    ASSERT_EQ(adapter.TogglePause(), 0);
    EXPECT_EQ(adapter.CheckPaused(), 0);
    m_recorder.Clear();
    m_recorder.PumpFor(2500);
    EXPECT_TRUE(m_recorder.Of(NOTIFY_PROGRESS).empty()) << "no progress while paused";
    EXPECT_TRUE(m_recorder.Of(NOTIFY_END).empty());
    EXPECT_TRUE(WaitForColour(m_video.Handle(), kRed, 100)) << "the picture is held";

    ASSERT_EQ(adapter.TogglePause(), 0);
    EXPECT_EQ(adapter.CheckPaused(), -1);
    EXPECT_EQ(adapter.Seek(4500), 0);
    EXPECT_TRUE(WaitForColour(m_video.Handle(), kLime, 10000));
    ASSERT_TRUE(HeadlessDesktop::PumpUntil([&] { return LastProgress() >= 0; }, 10000));
    EXPECT_GE(LastProgress(), 3500);
    EXPECT_LE(LastProgress(), 6000);

    // Into the last second: the run ends with the duration.
    m_recorder.Clear();
    EXPECT_EQ(adapter.Seek(5000), 0);
    ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_END, 2000));
    EXPECT_NEAR(m_recorder.Of(NOTIFY_END).front().value, 6000, 100);
}

TEST_F(VodAdapterTest, FailedStartsLogTheirMessages) {
    struct Case {
        const char* what;
        bool hasUrl;
        std::string url;
        bool window;
        int check;
        const char* logged;
    } cases[] = {
        {"no url", false, "", true, -1, "get url parameter failed"},
        {"missing file", true, "/nonexistent/clip.mp4", true, 0, "start rtsp failed"},
        {"empty url", true, "", true, 0, "start rtsp failed"},
        {"no window", true, ShortClip(), false, 0, "init d3d failed\nAdapterBase::InitDecodeAndRender() cause: no video window\ninitialize failed\n"},
    };
    for (const Case& c : cases) {
        Parameter params;
        if (c.hasUrl) params.Set("url", c.url);
        VodAdapter adapter(&params, m_recorder.Handle());
        EXPECT_EQ(adapter.CheckParameters(false), c.check) << c.what;
        testing::internal::CaptureStderr();
        EXPECT_EQ(adapter.StartRealPlay(c.window ? m_video.Handle() : nullptr), -1) << c.what;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.logged), std::string::npos) << c.what << ": " << err;
        EXPECT_EQ(adapter.StartRealPlay(m_video.Handle()), 0) << c.what << ": one start per adapter";
    }
    EXPECT_TRUE(m_recorder.Notices().empty());
}

TEST_F(VodAdapterTest, SecondStartChangesNothing) {
    VodAdapter& adapter = Start(ShortClip());
    m_params.Set("url", "/nonexistent/clip.mp4");
    EXPECT_EQ(adapter.StartRealPlay(m_video.Handle()), 0);
    EXPECT_TRUE(m_recorder.WaitFor(NOTIFY_FIRST_FRAME, 20000));
    EXPECT_EQ(adapter.EndRealPlay(), 0);
    EXPECT_EQ(adapter.CheckPaused(), -1) << "stopped";
}

TEST(VodAdapterFactory, PlayVodGetsARealVodAdapter) {
    Parameter params;
    auto factory = IControlFactory::CreateDefault();
    std::unique_ptr<IAdapter> adapter = factory->CreateAdapter(ADAPTER_VOD, &params, nullptr);
    EXPECT_NE(dynamic_cast<VodAdapter*>(adapter.get()), nullptr);
}

// A live RTSP stream: no duration, no progress, no pause, and any seek ends it.
class VodAdapterRtspTest : public VodAdapterTest {
protected:
    testsupport::TempDir m_dir;
    testsupport::RtspTestServer m_server{"h264", m_dir.File("server.log")};
};

TEST_F(VodAdapterRtspTest, LiveStreamPlaysWithoutDurationPauseOrSeek) {
    ASSERT_TRUE(m_server.WaitReady());
    VodAdapter& adapter = Start(m_server.Url());
    ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_FIRST_FRAME, 20000));
    EXPECT_EQ(m_recorder.Of(NOTIFY_FIRST_FRAME).front().value, 0);
    EXPECT_EQ(adapter.GetVideoWidth(), 320);
    EXPECT_EQ(adapter.GetVideoHeight(), 240);
    // The test pattern's white ball shows up somewhere in the window.
    EXPECT_TRUE(HeadlessDesktop::PumpUntil(
        [&] {
            rendertest::Frame frame;
            if (!frame.ReadWindow(m_video.Handle())) return false;
            for (uint32_t pixel : frame.pixels)
                if ((pixel & 0xFF) > 200 && ((pixel >> 8) & 0xFF) > 200 && ((pixel >> 16) & 0xFF) > 200) return true;
            return false;
        },
        10000));

    m_recorder.PumpFor(1500);
    EXPECT_TRUE(m_recorder.Of(NOTIFY_PROGRESS).empty());
    EXPECT_NE(adapter.TogglePause(), 0);
    EXPECT_EQ(adapter.CheckPaused(), -1) << "a live stream is never paused";
    EXPECT_TRUE(m_recorder.Of(NOTIFY_END).empty());
    EXPECT_EQ(adapter.Seek(0), 0);
    ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_END, 2000));
    EXPECT_EQ(m_recorder.Of(NOTIFY_END).front().value, 0);
}

// The server dies mid-stream: a live camera is lost, not ended. The adapter
// posts the loss at once and nothing else while the client reconnects, and
// a stop during the reconnection is prompt.
TEST_F(VodAdapterRtspTest, ServerKilledMidStreamIsLostNotEnded) {
    ASSERT_TRUE(m_server.WaitReady());
    Start(m_server.Url());
    ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_FIRST_FRAME, 20000));
    m_server.Process().Kill();
    ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_SIGNAL_LOST, 15000));
    m_recorder.PumpFor(1500);
    EXPECT_EQ(m_recorder.Of(NOTIFY_SIGNAL_LOST).size(), 1u);
    EXPECT_TRUE(m_recorder.Of(NOTIFY_END).empty());
    EXPECT_TRUE(m_recorder.Of(NOTIFY_START_FAILED).empty());
    auto started = std::chrono::steady_clock::now();
    m_adapter.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1)) << "the stop is prompt";
}

// A live RTMP stream from nginx, fed by an ffmpeg publisher that loops a
// short FLV clip with a key frame every fifth of a second: the server starts
// a player at a key frame, which must come within a scaled read time-out.
class VodAdapterRtmpTest : public VodAdapterTest {
protected:
    // Starts the publisher and, once the server has its stream, the adapter.
    bool StartStreaming() {
        const std::string clip =
            testsupport::CachedClip("vod_rtmp_4s_key5.flv",
                                    "-f lavfi -i testsrc=size=160x120:rate=25:duration=4 -c:v libx264 -g 5 -bf 0 "
                                    "-pix_fmt yuv420p -f flv");
        if (clip.empty() || !m_server.WaitReady()) return false;
        m_publisher = m_server.Publish(clip, "cam", m_dir.File("publisher.log"));
        if (!m_publisher) return false;
        m_params.Set("url", m_server.Url("cam"));
        m_adapter = std::make_unique<VodAdapter>(&m_params, m_recorder.Handle());
        return m_adapter->CheckParameters(false) == 0 && m_adapter->StartRealPlay(m_video.Handle()) == 0;
    }

    testsupport::TempDir m_dir;
    testsupport::NginxRtmpServer m_server{m_dir.Path()};
    std::unique_ptr<testsupport::ChildProcess> m_publisher;
};

// A dead RTMP server makes reads fail: the stream client retries on its
// product schedule (about 55 s in all, scaled to a tenth) and then aborts,
// which the adapter posts as one start failure.
TEST_F(VodAdapterRtmpTest, ServerKilledMidStreamPostsOneStartFailure) {
    const testsupport::ScopedScheduleScale scale(0.1);
    ASSERT_TRUE(StartStreaming());
    ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_FIRST_FRAME, 20000));
    m_server.Process().Kill();
    ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_START_FAILED, 90000));
    m_recorder.PumpFor(300);
    EXPECT_EQ(m_recorder.Of(NOTIFY_START_FAILED).size(), 1u);
    EXPECT_EQ(m_recorder.Of(NOTIFY_SIGNAL_LOST).size(), 1u) << "lost at once, aborted after the schedule";
    EXPECT_TRUE(m_recorder.Of(NOTIFY_END).empty()) << "a lost server is a failure, not an end";
    auto started = std::chrono::steady_clock::now();
    m_adapter.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "the stop is prompt";
}

// Many runs in a row, some stopped before their first picture and some
// after: nothing leaks (the sanitizer builds check memory and threads).
void StartStopManyTimes(NotifyRecorder& recorder, HWND video, Parameter& params, int runs) {
    for (int i = 0; i < runs; ++i) {
        VodAdapter adapter(&params, recorder.Handle());
        ASSERT_EQ(adapter.CheckParameters(false), 0);
        ASSERT_EQ(adapter.StartRealPlay(video), 0) << "run " << i;
        if (i % 10 == 0) {
            ASSERT_TRUE(recorder.WaitFor(NOTIFY_FIRST_FRAME, 20000)) << "run " << i;
        }
        recorder.PumpFor(0);
        recorder.Clear();
    }
}

TEST_F(VodAdapterTest, StartAndStopAFile200Times) {
    m_params.Set("url", ShortClip());
    StartStopManyTimes(m_recorder, m_video.Handle(), m_params, 200);
}

// Each RTSP start spends about a second opening the stream, so the full 200
// runs are left to the sanitizer builds, where leaks and races show.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kRtspRuns = 200;
#else
constexpr int kRtspRuns = 20;
#endif

TEST_F(VodAdapterRtspTest, StartAndStopRtspManyTimes) {
    ASSERT_TRUE(m_server.WaitReady());
    m_params.Set("url", m_server.Url());
    StartStopManyTimes(m_recorder, m_video.Handle(), m_params, kRtspRuns);
    EXPECT_TRUE(m_server.Process().Running()) << "the server died during the runs";
}

}  // namespace
