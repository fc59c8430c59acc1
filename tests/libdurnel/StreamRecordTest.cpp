// The recorder on real streams: clips read by a stream client (as a view's
// source delivers them) go into fragmented MP4 and Matroska files that
// ffprobe reads back with the stream's codec, size, duration and frame count,
// whose every frame decodes; a size change continues in the next file; a
// process killed mid-recording leaves a file that plays to near the kill; a
// full disk fails the recording while the source plays on and the file so
// far stays playable.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "MediaProbe.h"
#include "TestClips.h"
#include "TestSupport.h"
#include "durnel/IStreamClient.h"
#include "durnel/IStreamRecord.h"

namespace {

struct RecordEvent {
    int event;
    int value;
    std::string path;
};

// The recorder's events, on its writer thread; the test thread waits.
class RecordEvents : public StreamRecordCallback {
public:
    void OnRecordEvent(int event, int value, const char* path) override {
        std::lock_guard<std::mutex> lock(m_lock);
        m_events.push_back({event, value, path});
        m_changed.notify_all();
    }
    bool WaitFor(int event, int timeoutMs = 20000) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return Find(event) != nullptr; });
    }
    RecordEvent Get(int event) {
        std::lock_guard<std::mutex> lock(m_lock);
        const RecordEvent* found = Find(event);
        return found ? *found : RecordEvent{-1, 0, ""};
    }

private:
    const RecordEvent* Find(int event) const {
        for (const RecordEvent& e : m_events)
            if (e.event == event) return &e;
        return nullptr;
    }
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<RecordEvent> m_events;
};

// A view's source: every packet the stream client reads goes on to the
// recorder; counts them and tells the end.
// With cutAfter set, a unit of a delimiter alone follows that many packets,
// as a source hands on what a connection cut off mid-unit leaves.
class RecordingTap : public StreamClientCallback {
public:
    explicit RecordingTap(IStreamRecord* record, int cutAfter = -1) : m_record(record), m_cutAfter(cutAfter) {}
    void OnVideoPacket(const unsigned char* data, int size, int64_t timestamp, int, int codecFmt) override {
        m_record->WritePacket(data, size, timestamp, codecFmt);
        if (++packets != m_cutAfter) return;
        static const unsigned char kH264Delimiter[] = {0, 0, 0, 1, 0x09, 0xF0};
        static const unsigned char kH265Delimiter[] = {0, 0, 0, 1, 0x46, 0x01, 0x50};
        if (codecFmt == 1)
            m_record->WritePacket(kH264Delimiter, sizeof(kH264Delimiter), timestamp + 1800, codecFmt);
        else
            m_record->WritePacket(kH265Delimiter, sizeof(kH265Delimiter), timestamp + 1800, codecFmt);
    }
    int OnStreamEvent(int event, int, const char*) override {
        std::lock_guard<std::mutex> lock(m_lock);
        if (event == StreamEventEnd || event == StreamEventAbort) m_ended = true;
        m_changed.notify_all();
        return 0;
    }
    bool WaitForEnd(int timeoutMs = 30000) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_ended; });
    }
    std::atomic<int> packets{0};

private:
    IStreamRecord* m_record;
    const int m_cutAfter;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_ended = false;
};

// Reads a whole clip (unpaced, or paced as it plays) into the recorder; the
// packets handed over.
int FeedClip(const std::string& clip, IStreamRecord* record, enFrameRateCtrl pacing = FrameRateCtrlOff,
             int cutAfter = -1) {
    RecordingTap tap(record, cutAfter);
    IStreamClient* client = IStreamClient::Create(ActivePull, pacing);
    EXPECT_EQ(0, client->Start(clip.c_str(), false, &tap));
    EXPECT_TRUE(tap.WaitForEnd());
    client->Stop();
    IStreamClient::Destroy(&client);
    return tap.packets.load();
}

const TestClip kH264 = {"record-h264-3s.mp4", 1, 25, 3};
const TestClip kH265 = {"record-h265-3s.mp4", 2, 25, 3};

struct ContainerCase {
    TestClip clip;
    const char* extension;
    const char* codec;
};

void PrintTo(const ContainerCase& c, std::ostream* out) { *out << c.codec << " in ." << c.extension; }

// Records the case's clip whole into a file of the case's container, named
// `name` plus the extension; the packets the clip had.
class StreamRecordContainers : public ::testing::TestWithParam<ContainerCase> {
protected:
    int RecordClip(const std::string& name, int cutAfter = -1) {
        const ContainerCase& c = GetParam();
        const std::string clip = MakeClip(c.clip);
        EXPECT_FALSE(clip.empty());
        m_path = m_dir.File(name + "." + c.extension);
        IStreamRecord* record = IStreamRecord::Create();
        EXPECT_EQ(0, record->Start(m_path.c_str(), &m_events));
        const int packets = FeedClip(clip, record, FrameRateCtrlOff, cutAfter);
        record->Stop();
        EXPECT_TRUE(m_events.WaitFor(RecordEventStopped));
        IStreamRecord::Destroy(&record);
        return packets;
    }
    testsupport::TempDir m_dir;
    std::string m_path;
    RecordEvents m_events;
};

TEST_P(StreamRecordContainers, FileCarriesTheStreamAsItCame) {
    const int packets = RecordClip("out");
    EXPECT_EQ(m_path, m_events.Get(RecordEventStarted).path);
    EXPECT_NEAR(3000, m_events.Get(RecordEventStopped).value, 40);

    const testsupport::ProbedVideo video = testsupport::ProbeVideo(m_path);
    EXPECT_EQ(GetParam().codec, video.codec);
    EXPECT_EQ(160, video.width);
    EXPECT_EQ(120, video.height);
    EXPECT_NEAR(3.0, video.durationSeconds, 0.04) << "within one frame";
    EXPECT_EQ(packets, video.frames);
    EXPECT_EQ(75, video.frames);
    EXPECT_TRUE(video.decodesCleanly) << video.decodeErrors;
}

// A delimiter alone (what a connection cut after it leaves) is no sample:
// the file holds the pictures only, and all of them decode.
TEST_P(StreamRecordContainers, UnitWithoutAPictureIsLeftOut) {
    RecordClip("cut", 30);
    const testsupport::ProbedVideo video = testsupport::ProbeVideo(m_path);
    EXPECT_EQ(75, video.frames);
    EXPECT_TRUE(video.decodesCleanly) << video.decodeErrors;
}

INSTANTIATE_TEST_SUITE_P(Cases, StreamRecordContainers,
                         ::testing::Values(ContainerCase{kH264, "mp4", "h264"}, ContainerCase{kH265, "mp4", "hevc"},
                                           ContainerCase{kH264, "mkv", "h264"}, ContainerCase{kH265, "MKV", "hevc"}),
                         [](const ::testing::TestParamInfo<ContainerCase>& info) {
                             return std::string(info.param.codec) + "_" + info.param.extension;
                         });

TEST(StreamRecord, SizeChangeContinuesInTheNextFile) {
    const std::string small = MakeClip(kH264);
    const std::string large = testsupport::CachedClip(
        "record-h264-320x240-2s.mp4", "-f lavfi -i testsrc=size=320x240:rate=25:duration=2 -c:v libx264 -bf 0 -g 25 "
                                      "-pix_fmt yuv420p");
    ASSERT_FALSE(small.empty() || large.empty());
    testsupport::TempDir dir;
    RecordEvents events;
    IStreamRecord* record = IStreamRecord::Create();
    ASSERT_EQ(0, record->Start(dir.File("cam.mp4").c_str(), &events));
    const int first = FeedClip(small, record);
    const int second = FeedClip(large, record);
    record->Stop();
    ASSERT_TRUE(events.WaitFor(RecordEventStopped));
    IStreamRecord::Destroy(&record);
    const RecordEvent next = events.Get(RecordEventNextFile);
    EXPECT_EQ(2, next.value);
    EXPECT_EQ(dir.File("cam-2.mp4"), next.path);
    EXPECT_EQ(next.path, events.Get(RecordEventStopped).path);

    const testsupport::ProbedVideo one = testsupport::ProbeVideo(dir.File("cam.mp4"));
    const testsupport::ProbedVideo two = testsupport::ProbeVideo(dir.File("cam-2.mp4"));
    EXPECT_EQ(160, one.width);
    EXPECT_EQ(first, one.frames);
    EXPECT_TRUE(one.decodesCleanly) << one.decodeErrors;
    EXPECT_EQ(320, two.width);
    EXPECT_EQ(240, two.height);
    EXPECT_EQ(second, two.frames);
    EXPECT_NEAR(2.0, two.durationSeconds, 0.04);
    EXPECT_TRUE(two.decodesCleanly) << two.decodeErrors;
}

TEST(StreamRecord, RefusedStartsAndACodecTheContainerCannotHold) {
    testsupport::TempDir dir;
    RecordEvents events;
    struct Refusal {
        std::string path;
        int error;
    };
    const Refusal refusals[] = {{dir.File("out.avi"), RecordErrorUnknownExtension},
                                {dir.File("out"), RecordErrorUnknownExtension},
                                {dir.File("missing/out.mp4"), RecordErrorNotWritable}};
    for (const Refusal& refusal : refusals) {
        IStreamRecord* record = IStreamRecord::Create();
        EXPECT_EQ(-1, record->Start(refusal.path.c_str(), &events)) << refusal.path;
        EXPECT_EQ(refusal.error, record->GetError()) << refusal.path;
        IStreamRecord::Destroy(&record);
    }

    IStreamRecord* record = IStreamRecord::Create();
    ASSERT_EQ(0, record->Start(dir.File("odd.mkv").c_str(), &events));
    EXPECT_EQ(-1, record->Start(dir.File("again.mkv").c_str(), &events)) << "one recording per recorder";
    const unsigned char unit[] = {0, 0, 0, 1, 0x40, 0x01, 0x0c};
    record->WritePacket(unit, sizeof(unit), 0, 3);  // a codec neither container takes
    ASSERT_TRUE(events.WaitFor(RecordEventFailed));
    EXPECT_EQ(RecordErrorCodec, events.Get(RecordEventFailed).value);
    IStreamRecord::Destroy(&record);
}

TEST(StreamRecord, FullDiskFailsTheRecordingWhileTheSourcePlaysOn) {
    const TestClip busy = {"record-h264-640x480-3s.mp4", 1, 25, 3, "-s 640x480 -b:v 2M"};
    const std::string clip = MakeClip(busy);
    ASSERT_FALSE(clip.empty());
    testsupport::TempDir dir;
    const std::string path = dir.File("full.mp4");
    RecordEvents events;
    IStreamRecord* record = IStreamRecord::Create();
    ASSERT_EQ(0, record->Start(path.c_str(), &events));

    // A file-size limit stands for the full disk.
    rlimit old{};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
    rlimit limit = old;
    limit.rlim_cur = 128 * 1024;
    auto previous = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));
    const int packets = FeedClip(clip, record);
    record->Stop();
    const bool failed = events.WaitFor(RecordEventFailed);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);

    EXPECT_EQ(75, packets) << "the source delivered everything";
    ASSERT_TRUE(failed);
    EXPECT_EQ(RecordErrorDiskFull, events.Get(RecordEventFailed).value);
    IStreamRecord::Destroy(&record);
    const testsupport::ProbedVideo video = testsupport::ProbeVideo(path);
    EXPECT_EQ("h264", video.codec);
    EXPECT_GT(video.frames, 10) << "the fragments written before the failure play";
    EXPECT_LT(video.frames, 75);
}

// The child records a paced clip and tells the parent through a pipe once the
// file's header is written; the parent kills it mid-recording.
TEST(StreamRecord, KilledRecordingPlaysToNearTheKill) {
    const TestClip longClip = {"record-h264-20s.mp4", 1, 25, 20};
    const std::string clip = MakeClip(longClip);
    ASSERT_FALSE(clip.empty());
    testsupport::TempDir dir;
    const std::string path = dir.File("killed.mp4");
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        RecordEvents events;
        IStreamRecord* record = IStreamRecord::Create();
        if (record->Start(path.c_str(), &events) != 0) _exit(1);
        std::thread tell([&] {
            if (events.WaitFor(RecordEventStarted)) (void)!write(ready[1], "s", 1);
        });
        FeedClip(clip, record, FrameRateCtrlOn);
        _exit(2);  // not reached before the kill
    }
    close(ready[1]);
    pollfd started{ready[0], POLLIN, 0};
    ASSERT_EQ(1, poll(&started, 1, 20000)) << "the child began recording";
    const auto begun = std::chrono::steady_clock::now();
    // Kill once at least two seconds are on the disk.
    double onDisk = 0;
    while (onDisk < 2.0 && std::chrono::steady_clock::now() - begun < std::chrono::seconds(15)) {
        poll(nullptr, 0, 100);
        onDisk = testsupport::ProbeVideo(path).durationSeconds;
    }
    const double killedAt = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);
    ASSERT_TRUE(WIFSIGNALED(status));

    const testsupport::ProbedVideo video = testsupport::ProbeVideo(path);
    EXPECT_EQ("h264", video.codec);
    EXPECT_TRUE(video.decodesCleanly) << video.decodeErrors;
    EXPECT_GE(video.durationSeconds, killedAt - 2.0) << "plays to within 2 s of the kill";
}

}  // namespace
