// Key frames told from the access unit's own NAL units.
#include <gtest/gtest.h>

#include <vector>

#include "AccessUnitFrameType.h"
#include "MediaFormat.h"

namespace {

// Runs a table of hand-made byte sequences through the classifier and compares the frame type it
// returns. The sequences cover slices behind parameter sets, delimiters and SEI, both codecs' NAL
// header layouts, and input with no usable slice. A key frame is expected only where the first
// slice is a random access picture; everything else, malformed input included, must come back as
// other.
TEST(AccessUnitFrameType, TheFirstSliceDecides) {
    using Bytes = std::vector<unsigned char>;
    struct Case {
        const char* what;
        int codecFmt;
        // H.264 keeps the NAL type in the low five bits: 0x65 and 0x25 both give 5, an IDR slice,
        // while 0x41 gives 1. H.265 keeps it in the six bits above the lowest: 0x26 gives 19, and
        // 0x65 gives 50, outside the key range 16 to 23.
        Bytes unit;
        int frameType;
    } cases[] = {
        {"H.264 SPS, PPS, IDR",
         CODEC_FMT_H264,
         {0, 0, 0, 1, 0x67, 0x42, 0, 0, 1, 0x68, 0xCE, 0, 0, 1, 0x65, 0x88},
         FRAME_TYPE_KEY},
        {"H.264 delimiter, SEI, non-IDR slice",
         CODEC_FMT_H264,
         {0, 0, 1, 0x09, 0xF0, 0, 0, 1, 0x06, 5, 0, 0, 1, 0x41, 0x9A},
         FRAME_TYPE_OTHER},
        {"H.264 non-IDR slice before an IDR type byte",
         CODEC_FMT_H264,
         {0, 0, 1, 0x21, 0, 0, 1, 0x65},
         FRAME_TYPE_OTHER},
        {"H.264 zero bytes inside a NAL",
         CODEC_FMT_H264,
         {0, 0, 1, 0x06, 0, 0, 3, 0, 0, 0, 0, 1, 0x25, 0xB8},
         FRAME_TYPE_KEY},
        {"H.264 parameter sets only", CODEC_FMT_H264, {0, 0, 0, 1, 0x67, 0x42, 0, 0, 1, 0x68}, FRAME_TYPE_OTHER},
        {"H.265 VPS, SPS, PPS, IDR_W_RADL",
         CODEC_FMT_H265,
         {0, 0, 0, 1, 0x40, 1, 0, 0, 1, 0x42, 1, 0, 0, 1, 0x44, 1, 0, 0, 1, 0x26, 1, 0xAF},
         FRAME_TYPE_KEY},
        {"H.265 BLA_W_LP (16)", CODEC_FMT_H265, {0, 0, 1, 0x20, 1, 0xAF}, FRAME_TYPE_KEY},
        {"H.265 CRA (21)", CODEC_FMT_H265, {0, 0, 1, 0x2A, 1, 0xAF}, FRAME_TYPE_KEY},
        {"H.265 reserved IRAP (23)", CODEC_FMT_H265, {0, 0, 1, 0x2E, 1, 0xAF}, FRAME_TYPE_KEY},
        {"H.265 prefix SEI, TRAIL_R", CODEC_FMT_H265, {0, 0, 1, 0x4E, 1, 5, 0, 0, 1, 0x02, 1, 0xD0}, FRAME_TYPE_OTHER},
        {"H.265 RASL (9)", CODEC_FMT_H265, {0, 0, 1, 0x12, 1, 0xD0}, FRAME_TYPE_OTHER},
        {"H.264 bytes read as H.265", CODEC_FMT_H265, {0, 0, 1, 0x65, 0x88}, FRAME_TYPE_OTHER},
        {"unknown codec", 3, {0, 0, 1, 0x65, 0x88}, FRAME_TYPE_OTHER},
        {"no start code", CODEC_FMT_H264, {0x65, 0x88, 0x84}, FRAME_TYPE_OTHER},
        {"start code at the very end", CODEC_FMT_H264, {0x12, 0, 0, 1}, FRAME_TYPE_OTHER},
        {"empty", CODEC_FMT_H264, {}, FRAME_TYPE_OTHER},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameTypeOfAccessUnit(c.unit.data(), static_cast<int>(c.unit.size()), c.codecFmt), c.frameType)
            << c.what;
    // A null pointer with a non-zero length cannot come from a vector, so it is checked apart from
    // the table.
    EXPECT_EQ(FrameTypeOfAccessUnit(nullptr, 10, CODEC_FMT_H264), FRAME_TYPE_OTHER);
}

}  // namespace
