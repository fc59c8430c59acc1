// Access units of real H.264/H.265 clips, muxed by PsMuxer, come back byte
// for byte from PsFrameDemuxer, and FFmpeg's own program-stream reader counts
// the same frames in what the muxer wrote.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "AccessUnits.h"
#include "psformat/PsFrameDemuxer.h"
#include "psformat/PsMuxer.h"
#include "TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::AccessUnit;
using testsupport::ReadAccessUnits;

// Turns generated test clips into access units, muxes them and checks the result in two
// independent ways. One test drains the muxer after each unit and feeds those bytes straight to
// the demuxer, whose callback stores copies for a comparison by index. The other muxes the whole
// clip, closes it with a program end, writes it to a temporary file and lets ffprobe name the
// codec and count packets. Both run once per codec entry, and the muxer options come from that
// entry.
class CollectingCallback : public PSFrameDemuxerCallback {
public:
    void OnVideoFrame(const unsigned char* data, int size, int streamType, int64_t pts) override {
        // The bytes are copied because the comparison happens after the demuxer has moved on. The
        // callback carries no key flag, so false is a filler that the tests never compare.
        frames.push_back(AccessUnit{Bytes(data, data + size), pts, false});
        streamTypes.push_back(streamType);
    }
    std::vector<AccessUnit> frames;
    std::vector<int> streamTypes;
};

struct Codec {
    const char* name;
    const char* clip;
    const char* encoder;
    uint8_t streamType;
    const char* ffprobeName;
    size_t maxPesPayload;
    bool ptsOnEveryPes;
};

// GoogleTest finds this overload by argument lookup; without it a failing parameter would be
// printed as raw bytes.
void PrintTo(const Codec& codec, std::ostream* out) { *out << codec.name; }

// Two seconds at 25 fps give about 50 frames, hence the lower bound of 40 in the first test. The
// B-frames requested by -bf 2 make timestamps in stream order go backwards at times, so the pts
// check covers more than a rising sequence.
const char* kSource = "-f lavfi -i testsrc2=size=320x240:rate=25 -t 2 -pix_fmt yuv420p -g 12 -bf 2 ";

std::string Clip(const Codec& codec) {
    return testsupport::CachedClip(codec.clip, std::string(kSource) + codec.encoder + " -f mpegts");
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class PsMuxRoundTrip : public ::testing::TestWithParam<Codec> {};

TEST_P(PsMuxRoundTrip, AccessUnitsComeBackByteForByteWithTheirPts) {
    const Codec& codec = GetParam();
    const std::vector<AccessUnit> units = ReadAccessUnits(Clip(codec));
    ASSERT_GE(units.size(), 40u);

    psmux::PsMuxerOptions options;
    options.videoStreamType = codec.streamType;
    options.maxPesPayload = codec.maxPesPayload;
    options.ptsOnEveryPes = codec.ptsOnEveryPes;
    options.packStuffing = 2;
    psmux::PsMuxer muxer(options);
    CollectingCallback callback;
    PsFrameDemuxer demuxer(&callback);
    size_t splitFrames = 0;
    for (const AccessUnit& unit : units) {
        // The flag handed to the muxer must agree with what the muxer's own helper finds in the
        // bytes.
        ASSERT_EQ(unit.key, psmux::ContainsKeyFrame(unit.bytes.data(), unit.bytes.size(), codec.streamType));
        muxer.AppendVideo(unit.bytes.data(), unit.bytes.size(), static_cast<uint64_t>(unit.pts), unit.key);
        const Bytes pack = muxer.TakeBytes();
        demuxer.InputData(pack.data(), static_cast<int>(pack.size()));
        // With a limit of 1000, a unit of 1000 bytes still fits and one of 1001 counts as split.
        if (unit.bytes.size() > codec.maxPesPayload) ++splitFrames;
    }
    EXPECT_GT(splitFrames, 0u) << "some frames must span several PES packets";
    // Nothing is fed after the last unit, so this holds only if the demuxer delivers that unit
    // without waiting for a following one. It must abort on a mismatch, since the loop below
    // indexes both lists.
    ASSERT_EQ(units.size(), callback.frames.size());
    for (size_t k = 0; k < units.size(); ++k) {
        ASSERT_EQ(units[k].bytes, callback.frames[k].bytes) << "frame " << k;
        EXPECT_EQ(units[k].pts, callback.frames[k].pts) << "frame " << k;
        EXPECT_EQ(codec.streamType, callback.streamTypes[k]);
    }
}

TEST_P(PsMuxRoundTrip, FfmpegReadsTheSameFramesFromTheMuxedStream) {
    const Codec& codec = GetParam();
    const std::vector<AccessUnit> units = ReadAccessUnits(Clip(codec));
    ASSERT_FALSE(units.empty());

    psmux::PsMuxerOptions options;
    options.videoStreamType = codec.streamType;
    options.maxPesPayload = codec.maxPesPayload;
    options.ptsOnEveryPes = codec.ptsOnEveryPes;
    psmux::PsMuxer muxer(options);
    for (const AccessUnit& unit : units)
        muxer.AppendVideo(unit.bytes.data(), unit.bytes.size(), static_cast<uint64_t>(unit.pts), unit.key);
    muxer.AppendProgramEnd();

    testsupport::TempDir dir;
    const std::string ps = dir.File("muxed.ps");
    {
        // The block closes the stream, which flushes the file before ffprobe opens it.
        const Bytes bytes = muxer.TakeBytes();
        std::ofstream out(ps, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const std::string report = dir.File("probe.txt");
    // -f mpeg forces the program-stream reader instead of probing, and nw=1 drops the section
    // wrappers, leaving plain key=value lines to search.
    ASSERT_EQ(0, testsupport::RunCommand("ffprobe -v error -f mpeg -select_streams v:0 -count_packets "
                                         "-show_entries stream=codec_name,nb_read_packets -of default=nw=1 '" +
                                         ps + "' > '" + report + "'"));
    const std::string text = ReadText(report);
    EXPECT_NE(std::string::npos, text.find(std::string("codec_name=") + codec.ffprobeName)) << text;
    EXPECT_NE(std::string::npos, text.find("nb_read_packets=" + std::to_string(units.size()))) << text;
}

// The two entries also differ in payload limit and in ptsOnEveryPes, so both settings of that
// switch are exercised. The last argument names the instances, and GoogleTest accepts only
// letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Codecs, PsMuxRoundTrip,
                         ::testing::Values(Codec{"H264", "psmux-h264.ts", "-c:v libx264 -preset veryfast",
                                                 psmux::kStreamTypeH264, "h264", 1000, false},
                                           Codec{"H265", "psmux-h265.ts",
                                                 "-c:v libx265 -preset veryfast -x265-params log-level=none",
                                                 psmux::kStreamTypeH265, "hevc", 2000, true}),
                         [](const ::testing::TestParamInfo<Codec>& info) { return std::string(info.param.name); });

}  // namespace
