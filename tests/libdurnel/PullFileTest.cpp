// The pull source on files the tests generate: packets, key frames, 90 kHz
// timestamps, Annex-B output, codec codes, pacing, pause, seek, end of
// stream and the failures of Start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "PacketRecorder.h"
#include "TestClips.h"
#include "TestSupport.h"

namespace {

DurnelTuning Unpaced() {
    DurnelTuning tuning;
    tuning.pacePull = false;
    return tuning;
}

const TestClip kContainerClips[] = {
    {"pull-h264-25.mp4", 1, 25, 2, ""},
    {"pull-h264-30.mkv", 1, 30, 2, ""},
    {"pull-h264-25-audio.ts", 1, 25, 2, "-c:a aac -shortest", "-f lavfi -i sine=duration=2"},
    {"pull-h264-30.flv", 1, 30, 2, ""},
    {"pull-h265-25.mp4", 2, 25, 2, ""},
    {"pull-h265-30.mkv", 2, 30, 2, ""},
    {"pull-h265-25.ts", 2, 25, 2, ""},
};

class PullFile : public testing::TestWithParam<TestClip> {};

TEST_P(PullFile, DeliversEveryFrameAsAnnexBWith90kHzTimestamps) {
    const TestClip& clip = GetParam();
    std::string path = MakeClip(clip);
    ScopedTuning unpaced(Unpaced());
    PacketRecorder recorder;
    ClientHolder client(ActivePull);
    ASSERT_EQ(client->Start(path.c_str(), true, &recorder), 0);
    EXPECT_EQ(client->GetFrameRate(), clip.fps);
    EXPECT_NEAR(static_cast<double>(client->GetDuration()), clip.seconds * 1000.0, 150.0);
    ASSERT_TRUE(recorder.WaitForEvent(30000));

    auto events = recorder.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, StreamEventEnd);
    EXPECT_EQ(events[0].reserved, 0);
    EXPECT_EQ(events[0].url, path);

    auto packets = recorder.Packets();
    ASSERT_EQ(packets.size(), static_cast<size_t>(clip.fps * clip.seconds));
    for (size_t i = 0; i < packets.size(); ++i) {
        SCOPED_TRACE(i);
        const RecordedPacket& p = packets[i];
        EXPECT_EQ(p.codecFmt, clip.codecFmt);
        EXPECT_TRUE(p.annexB);
        bool key = i % static_cast<size_t>(clip.fps) == 0;
        EXPECT_EQ(p.frameType, key ? 1 : 2);
        if (key) {
            EXPECT_TRUE(p.hasParameterSet);
        }
        // Within a millisecond of the frame's time (the mkv time base is 1 ms).
        double expected = static_cast<double>(i) * 90000.0 / clip.fps;
        EXPECT_NEAR(static_cast<double>(p.timestamp - packets[0].timestamp), expected, 90.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, PullFile, testing::ValuesIn(kContainerClips),
                         [](const testing::TestParamInfo<TestClip>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(PullFilePacing, PacesAtTheFrameRateAndEndsOnce) {
    std::string path = MakeClip({"pull-h264-25.mp4", 1, 25, 2, ""});
    PacketRecorder recorder;
    ClientHolder client(ActivePull);
    int64_t elapsed = ElapsedMs([&] {
        ASSERT_EQ(client->Start(path.c_str(), true, &recorder), 0);
        ASSERT_TRUE(recorder.WaitForEvent(20000));
    });
    // 50 frames at 40 ms: about two seconds, far from an unpaced read.
    EXPECT_GE(elapsed, 1600);
    EXPECT_LT(elapsed, 10000);
    EXPECT_EQ(recorder.PacketCount(), 50u);
    EXPECT_LT(ElapsedMs([&] { client->Stop(); }), 1000);
    EXPECT_EQ(recorder.Events().size(), 1u);
}

TEST(PullFilePacing, AVariableRateRecordingPlaysInItsRecordedTime) {
    // Four seconds at 25 fps with frames dropped here and there and a gap of
    // almost a second, as a motion recording has: paced by the frame rate it
    // would be over in under three seconds.
    std::string path = MakeClip({"pull-h264-vfr.mkv", 1, 25, 4,
                                 "-vf select='not(between(n\\,40\\,62))*not(eq(mod(n\\,7)\\,3))' -fps_mode vfr"});
    ASSERT_FALSE(path.empty());
    PacketRecorder recorder;
    ClientHolder client(ActivePull);
    ASSERT_EQ(client->Start(path.c_str(), true, &recorder), 0);
    ASSERT_TRUE(recorder.WaitForEvent(20000));
    std::vector<RecordedPacket> packets = recorder.Packets();
    ASSERT_GT(packets.size(), 50u);
    ASSERT_LT(packets.size(), 80u);
    const double recordedMs = (packets.back().timestamp - packets.front().timestamp) / 90.0;
    const double playedMs =
        std::chrono::duration<double, std::milli>(packets.back().arrival - packets.front().arrival).count();
    EXPECT_GT(recordedMs, 3800);
    // Generous for a loaded machine; the benchmark measures it closely.
    EXPECT_NEAR(playedMs, recordedMs, recordedMs * 0.05);
}

// 25 fps for two seconds, then 5 fps for two, then 25 fps again, with
// B-frames: the packets' presentation times run out of decoding order, and the
// recording still plays in its recorded time (first to last picture shown).
TEST(PullFilePacing, AVariableRateRecordingWithBFramesPlaysInItsRecordedTime) {
    for (const char* name : {"pull-h264-bframes-vfr.mkv", "pull-h264-bframes-vfr.mp4"}) {
        SCOPED_TRACE(name);
        const std::string path =
            MakeClip({name, 1, 25, 6, "-bf 2 -vf select='lt(n\\,50)+gte(n\\,100)+not(mod(n\\,5))' -fps_mode vfr"});
        ASSERT_FALSE(path.empty());
        PacketRecorder recorder;
        ClientHolder client(ActivePull);
        ASSERT_EQ(client->Start(path.c_str(), true, &recorder), 0);
        ASSERT_TRUE(recorder.WaitForEvent(20000));
        const std::vector<RecordedPacket> packets = recorder.Packets();
        ASSERT_EQ(packets.size(), 110u);
        auto [first, last] = std::minmax_element(packets.begin(), packets.end(),
                                                 [](const auto& a, const auto& b) { return a.timestamp < b.timestamp; });
        EXPECT_TRUE(std::adjacent_find(packets.begin(), packets.end(), [](const auto& a, const auto& b) {
                        return b.timestamp < a.timestamp;
                    }) != packets.end())
            << "presentation times out of decoding order";
        const double recordedMs = (last->timestamp - first->timestamp) / 90.0;
        const double playedMs =
            std::chrono::duration<double, std::milli>(packets.back().arrival - packets.front().arrival).count();
        EXPECT_NEAR(recordedMs, 5960, 1);
        // Generous for a loaded machine; the benchmark measures it closely.
        EXPECT_NEAR(playedMs, recordedMs, recordedMs * 0.03);
    }
}

TEST(PullFilePacing, PauseHoldsTheReadAndResumes) {
    std::string path = MakeClip({"pull-h264-25.mp4", 1, 25, 2, ""});
    PacketRecorder recorder;
    ClientHolder client(ActivePull);
    ASSERT_EQ(client->Start(path.c_str(), true, &recorder), 0);
    ASSERT_TRUE(recorder.WaitForPackets(3, 10000));
    EXPECT_EQ(client->Pause(), 0);
    EXPECT_EQ(client->CheckPaused(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // a step in flight may finish
    size_t held = recorder.PacketCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(recorder.PacketCount(), held);
    EXPECT_EQ(client->Pause(), 0);
    EXPECT_EQ(client->CheckPaused(), -1);
    EXPECT_TRUE(recorder.WaitForPackets(held + 3, 10000));
    // Stop while paused returns at once and reports nothing.
    EXPECT_EQ(client->Pause(), 0);
    EXPECT_LT(ElapsedMs([&] { client->Stop(); }), 1000);
    EXPECT_TRUE(recorder.Events().empty());
}

TEST(PullFileSeek, SeeksToWholeSecondsOnKeyFrames) {
    std::string path = MakeClip({"pull-h264-25-4s.mp4", 1, 25, 4, ""});
    PacketRecorder recorder;
    ClientHolder client(ActivePull);
    ASSERT_EQ(client->Start(path.c_str(), true, &recorder), 0);
    ASSERT_TRUE(recorder.WaitForPackets(2, 10000));

    // 2500 ms goes to second 2: the next packets jump ahead to 180000.
    EXPECT_EQ(client->Seek(2500), 0);
    auto jumpedTo = [&](int64_t timestamp, size_t from) {
        for (int tries = 0; tries < 200; ++tries) {
            auto packets = recorder.Packets();
            for (size_t i = std::max<size_t>(from, 1); i < packets.size(); ++i)
                if (packets[i].timestamp == timestamp && packets[i - 1].timestamp != timestamp - 3600)
                    return packets[i].frameType == 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };
    EXPECT_TRUE(jumpedTo(180000, 1));
    // 999 ms goes back to the start.
    size_t seen = recorder.PacketCount();
    EXPECT_EQ(client->Seek(999), 0);
    EXPECT_TRUE(jumpedTo(0, seen));
}

struct StartFailure {
    const char* label;
    TestClip clip;  // name "" for a path that does not exist
    const char* message;
};

class PullFileStartFails : public testing::TestWithParam<StartFailure> {};

TEST_P(PullFileStartFails, WithItsMessage) {
    const StartFailure& c = GetParam();
    std::string path = std::string(c.clip.name).empty() ? std::string("/nonexistent/quillet/clip.mp4")
                                                        : testsupport::CachedClip(c.clip.name, c.clip.extraArgs);
    PacketRecorder recorder;
    ClientHolder client(ActivePull);
    testing::internal::CaptureStderr();
    EXPECT_EQ(client->Start(path.c_str(), true, &recorder), -1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_EQ(client->CheckPaused(), -1);
    EXPECT_EQ(client->GetDuration(), 0);
    EXPECT_EQ(client->Stop(), 0);
    EXPECT_EQ(recorder.PacketCount(), 0u);
}

const StartFailure kStartFailures[] = {
    {"Missing", {"", 0, 0, 0, "", ""}, "StreamClientImpl::Start(), Couldn't open input stream, retVal=-2"},
    {"Mpeg4Part2",
     {"pull-mpeg4.mp4", 0, 0, 0, "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 -c:v mpeg4", ""},
     "StreamClientImpl::Start(), not support codec, videoCodecId=12"},
    {"AudioOnly",
     {"pull-audio.m4a", 0, 0, 0, "-f lavfi -i sine=duration=1 -c:a aac", ""},
     "StreamClientImpl::Start(), Didn't find a video stream, videoIndex="},
};

INSTANTIATE_TEST_SUITE_P(Cases, PullFileStartFails, testing::ValuesIn(kStartFailures),
                         [](const testing::TestParamInfo<StartFailure>& info) { return info.param.label; });

TEST(PullFileLog, NonRtspUrlsUseTheRtmpMessage) {
    std::string path = MakeClip({"pull-h264-25.mp4", 1, 25, 2, ""});
    PacketRecorder recorder;
    ClientHolder client(ActivePull);
    testing::internal::CaptureStdout();
    ASSERT_EQ(client->Start(path.c_str(), true, &recorder), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("StreamClientImpl::Start(), RTMP URL=" + path + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("FfmpegActivePull::Start(), time_base.den=12800, time_base.num=1\n"), std::string::npos);
    EXPECT_NE(out.find("StreamClientImpl::Start(), end\n"), std::string::npos);
}

}  // namespace
