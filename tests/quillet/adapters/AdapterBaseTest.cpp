// The adapter base on its own: notices from picture times, the seek test,
// stream events, pictures after a stop, and the start's failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "AccessUnits.h"
#include "AdapterTestSupport.h"
#include "AdapterBase.h"
#include "MediaFormat.h"
#include "TestSupport.h"

namespace {

using adaptertest::Notice;
using adaptertest::NotifyRecorder;

// The base with nothing of its own, and its inner steps in reach.
class BareAdapter : public AdapterBase {
public:
    using AdapterBase::AdapterBase;
    ~BareAdapter() override {
        StopRunning();
        StopSilenceWatch();
        Teardown();
    }
    int ReleaseSource() override { return 0; }

    void SetRunning(int value) {
        if (value)
            BeginRun();
        else
            StopRunning();
    }
    void SetDuration(uint64_t ms) { m_duration = ms; }
    using AdapterBase::AwaitDuration;
    using AdapterBase::StoreDuration;
    void PictureAtMs(int64_t ms) { TimePicture(ms * 90, 0); }
    int Init(HWND videoWnd) { return InitDecodeAndRender(videoWnd); }
    void Watch(int silenceMs) { StartSilenceWatch(silenceMs); }
    void SetPaused(bool paused) { m_runState.Apply(paused ? RUN_EVENT_PAUSE : RUN_EVENT_RESUME); }
};

class AdapterBaseTest : public ::testing::Test {
protected:
    std::vector<Notice> Drain() {
        m_recorder.PumpFor(50);
        std::vector<Notice> notices = m_recorder.Notices();
        m_recorder.Clear();
        return notices;
    }

    NotifyRecorder m_recorder;
    Parameter m_params;
    BareAdapter m_adapter{&m_params, m_recorder.Handle()};
};

bool Same(const std::vector<Notice>& actual, const std::vector<Notice>& expected) {
    if (actual.size() != expected.size()) return false;
    for (size_t i = 0; i < actual.size(); ++i)
        if (actual[i].code != expected[i].code || actual[i].value != expected[i].value) return false;
    return true;
}

TEST_F(AdapterBaseTest, FirstPictureAndOneProgressNoticePerSecond) {
    m_adapter.SetRunning(1);
    m_adapter.SetDuration(60000);
    // Stream time starts at 5 s; progress counts from the first picture.
    struct Step {
        int64_t ms;
        std::vector<Notice> expected;
    } steps[] = {
        {5000, {{881, 60000}}}, {5500, {}}, {5999, {}}, {6000, {{888, 1000}}}, {6999, {}},
        {7200, {{888, 2200}}},  {8100, {}},
    };
    for (const Step& step : steps) {
        m_adapter.PictureAtMs(step.ms);
        EXPECT_TRUE(Same(Drain(), step.expected)) << "picture at " << step.ms << " ms";
    }
    // A seek writes its target as the last report: pictures from before it
    // (timestamps jumping back) report nothing until a second past it.
    EXPECT_EQ(m_adapter.Seek(30000), -1) << "the base itself cannot seek";
    for (int64_t ms : {7300, 20000, 30999}) {
        m_adapter.PictureAtMs(ms);
        EXPECT_TRUE(Drain().empty()) << "picture at " << ms << " ms";
    }
    m_adapter.PictureAtMs(31000);
    EXPECT_TRUE(Same(Drain(), {{888, 26000}}));
}

// A file's duration is known once its source is open, and its first
// pictures may be shown before that: the first-picture notice waits for the
// duration (the control starts the playback bar with it).
TEST_F(AdapterBaseTest, FirstPictureNoticeWaitsForTheDurationOfAnOpeningSource) {
    m_adapter.SetRunning(1);
    m_adapter.AwaitDuration();
    m_adapter.PictureAtMs(5000);
    m_adapter.PictureAtMs(6000);
    EXPECT_TRUE(Drain().empty()) << "no notice without the duration";
    m_adapter.StoreDuration(60000);
    EXPECT_TRUE(Same(Drain(), {{881, 60000}}));
    m_adapter.PictureAtMs(7000);
    EXPECT_TRUE(Same(Drain(), {{888, 2000}})) << "progress from the first picture's time";
}

TEST_F(AdapterBaseTest, LiveRunPostsOneFirstPictureNoticeAndNoProgress) {
    m_adapter.SetRunning(1);
    for (int64_t ms = 0; ms <= 5000; ms += 40)
        m_adapter.PictureAtMs(ms);
    EXPECT_TRUE(Same(Drain(), {{881, 0}}));
}

TEST_F(AdapterBaseTest, SeekInsideTheRunOrEndIt) {
    struct Case {
        uint64_t duration;
        int position;
        int result;
        bool ends;
    } cases[] = {
        {60000, 58999, -1, false}, {60000, 59000, 0, true}, {60000, 0, -1, false},        {60000, -1001, 0, true},
        {60000, -2000, 0, true},   {0, 0, 0, true},         {60000, 0x7FFFFFFF, 0, true},
    };
    for (const Case& c : cases) {
        m_adapter.SetDuration(c.duration);
        EXPECT_EQ(m_adapter.Seek(c.position), c.result) << c.position << " of " << c.duration;
        std::vector<Notice> expected;
        if (c.ends) expected.push_back({889, static_cast<int>(c.duration)});
        EXPECT_TRUE(Same(Drain(), expected)) << c.position << " of " << c.duration;
    }
}

TEST_F(AdapterBaseTest, StreamEventsPostEndAndAbortWhetherRunningOrNot) {
    m_adapter.SetDuration(12345);
    for (int running : {1, 0}) {
        m_adapter.SetRunning(running);
        m_adapter.OnStreamEvent(StreamEventEnd, 0, "rtsp://x");
        m_adapter.OnStreamEvent(StreamEventAbort, 0, "rtsp://x");
        m_adapter.OnStreamEvent(7, 0, nullptr);
        EXPECT_TRUE(Same(Drain(), {{889, 12345}, {901, 0}})) << "running " << running;
    }
    BareAdapter silent(&m_params, nullptr);  // no notify window: nothing is posted, nothing breaks
    silent.OnStreamEvent(StreamEventEnd, 0, "");
    silent.SetDuration(1000);
    EXPECT_EQ(silent.Seek(5000), 0);
}

// A live run that has shown its first picture (its 881 drained).
class AdapterBaseLossTest : public AdapterBaseTest {
protected:
    void SetUp() override {
        ASSERT_EQ(m_adapter.Init(m_video.Handle()), 0);
        m_adapter.SetRunning(1);
        Picture(0, 0);
        ASSERT_TRUE(Same(Drain(), {{881, 0}}));
    }
    void Picture(int64_t pts, uint64_t frameSeq) {
        m_adapter.OnDecodedFrame(m_picture.data(), 64, 48, pts, frameSeq, 1);
    }
    // A packet from the source.
    void Packet() {
        static const unsigned char packet[] = {0, 0, 0, 1, 0x65};
        m_adapter.OnVideoPacket(packet, sizeof(packet), 0, 1, 1);
    }

    rendertest::PlainWindow m_video{160, 120};
    std::vector<unsigned char> m_picture = std::vector<unsigned char>(64 * 48 * 3 / 2, 128);
};

// A lost live stream: 903 at once, no picture timed or drawn until the
// source delivers again, then one more first-picture notice.
TEST_F(AdapterBaseLossTest, LostLiveStreamIsReportedAndItsReturnPostsTheFirstPictureAgain) {
    for (int outage = 0; outage < 2; ++outage) {
        m_adapter.OnStreamEvent(StreamEventLost, 0, "rtsp://x");
        EXPECT_TRUE(Same(Drain(), {{903, 0}})) << "outage " << outage;
        Picture(90000, 1);  // queued before the loss
        EXPECT_TRUE(Drain().empty()) << "outage " << outage;
        Packet();  // the reconnected stream
        Picture(0, 2);
        Picture(3600, 3);
        EXPECT_TRUE(Same(Drain(), {{881, 0}})) << "outage " << outage;
    }
}

// A device source that falls silent is lost once per outage; its next frame
// brings the first-picture notice again; a paused or ended run never trips.
TEST_F(AdapterBaseLossTest, SilentSourceIsLostOnceUnlessPausedOrEnded) {
    m_adapter.Watch(400);
    m_recorder.PumpFor(1500);
    EXPECT_TRUE(Same(Drain(), {{903, 0}})) << "lost once, though silent for longer";

    Packet();
    m_adapter.SetPaused(true);
    Picture(3600, 1);
    m_recorder.PumpFor(1500);
    EXPECT_TRUE(Same(Drain(), {{881, 0}})) << "back, then paused: not lost";

    m_adapter.SetDuration(0);
    m_adapter.Seek(0);  // ends the run
    m_adapter.SetPaused(false);
    m_recorder.PumpFor(1500);
    EXPECT_TRUE(Same(Drain(), {{889, 0}})) << "ended: not lost";
}

TEST_F(AdapterBaseTest, PicturesAfterTheStopOnlyUpdateTheSize) {
    rendertest::PlainWindow video(160, 120);
    ASSERT_EQ(m_adapter.Init(video.Handle()), 0);
    EXPECT_EQ(m_adapter.GetVideoWidth(), 0);
    EXPECT_EQ(m_adapter.GetVideoHeight(), 0);

    std::vector<unsigned char> picture(64 * 48 * 3 / 2, 128);
    m_adapter.OnDecodedFrame(picture.data(), 64, 48, 0, 0, 1);
    EXPECT_EQ(m_adapter.GetVideoWidth(), 64);
    EXPECT_EQ(m_adapter.GetVideoHeight(), 48);
    EXPECT_TRUE(Drain().empty()) << "not running: not timed";
    EXPECT_EQ(m_adapter.Redraw(), -1) << "not running: not drawn";

    m_adapter.SetRunning(1);
    rendertest::Picture red(32, 24, rendertest::kRedYuv);
    std::vector<unsigned char> packed(red.y);
    packed.insert(packed.end(), red.u.begin(), red.u.end());
    packed.insert(packed.end(), red.v.begin(), red.v.end());
    m_adapter.OnDecodedFrame(packed.data(), 32, 24, 90000, 1, 1);
    EXPECT_EQ(m_adapter.GetVideoWidth(), 32);
    EXPECT_TRUE(Same(Drain(), {{881, 0}}));
    rendertest::Frame frame;
    ASSERT_TRUE(frame.ReadWindow(video.Handle()));
    EXPECT_TRUE(rendertest::Near(frame.RgbAt(80, 60), rendertest::ToRgb(rendertest::kRedYuv)));
}

TEST_F(AdapterBaseTest, PauseAndPacketsNeedASource) {
    m_adapter.SetRunning(1);
    EXPECT_EQ(m_adapter.TogglePause(), -1);
    EXPECT_EQ(m_adapter.CheckPaused(), -1);
    unsigned char packet[4] = {0, 0, 0, 1};
    m_adapter.OnVideoPacket(packet, 4, 0, 1, 1);  // no decoder: dropped
}

TEST_F(AdapterBaseTest, StartFailsWithoutAWindowOrADirect3DObject) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(m_adapter.Init(nullptr), -1);
    D3d9Test_SetFailure(enD3d9FailDirect3DCreate9, true);
    rendertest::PlainWindow video(160, 120);
    BareAdapter other(&m_params, m_recorder.Handle());
    EXPECT_EQ(other.Init(video.Handle()), -1);
    D3d9Test_ResetHooks();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "init d3d failed\nAdapterBase::InitDecodeAndRender() cause: no video window\n"
              "init d3d failed\nAdapterBase::InitDecodeAndRender() cause: the Direct3D device could not be made for "
              "the video window\n");
}

// An adapter deleted without its run ended (a subclass that forgot its own
// stop) is caught by the base: it reports the fault and stops the decoder
// (joining its thread) before the renderer goes, leaving nothing behind. The
// decoder is idle here: pictures arriving during the deletion would call into
// an object being destroyed, which is exactly what ending the run first
// prevents.
TEST_F(AdapterBaseTest, DeletingAnAdapterWithoutEndingItsRunStopsWhatIsLeft) {
    class ForgetfulAdapter : public AdapterBase {
    public:
        using AdapterBase::AdapterBase;
        int ReleaseSource() override { return 0; }
        int Begin(HWND videoWnd) {
            BeginRun();
            return InitDecodeAndRender(videoWnd);
        }
    };
    const long liveBefore = D3d9Test_LiveObjects();
    rendertest::PlainWindow video(160, 120);
    testing::internal::CaptureStderr();
    for (int round = 0; round < 3; ++round) {
        auto adapter = std::make_unique<ForgetfulAdapter>(&m_params, m_recorder.Handle());
        ASSERT_EQ(adapter->Begin(video.Handle()), 0);
        adapter.reset();
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("AdapterBase::~AdapterBase() error. deleted before its run was ended"), std::string::npos);
    EXPECT_EQ(D3d9Test_LiveObjects(), liveBefore);
}

// A seek starts a new generation and flushes the decoder: frames handed over
// before it and still queued are never decoded, no picture of them is drawn
// or posts progress; the pictures after it draw and count progress from
// their own time.
TEST_F(AdapterBaseTest, PicturesFromBeforeASeekAreDroppedAndProgressFollowsTheNewPosition) {
    class SeekingAdapter : public AdapterBase {
    public:
        using AdapterBase::AdapterBase;
        ~SeekingAdapter() override {
            Release();
            StopRunning();
            Teardown();
        }
        int ReleaseSource() override { return 0; }
        int Begin(HWND videoWnd) {
            BeginRun();
            m_duration = 60000;
            return InitDecodeAndRender(videoWnd);
        }
        // Frames of one generation, timed from startMs at 25 fps.
        void Feed(const std::vector<testsupport::AccessUnit>& units, int64_t startMs, size_t from = 0) {
            for (size_t i = from; i < units.size(); ++i) {
                const auto& unit = units[i];
                OnVideoPacket(unit.bytes.data(), static_cast<int>(unit.bytes.size()),
                              (startMs + static_cast<int64_t>(i) * 40) * 90,
                              unit.key ? FRAME_TYPE_KEY : FRAME_TYPE_OTHER, CODEC_FMT_H264);
            }
        }
        void FeedFirst(const std::vector<testsupport::AccessUnit>& units) {
            OnVideoPacket(units[0].bytes.data(), static_cast<int>(units[0].bytes.size()), 0, FRAME_TYPE_KEY,
                          CODEC_FMT_H264);
        }
        // As the stream client's read thread reports a seek it carried out.
        void SeekDone() {
            HoldProgressUntilSeekDone();
            OnStreamEvent(StreamEventSeek, 0, "");
        }
        // Lets the decoder's thread go on from the first picture.
        void Release() {
            std::lock_guard<std::mutex> lock(m_gateLock);
            m_released = true;
            m_gate.notify_all();
        }
        void OnDecodedFrame(const unsigned char* picture, int width, int height, int64_t pts, uint64_t frameSeq,
                            int soft) override {
            const long presentsBefore = D3d9Test_PresentCount();
            AdapterBase::OnDecodedFrame(picture, width, height, pts, frameSeq, soft);
            const bool drawn = D3d9Test_PresentCount() != presentsBefore;
            if (pts / 90 < 20000) ++m_oldDecoded;
            if (pts / 90 >= 20000 && drawn) ++m_currentDrawn;
            m_lastSeq = frameSeq;
            // Held after the first picture, so the rest of the old frames
            // are still queued when the seek comes.
            std::unique_lock<std::mutex> lock(m_gateLock);
            m_gate.wait(lock, [this] { return m_released; });
        }
        std::atomic<int> m_oldDecoded{0}, m_currentDrawn{0};
        std::atomic<uint64_t> m_lastSeq{0};
        std::mutex m_gateLock;  // guards m_released
        std::condition_variable m_gate;
        bool m_released = false;
    };

    // 45 frames of 640x480 each time: both generations together fit the
    // decoder's pool.
    const auto units = testsupport::ReadAccessUnits(testsupport::CachedClip(
        "base_seek_45f.h264", "-f lavfi -i testsrc=size=640x480:rate=25 -frames:v 45 -c:v libx264 -g 15 -bf 0"));
    ASSERT_EQ(units.size(), 45u);
    rendertest::PlainWindow video(160, 120);
    SeekingAdapter adapter(&m_params, m_recorder.Handle());
    ASSERT_EQ(adapter.Begin(video.Handle()), 0);
    // The run from 0 s: its first picture shown, the rest queued.
    adapter.FeedFirst(units);
    ASSERT_TRUE(HeadlessDesktop::PumpUntil([&] { return m_recorder.Of(NOTIFY_FIRST_FRAME).size() == 1; }, 20000));
    adapter.Feed(units, 0, 1);
    adapter.SeekDone();  // on to 20 s while the other 44 wait in the queue
    adapter.Release();
    adapter.Feed(units, 20000);
    ASSERT_TRUE(HeadlessDesktop::PumpUntil([&] { return adapter.m_lastSeq.load() == 89; }, 20000));
    m_recorder.PumpFor(100);

    EXPECT_EQ(adapter.m_oldDecoded.load(), 1) << "old frames were decoded after the seek";
    EXPECT_EQ(adapter.m_currentDrawn.load(), 45);
    // Progress: once the new position has been reported, nothing from the
    // old one; the new one counts on from its first picture (20 s).
    std::vector<int> values;
    for (const Notice& n : m_recorder.Of(NOTIFY_PROGRESS))
        values.push_back(n.value);
    const auto firstNew = std::find_if(values.begin(), values.end(), [](int v) { return v >= 20000; });
    ASSERT_NE(firstNew, values.end());
    EXPECT_EQ(std::vector<int>(firstNew, values.end()), (std::vector<int>{21000}));
}

TEST_F(AdapterBaseTest, DeviceParameterCheckFillsTheRunsFields) {
    EXPECT_EQ(m_adapter.CheckParameters(false), -1);
    for (auto [key, value] : {std::pair{"channel", "2"},
                              {"devaddress", "10.0.0.1"},
                              {"devport", "8000"},
                              {"username", "u"},
                              {"password", "p"}})
        m_params.Set(key, value);
    EXPECT_EQ(m_adapter.CheckParameters(false), 0);
    EXPECT_EQ(m_adapter.CheckParameters(true), -1) << "playback also needs the time range";
}

}  // namespace
