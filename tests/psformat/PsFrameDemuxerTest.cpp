#include "psformat/PsFrameDemuxer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "psformat/PsMuxer.h"
#include "psformat/PsUnitWriter.h"
#include "PsTestAccessUnit.h"

namespace {

using Bytes = std::vector<uint8_t>;
using psmux::PsMapEntry;

struct Delivery {
    Bytes data;
    const unsigned char* pointer;
    int streamType;
    int64_t pts;
};

// Records every delivery, copying the bytes while they are valid.
class RecordingCallback : public PSFrameDemuxerCallback {
public:
    void OnVideoFrame(const unsigned char* data, int size, int streamType, int64_t pts) override {
        video.push_back(Delivery{Bytes(data, data + size), data, streamType, pts});
    }
    void OnAudioFrame(const unsigned char* data, int size, int streamType, int64_t pts) override {
        audio.push_back(Delivery{Bytes(data, data + size), data, streamType, pts});
    }
    std::vector<Delivery> video;
    std::vector<Delivery> audio;
};

Bytes AccessUnit(size_t size, uint8_t seed) { return PsTestAccessUnit(size, seed); }

const std::vector<PsMapEntry> kH264Map = {{psmux::kStreamTypeH264, psmux::kVideoStreamId, {}}};

// Builds one input unit by unit.
struct PackBuilder {
    Bytes bytes;
    PackBuilder& Pack(int stuffing = 0) {
        psmux::WritePackHeader(bytes, 1000, 25000, stuffing);
        return *this;
    }
    PackBuilder& Map(const std::vector<PsMapEntry>& entries = kH264Map, const Bytes& programInfo = {}) {
        EXPECT_EQ(0, psmux::WriteProgramStreamMap(bytes, entries, 0, programInfo));
        return *this;
    }
    PackBuilder& Pes(const Bytes& payload, bool hasPts = false, uint64_t pts = 0,
                     uint8_t streamId = psmux::kVideoStreamId, int headerStuffing = 0) {
        EXPECT_EQ(0,
                  psmux::WritePes(bytes, streamId, payload.data(), payload.size(), hasPts, pts, false, headerStuffing));
        return *this;
    }
    PackBuilder& Raw(const Bytes& raw) {
        bytes.insert(bytes.end(), raw.begin(), raw.end());
        return *this;
    }
};

Bytes Concat(const std::vector<Bytes>& parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

class PsFrameDemuxerTest : public ::testing::Test {
protected:
    void Feed(const Bytes& input) { demuxer.InputData(input.data(), static_cast<int>(input.size())); }
    RecordingCallback callback;
    PsFrameDemuxer demuxer{&callback};
};

TEST_F(PsFrameDemuxerTest, OnePesIsHandedOverInPlace) {
    const Bytes au = AccessUnit(3000, 1);
    const Bytes input = PackBuilder().Pack().Map().Pes(au, true, 90000).bytes;
    Feed(input);
    ASSERT_EQ(1u, callback.video.size());
    const Delivery& frame = callback.video[0];
    EXPECT_EQ(au, frame.data);
    EXPECT_EQ(0x1B, frame.streamType);
    EXPECT_EQ(90000, frame.pts);
    // Zero copy: the pointer lies inside the caller's input.
    EXPECT_EQ(input.data() + input.size() - au.size(), frame.pointer);
}

TEST_F(PsFrameDemuxerTest, SeveralPesAreJoinedIntoOneFrame) {
    const Bytes a = AccessUnit(100, 1), b = AccessUnit(2000, 2), c = AccessUnit(7, 3);
    const Bytes input = PackBuilder().Pack().Map().Pes(a, true, 3600).Pes(b).Pes(c).bytes;
    Feed(input);
    ASSERT_EQ(1u, callback.video.size());
    EXPECT_EQ(Concat({a, b, c}), callback.video[0].data);
    EXPECT_EQ(3600, callback.video[0].pts);
    const unsigned char* p = callback.video[0].pointer;
    EXPECT_TRUE(p < input.data() || p >= input.data() + input.size()) << "joined frame must be in the frame buffer";
}

TEST_F(PsFrameDemuxerTest, FramePtsIsTheLastNonZeroPts) {
    struct Case {
        const char* name;
        std::vector<std::pair<bool, uint64_t>> pesPts;  // per PES: has PTS, value
        int64_t expected;
    };
    const Case cases[] = {
        {"first only", {{true, 7200}, {false, 0}, {false, 0}}, 7200},
        {"several, last wins", {{true, 7200}, {true, 10800}, {false, 0}}, 10800},
        {"a zero PTS does not override", {{true, 7200}, {true, 0}}, 7200},
        {"none", {{false, 0}, {false, 0}}, 0},
        {"all 33 bits", {{true, 0x1FFFFFFFFull}}, 0x1FFFFFFFFll},
        {"bit 32 alone", {{true, 0x100000000ull}}, 0x100000000ll},
    };
    for (const Case& c : cases) {
        RecordingCallback cb;
        PsFrameDemuxer demux(&cb);
        PackBuilder b;
        b.Pack().Map();
        for (const auto& pts : c.pesPts)
            b.Pes(AccessUnit(50, 9), pts.first, pts.second);
        demux.InputData(b.bytes.data(), static_cast<int>(b.bytes.size()));
        ASSERT_EQ(1u, cb.video.size()) << c.name;
        EXPECT_EQ(c.expected, cb.video[0].pts) << c.name;
    }
}

TEST_F(PsFrameDemuxerTest, NothingBeforeTheFirstPackHeaderOfItsLife) {
    const Bytes au = AccessUnit(500, 4);
    // A map and a PES without any pack header are passed over, input after input.
    const Bytes headless = PackBuilder().Map().Pes(au, true, 1).bytes;
    Feed(headless);
    Feed(headless);
    EXPECT_TRUE(callback.video.empty());
    // Garbage, even a map and PES, before the first 00 00 01 BA is skipped.
    const Bytes garbage = Concat({{0x12, 0x00, 0x00, 0x01, 0xE0, 0x00}, headless, {0x00, 0x00}});
    Feed(Concat({garbage, PackBuilder().Pack().Map().Pes(au, true, 1).bytes}));
    ASSERT_EQ(1u, callback.video.size());
    EXPECT_EQ(au, callback.video[0].data);
    // Once a pack header was seen, units of a later input count without one.
    Feed(headless);
    EXPECT_EQ(2u, callback.video.size());
}

TEST_F(PsFrameDemuxerTest, PesBeforeAnyMapIsDroppedAndTheMapIsKept) {
    const Bytes au = AccessUnit(500, 5);
    Feed(PackBuilder().Pack().Pes(au, true, 1).bytes);
    EXPECT_TRUE(callback.video.empty());
    Feed(PackBuilder().Pack().Map().Pes(au, true, 2).bytes);
    Feed(PackBuilder().Pack().Pes(au, true, 3).bytes);
    ASSERT_EQ(2u, callback.video.size());
    EXPECT_EQ(3, callback.video[1].pts);
    // A later map replaces the earlier one: now E0 is MPEG-2 video and dropped.
    Feed(PackBuilder().Pack().Map({{psmux::kStreamTypeMpeg2Video, psmux::kVideoStreamId, {}}}).Pes(au).bytes);
    Feed(PackBuilder().Pack().Pes(au).bytes);
    EXPECT_EQ(2u, callback.video.size());
}

TEST_F(PsFrameDemuxerTest, OnlyH264AndH265VideoEntriesMakeFrames) {
    const std::pair<uint8_t, bool> cases[] = {{psmux::kStreamTypeH264, true},
                                              {psmux::kStreamTypeH265, true},
                                              {psmux::kStreamTypeMpeg2Video, false},
                                              {0x10 /* MPEG-4 part 2 */, false},
                                              {psmux::kStreamTypeAudio90, false}};
    for (const auto& c : cases) {
        RecordingCallback cb;
        PsFrameDemuxer demux(&cb);
        const Bytes in = PackBuilder().Pack().Map({{c.first, psmux::kVideoStreamId, {}}}).Pes(AccessUnit(64, 1)).bytes;
        demux.InputData(in.data(), static_cast<int>(in.size()));
        ASSERT_EQ(c.second ? 1u : 0u, cb.video.size()) << int(c.first);
        if (c.second) {
            EXPECT_EQ(c.first, cb.video[0].streamType);
        }
    }
}

TEST_F(PsFrameDemuxerTest, CutOffUnitDropsItselfAndTheRest) {
    const Bytes a = AccessUnit(300, 1), b = AccessUnit(300, 2);
    const Bytes whole = PackBuilder().Pack().Map().Pes(a, true, 5).Pes(b).bytes;
    // The second PES loses its last byte.
    Bytes cut(whole.begin(), whole.end() - 1);
    Feed(cut);
    ASSERT_EQ(1u, callback.video.size());
    EXPECT_EQ(a, callback.video[0].data);
    // A packet whose length runs past the input hides the audio PES inside it.
    Bytes hidden = PackBuilder()
                       .Pack()
                       .Map({{psmux::kStreamTypeH264, psmux::kVideoStreamId, {}},
                             {psmux::kStreamTypeAudio90, psmux::kAudioStreamId, {}}})
                       .Pes(a)
                       .Raw({0x00, 0x00, 0x01, psmux::kPaddingStreamId, 0x10, 0x00, 0x80, 0x00, 0x00})
                       .Pes(AccessUnit(20, 7), true, 9, psmux::kAudioStreamId)
                       .bytes;
    Feed(hidden);
    EXPECT_EQ(2u, callback.video.size());
    EXPECT_TRUE(callback.audio.empty());
}

TEST_F(PsFrameDemuxerTest, MapKeepsTheFirstFourAudioVideoEntries) {
    const uint8_t h264 = psmux::kStreamTypeH264, g711 = psmux::kStreamTypeAudio90;
    struct Case {
        const char* name;
        std::vector<PsMapEntry> entries;
        Bytes programInfo;
        bool videoKept;
    };
    const Bytes descriptor = {0x0A, 0x04, 'e', 'n', 'g', 0x00};
    const Case cases[] = {
        {"E0 fifth of five",
         {{g711, 0xC0, {}}, {h264, 0xE1, {}}, {h264, 0xE2, {}}, {h264, 0xE3, {}}, {h264, 0xE0, {}}},
         {},
         false},
        {"E0 fourth of five",
         {{g711, 0xC0, {}}, {h264, 0xE1, {}}, {h264, 0xE2, {}}, {h264, 0xE0, {}}, {h264, 0xE3, {}}},
         {},
         true},
        {"ids below C0 do not count",
         {{h264, 0xBD, {}}, {g711, 0xC0, {}}, {h264, 0xE1, {}}, {h264, 0xE2, {}}, {h264, 0xE0, {}}},
         {},
         true},
        {"descriptors are stepped over", {{g711, 0xC0, descriptor}, {h264, 0xE0, descriptor}}, descriptor, true},
    };
    for (const Case& c : cases) {
        RecordingCallback cb;
        PsFrameDemuxer demux(&cb);
        const Bytes in = PackBuilder().Pack().Map(c.entries, c.programInfo).Pes(AccessUnit(64, 1)).bytes;
        demux.InputData(in.data(), static_cast<int>(in.size()));
        EXPECT_EQ(c.videoKept ? 1u : 0u, cb.video.size()) << c.name;
    }
}

TEST_F(PsFrameDemuxerTest, AudioPayloadsArriveOneByOne) {
    const std::pair<uint8_t, bool> types[] = {
        {psmux::kStreamTypeAudio90, true}, {psmux::kStreamTypeAudio91, true}, {0x0F /* AAC */, false}};
    for (const auto& type : types) {
        RecordingCallback cb;
        PsFrameDemuxer demux(&cb);
        const Bytes a1 = AccessUnit(160, 1), a2 = AccessUnit(320, 2), v = AccessUnit(900, 3);
        const Bytes in =
            PackBuilder()
                .Pack()
                .Map({{psmux::kStreamTypeH264, psmux::kVideoStreamId, {}}, {type.first, psmux::kAudioStreamId, {}}})
                .Pes(a1, true, 100, psmux::kAudioStreamId)
                .Pes(v, true, 200)
                .Pes(a2, true, 300, psmux::kAudioStreamId)
                .bytes;
        demux.InputData(in.data(), static_cast<int>(in.size()));
        ASSERT_EQ(1u, cb.video.size());
        EXPECT_EQ(v, cb.video[0].data);
        if (!type.second) {
            EXPECT_TRUE(cb.audio.empty()) << int(type.first);
            continue;
        }
        ASSERT_EQ(2u, cb.audio.size());
        EXPECT_EQ(a1, cb.audio[0].data);
        EXPECT_EQ(100, cb.audio[0].pts);
        EXPECT_EQ(type.first, cb.audio[0].streamType);
        EXPECT_EQ(a2, cb.audio[1].data);
        EXPECT_EQ(300, cb.audio[1].pts);
    }
}

TEST_F(PsFrameDemuxerTest, OtherUnitsAreSteppedOver) {
    const Bytes au = AccessUnit(1000, 6);
    PackBuilder b;
    b.Pack(7);
    psmux::WriteSystemHeader(b.bytes, kH264Map);
    b.Map();
    b.Raw({0x00, 0x00, 0x01, 0xBD, 0x00, 0x03, 0xAA, 0xBB, 0xCC});  // private stream 1
    b.Pes(AccessUnit(40, 1), false, 0, psmux::kPaddingStreamId);
    b.Pes(au, true, 42, psmux::kVideoStreamId, 3);  // header stuffing after the PTS
    b.Pes(AccessUnit(40, 2), false, 0, 0xE1);       // a stream the map does not name
    psmux::WriteProgramEnd(b.bytes);
    Feed(b.bytes);
    ASSERT_EQ(1u, callback.video.size());
    EXPECT_EQ(au, callback.video[0].data);
    EXPECT_EQ(42, callback.video[0].pts);
}

TEST_F(PsFrameDemuxerTest, LengthClaimingTooMuchEndsAtTheNextStartCode) {
    const Bytes a = AccessUnit(200, 1), b = AccessUnit(200, 2);
    PackBuilder builder;
    builder.Pack().Map().Pes(a, true, 1);
    const size_t aStart = builder.bytes.size() - (a.size() + 14);
    builder.Pes(b);
    // The first PES claims 10 bytes more than it holds: its payload ends where
    // the next video PES begins, and that PES is consumed with it.
    uint16_t length = static_cast<uint16_t>(((builder.bytes[aStart + 4] << 8) | builder.bytes[aStart + 5]) + 10);
    builder.bytes[aStart + 4] = static_cast<uint8_t>(length >> 8);
    builder.bytes[aStart + 5] = static_cast<uint8_t>(length);
    Feed(builder.bytes);
    ASSERT_EQ(1u, callback.video.size());
    EXPECT_EQ(a, callback.video[0].data);
}

TEST_F(PsFrameDemuxerTest, MalformedHeadersAreSkippedWithoutReadingOutsideTheirUnit) {
    const Bytes au = AccessUnit(200, 3);
    // A PES header whose data length reaches past its packet: skipped, and
    // the PES after it still counts.
    PackBuilder b;
    b.Pack().Map();
    b.Raw({0x00, 0x00, 0x01, 0xE0, 0x00, 0x08, 0x80, 0x80, 0x30, 0x21, 0x00, 0x01, 0x00, 0x01});
    b.Pes(au, true, 77);
    Feed(b.bytes);
    ASSERT_EQ(1u, callback.video.size());
    EXPECT_EQ(au, callback.video[0].data);
    EXPECT_EQ(77, callback.video[0].pts);
    // A map too short for its own fields is skipped; the old map stays.
    PackBuilder c;
    c.Pack().Raw({0x00, 0x00, 0x01, 0xBC, 0x00, 0x02, 0xE0, 0xFF}).Pes(au, true, 78);
    Feed(c.bytes);
    ASSERT_EQ(2u, callback.video.size());
    // A map whose program info length runs past the map: skipped as well.
    PackBuilder d;
    d.Pack().Raw({0x00, 0x00, 0x01, 0xBC, 0x00, 0x06, 0xE0, 0xFF, 0x00, 0x40, 0x00, 0x00}).Pes(au, true, 79);
    Feed(d.bytes);
    ASSERT_EQ(3u, callback.video.size());
    // A PES with an empty payload or a header too short for a PTS.
    PackBuilder e;
    e.Pack().Raw({0x00, 0x00, 0x01, 0xE0, 0x00, 0x03, 0x80, 0x00, 0x00});
    e.Raw({0x00, 0x00, 0x01, 0xE0, 0x00, 0x05, 0x80, 0x80, 0x00, 0x65, 0x01});
    Feed(e.bytes);
    ASSERT_EQ(4u, callback.video.size());
    EXPECT_EQ((Bytes{0x65, 0x01}), callback.video[3].data);
    EXPECT_EQ(0, callback.video[3].pts);
}

TEST_F(PsFrameDemuxerTest, FrameAssemblyLimits) {
    // Pieces that would fill the frame buffer are left out; later ones that
    // fit still go in.
    PackBuilder big;
    big.Pack().Map();
    const Bytes piece = AccessUnit(60000, 1);
    for (int k = 0; k < 34; ++k)
        big.Pes(piece);             // 2,040,000 bytes
    big.Pes(piece);                 // would reach 2,100,000: skipped
    big.Pes(AccessUnit(30000, 2));  // 2,070,000: kept
    big.Pes(AccessUnit(3600, 3));   // would reach 2,073,600: skipped
    big.Pes(AccessUnit(3599, 4));   // 2,073,599: kept
    Feed(big.bytes);
    ASSERT_EQ(1u, callback.video.size());
    EXPECT_EQ(2073599u, callback.video[0].data.size());

    // At most 500 pieces are collected per input.
    PackBuilder many;
    many.Pack().Map();
    for (int k = 0; k < 510; ++k)
        many.Pes(Bytes{static_cast<uint8_t>(k % 200 + 1)});
    Feed(many.bytes);
    ASSERT_EQ(2u, callback.video.size());
    ASSERT_EQ(500u, callback.video[1].data.size());
    EXPECT_EQ(200, callback.video[1].data[199]);
}

TEST_F(PsFrameDemuxerTest, EmptyInputAndMissingCallbackAreHarmless) {
    const Bytes in = PackBuilder().Pack().Map().Pes(AccessUnit(10, 1)).Pes(AccessUnit(10, 2)).bytes;
    demuxer.InputData(nullptr, 100);
    demuxer.InputData(in.data(), 0);
    demuxer.InputData(in.data(), -5);
    EXPECT_TRUE(callback.video.empty());
    PsFrameDemuxer silent(nullptr);
    silent.InputData(in.data(), static_cast<int>(in.size()));
    // Garbage that ends in a partial start code.
    const Bytes tail = {0x00, 0x00, 0x01};
    Feed(tail);
    EXPECT_TRUE(callback.video.empty());
}

TEST_F(PsFrameDemuxerTest, MuxerPacksDemuxOneFrameEach) {
    // Large frames split over several PES (PTS on the first only), map on key
    // frames, stuffing in the pack header, audio packs between the frames.
    psmux::PsMuxerOptions options;
    options.videoStreamType = psmux::kStreamTypeH265;
    options.audioStreamType = psmux::kStreamTypeAudio91;
    options.maxPesPayload = 1400;
    options.packStuffing = 6;
    psmux::PsMuxer muxer(options);
    std::vector<Bytes> aus;
    for (int k = 0; k < 6; ++k) {
        aus.push_back(AccessUnit(static_cast<size_t>(500 + 3000 * k), static_cast<uint8_t>(k)));
        muxer.AppendVideo(aus.back().data(), aus.back().size(), 3600u * k + 1, k % 3 == 0);
        Feed(muxer.TakeBytes());
        const Bytes audio = AccessUnit(160, 9);
        muxer.AppendAudio(audio.data(), audio.size(), 3600u * k + 2);
        Feed(muxer.TakeBytes());
    }
    ASSERT_EQ(aus.size(), callback.video.size());
    ASSERT_EQ(aus.size(), callback.audio.size());
    for (size_t k = 0; k < aus.size(); ++k) {
        EXPECT_EQ(aus[k], callback.video[k].data) << k;
        EXPECT_EQ(static_cast<int64_t>(3600 * k + 1), callback.video[k].pts);
        EXPECT_EQ(psmux::kStreamTypeH265, callback.video[k].streamType);
        EXPECT_EQ(static_cast<int64_t>(3600 * k + 2), callback.audio[k].pts);
    }
}

}  // namespace
