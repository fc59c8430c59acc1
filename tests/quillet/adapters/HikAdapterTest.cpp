// The Hik adapter against the recorder simulator (started on a free loopback
// port, stopped by PID), through the real SDK stand-in, demuxer, decoder and
// renderer into a plain window.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AccessUnits.h"
#include "AdapterTestSupport.h"
#include "DevsimProcess.h"
#include "HikAdapter.h"
#include "IControlFactory.h"
#include "psformat/PsMuxer.h"

namespace {

using adaptertest::NotifyRecorder;
using adaptertest::WaitForColour;
using rendertest::Rgb;
using testsupport::LocalMs;

constexpr Rgb kRed = {255, 0, 0}, kBlue = {0, 0, 255};
// The recordings of both channels begin here. A range before it, such as 09:00:00 to 09:30:00,
// finds nothing.
constexpr const char* kRecordStart = "2024-05-01T10:00:00";

// 4 s at 25 fps, a key frame every second, no B-frames.
std::string RedH264() {
    return testsupport::CachedClip("hik_red_h264.mp4",
                                   "-f lavfi -i color=c=red:s=160x120:r=25:d=4 -c:v libx264 "
                                   "-g 25 -bf 0 -pix_fmt yuv420p");
}
// The same as an Annex B elementary stream, for packs made by hand.
std::string RedH264AnnexB() {
    // One second gives 25 frames, of which the test with hand-made packs uses the first six.
    return testsupport::CachedClip("hik_red.h264",
                                   "-f lavfi -i color=c=red:s=160x120:r=25:d=1 -c:v libx264 "
                                   "-g 25 -bf 0 -pix_fmt yuv420p");
}
std::string BlueH265() {
    // Another colour and another codec than channel 1, so the colour in the window tells which
    // channel was opened. The two keyint values of 25 force a key frame every second, as in the
    // red clip.
    return testsupport::CachedClip("hik_blue_h265.mp4",
                                   "-f lavfi -i color=c=blue:s=160x120:r=25:d=4 -pix_fmt yuv420p -c:v libx265 "
                                   "-x265-params log-level=error:bframes=0:keyint=25:min-keyint=25");
}

testsupport::DevsimOptions Device(int firstDigitalChannel) {
    testsupport::DevsimOptions options;
    options.firstDigitalChannel = firstDigitalChannel;
    // The order gives the channel: "1" is red, "2" is blue, and "3" does not exist on this device.
    options.channels = {{RedH264(), kRecordStart}, {BlueH265(), kRecordStart}};
    return options;
}

// The adapter with what reaches its decoder and its picture callback
// recorded; a picture can be held on the decoder's thread to fill its pool.
class ProbeHikAdapter : public HikAdapter {
public:
    using HikAdapter::HikAdapter;
    ~ProbeHikAdapter() override {
        // A decoder thread still waiting in OnDecodedFrame has to be let go before the stop, or it
        // could not finish its callback and would use the lock and the condition variable of an
        // object being destroyed.
        Hold(false);
        // Stopped here, while this class still answers the callbacks.
        EndRealPlay();
        // Both ends are called because the probe serves live and playback runs alike, and a test
        // may already have ended its run itself.
        EndPlayBack();
    }

    void OnVideoFrame(const unsigned char* data, int size, int streamType, int64_t pts) override {
        {
            // The lock covers the recording only. The base call below runs without it, so the
            // decoder's thread can record a picture, or wait in a hold, while this frame is handed
            // on.
            std::lock_guard<std::mutex> lock(m_lock);
            m_frames.emplace_back(data, data + size);
            m_framePts.push_back(pts);
        }
        HikAdapter::OnVideoFrame(data, size, streamType, pts);
    }
    void OnDecodedFrame(const unsigned char* picture, int width, int height, int64_t pts, uint64_t frameSeq,
                        int isSoftDecode) override {
        {
            // A unique_lock, because the wait gives the lock back while a picture is held. Without
            // that, Hold(false) could never get in to end the wait, and the test could not read
            // the lists meanwhile.
            std::unique_lock<std::mutex> lock(m_lock);
            // The pts counts 90 kHz ticks: one frame at 25 fps is 3600 ticks, and 3600 / 90 = 40
            // ms. It is recorded before the wait, so a held picture already shows up in
            // PicturesMs.
            m_picturesMs.push_back(pts / 90);
            m_changed.wait(lock, [this] { return !m_hold; });
            // The first picture after a hold: the decoder has just taken a
            // frame from its pool, so the pool has room again from here.
            if (m_released && m_roomAtPts < 0 && !m_framePts.empty()) m_roomAtPts = m_framePts.back();
        }
        HikAdapter::OnDecodedFrame(picture, width, height, pts, frameSeq, isSoftDecode);
    }

    void Hold(bool hold) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // Worked out before m_hold changes, since it needs the old value: true only when a
            // hold that was on is switched off. Hold(false) without a hold, as in the destructor,
            // leaves it false.
            m_released = m_hold && !hold;
            m_hold = hold;
        }
        m_changed.notify_all();
    }
    // The getters return copies taken under the lock, so a test can walk through them while other
    // threads go on appending.
    std::vector<int64_t> PicturesMs() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_picturesMs;
    }
    std::vector<std::vector<unsigned char>> Frames() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_frames;
    }
    // The pts of the latest frame from the demuxer when the pool had room
    // again after a hold; -1 before.
    int64_t RoomAtPts() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_roomAtPts;
    }

private:
    std::mutex m_lock;  // guards everything below
    std::condition_variable m_changed;
    bool m_hold = false;
    bool m_released = false;
    // In 90 kHz ticks, unlike m_picturesMs. Written once at most, after the first hold that ends,
    // and not reset by a later one.
    int64_t m_roomAtPts = -1;
    std::vector<int64_t> m_picturesMs;
    std::vector<std::vector<unsigned char>> m_frames;
    // Grows together with m_frames under one lock, so the same index means the same frame in both.
    std::vector<int64_t> m_framePts;
};

// One device process serves the whole suite, while the window, the notice recorder, the parameters
// and the adapter are new for each test. A test gets its adapter from Make, directly or through
// StartLive and StartPlayBack, and m_adapter owns it; the references they return die with the next
// Make or reset.
class HikAdapterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_device = std::make_unique<testsupport::DevsimProcess>(Device(33)); }
    static void TearDownTestSuite() { s_device.reset(); }
    void SetUp() override {
        ASSERT_TRUE(s_device->Running());
        // The device is shared, and a test may leave it stalled, refusing logins or hiding the
        // frame rate, also when a failed ASSERT ends it early. These verbs bring it back to the
        // state the next test expects.
        for (const char* verb : {"accept-logins", "resume", "show-frame-rate"})
            s_device->Control(verb);
        // Taken after the window was built and before an adapter exists, so the comparison in
        // TearDown counts only what the adapters left.
        m_liveBefore = D3d9Test_LiveObjects();
    }
    void TearDown() override {
        // Destroyed before the count, since an adapter that is still alive may rightly hold
        // Direct3D objects.
        m_adapter.reset();
        EXPECT_EQ(D3d9Test_LiveObjects(), m_liveBefore) << "Direct3D objects left unreleased";
    }

    // A checked adapter for channel on device (the suite's by default);
    // begin and end "HH:MM:SS" on 2024-05-01 make it a playback.
    ProbeHikAdapter& Make(const std::string& channel, const std::string& begin = "", const std::string& end = "",
                          const testsupport::DevsimProcess* device = nullptr) {
        const testsupport::DevsimProcess& d = device ? *device : *s_device;
        m_params.Set("devaddress", "127.0.0.1");
        m_params.Set("devport", std::to_string(d.Port()));
        m_params.Set("username", d.Options().user);
        m_params.Set("password", d.Options().password);
        m_params.Set("channel", channel);
        // For live view this leaves a date without a time. That does no harm, because the check
        // below is then made without playback and ignores the range.
        m_params.Set("begintime", "2024-05-01 " + begin);
        m_params.Set("endtime", "2024-05-01 " + end);
        // Assigning builds the new adapter before the old one is destroyed. Tests that loop over
        // cases therefore reset m_adapter at the end of each case, so that two never run side by
        // side on the same window.
        m_adapter = std::make_unique<ProbeHikAdapter>(&m_params, m_recorder.Handle());
        EXPECT_EQ(m_adapter->CheckParameters(!begin.empty()), 0);
        return *m_adapter;
    }
    ProbeHikAdapter& StartLive(const std::string& channel = "1") {
        ProbeHikAdapter& adapter = Make(channel);
        EXPECT_EQ(adapter.StartRealPlay(m_video.Handle()), 0);
        return adapter;
    }
    ProbeHikAdapter& StartPlayBack(const std::string& begin, const std::string& end) {
        ProbeHikAdapter& adapter = Make("1", begin, end);
        EXPECT_EQ(adapter.StartPlayBack(m_video.Handle()), 0);
        return adapter;
    }
    bool WaitForPictureAt(int64_t ms, DWORD timeoutMs) {
        // Waits by pumping messages, so the window stays alive meanwhile. A picture at or after
        // the wanted time counts, so a single missing frame does not make the wait fail.
        return HeadlessDesktop::PumpUntil(
            [&] {
                for (int64_t t : m_adapter->PicturesMs())
                    if (t >= ms) return true;
                return false;
            },
            timeoutMs);
    }
    // Logins the device accepted so far (a control verb flushes its log).
    static size_t AcceptedLogins() {
        s_device->Control("resume");
        return Count(s_device->Log(), "login accepted");
    }
    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    static std::unique_ptr<testsupport::DevsimProcess> s_device;
    // The recorder, the window and the parameters are declared before m_adapter, so they outlive
    // the adapter that works with them, even without the reset in TearDown.
    NotifyRecorder m_recorder;
    rendertest::PlainWindow m_video{160, 120};
    Parameter m_params;
    std::unique_ptr<ProbeHikAdapter> m_adapter;
    long m_liveBefore = 0;
};

std::unique_ptr<testsupport::DevsimProcess> HikAdapterTest::s_device;

TEST_F(HikAdapterTest, LiveChannelCountsFromTheDevicesFirstDigitalChannel) {
    // Numbers its digital channels from 1, where the suite's device starts at 33. Channel "1" must
    // be red on both, which works only if the adapter adds the number the device reports instead
    // of a fixed one.
    testsupport::DevsimProcess countsFromOne(Device(1));
    struct Case {
        const testsupport::DevsimProcess* device;
        const char* channel;
        Rgb colour;
    } cases[] = {{s_device.get(), "1", kRed}, {s_device.get(), "2", kBlue}, {&countsFromOne, "1", kRed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("first digital channel ") + std::to_string(c.device->Options().firstDigitalChannel) +
                     ", channel " + c.channel);
        HeadlessDesktop::PumpMessages();  // what the last case's adapter left behind
        m_recorder.Clear();
        ProbeHikAdapter& adapter = Make(c.channel, "", "", c.device);
        ASSERT_EQ(adapter.StartRealPlay(m_video.Handle()), 0);
        ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_FIRST_FRAME, 20000));
        EXPECT_EQ(m_recorder.Of(NOTIFY_FIRST_FRAME).front().value, 0) << "live view has no duration";
        EXPECT_TRUE(WaitForColour(m_video.Handle(), c.colour, 5000));
        EXPECT_EQ(adapter.GetVideoWidth(), 160);
        // That no notice comes can only be seen by waiting: the picture runs for another 1.5 s and
        // no progress may be told.
        m_recorder.PumpFor(1500);
        EXPECT_TRUE(m_recorder.Of(NOTIFY_PROGRESS).empty());
        // Also needed for the last case: its device is a local of this test and is gone before
        // TearDown would destroy the adapter.
        m_adapter.reset();
    }
}

TEST_F(HikAdapterTest, SecondStartDoesNotLogInAgain) {
    const size_t before = AcceptedLogins();
    ProbeHikAdapter& adapter = StartLive();
    // Once a run is on, a further start of either kind returns 0 without doing anything: the login
    // count rises by one only, and there is a single first-frame notice.
    EXPECT_EQ(adapter.StartRealPlay(m_video.Handle()), 0);
    EXPECT_EQ(adapter.StartPlayBack(m_video.Handle()), 0);
    ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_FIRST_FRAME, 20000));
    EXPECT_EQ(AcceptedLogins(), before + 1);
    EXPECT_EQ(m_recorder.Of(NOTIFY_FIRST_FRAME).size(), 1u);
}

TEST_F(HikAdapterTest, FailedStartsLogTheSdkErrorNumber) {
    struct Case {
        const char* what;
        const char* verb;
        std::string password, channel, begin, end;
        const char* logged;
    } cases[] = {
        {"wrong password, live", nullptr, "wrong", "1", "", "",
         "HikAdapter::DeviceLogin() Login failed, error code:1\nHikAdapter::DeviceLogin() cause: the SDK refused "
         "the login to 127.0.0.1:PORT with error 1\nDeviceLogin failed\n"},
        {"logins refused, playback", "refuse-logins", "", "1", "10:00:00", "10:01:00",
         "HikAdapter::DeviceLogin() Login failed, error code:9\nHikAdapter::DeviceLogin() cause: the SDK refused "
         "the login to 127.0.0.1:PORT with error 9\nDeviceLogin failed\n"},
        {"no such channel", nullptr, "", "3", "", "", "NET_DVR_RealPlay_V40 error, 3"},
        {"nothing recorded", nullptr, "", "1", "09:00:00", "09:30:00",
         "NET_DVR_PlayBackByTime_V40 error, 4\nHikPlayBack failed\n"},
        {"no window", nullptr, "", "1", "", "",
         "init d3d failed\nAdapterBase::InitDecodeAndRender() cause: no video window\ninitialize failed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.verb) {
            ASSERT_TRUE(s_device->Control(c.verb));
        }
        ProbeHikAdapter& adapter = Make(c.channel, c.begin, c.end);
        if (!c.password.empty()) m_params.Set("password", c.password);
        testing::internal::CaptureStderr();
        const HWND window = std::string(c.what) == "no window" ? nullptr : m_video.Handle();
        const int result = c.begin.empty() ? adapter.StartRealPlay(window) : adapter.StartPlayBack(window);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, -1);
        std::string logged = c.logged;
        const size_t port = logged.find("PORT");
        if (port != std::string::npos) logged.replace(port, 4, std::to_string(s_device->Port()));
        EXPECT_NE(errors.find(logged), std::string::npos) << errors;
        m_adapter.reset();
        s_device->Control("accept-logins");
    }
    EXPECT_EQ(s_device->Log().find(s_device->Options().password), std::string::npos);
}

// Chunks fed to the real-data callback by hand while the device sends
// nothing: a pack reaches the demuxer when the next pack header arrives, and
// a chunk under 4 bytes is dropped, which loses its pack.
TEST_F(HikAdapterTest, LivePacksGoToTheDemuxerWhenWholeAndShortChunksAreLost) {
    std::vector<testsupport::AccessUnit> units = testsupport::ReadAccessUnits(RedH264AnnexB());
    ASSERT_GE(units.size(), 6u);
    psmux::PsMuxer muxer;
    std::vector<std::vector<unsigned char>> packs;
    for (size_t i = 0; i < 6; ++i) {
        muxer.AppendVideo(units[i].bytes.data(), units[i].bytes.size(), 3600 * i, units[i].key);
        packs.push_back(muxer.TakeBytes());
    }
    ASSERT_TRUE(s_device->Control("stall"));
    ProbeHikAdapter& adapter = StartLive();
    // The SDK calls back with the live view's route to the adapter.
    CallbackRoute<HikAdapter> route(&adapter);
    auto feed = [&](const unsigned char* data, size_t size) {
        HikAdapter::RealDataCallback(0, NET_DVR_STREAMDATA, const_cast<BYTE*>(data), static_cast<DWORD>(size),
                                     &route);
    };
    // Chunks of `chunk` bytes; a tail under 4 bytes joins the last one.
    auto feedInChunks = [&](const std::vector<unsigned char>& pack, size_t chunk) {
        for (size_t at = 0; at < pack.size();) {
            size_t n = pack.size() - at < chunk + 4 ? pack.size() - at : chunk;
            feed(pack.data() + at, n);
            at += n;
        }
    };
    const unsigned char garbage[] = {0x47, 0x11, 0x00, 0x00, 0x01, 0xE0, 0x12, 0x34, 0x56, 0x78};
    const unsigned char systemHeader[] = {'Q', 'M', 'H', '1', 0, 1, 0, 2};

    struct Step {
        const char* what;
        std::function<void()> feed;
        size_t frames;  // frames the demuxer has handed on after the step
    } steps[] = {
        {"bytes before the first pack header", [&] { feed(garbage, sizeof(garbage)); }, 0},
        {"other data types are ignored",
         [&] { HikAdapter::RealDataCallback(0, NET_DVR_SYSHEAD, const_cast<BYTE*>(systemHeader), 8, &route); }, 0},
        // The first video PES of the stream may be followed by more of its
        // access unit: its pack waits for the next pack header.
        {"pack 0 in chunks", [&] { feedInChunks(packs[0], 97); }, 0},
        {"pack 1 ends pack 0 and is whole at its last chunk", [&] { feedInChunks(packs[1], 4); }, 2},
        {"pack 2 with a 3-byte chunk inside",
         [&] {
             const size_t cut = packs[2].size() - 10;
             feed(packs[2].data(), cut);
             feed(packs[2].data() + cut, 3);
             feed(packs[2].data() + cut + 3, packs[2].size() - cut - 3);
         },
         2},
        {"pack 3 ends the cut pack 2, which is lost", [&] { feed(packs[3].data(), packs[3].size()); }, 3},
        {"pack 4", [&] { feed(packs[4].data(), packs[4].size()); }, 4},
        {"a 3-byte pack header is no pack header",
         [&] {
             feed(packs[5].data(), 3);
             feed(packs[5].data() + 3, packs[5].size() - 3);
         },
         4},
    };
    for (const Step& step : steps) {
        step.feed();
        EXPECT_EQ(adapter.Frames().size(), step.frames) << step.what;
    }
    const auto frames = adapter.Frames();
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0], units[0].bytes) << "the garbage before pack 0 was skipped";
    EXPECT_EQ(frames[1], units[1].bytes);
    EXPECT_EQ(frames[2], units[3].bytes);
    EXPECT_EQ(frames[3], units[4].bytes);
    EXPECT_TRUE(m_recorder.WaitFor(NOTIFY_FIRST_FRAME, 10000)) << "the frames were decoded";
}

TEST_F(HikAdapterTest, PlaybackAsksForTheSecondAfterItsEndAndTellsTheEnd) {
    ProbeHikAdapter& adapter = StartPlayBack("10:00:58", "10:00:59");
    ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_FIRST_FRAME, 20000));
    // 10:00:58 to 10:00:59 is 1000 ms. The extra second asked of the device does not count in the
    // duration told.
    EXPECT_EQ(m_recorder.Of(NOTIFY_FIRST_FRAME).front().value, 1000) << "the duration";
    EXPECT_TRUE(WaitForColour(m_video.Handle(), kRed, 5000));
    // The device plays up to 10:01:00, so 10:00:59 is played out too.
    const int64_t lastFrame = LocalMs(2024, 5, 1, 10, 0, 59) + 960;
    // A second holds 25 frames 40 ms apart, so the last one begins 24 * 40 = 960 ms into it.
    ASSERT_TRUE(WaitForPictureAt(lastFrame, 20000));
    // Gives pictures past the expected last one time to appear, so that the maximum below would
    // reveal them.
    m_recorder.PumpFor(500);
    const std::vector<int64_t> pictures = adapter.PicturesMs();
    EXPECT_EQ(pictures.front(), LocalMs(2024, 5, 1, 10, 0, 58));
    EXPECT_EQ(*std::max_element(pictures.begin(), pictures.end()), lastFrame);
    // Half a second before the range's length from the first picture, and
    // from every frame after it.
    const auto ends = m_recorder.Of(NOTIFY_END);
    // The pictures from 520 to 1960 ms after the first are (1960 - 520) / 40 + 1 = 37, so asking
    // for 10 leaves a wide margin.
    ASSERT_GE(ends.size(), 10u);
    EXPECT_EQ(ends.front().value, 1000);
}

TEST_F(HikAdapterTest, SeekRestartsTheDevicePlaybackOrEndsTheRun) {
    struct Case {
        const char* end;
        // In ms from the begin. 65500 is cut to 65 whole seconds, which makes 10:00:00 into
        // 10:01:05. In a range of 60000 ms, 59000 is too close to the end for a restart, and a
        // position below zero is treated the same way.
        int position;
        int64_t restartMs;  // -1: no restart, the end notice only
    } cases[] = {
        {"10:02:00", 65500, LocalMs(2024, 5, 1, 10, 1, 5)},
        {"10:01:00", 59000, -1},
        {"10:01:00", -5000, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        HeadlessDesktop::PumpMessages();  // what the last case's adapter left behind
        m_recorder.Clear();
        ProbeHikAdapter& adapter = StartPlayBack("10:00:00", c.end);
        ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_FIRST_FRAME, 20000));
        ASSERT_TRUE(WaitForPictureAt(LocalMs(2024, 5, 1, 10, 0, 0) + 200, 10000));
        EXPECT_EQ(adapter.Seek(c.position), 0);
        if (c.restartMs >= 0) {
            ASSERT_TRUE(WaitForPictureAt(c.restartMs, 20000));
            // 10:00:30 lies between the few seconds played so far and the target 10:01:05, so it
            // parts the pictures from before the seek from those after it; the list holds both.
            int64_t firstAfter = INT64_MAX;
            for (int64_t t : adapter.PicturesMs())
                if (t > LocalMs(2024, 5, 1, 10, 0, 30)) firstAfter = std::min(firstAfter, t);
            EXPECT_EQ(firstAfter, c.restartMs) << "the first picture after the seek";
            ASSERT_TRUE(HeadlessDesktop::PumpUntil([&] { return !m_recorder.Of(NOTIFY_PROGRESS).empty(); }, 10000));
            EXPECT_TRUE(m_recorder.Of(NOTIFY_END).empty());
        } else {
            ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_END, 5000));
            // The end notice carries the full duration of 60000 ms, not the position asked for.
            EXPECT_EQ(m_recorder.Of(NOTIFY_END).front().value, 60000);
            // The device playback goes on where it was.
            m_recorder.PumpFor(1000);
            for (int64_t t : adapter.PicturesMs())
                EXPECT_LT(t, LocalMs(2024, 5, 1, 10, 0, 30));
            // Shows that pictures still move on after the refused seek, which the check above
            // would not notice if playback had simply stopped.
            EXPECT_TRUE(WaitForPictureAt(LocalMs(2024, 5, 1, 10, 0, 1), 10000));
        }
        m_adapter.reset();
    }
}

// Summer time in a zone with daylight saving: the begin time converted to
// calendar seconds and back keeps its wall-clock fields, so frame times and
// a seek's new begin are the local times the device records.
TEST_F(HikAdapterTest, PlaybackTimesKeepTheWallClockUnderDaylightSaving) {
    const char* zone = std::getenv("TZ");
    // Copied at once, because the setenv below may overwrite or free the text getenv points to.
    // Afterwards zone only tells whether TZ was set.
    const std::string saved = zone ? zone : "";
    // The rule is written out, so no time zone database is needed: summer time runs from the last
    // Sunday in March to the last Sunday in October, and 1 May falls inside it.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    {
        // Started after TZ was set, because a child process takes over the environment as it is at
        // its start.
        testsupport::DevsimProcess summer(Device(33));  // in the same zone
        ProbeHikAdapter& adapter = Make("1", "10:00:00", "10:02:00", &summer);
        ASSERT_EQ(adapter.StartPlayBack(m_video.Handle()), 0);
        ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_FIRST_FRAME, 20000));
        EXPECT_EQ(adapter.PicturesMs().front(), LocalMs(2024, 5, 1, 10, 0, 0));
        EXPECT_EQ(adapter.Seek(65500), 0);
        ASSERT_TRUE(WaitForPictureAt(LocalMs(2024, 5, 1, 10, 1, 5), 20000));
        int64_t firstAfter = INT64_MAX;
        for (int64_t t : adapter.PicturesMs())
            if (t > LocalMs(2024, 5, 1, 10, 0, 30)) firstAfter = std::min(firstAfter, t);
        EXPECT_EQ(firstAfter, LocalMs(2024, 5, 1, 10, 1, 5));
        // Has to happen inside the block: the adapter must go before its device, and before the
        // old time zone comes back.
        m_adapter.reset();
    }
    // An empty TZ means UTC while a missing one means the system's zone, so a variable that was
    // not set has to be removed, not emptied.
    if (zone)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(HikAdapterTest, SeekOnADeviceThatWentAwayFailsWithTheSdkError) {
    auto gone = std::make_unique<testsupport::DevsimProcess>(Device(33));
    ProbeHikAdapter& adapter = Make("1", "10:00:00", "10:02:00", gone.get());
    ASSERT_EQ(adapter.StartPlayBack(m_video.Handle()), 0);
    ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_FIRST_FRAME, 20000));
    gone.reset();  // killed by its PID
    testing::internal::CaptureStderr();
    EXPECT_EQ(adapter.Seek(30000), -1);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("NET_DVR_PlayBackByTime_V40 error, 5\nHikPlayBack failed\n"), std::string::npos) << errors;
    EXPECT_TRUE(m_recorder.WaitFor(NOTIFY_START_FAILED, 5000)) << "nothing plays any more: the run is lost";
    EXPECT_EQ(adapter.EndPlayBack(), 0);
}

TEST_F(HikAdapterTest, FramesWithoutFrameRateAreNeverTheEnd) {
    struct Case {
        const char* verb;
        bool endTold;
    } cases[] = {{"show-frame-rate", true}, {"hide-frame-rate", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verb);
        ASSERT_TRUE(s_device->Control(c.verb));
        HeadlessDesktop::PumpMessages();  // what the last case's adapter left behind
        m_recorder.Clear();
        StartPlayBack("10:00:10", "10:00:11");
        ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_FIRST_FRAME, 20000));
        EXPECT_TRUE(WaitForColour(m_video.Handle(), kRed, 5000));
        // Waits for the very last frame, 10:00:11.960, in both cases. Without a frame rate the
        // missing end notice then cannot be blamed on a playback that stopped early.
        ASSERT_TRUE(WaitForPictureAt(LocalMs(2024, 5, 1, 10, 0, 11) + 960, 20000)) << "the range was played";
        m_recorder.PumpFor(300);
        EXPECT_EQ(!m_recorder.Of(NOTIFY_END).empty(), c.endTold);
        m_adapter.reset();
    }
}

TEST_F(HikAdapterTest, PauseHoldsThePlaybackAndSeekAndStopStillReturn) {
    ProbeHikAdapter& adapter = StartPlayBack("10:00:00", "10:02:00");
    ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_FIRST_FRAME, 20000));
    // CheckPaused gives 0 for paused and -1 for not paused, which is also its answer once the run
    // has ended.
    EXPECT_EQ(adapter.CheckPaused(), -1);
    ASSERT_EQ(adapter.TogglePause(), 0);
    EXPECT_EQ(adapter.CheckPaused(), 0);
    m_recorder.PumpFor(800);  // what the decoder still holds is shown
    const size_t held = adapter.PicturesMs().size();
    m_recorder.PumpFor(1000);
    // One more is allowed for a picture that was already on its way when the count was taken.
    EXPECT_LE(adapter.PicturesMs().size(), held + 1) << "pictures went on while paused";

    // A seek while paused restarts the device playback (the old stream's
    // paused callback lets go) and stays paused.
    EXPECT_EQ(adapter.Seek(30000), 0);
    EXPECT_EQ(adapter.CheckPaused(), 0);
    m_recorder.PumpFor(500);
    // The restarted stream begins at 10:00:30, so a picture from there on would mean the seek had
    // lifted the pause.
    for (int64_t t : adapter.PicturesMs())
        EXPECT_LT(t, LocalMs(2024, 5, 1, 10, 0, 30));
    ASSERT_EQ(adapter.TogglePause(), 0);
    EXPECT_TRUE(WaitForPictureAt(LocalMs(2024, 5, 1, 10, 0, 31), 20000));

    // Paused again on purpose: the stop must also get past a stream callback that is being held,
    // or EndPlayBack would not return.
    ASSERT_EQ(adapter.TogglePause(), 0);
    EXPECT_EQ(adapter.EndPlayBack(), 0);
    EXPECT_EQ(adapter.CheckPaused(), -1);
    EXPECT_EQ(adapter.TogglePause(), -1);
}

TEST_F(HikAdapterTest, LivePauseChangesOnlyWhatCheckPausedSays) {
    ProbeHikAdapter& adapter = StartLive();
    ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_FIRST_FRAME, 20000));
    ASSERT_EQ(adapter.TogglePause(), 0);
    EXPECT_EQ(adapter.CheckPaused(), 0);
    const size_t before = adapter.PicturesMs().size();
    // More than 10 new pictures after the pause was reported show that the live stream itself runs
    // on.
    EXPECT_TRUE(HeadlessDesktop::PumpUntil([&] { return adapter.PicturesMs().size() > before + 10; }, 10000));
}

// A picture callback held up until the decoder's pool overflows: once it
// lets go, pictures come back from the next key frame (one a second here),
// on the live path and on the playback path alike.
TEST_F(HikAdapterTest, PicturesComeBackAtTheNextKeyFrameAfterThePoolOverflowed) {
    for (bool live : {true, false}) {
        SCOPED_TRACE(live ? "live" : "playback");
        HeadlessDesktop::PumpMessages();  // what the last case's adapter left behind
        m_recorder.Clear();
        ProbeHikAdapter& adapter = live ? StartLive() : StartPlayBack("10:00:00", "10:05:00");
        ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_FIRST_FRAME, 20000));
        adapter.Hold(true);
        m_recorder.PumpFor(200);
        // The last entry is the picture now being held, as it is recorded before the wait. 200 ms
        // are enough for one to arrive at 40 ms each.
        const int64_t heldAt = adapter.PicturesMs().back();
        // The pool holds 100 frames: 4 s at 25 fps.
        m_recorder.PumpFor(5500);
        adapter.Hold(false);
        // Frames up to about heldAt + 4000 fit into the pool, so a picture from heldAt + 4500 on
        // must come from a frame that arrived after the overflow.
        const int64_t beyondThePool = heldAt + 4500;
        ASSERT_TRUE(WaitForPictureAt(beyondThePool, 10000)) << "the picture froze after the overflow";
        if (live) {
            int64_t firstNew = INT64_MAX;
            for (int64_t t : adapter.PicturesMs())
                if (t >= beyondThePool) firstNew = std::min(firstNew, t);
            ASSERT_GE(adapter.RoomAtPts(), 0);
            // RoomAtPts is in ticks and becomes ms by / 90. The next key frame is at most 1000 ms
            // away, and 200 ms are allowed on top.
            EXPECT_LE(firstNew - adapter.RoomAtPts() / 90, 1000 + 200)
                << "more than one key-frame interval of stream time after the pool had room again";
        }
        m_adapter.reset();
    }
}

TEST(HikAdapterLibrary, TheControlImportsTheSdkByName) {
    FILE* pipe = ::popen("nm -D --undefined-only '" QUILLET_SHARED_LIBRARY "'", "r");
    ASSERT_NE(pipe, nullptr);
    std::string imports;
    char line[512];
    // A line longer than the buffer arrives in pieces, and appending them puts it together again.
    while (std::fgets(line, sizeof(line), pipe))
        imports += line;
    ::pclose(pipe);
    // The leading " U " and the line end pin down the whole name, so a longer symbol that merely
    // begins with NET_DVR_Init does not pass for it.
    for (const char* name : {"NET_DVR_Init", "NET_DVR_SetConnectTime", "NET_DVR_SetReconnect", "NET_DVR_Login_V40",
                             "NET_DVR_RealPlay_V40", "NET_DVR_StopRealPlay", "NET_DVR_PlayBackByTime_V40",
                             "NET_DVR_SetPlayBackESCallBack", "NET_DVR_PlayBackControl_V40", "NET_DVR_StopPlayBack",
                             "NET_DVR_Logout", "NET_DVR_GetLastError", "NET_DVR_Cleanup"})
        EXPECT_NE(imports.find(std::string(" U ") + name + "\n"), std::string::npos) << name;
}

TEST(HikAdapterLibrary, TheDefaultFactoryMakesAHikAdapter) {
    // Declared before the adapter, so it is destroyed after the adapter that was given its
    // address.
    Parameter params;
    auto adapter = IControlFactory::CreateDefault()->CreateAdapter(ADAPTER_HIK, &params, nullptr);
    EXPECT_NE(dynamic_cast<HikAdapter*>(adapter.get()), nullptr);
}

}  // namespace
