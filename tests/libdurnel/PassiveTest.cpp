// The passive source: a real stream pushed in random chunks from a second
// thread, the buffer's back-pressure, pacing, garbage before the stream and
// stopping while the reader or a pusher waits.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <random>
#include <thread>

#include "FfmpegPassiveReceived.h"

extern "C" {
#include <libavutil/error.h>
}
#include "PacketRecorder.h"
#include "TestClips.h"
#include "TestSupport.h"

namespace {

constexpr int kMiB = FfmpegPassiveReceived::kBufferSize;

// Pushes bytes in random chunks of 1 byte to maxChunk from its own thread;
// joined by the destructor. Result() is the first non-zero PushData result.
class RandomChunkPusher {
public:
    RandomChunkPusher(IStreamClient* client, std::vector<unsigned char> bytes, int maxChunk, unsigned seed)
        : m_bytes(std::move(bytes)), m_thread([this, client, maxChunk, seed] {
              std::mt19937 random(seed);
              std::uniform_int_distribution<int> chunk(1, maxChunk);
              size_t offset = 0;
              while (offset < m_bytes.size()) {
                  int size = static_cast<int>(std::min<size_t>(chunk(random), m_bytes.size() - offset));
                  int result = client->PushData(m_bytes.data() + offset, size);
                  if (result != 0) {
                      m_result = result;
                      break;
                  }
                  offset += static_cast<size_t>(size);
              }
              m_done = true;
          }) {}
    ~RandomChunkPusher() { m_thread.join(); }
    bool Done() const { return m_done; }
    int Result() const { return m_result; }

private:
    std::vector<unsigned char> m_bytes;
    std::atomic<int> m_result{0};
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

struct PassiveCase {
    TestClip clip;
    bool hasTimestamps;
};

void PrintTo(const PassiveCase& c, std::ostream* out) { *out << c.clip.name; }

const PassiveCase kPassiveCases[] = {
    {{"passive-h264-25.ts", 1, 25, 2, "-f mpegts"}, true},
    {{"passive-h264-25.mpg", 1, 25, 2, "-f mpeg"}, false},  // pts on some packets only
    {{"passive-h264-25.h264", 1, 25, 2, "-f h264"}, false},
    {{"passive-h265-30.ts", 2, 30, 2, "-f mpegts"}, true},
};

class Passive : public testing::TestWithParam<PassiveCase> {};

TEST_P(Passive, EveryPushedPacketArrivesUnpacedAndTheBufferDrains) {
    const PassiveCase& c = GetParam();
    std::vector<unsigned char> bytes = testsupport::ReadFileBytes(MakeClip(c.clip));
    ASSERT_FALSE(bytes.empty());
    size_t frames = static_cast<size_t>(c.clip.fps * c.clip.seconds);
    PacketRecorder recorder;
    ClientHolder client(PassiveReceived, FrameRateCtrlOff);
    ASSERT_EQ(client->Start("", false, &recorder), 0);
    {
        RandomChunkPusher pusher(client.client, bytes, 8192, 7);
        // The demuxer and its parser hold the last frames back until more bytes
        // (or the end of the stream) complete them, so all but two arrive
        // while the stream is open.
        EXPECT_TRUE(recorder.WaitForPackets(frames - 2, 20000)) << recorder.PacketCount();
    }
    EXPECT_TRUE(WaitUntil([&] { return client->GetBufferedSize() == 0; }, 5000));
    EXPECT_EQ(client->GetDuration(), 0);  // unpaced
    EXPECT_EQ(client->Seek(1000), 0);

    auto packets = recorder.Packets();
    ASSERT_GE(packets.size(), frames - 2);
    EXPECT_LE(packets.size(), frames);
    for (size_t i = 0; i < packets.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(packets[i].codecFmt, c.clip.codecFmt);
        EXPECT_TRUE(packets[i].annexB);
        EXPECT_EQ(packets[i].frameType, i % static_cast<size_t>(c.clip.fps) == 0 ? 1 : 2);
        if (c.hasTimestamps) {
            EXPECT_NEAR(static_cast<double>(packets[i].timestamp - packets[0].timestamp), i * 90000.0 / c.clip.fps,
                        1.0);
        }
    }
    // Stopping while the reader waits for more bytes reports nothing.
    EXPECT_LT(ElapsedMs([&] { client->Stop(); }), 1000);
    EXPECT_TRUE(recorder.Events().empty());
}

INSTANTIATE_TEST_SUITE_P(Containers, Passive, testing::ValuesIn(kPassiveCases),
                         [](const testing::TestParamInfo<PassiveCase>& info) {
                             std::string name = info.param.clip.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// A transport stream cut where each video PES begins: frame k holds the
// packets of frame k (and the tables before the next key frame).
struct TsFrame {
    std::vector<unsigned char> bytes;
    bool stuffedEnd = false;  // its last video packet is filled up with adaptation-field stuffing
};

constexpr size_t kTsPacket = 188;
constexpr int kVideoPid = 0x100;  // FFmpeg's first elementary stream

std::vector<TsFrame> FramesOfTransportStream(const std::vector<unsigned char>& ts) {
    std::vector<TsFrame> frames(1);
    bool videoInFrame = false;
    for (size_t at = 0; at + kTsPacket <= ts.size(); at += kTsPacket) {
        const unsigned char* p = ts.data() + at;
        const int pid = ((p[1] & 0x1F) << 8) | p[2];
        const bool unitStart = (p[1] & 0x40) != 0;
        if (pid == kVideoPid && unitStart && videoInFrame) frames.emplace_back();
        if (pid == kVideoPid) {
            videoInFrame = true;
            const bool adaptation = (p[3] & 0x20) != 0;
            // Its adaptation field is longer than the PCR it may carry.
            frames.back().stuffedEnd = adaptation && (p[4] == 0 || p[4] > 1 + ((p[5] & 0x10) ? 6 : 0));
        }
        frames.back().bytes.insert(frames.back().bytes.end(), p, p + kTsPacket);
    }
    return frames;
}

// Pushed one frame at a time, as a recorder sends them: a frame whose PES
// gives its length, or whose last packet is filled up with stuffing, is
// handed on before the next frame is pushed; any other frame is ended by the
// next frame's start. Either way every frame comes whole, once and in order.
TEST(PassiveFrameEnd, AFrameGoesOnAsSoonAsItsDataIsComplete) {
    struct Case {
        TestClip clip;
        bool lengths;  // the PES packets give their lengths
    };
    const Case cases[] = {
        {{"passive-pes-lengths.ts", 1, 25, 2, "-f mpegts -omit_video_pes_length 0"}, true},
        {{"passive-h264-25.ts", 1, 25, 2, "-f mpegts"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip.name);
        const auto frames = FramesOfTransportStream(testsupport::ReadFileBytes(MakeClip(c.clip)));
        ASSERT_EQ(frames.size(), static_cast<size_t>(c.clip.fps * c.clip.seconds));
        PacketRecorder recorder;
        ClientHolder client(PassiveReceived, FrameRateCtrlOff);
        ASSERT_EQ(client->Start("", false, &recorder), 0);
        size_t atOnce = 0;
        for (size_t k = 0; k < frames.size(); ++k) {
            ASSERT_EQ(client->PushData(frames[k].bytes.data(), static_cast<int>(frames[k].bytes.size())), 0);
            const size_t expected = c.lengths || frames[k].stuffedEnd ? k + 1 : k;
            atOnce += expected == k + 1;
            if (expected > 0) {
                ASSERT_TRUE(recorder.WaitForPackets(expected, 5000)) << "frame " << k;
            }
        }
        EXPECT_GT(atOnce, frames.size() * 9 / 10) << "most frames end with a stuffed packet";
        const auto packets = recorder.Packets();
        ASSERT_GE(packets.size(), frames.size() - (frames.back().stuffedEnd || c.lengths ? 0 : 1));
        EXPECT_LE(packets.size(), frames.size());
        for (size_t i = 0; i < packets.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(packets[i].frameType, i % static_cast<size_t>(c.clip.fps) == 0 ? 1 : 2);
            EXPECT_EQ(packets[i].hasParameterSet, packets[i].frameType == 1);
            EXPECT_NEAR(static_cast<double>(packets[i].timestamp - packets[0].timestamp), i * 90000.0 / c.clip.fps,
                        1.0);
        }
    }
}

TEST(PassivePacing, PacedAtTheStreamRateUnlessSwitchedOff) {
    std::vector<unsigned char> bytes = testsupport::ReadFileBytes(MakeClip(kPassiveCases[0].clip));
    for (enFrameRateCtrl rateCtrl : {FrameRateCtrlOn, FrameRateCtrlOff}) {
        SCOPED_TRACE(rateCtrl);
        PacketRecorder recorder;
        ClientHolder client(PassiveReceived, rateCtrl);
        ASSERT_EQ(client->Start("", false, &recorder), 0);
        int64_t elapsed = ElapsedMs([&] {
            EXPECT_EQ(client->PushData(bytes.data(), static_cast<int>(bytes.size())), 0);
            EXPECT_TRUE(recorder.WaitForPackets(48, 20000)) << recorder.PacketCount();
        });
        if (rateCtrl == FrameRateCtrlOn) {
            EXPECT_GE(elapsed, 1500);  // 48 packets at 40 ms
            EXPECT_EQ(client->GetFrameRate(), 25);
            EXPECT_EQ(client->Pause(), 0);
            EXPECT_EQ(client->CheckPaused(), 0);
        } else {
            EXPECT_LT(elapsed, 1000);
            EXPECT_EQ(client->Pause(), -1);
        }
    }
}

// Bytes that come late (a stalled sender) put the paced reader behind its
// schedule; the packets that were due meanwhile go at once, so a live view
// does not keep the delay, and pacing resumes afterwards.
TEST(PassivePacing, PacketsThatWereDueWhileBytesCameLateGoAtOnce) {
    std::vector<unsigned char> bytes = testsupport::ReadFileBytes(MakeClip(kPassiveCases[0].clip));
    const int half = static_cast<int>(bytes.size() / 2);
    PacketRecorder recorder;
    ClientHolder client(PassiveReceived, FrameRateCtrlOn);
    ASSERT_EQ(client->Start("", false, &recorder), 0);
    ASSERT_EQ(client->PushData(bytes.data(), half), 0);
    // Until the reader has delivered all it can of the first half: no packet
    // for 200 ms (five intervals); it then waits for bytes, falling behind.
    size_t seen = 0;
    auto changed = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitUntil(
        [&] {
            const size_t now = recorder.PacketCount();
            if (now != seen) {
                seen = now;
                changed = std::chrono::steady_clock::now();
            }
            return now > 0 && std::chrono::steady_clock::now() - changed > std::chrono::milliseconds(200);
        },
        20000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // about a dozen intervals late in all
    const size_t before = recorder.PacketCount();
    const int64_t caughtUp = ElapsedMs([&] {
        ASSERT_EQ(client->PushData(bytes.data() + half, static_cast<int>(bytes.size()) - half), 0);
        ASSERT_TRUE(recorder.WaitForPackets(before + 10, 10000));
    });
    EXPECT_LT(caughtUp, 150) << "ten packets at the pace take over 300 ms";
    const int64_t paced = ElapsedMs([&] { ASSERT_TRUE(recorder.WaitForPackets(before + 22, 10000)); });
    EXPECT_GE(paced, 150) << "then the pace again";
}

TEST(PassiveProbe, GarbageBeforeTheStreamIsSkippedByRetriedProbes) {
    std::vector<unsigned char> stream = testsupport::ReadFileBytes(MakeClip(kPassiveCases[2].clip));
    // More zeros than one probe looks at: the first probe fails and loses
    // them and whatever FFmpeg read ahead (up to its 1 MiB buffer), a later
    // probe finds the raw H.264 stream behind the rest. The clip repeats its
    // parameter sets at each key frame, so any copy of it can be joined.
    std::vector<unsigned char> bytes(kMiB + kMiB / 4, 0);
    while (bytes.size() < static_cast<size_t>(3 * kMiB))
        bytes.insert(bytes.end(), stream.begin(), stream.end());
    PacketRecorder recorder;
    ClientHolder client(PassiveReceived, FrameRateCtrlOff);
    ASSERT_EQ(client->Start("", false, &recorder), 0);
    testing::internal::CaptureStderr();
    bool arrived = false;
    {
        RandomChunkPusher pusher(client.client, bytes, 65536, 11);
        arrived = recorder.WaitForPackets(20, 20000);
    }
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(arrived) << recorder.PacketCount();
    EXPECT_NE(err.find("FfmpegPassiveReceived() av_probe_input_buffer FAILED"), std::string::npos);
    EXPECT_EQ(recorder.Packets().front().codecFmt, 1);
    EXPECT_TRUE(recorder.Events().empty());
}

TEST(PassiveBuffer, OneMebibyteFitsAtOnceAndOneByteMoreWaitsUntilStop) {
    std::atomic<bool> stop{false};
    FfmpegPassiveReceived source(FrameRateCtrlOn);
    PacketRecorder recorder;
    ASSERT_EQ(source.Start("", false, &recorder, &stop), 0);
    std::vector<unsigned char> full(kMiB, 0x47);
    EXPECT_LT(ElapsedMs([&] { EXPECT_EQ(source.PushData(full.data(), kMiB), 0); }), 1000);
    EXPECT_EQ(source.GetBufferedSize(), kMiB);

    std::atomic<int> result{1};
    std::thread pusher([&] { result = source.PushData(full.data(), 1); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(result.load(), 1);  // still waiting for room
    stop = true;
    source.WakeWaiters();  // as the client does after setting its stop flag
    pusher.join();
    EXPECT_EQ(result.load(), -1);
    EXPECT_EQ(source.GetBufferedSize(), kMiB);
}

TEST(PassiveBuffer, APushLargerThanTheBufferGoesInPiecesInOrder) {
    std::atomic<bool> stop{false};
    FfmpegPassiveReceived source(FrameRateCtrlOn);
    PacketRecorder recorder;
    ASSERT_EQ(source.Start("", false, &recorder, &stop), 0);
    std::vector<unsigned char> pushed(3 * kMiB + 12345);
    for (size_t i = 0; i < pushed.size(); ++i)
        pushed[i] = static_cast<unsigned char>(i % 251);

    std::atomic<int> result{1};
    std::thread pusher([&] { result = source.PushData(pushed.data(), static_cast<int>(pushed.size())); });
    std::vector<unsigned char> read;
    std::vector<unsigned char> chunk(65536);
    while (read.size() < pushed.size()) {
        int n = FfmpegPassiveReceived::ReadCallback(&source, chunk.data(), static_cast<int>(chunk.size()));
        ASSERT_GT(n, 0);
        read.insert(read.end(), chunk.begin(), chunk.begin() + n);
    }
    pusher.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_TRUE(read == pushed);
    EXPECT_EQ(source.GetBufferedSize(), 0);
    // An empty buffer and a stop: the reader gives up with end of file.
    stop = true;
    EXPECT_EQ(FfmpegPassiveReceived::ReadCallback(&source, chunk.data(), 1), AVERROR_EOF);
    EXPECT_EQ(FfmpegPassiveReceived::ReadCallback(nullptr, chunk.data(), 1), AVERROR(EAGAIN));
}

TEST(PassiveBuffer, WaitUntilConsumedReturnsOnceTheReaderTookEverything) {
    std::vector<unsigned char> bytes = testsupport::ReadFileBytes(MakeClip(kPassiveCases[0].clip));
    ASSERT_FALSE(bytes.empty());
    PacketRecorder recorder;
    ClientHolder client(PassiveReceived, FrameRateCtrlOff);
    ASSERT_EQ(client->Start("", false, &recorder), 0);
    EXPECT_EQ(client->WaitUntilConsumed(), 0) << "nothing pushed yet";
    ASSERT_EQ(client->PushData(bytes.data(), static_cast<int>(bytes.size())), 0);
    EXPECT_EQ(client->WaitUntilConsumed(), 0);
    EXPECT_EQ(client->GetBufferedSize(), 0);
}

// A stop releases a pusher held by a full buffer and a waiter for the
// buffer to empty.
TEST(PassiveStop, StopReleasesAPusherHeldByAFullBufferAndAWaiter) {
    // Lossless noise: megabytes for two seconds, read at 25 frames a second,
    // so a single push of the whole clip waits for room.
    std::string clip = testsupport::CachedClip(
        "passive-noise.ts",
        "-f lavfi -i 'nullsrc=s=320x240:r=25:d=2,geq=random(1)*255:128:128' -c:v libx264 -qp 0 -g 25 -bf 0 "
        "-pix_fmt yuv420p -f mpegts");
    std::vector<unsigned char> bytes = testsupport::ReadFileBytes(clip);
    ASSERT_GT(bytes.size(), static_cast<size_t>(3 * kMiB));
    PacketRecorder recorder;
    ClientHolder client(PassiveReceived, FrameRateCtrlOn);
    ASSERT_EQ(client->Start("", false, &recorder), 0);
    std::atomic<int> result{1}, waited{1};
    std::thread pusher([&] { result = client->PushData(bytes.data(), static_cast<int>(bytes.size())); });
    ASSERT_TRUE(recorder.WaitForPackets(3, 20000));
    std::thread waiter([&] { waited = client->WaitUntilConsumed(); });
    EXPECT_EQ(result.load(), 1);
    EXPECT_LT(ElapsedMs([&] { client->Stop(); }), 1000);
    pusher.join();
    waiter.join();
    EXPECT_EQ(result.load(), -1);
    EXPECT_EQ(waited.load(), -1);
    EXPECT_TRUE(recorder.Events().empty());
    // A push after the stop finds the client stopped and drops the bytes.
    EXPECT_EQ(client->PushData(bytes.data(), 16), 0);
}

}  // namespace
