// The IVideoDecode contract: gates, the drop run, sequence numbers, stop and
// restart, use type 1, corrupt packets, the flush at a seek and Destroy. The
// streams are H.264 without B-frames, so every accepted frame gives exactly
// one picture, except the flush's, which needs a codec that holds pictures
// back.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "AccessUnits.h"
#include "MediaFormat.h"
#include "voram/IVideoDecode.h"
#include "PictureRecorder.h"
#include "TestSupport.h"

using testsupport::AccessUnit;
using voramtest::Picture;
using voramtest::PictureRecorder;

namespace {

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// 200 frames of 128x96, key frames at 0, 50, 100 and 150.
const std::vector<AccessUnit>& Units() {
    static const std::vector<AccessUnit> units = testsupport::ReadAccessUnits(testsupport::CachedClip(
        "voram-nob-128x96.h264",
        "-f lavfi -i testsrc2=size=128x96:rate=25 -frames:v 200 -c:v libx264 -bf 0 -g 50 -keyint_min 50 "
        "-sc_threshold 0 -pix_fmt yuv420p"));
    return units;
}

// 50 frames of 128x96 with B-frames, key frames at 0 and 25.
const std::vector<AccessUnit>& BFrameUnits() {
    static const std::vector<AccessUnit> units = testsupport::ReadAccessUnits(testsupport::CachedClip(
        "voram-bf-128x96.h264",
        "-f lavfi -i testsrc2=size=128x96:rate=25 -frames:v 50 -c:v libx264 -bf 2 -g 25 -keyint_min 25 "
        "-sc_threshold 0 -pix_fmt yuv420p"));
    return units;
}

class VideoDecodeTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Units().size(), 200u);
        for (size_t key : {0, 50, 100, 150})
            ASSERT_TRUE(Units()[key].key);
    }
    void TearDown() override { IVideoDecode::Destroy(&m_decoder); }

    void Start(enDecodeUseType useType, VideoDecodeCallback* callback) {
        m_decoder = IVideoDecode::Create(useType);
        m_decoder->StartDecode(true, 1, callback);
    }
    // Starts with units [0, last] fed and the decode thread held inside the
    // callback of the first picture; the other frames stay queued.
    void StartHeldAtFirstPicture(PictureRecorder& pictures, size_t last) {
        pictures.HoldFirstPicture();
        Start(DECODE_USE_SOFTWARE, &pictures);
        FeedAccepted(0, last);
        ASSERT_TRUE(pictures.WaitForCount(1));
    }
    // Feeds one access unit as the next frame; its pts tells the call apart.
    int Feed(size_t unit, const std::vector<AccessUnit>& units = Units()) {
        const AccessUnit& au = units[unit];
        const int64_t pts = static_cast<int64_t>(m_calls++) * 3600;
        return m_decoder->IncomingFrame(au.bytes.data(), static_cast<uint32_t>(au.bytes.size()), pts,
                                        au.key ? FRAME_TYPE_KEY : 2, CODEC_FMT_H264);
    }
    // Feeds units [first, last] and expects each to be queued; records the
    // sequence numbers they took.
    void FeedAccepted(size_t first, size_t last, const std::vector<AccessUnit>& units = Units()) {
        for (size_t unit = first; unit <= last; ++unit) {
            m_accepted.push_back(m_calls);
            ASSERT_EQ(Feed(unit, units), 0) << "unit " << unit;
        }
    }

    IVideoDecode* m_decoder = nullptr;
    uint64_t m_calls = 0;
    std::vector<uint64_t> m_accepted;
};

TEST(VideoDecode, CreateLogsTheVersionAndDestroyClearsThePointer) {
    testing::internal::CaptureStdout();
    IVideoDecode* decoder = IVideoDecode::Create(DECODE_USE_SOFTWARE);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "LIBVORAM VERSION:Undefine BUILDTIME:Undefine\n");
    EXPECT_STREQ(decoder->GetLibVersion(), "Undefine");
    EXPECT_STREQ(decoder->GetBuildTime(), "Undefine");
    EXPECT_EQ(decoder->StopDecode(), 0);  // not running: harmless
    IVideoDecode::Destroy(&decoder);
    EXPECT_EQ(decoder, nullptr);
    IVideoDecode::Destroy(&decoder);
    IVideoDecode::Destroy(nullptr);
}

TEST_F(VideoDecodeTest, IncomingFrameGates) {
    PictureRecorder pictures;
    m_decoder = IVideoDecode::Create(DECODE_USE_SOFTWARE);
    testing::internal::CaptureStdout();
    EXPECT_EQ(m_decoder->IncomingFrame(Units()[0].bytes.data(), 10, 0, 1, CODEC_FMT_H264), -1);
    EXPECT_EQ(m_decoder->StartDecode(true, 1, &pictures), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("not start decode\n"), std::string::npos) << out;
    EXPECT_NE(out.find("disableRendering(true) outPixfmt(1)\nVideoDecodeImpl::StartDecode() success\n"),
              std::string::npos)
        << out;

    // Refusals before the codec check leave the frame counter alone.
    const unsigned char* bytes = Units()[0].bytes.data();
    testing::internal::CaptureStderr();
    EXPECT_EQ(m_decoder->IncomingFrame(nullptr, 10, 0, 1, CODEC_FMT_H264), -1);
    EXPECT_EQ(m_decoder->IncomingFrame(bytes, 0, 0, 1, CODEC_FMT_H264), -1);
    EXPECT_EQ(m_decoder->IncomingFrame(bytes, 10, 0, 1, 0), -1);
    EXPECT_EQ(m_decoder->IncomingFrame(bytes, 10, 0, 1, 3), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "not support format, codecFmt(0)\nnot support format, codecFmt(3)\n");

    FeedAccepted(0, 9);
    ASSERT_TRUE(pictures.WaitForSeq(9));
    EXPECT_EQ(pictures.Seqs(), m_accepted);
    for (const voramtest::Picture& p : pictures.Pictures()) {
        EXPECT_EQ(p.width, 128);
        EXPECT_EQ(p.height, 96);
        EXPECT_EQ(p.pts, static_cast<int64_t>(p.seq) * 3600);
        EXPECT_EQ(p.isSoftDecode, 1);
    }

    m_decoder->StopDecode();
    testing::internal::CaptureStdout();
    EXPECT_EQ(Feed(10), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "not start decode\n");
}

// The end of a stream: a drain waits for the frames queued before it, never
// pushes one out of a full pool, gives up at its time-out, and leaves the
// decoder ready for a new stream.
TEST_F(VideoDecodeTest, DrainDecodesEverythingQueuedAndTheDecoderGoesOn) {
    PictureRecorder pictures;
    m_decoder = IVideoDecode::Create(DECODE_USE_SOFTWARE);
    EXPECT_EQ(m_decoder->DrainFrames(100), -1) << "not started";
    IVideoDecode::Destroy(&m_decoder);

    StartHeldAtFirstPicture(pictures, 0);
    FeedAccepted(1, 100);  // a full pool behind the held picture
    EXPECT_EQ(m_decoder->DrainFrames(200), -1) << "the decode thread is held";
    pictures.Release();
    ASSERT_EQ(m_decoder->DrainFrames(30000), 0);
    EXPECT_EQ(pictures.Seqs(), m_accepted) << "every frame, none pushed out by the drain";

    FeedAccepted(150, 159);  // a new stream from a key frame
    ASSERT_EQ(m_decoder->DrainFrames(30000), 0);
    EXPECT_EQ(pictures.Seqs(), m_accepted);
    m_decoder->StopDecode();
    EXPECT_EQ(m_decoder->DrainFrames(100), -1) << "stopped";
}

// A seek's flush: whether the frames from before it were still queued or
// already in the codec (which holds pictures back for the B-frames), no
// picture of them comes after the flush; from the next key frame on the
// pictures are exactly those of a decoder that saw only the new frames.
TEST_F(VideoDecodeTest, FlushAtASeekLeavesNoPictureFromBeforeIt) {
    const std::vector<AccessUnit>& units = BFrameUnits();
    ASSERT_EQ(units.size(), 50u);
    ASSERT_TRUE(units[25].key);
    m_decoder = IVideoDecode::Create(DECODE_USE_SOFTWARE);
    EXPECT_EQ(m_decoder->FlushFrames(), -1) << "not started";
    IVideoDecode::Destroy(&m_decoder);

    PictureRecorder reference;
    Start(DECODE_USE_SOFTWARE, &reference);
    FeedAccepted(25, 49, units);
    ASSERT_EQ(m_decoder->DrainFrames(30000), 0);
    IVideoDecode::Destroy(&m_decoder);
    ASSERT_EQ(reference.Pictures().size(), 25u);

    struct Case {
        const char* name;
        bool queued;  // the old frames still wait in the pool; else the codec has them all
    };
    for (const Case& c : {Case{"in the codec", false}, Case{"queued", true}}) {
        SCOPED_TRACE(c.name);
        PictureRecorder pictures;
        m_calls = 0;
        m_accepted.clear();
        if (c.queued) {
            ASSERT_NO_FATAL_FAILURE(StartHeldAtFirstPicture(pictures, 0));
            FeedAccepted(1, 19, units);
        } else {
            Start(DECODE_USE_SOFTWARE, &pictures);
            FeedAccepted(0, 19, units);
            // Once the last frame gave its picture the codec holds the rest.
            ASSERT_TRUE(pictures.WaitForSeq(19));
        }
        ASSERT_EQ(m_decoder->FlushFrames(), 0);
        const size_t oldPictures = pictures.Pictures().size();
        pictures.Release();
        const uint64_t seekSeq = m_calls;
        FeedAccepted(25, 49, units);
        ASSERT_EQ(m_decoder->DrainFrames(30000), 0);
        IVideoDecode::Destroy(&m_decoder);

        std::vector<Picture> after;
        size_t before = 0;
        for (const Picture& p : pictures.Pictures())
            p.seq >= seekSeq ? after.push_back(p) : static_cast<void>(++before);
        EXPECT_EQ(before, oldPictures) << "a picture of an old frame came after the flush";
        const std::vector<Picture> expected = reference.Pictures();
        ASSERT_EQ(after.size(), expected.size());
        for (size_t k = 0; k < after.size(); ++k)
            EXPECT_TRUE(after[k].bytes == expected[k].bytes) << "picture " << k << " after the seek";
    }
}

TEST_F(VideoDecodeTest, UseTypeNoneQueuesFramesButNeverDelivers) {
    PictureRecorder pictures;
    Start(DECODE_USE_NONE, &pictures);
    FeedAccepted(0, 49);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(pictures.Pictures().empty());
}

TEST_F(VideoDecodeTest, FullPoolStartsADropRunThatEndsAtAKeyFrameWithRoom) {
    PictureRecorder pictures;
    ASSERT_NO_FATAL_FAILURE(StartHeldAtFirstPicture(pictures, 0));
    FeedAccepted(1, 100);  // 99 queued still leaves room for one
    testing::internal::CaptureStderr();
    EXPECT_EQ(Feed(101), -1);  // pool full
    EXPECT_EQ(Feed(150), -1);  // a key frame meeting a full pool is dropped too
    for (size_t unit = 102; unit < 110; ++unit)
        EXPECT_EQ(Feed(unit), -1);
    std::string err = testing::internal::GetCapturedStderr();
    // While the pool stays full every refusal is a pool-full one.
    EXPECT_EQ(Count(err, "VideoDecodeImpl::IncomingFrame() 1 poolSize(100) drop a frame"), 10u) << err;
    EXPECT_EQ(Count(err, "VideoDecodeImpl::IncomingFrame() 2 poolSize("), 0u) << err;

    pictures.Release();
    ASSERT_TRUE(pictures.WaitForSeq(100));
    // The pool is empty again, but the run lasts until a key frame.
    testing::internal::CaptureStderr();
    for (size_t unit = 110; unit < 150; ++unit)
        EXPECT_EQ(Feed(unit), -1);
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Count(err, "VideoDecodeImpl::IncomingFrame() 2 poolSize(0) drop a frame"), 40u) << err;
    FeedAccepted(150, 159);
    ASSERT_TRUE(pictures.WaitForSeq(m_accepted.back()));

    // Sequence numbers skip exactly the refused frames; pts stay paired.
    EXPECT_EQ(pictures.Seqs(), m_accepted);
    for (const voramtest::Picture& p : pictures.Pictures())
        EXPECT_EQ(p.pts, static_cast<int64_t>(p.seq) * 3600);
}

// The byte bound drops like the count bound: the frame that would pass it
// and every later one up to a key frame that finds room.
TEST_F(VideoDecodeTest, ByteBoundStartsADropRunLikeAFullPool) {
    PictureRecorder pictures;
    ASSERT_NO_FATAL_FAILURE(StartHeldAtFirstPicture(pictures, 0));
    uint64_t bytes = 0;
    for (size_t unit = 1; unit <= 10; ++unit)
        bytes += Units()[unit].bytes.size();
    EXPECT_EQ(m_decoder->SetPoolByteLimit(0), -1);
    ASSERT_EQ(m_decoder->SetPoolByteLimit(bytes), 0);
    FeedAccepted(1, 10);  // exactly at the bound
    testing::internal::CaptureStderr();
    EXPECT_EQ(Feed(11), -1);
    EXPECT_EQ(Feed(50), -1);  // a key frame that does not fit is dropped too
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Count(err, "VideoDecodeImpl::IncomingFrame() 3 poolBytes(" + std::to_string(bytes) + ") frameBytes("),
              2u)
        << err;

    pictures.Release();
    ASSERT_TRUE(pictures.WaitForSeq(m_accepted.back()));
    EXPECT_EQ(Feed(12), -1);  // room again, but the run lasts until a key frame
    FeedAccepted(100, 101);
    ASSERT_TRUE(pictures.WaitForSeq(m_accepted.back()));
    EXPECT_EQ(pictures.Seqs(), m_accepted);
}

// Pictures wider or taller than 8192 are refused before the codec allocates
// them, and the caller is told once per size; 8192 itself decodes.
TEST(VideoDecodeSize, PicturesBeyond8192AreRefusedAndToldOncePerSize) {
    const struct {
        const char* size;
        bool decodes;
    } cases[] = {{"8192x16", true}, {"8208x16", false}, {"16x8208", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const std::vector<AccessUnit> units = testsupport::ReadAccessUnits(testsupport::CachedClip(
            std::string("voram-side-") + c.size + ".h264",
            std::string("-f lavfi -i color=c=gray:size=") + c.size + ":rate=25 -frames:v 3 -c:v libx264 -bf 0"));
        ASSERT_EQ(units.size(), 3u);
        PictureRecorder pictures;
        IVideoDecode* decoder = IVideoDecode::Create(DECODE_USE_SOFTWARE);
        decoder->StartDecode(true, 1, &pictures);
        for (const AccessUnit& au : units)
            decoder->IncomingFrame(au.bytes.data(), static_cast<uint32_t>(au.bytes.size()), 0,
                                   au.key ? FRAME_TYPE_KEY : 2, CODEC_FMT_H264);
        ASSERT_EQ(decoder->DrainFrames(30000), 0);
        IVideoDecode::Destroy(&decoder);
        EXPECT_EQ(pictures.Pictures().size(), c.decodes ? 3u : 0u);
        EXPECT_EQ(pictures.Refusals(), c.decodes ? std::vector<std::string>{} : std::vector<std::string>{c.size});
    }
}

TEST_F(VideoDecodeTest, SecondStartIsIgnoredAndKeepsTheFirstCallback) {
    PictureRecorder first, second;
    Start(DECODE_USE_SOFTWARE, &first);
    testing::internal::CaptureStdout();
    EXPECT_EQ(m_decoder->StartDecode(false, 7, &second), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    FeedAccepted(0, 4);
    ASSERT_TRUE(first.WaitForSeq(4));
    EXPECT_TRUE(second.Pictures().empty());
}

TEST_F(VideoDecodeTest, StopAndStartKeepQueuedFramesAndTheCounter) {
    PictureRecorder pictures;
    ASSERT_NO_FATAL_FAILURE(StartHeldAtFirstPicture(pictures, 19));
    // Stop while the decode thread is inside the callback: it finishes that
    // picture, sees the stop flag and leaves the rest queued.
    std::thread stopper([this] { m_decoder->StopDecode(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    pictures.Release();
    stopper.join();
    const size_t beforeStop = pictures.Pictures().size();
    ASSERT_LT(beforeStop, 20u);

    // After the restart the queued frames reach a decoder that no new frame
    // has opened yet: each is refused and discarded.
    testing::internal::CaptureStderr();
    m_decoder->StartDecode(true, 1, &pictures);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const size_t restartFrom = m_accepted.size();
    FeedAccepted(50, 59);
    ASSERT_TRUE(pictures.WaitForSeq(m_accepted.back()));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Count(err, "m_videoDecoder->Decode() error. retVal != 0"), 20u - beforeStop) << err;

    std::vector<uint64_t> expected(m_accepted.begin(), m_accepted.begin() + beforeStop);
    expected.insert(expected.end(), m_accepted.begin() + restartFrom, m_accepted.end());
    EXPECT_EQ(pictures.Seqs(), expected);
    EXPECT_EQ(m_accepted[restartFrom], 20u);  // the counter went on
}

TEST_F(VideoDecodeTest, CorruptPacketIsLoggedAndTheDecoderGoesOn) {
    PictureRecorder pictures;
    Start(DECODE_USE_SOFTWARE, &pictures);
    FeedAccepted(0, 9);
    ASSERT_TRUE(pictures.WaitForSeq(9));

    std::vector<unsigned char> garbage(4000);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<unsigned char>(i * 37 + 11);
    testing::internal::CaptureStderr();
    ASSERT_EQ(m_decoder->IncomingFrame(garbage.data(), static_cast<uint32_t>(garbage.size()), 0, 2, CODEC_FMT_H264), 0);
    ++m_calls;
    FeedAccepted(50, 54);
    ASSERT_TRUE(pictures.WaitForSeq(m_accepted.back()));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("FfmpegDecoder::Decode() error.Invalid data found when processing input"), std::string::npos)
        << err;
    EXPECT_NE(err.find("m_videoDecoder->Decode() error. retVal != 0"), std::string::npos) << err;
    EXPECT_EQ(pictures.Seqs(), m_accepted);
}

TEST_F(VideoDecodeTest, DestroyStopsARunningInstanceAndFreesQueuedFrames) {
    PictureRecorder pictures;
    pictures.SetDelay(std::chrono::milliseconds(50));
    Start(DECODE_USE_SOFTWARE, &pictures);
    FeedAccepted(0, 59);
    ASSERT_TRUE(pictures.WaitForCount(1));
    IVideoDecode::Destroy(&m_decoder);
    EXPECT_EQ(m_decoder, nullptr);
    const size_t delivered = pictures.Pictures().size();
    EXPECT_LT(delivered, 60u);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(pictures.Pictures().size(), delivered);  // nothing runs after Destroy
}

}  // namespace

namespace {

// Keeps every picture it is handed (and a copy of its bytes at the time),
// and checks that only the picture being handed over can be kept.
class KeepingCallback : public VideoDecodeCallback {
public:
    explicit KeepingCallback(IVideoDecode** decoder) : m_decoder(decoder) {}
    ~KeepingCallback() {
        for (IKeptPicture* kept : m_kept)
            kept->Release();
    }
    void OnDecodedFrame(const unsigned char* picture, int width, int height, int64_t, uint64_t, int) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if ((*m_decoder)->KeepPicture(picture + 1) != nullptr) ++m_wrongKept;
        IKeptPicture* kept = (*m_decoder)->KeepPicture(picture);
        if (kept == nullptr || kept->Picture() != picture || kept->Width() != width || kept->Height() != height) {
            ++m_notKept;
            if (kept) kept->Release();
            return;
        }
        m_kept.push_back(kept);
        m_copies.emplace_back(picture, picture + PackedI420(width, height).BufferSize());
    }
    void OnDecodeEvent(const unsigned char*, int, int, int64_t, uint64_t, int) override {}

    IVideoDecode** m_decoder;
    std::mutex m_mutex;  // guards the members below
    std::vector<IKeptPicture*> m_kept;  // owned
    std::vector<std::vector<unsigned char>> m_copies;
    int m_wrongKept = 0;
    int m_notKept = 0;
};

}  // namespace

// A kept picture stays valid and unchanged while the decoder goes on
// decoding into its pool (direct) or packing into it (copied), and after the
// decoder is gone; outside the callback nothing can be kept.
TEST(VideoDecodeKeep, KeptPicturesOutliveTheCallbackAndTheDecoderUnchanged) {
    const struct {
        const char* name;
        const char* size;  // 88 rows are coded as 96: the copied road
    } cases[] = {{"direct", "128x96"}, {"copied", "128x88"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<AccessUnit> units = testsupport::ReadAccessUnits(testsupport::CachedClip(
            std::string("voram-keep-") + c.size + ".h264",
            std::string("-f lavfi -i testsrc2=size=") + c.size +
                ":rate=25 -frames:v 30 -c:v libx264 -bf 2 -g 10 -pix_fmt yuv420p"));
        ASSERT_EQ(units.size(), 30u);
        IVideoDecode* decoder = IVideoDecode::Create(DECODE_USE_SOFTWARE);
        KeepingCallback callback(&decoder);
        decoder->StartDecode(true, 1, &callback);
        for (const AccessUnit& au : units)
            decoder->IncomingFrame(au.bytes.data(), static_cast<uint32_t>(au.bytes.size()), 0,
                                   au.key ? FRAME_TYPE_KEY : 2, CODEC_FMT_H264);
        ASSERT_EQ(decoder->DrainFrames(30000), 0);
        unsigned char outside = 0;
        EXPECT_EQ(decoder->KeepPicture(&outside), nullptr);
        EXPECT_EQ(decoder->KeepPicture(nullptr), nullptr);
        IVideoDecode::Destroy(&decoder);
        std::lock_guard<std::mutex> lock(callback.m_mutex);
        EXPECT_EQ(callback.m_wrongKept, 0);
        EXPECT_EQ(callback.m_notKept, 0);
        ASSERT_EQ(callback.m_kept.size(), 30u);
        for (size_t k = 0; k < callback.m_kept.size(); ++k) {
            const IKeptPicture* kept = callback.m_kept[k];
            const std::vector<unsigned char> now(kept->Picture(), kept->Picture() + callback.m_copies[k].size());
            EXPECT_TRUE(now == callback.m_copies[k]) << "picture " << k << " changed while kept";
        }
    }
}
