// Pictures must equal, byte for byte and picture by picture, what the ffmpeg
// command line decodes from the same stream with the same libavcodec.
#include <gtest/gtest.h>
#include <sched.h>

#include <cstdio>
#include <fstream>

#include "AccessUnits.h"
#include "MediaFormat.h"
#include "voram/IVideoDecode.h"
#include "PictureRecorder.h"
#include "TestSupport.h"

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/hwcontext.h>
}

using voramtest::Picture;

namespace {

bool QuickSyncDeviceAvailable() {
    AVBufferRef* device = nullptr;
    const bool available = av_hwdevice_ctx_create(&device, AV_HWDEVICE_TYPE_QSV, nullptr, nullptr, 0) >= 0;
    av_buffer_unref(&device);
    return available;
}

// Two clips of different sizes back to back: one stream whose picture size
// changes at the second clip's first key frame.
std::string SizeChangeClip() {
    const std::string first = testsupport::CachedClip(
        "voram-size-a.h264", "-f lavfi -i testsrc2=size=160x120:rate=25 -frames:v 20 -c:v libx264 -pix_fmt yuv420p");
    const std::string second = testsupport::CachedClip(
        "voram-size-b.h264", "-f lavfi -i testsrc2=size=96x72:rate=25 -frames:v 20 -c:v libx264 -pix_fmt yuv420p");
    const std::string joined = std::string(QUILLET_BINARY_DIR) + "/test-media/voram-size-change.h264";
    if (testsupport::ReadFileBytes(joined).empty()) {
        const std::string partial = joined + ".part" + std::to_string(::getpid());
        {
            std::ofstream out(partial, std::ios::binary);
            for (const std::string& part : {first, second}) {
                const std::vector<unsigned char> bytes = testsupport::ReadFileBytes(part);
                out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            }
        }
        std::rename(partial.c_str(), joined.c_str());
    }
    return joined;
}

struct ExactCase {
    const char* name;
    const char* encodeArgs;  // ffmpeg arguments making the clip; null: the size-change clip
    int codecFmt;
    enDecodeUseType useType;
    bool direct = false;  // decoded straight into the packed buffers (else copied)
    // Direct only where the processor lacks AVX-512, whose code alone needs
    // the 64-byte strides libavcodec asks for.
    bool directUnlessAvx512 = false;
};

std::ostream& operator<<(std::ostream& out, const ExactCase& c) { return out << c.name; }

#define H264_176 "-f lavfi -i testsrc2=size=176x144:rate=25 -frames:v 40 -c:v libx264 -g 20 -pix_fmt yuv420p"
#define H265_176                                                                                                  \
    "-f lavfi -i testsrc2=size=176x144:rate=25 -frames:v 40 -c:v libx265 -x265-params log-level=error:keyint=20 " \
    "-pix_fmt yuv420p"

const ExactCase kCases[] = {
    {"h264_bframes", H264_176, CODEC_FMT_H264, DECODE_USE_SOFTWARE},
    {"h264_quicksync_fallback", H264_176, CODEC_FMT_H264, DECODE_USE_QSV},
    {"h264_other_use_type", H264_176, CODEC_FMT_H264, static_cast<enDecodeUseType>(3)},
    {"h265", H265_176, CODEC_FMT_H265, DECODE_USE_SOFTWARE},
    {"h265_quicksync_fallback", H265_176, CODEC_FMT_H265, DECODE_USE_QSV},
    // Monochrome streams allow odd sizes; H.264 decodes them as 4:2:0, H.265
    // as gray, which is converted.
    {"h264_odd_size", "-f lavfi -i testsrc=size=99x57:rate=25 -frames:v 20 -c:v libx264 -pix_fmt gray -color_range tv",
     CODEC_FMT_H264, DECODE_USE_SOFTWARE},
    {"h265_odd_size_gray",
     "-f lavfi -i testsrc=size=99x57:rate=25 -frames:v 20 -c:v libx265 -x265-params log-level=error -pix_fmt gray",
     CODEC_FMT_H265, DECODE_USE_SOFTWARE},
    // Other chroma layouts are converted the way the command line converts them.
    {"h264_444_odd_size", "-f lavfi -i testsrc=size=99x57:rate=25 -frames:v 20 -c:v libx264 -pix_fmt yuv444p",
     CODEC_FMT_H264, DECODE_USE_SOFTWARE},
    {"h265_422",
     "-f lavfi -i testsrc2=size=96x64:rate=25 -frames:v 20 -c:v libx265 -x265-params log-level=error -pix_fmt yuv422p",
     CODEC_FMT_H265, DECODE_USE_SOFTWARE},
    {"h264_size_change", nullptr, CODEC_FMT_H264, DECODE_USE_SOFTWARE},
    // Strides of 256 and 128 bytes suit every SIMD alignment and the coded
    // size is the shown size: libavcodec decodes into the packed buffers,
    // B-frames and references included.
    {"h264_direct",
     "-f lavfi -i testsrc2=size=256x144:rate=25 -frames:v 40 -c:v libx264 -g 20 -pix_fmt yuv420p",
     CODEC_FMT_H264, DECODE_USE_SOFTWARE, true},
    {"h265_direct",
     "-f lavfi -i testsrc2=size=256x144:rate=25 -frames:v 40 -c:v libx265 -x265-params log-level=error:keyint=20 "
     "-pix_fmt yuv420p",
     CODEC_FMT_H265, DECODE_USE_SOFTWARE, true},
    // Chroma rows of 160 bytes (a D1 picture's are 352): a multiple of 32 but
    // not of 64.
    {"h264_chroma_stride_32",
     "-f lavfi -i testsrc2=size=320x64:rate=25 -frames:v 40 -c:v libx264 -g 20 -pix_fmt yuv420p", CODEC_FMT_H264,
     DECODE_USE_SOFTWARE, false, true},
    {"h265_chroma_stride_32",
     "-f lavfi -i testsrc2=size=320x64:rate=25 -frames:v 40 -c:v libx265 -x265-params log-level=error:keyint=20 "
     "-pix_fmt yuv420p",
     CODEC_FMT_H265, DECODE_USE_SOFTWARE, false, true},
    // 1080 rows are coded as 1088: the codec writes past the packed planes,
    // so its own buffers are used and copied.
    {"h264_coded_taller",
     "-f lavfi -i testsrc2=size=256x136:rate=25 -frames:v 20 -c:v libx264 -g 20 -pix_fmt yuv420p",
     CODEC_FMT_H264, DECODE_USE_SOFTWARE},
    // Wider than 1920 (standing in for 4K): decoded on frame threads, which
    // delay the output but change no picture, and ask for the packed buffers
    // from several threads at once.
    {"h264_wide_threaded",
     "-f lavfi -i testsrc2=size=2048x64:rate=25 -frames:v 40 -c:v libx264 -bf 0 -g 20 -pix_fmt yuv420p", CODEC_FMT_H264,
     DECODE_USE_SOFTWARE, true},
    {"h265_wide_threaded",
     "-f lavfi -i testsrc2=size=2048x64:rate=25 -frames:v 40 -c:v libx265 "
     "-x265-params log-level=error:keyint=20:bframes=0 -pix_fmt yuv420p",
     CODEC_FMT_H265, DECODE_USE_SOFTWARE, true},
    // Frame threads and a coded size above the shown one: the fallback copy.
    {"h264_wide_coded_taller_threaded",
     "-f lavfi -i testsrc2=size=2048x40:rate=25 -frames:v 40 -c:v libx264 -bf 0 -g 20 -pix_fmt yuv420p", CODEC_FMT_H264,
     DECODE_USE_SOFTWARE},
};

bool ExpectsDirect(const ExactCase& c) {
    const bool avx512 = (av_get_cpu_flags() & (AV_CPU_FLAG_AVX512 | AV_CPU_FLAG_AVX512ICL)) != 0;
    return c.direct || (c.directUnlessAvx512 && !avx512);
}

bool IsThreadedCase(const ExactCase& c) { return std::string(c.name).find("_threaded") != std::string::npos; }

int AllowedProcessors() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    return sched_getaffinity(0, sizeof(allowed), &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
}

class DecodeExactTest : public testing::TestWithParam<ExactCase> {};

// The reference holds yuv420p pictures with chroma planes of ceil(w/2) by
// ceil(h/2); the packed I420 picture keeps w/2 by h/2 of them and zeroes the
// rest of its (w*h*3)/2 bytes.
std::vector<unsigned char> ExpectedPicture(const unsigned char* ref, int w, int h) {
    std::vector<unsigned char> picture(static_cast<size_t>(w) * h * 3 / 2, 0);
    std::copy(ref, ref + static_cast<size_t>(w) * h, picture.begin());
    const size_t refChromaW = (w + 1) / 2, refChromaH = (h + 1) / 2;
    size_t out = static_cast<size_t>(w) * h;
    for (int plane = 0; plane < 2; ++plane) {
        const unsigned char* src = ref + static_cast<size_t>(w) * h + plane * refChromaW * refChromaH;
        for (int r = 0; r < h / 2; ++r, out += w / 2)
            std::copy(src + r * refChromaW, src + r * refChromaW + w / 2, picture.begin() + out);
    }
    return picture;
}

TEST_P(DecodeExactTest, PicturesEqualTheReferenceDecode) {
    const ExactCase& c = GetParam();
    const std::string clip =
        c.encodeArgs
            ? testsupport::CachedClip(
                  std::string("voram-") + c.name + (c.codecFmt == CODEC_FMT_H265 ? ".hevc" : ".h264"), c.encodeArgs)
            : SizeChangeClip();
    const std::string reference = testsupport::CachedClip(
        std::string("voram-") + c.name + ".yuv",
        "-threads 1 -i '" + clip + "' -f rawvideo -pix_fmt yuv420p -fps_mode passthrough -autoscale 0");
    const std::vector<testsupport::AccessUnit> units = testsupport::ReadAccessUnits(clip);
    const std::vector<unsigned char> ref = testsupport::ReadFileBytes(reference);
    ASSERT_GE(units.size(), 20u);
    ASSERT_FALSE(ref.empty());

    voramtest::PictureRecorder recorder;
    IVideoDecode* decoder = IVideoDecode::Create(c.useType);
    decoder->StartDecode(true, 1, &recorder);
    testing::internal::CaptureStdout();
    for (size_t i = 0; i < units.size(); ++i)
        ASSERT_EQ(decoder->IncomingFrame(units[i].bytes.data(), static_cast<uint32_t>(units[i].bytes.size()),
                                         static_cast<int64_t>(i), units[i].key ? FRAME_TYPE_KEY : 2, c.codecFmt),
                  0);
    const bool lastDecoded = recorder.WaitForSeq(units.size() - 1);
    const size_t beforeDrain = recorder.Pictures().size();
    // The end of the stream: the pictures the codec held back come out too.
    const int drained = decoder->DrainFrames(30000);
    IVideoDecode::Destroy(&decoder);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(lastDecoded);

    // Every packet either gave a picture or logged that it gave none; the
    // ones without a picture are the decoder's start-up delay.
    const std::vector<Picture> pictures = recorder.Pictures();
    size_t noPicture = 0;
    for (size_t at = out.find("gotPicture <= 0"); at != std::string::npos; at = out.find("gotPicture <= 0", at + 1))
        ++noPicture;
    EXPECT_EQ(beforeDrain + noPicture, units.size());
    EXPECT_GE(beforeDrain + 4, units.size());
    EXPECT_EQ(drained, 0);
    EXPECT_EQ(pictures.size(), units.size()) << "one picture per access unit once drained";
    if (std::string(c.name) == "h264_bframes") {
        EXPECT_GT(noPicture, 0u);  // B-frames delay the output
    }
    EXPECT_NE(out.find("FfmpegDecoder::Open() success"), std::string::npos);
    // Frame threads only above 1920x1080 (and only with processors to spare).
    EXPECT_EQ(out.find("decoding on frame threads") != std::string::npos, IsThreadedCase(c) && AllowedProcessors() > 1)
        << out;

    // Which road the pictures took: sizes the codec pads keep libavcodec's
    // buffers and copy, with or without frame threads.
    EXPECT_EQ(out.find("decoded straight into packed I420 buffers") != std::string::npos, ExpectsDirect(c)) << out;
    EXPECT_EQ(out.find("copied into a packed I420 buffer") != std::string::npos, !ExpectsDirect(c)) << out;

    const int expectedSoft = (c.useType == DECODE_USE_QSV && QuickSyncDeviceAvailable()) ? 0 : 1;
    size_t offset = 0;
    for (size_t k = 0; k < pictures.size(); ++k) {
        const Picture& p = pictures[k];
        const size_t refSize = static_cast<size_t>(p.width) * p.height + 2 * ((p.width + 1) / 2) * ((p.height + 1) / 2);
        ASSERT_LE(offset + refSize, ref.size()) << "picture " << k;
        EXPECT_EQ(p.isSoftDecode, expectedSoft);
        // The picture carries the pts and seq of the packet just fed.
        EXPECT_EQ(p.pts, static_cast<int64_t>(p.seq));
        ASSERT_TRUE(p.bytes == ExpectedPicture(ref.data() + offset, p.width, p.height))
            << "picture " << k << " (" << p.width << "x" << p.height << ") differs";
        offset += refSize;
    }
    if (c.encodeArgs == nullptr) {
        EXPECT_EQ(pictures.front().width, 160);
        EXPECT_EQ(pictures.back().width, 96);
        EXPECT_EQ(pictures.back().height, 72);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, DecodeExactTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ExactCase>& info) { return info.param.name; });

}  // namespace
