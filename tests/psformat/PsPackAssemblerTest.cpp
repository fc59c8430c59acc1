#include "psformat/PsPackAssembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "psformat/PsUnitWriter.h"
#include "PsTestAccessUnit.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kPesPayload = 8000;  // the split size of the recorder's large access units

struct Frame {
    Bytes data;
    int64_t pts;
};

class FrameLog : public PSFrameDemuxerCallback {
public:
    void OnVideoFrame(const unsigned char* data, int size, int, int64_t pts) override {
        frames.push_back(Frame{Bytes(data, data + size), pts});
    }
    std::vector<Frame> frames;
};

Bytes AccessUnit(size_t size, uint8_t seed) { return PsTestAccessUnit(size, seed, 0x41); }

// One pack as the list of its units, written as a recorder writes them.
struct PackOptions {
    bool padding = false;      // a padding PES after the video
    bool pesLengths = true;    // false: every video PES has length field 0
};

std::vector<Bytes> PackUnits(const Bytes& au, uint64_t pts, bool first, const PackOptions& options) {
    const std::vector<psmux::PsMapEntry> map = {{psmux::kStreamTypeH264, psmux::kVideoStreamId, {}}};
    std::vector<Bytes> units;
    units.emplace_back();
    psmux::WritePackHeader(units.back(), pts, 25000, 2);
    if (first) {
        units.emplace_back();
        psmux::WriteSystemHeader(units.back(), map);
        units.emplace_back();
        psmux::WriteProgramStreamMap(units.back(), map);
    }
    for (size_t offset = 0; offset < au.size(); offset += kPesPayload) {
        units.emplace_back();
        const size_t piece = std::min(kPesPayload, au.size() - offset);
        psmux::WritePes(units.back(), psmux::kVideoStreamId, au.data() + offset, piece, offset == 0, pts, offset == 0);
        if (!options.pesLengths) units.back()[4] = units.back()[5] = 0;
    }
    if (options.padding) {
        const Bytes stuffing(300, 0xFF);
        units.emplace_back();
        psmux::WritePes(units.back(), psmux::kPaddingStreamId, stuffing.data(), stuffing.size(), false, 0);
    }
    return units;
}

// How the SDK cuts a pack into callbacks.
enum class Cut { WholePack, EveryUnit, Fixed700 };

std::vector<Bytes> Chunks(const std::vector<Bytes>& units, Cut cut) {
    Bytes all;
    for (const Bytes& unit : units)
        all.insert(all.end(), unit.begin(), unit.end());
    if (cut == Cut::WholePack) return {all};
    if (cut == Cut::EveryUnit) return units;
    std::vector<Bytes> chunks;
    for (size_t offset = 0; offset < all.size(); offset += 700)
        chunks.emplace_back(all.begin() + offset, all.begin() + std::min(all.size(), offset + 700));
    if (chunks.size() > 1 && chunks.back().size() < 4) {  // the SDK sends no chunk below 4 bytes
        chunks[chunks.size() - 2].insert(chunks[chunks.size() - 2].end(), chunks.back().begin(), chunks.back().end());
        chunks.pop_back();
    }
    return chunks;
}

struct Sent {
    size_t size;
    bool keyFrame;
    bool handedAtOnce;  // whole as soon as its last byte is in
};

// A large key frame split over four PES, then pictures of one PES and of an
// exact multiple of the split size (those may be followed by more PES, so
// they wait for the next pack header).
const Sent kStream[] = {
    {30000, true, true}, {3000, false, true}, {2 * kPesPayload, false, false},
    {5000, false, true}, {kPesPayload, false, false}, {100, false, true},
};

struct Played {
    std::vector<Frame> frames;
    std::vector<size_t> deliveredAfterPack;  // frames out once each pack's bytes are all in
};

Played Play(Cut cut, const PackOptions& options) {
    FrameLog log;
    PsFrameDemuxer demuxer(&log);
    PsPackAssembler assembler(&demuxer);
    Played played;
    uint64_t pts = 3600;
    uint8_t seed = 0;
    for (const Sent& sent : kStream) {
        for (const Bytes& chunk : Chunks(PackUnits(AccessUnit(sent.size, seed + 1), pts, seed == 0, options), cut))
            assembler.TakeChunk(chunk.data(), static_cast<int>(chunk.size()));
        played.deliveredAfterPack.push_back(log.frames.size());
        ++seed;
        pts += 3600;
    }
    // The next pack header ends the last pack.
    Bytes next;
    psmux::WritePackHeader(next, pts);
    assembler.TakeChunk(next.data(), static_cast<int>(next.size()));
    played.frames = log.frames;
    return played;
}

void ExpectAllInOrder(const Played& played) {
    ASSERT_EQ(std::size(kStream), played.frames.size());
    uint8_t seed = 0;
    for (size_t k = 0; k < played.frames.size(); ++k) {
        EXPECT_EQ(AccessUnit(kStream[k].size, ++seed), played.frames[k].data) << "frame " << k;
        EXPECT_EQ(static_cast<int64_t>(3600 * (k + 1)), played.frames[k].pts) << "frame " << k;
    }
}

TEST(PsPackAssembler, PacksGoToTheDemuxerAsSoonAsTheyAreWholeWhereverTheChunksEnd) {
    struct Case {
        const char* name;
        Cut cut;
        PackOptions options;
    };
    const Case cases[] = {
        {"one chunk per pack", Cut::WholePack, {}},
        {"a chunk per unit (every PES end is a chunk end)", Cut::EveryUnit, {}},
        {"700-byte chunks", Cut::Fixed700, {}},
        {"padding after the video", Cut::Fixed700, {true, true}},
        {"padding, a chunk per unit", Cut::EveryUnit, {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Played played = Play(c.cut, c.options);
        ExpectAllInOrder(played);
        size_t whole = 0;
        for (size_t k = 0; k < std::size(kStream); ++k) {
            if (kStream[k].handedAtOnce) whole = k + 1;
            else if (whole < k) whole = k;  // the pack before it is ended by this one's header at the latest
            EXPECT_EQ(whole, played.deliveredAfterPack[k]) << "after pack " << k;
        }
    }
}

TEST(PsPackAssembler, StreamWithoutPesLengthsIsHandedOverAtEachNextPack) {
    for (Cut cut : {Cut::WholePack, Cut::EveryUnit, Cut::Fixed700}) {
        SCOPED_TRACE(static_cast<int>(cut));
        const Played played = Play(cut, {false, false});
        ExpectAllInOrder(played);
        for (size_t k = 0; k < std::size(kStream); ++k)
            EXPECT_EQ(k, played.deliveredAfterPack[k]) << "after pack " << k;
    }
}

TEST(PsPackAssembler, PacksRunningTogetherInOneChunkAreSplitAtTheirHeaders) {
    FrameLog log;
    PsFrameDemuxer demuxer(&log);
    PsPackAssembler assembler(&demuxer);
    Bytes stream;
    for (int k = 0; k < 3; ++k)
        for (const Bytes& unit : PackUnits(AccessUnit(kPesPayload, static_cast<uint8_t>(k + 1)), 3600 * (k + 1), k == 0, {}))
            stream.insert(stream.end(), unit.begin(), unit.end());
    assembler.TakeChunk(stream.data(), static_cast<int>(stream.size()));
    ASSERT_EQ(2u, log.frames.size());  // the third pack's end is not known yet
    EXPECT_EQ(AccessUnit(kPesPayload, 1), log.frames[0].data);
    EXPECT_EQ(AccessUnit(kPesPayload, 2), log.frames[1].data);

    const Bytes tiny = {0x00, 0x00, 0x01};  // below 4 bytes: dropped
    assembler.TakeChunk(tiny.data(), static_cast<int>(tiny.size()));
    Bytes next;
    psmux::WritePackHeader(next, 0);
    assembler.TakeChunk(next.data(), static_cast<int>(next.size()));
    ASSERT_EQ(3u, log.frames.size());
    EXPECT_EQ(AccessUnit(kPesPayload, 3), log.frames[2].data);
}

}  // namespace
