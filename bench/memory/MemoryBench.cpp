// Memory of one IVideoDecode instance where a broken or hostile stream, or a
// host that stops taking pictures, would push it up; each measurement runs in
// a child process of its own, and its peer side by side in another.
//
// Held decoder: the picture callback blocks at the first picture (a paused,
// stuck renderer) while 2 MiB frames keep coming. With a byte bound of
// 64 MiB the pool stops there; the peer is the same run bounded by the count
// of 100 frames alone (200 MiB). Ratio: growth with the byte bound over the
// peer's.
//
// Size per frame: intra frames alternating between 1280x720 and 640x360
// against a stream of 1280x720 only; growth of the resident size from the
// 100th to the last picture. Ratio: peak of the changing stream over the
// constant one's (flat: about 1).
#include <sys/stat.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "AccessUnits.h"
#include "BenchCommon.h"
#include "BenchProcess.h"
#include "MediaFormat.h"
#include "voram/IVideoDecode.h"

namespace {

constexpr uint64_t kByteBound = 64ull << 20;
constexpr size_t kHeldFrameBytes = 2u << 20;
constexpr int kHeldFrames = 400;
constexpr int kSizeFrames = 1000;

struct Growth {
    long peakKb = 0;   // peak resident size above the one before Create
    long driftKb = 0;  // resident size at the end above the one at the 100th picture
    int accepted = 0;
};

// Counts pictures; holds the decode thread at the first one when asked.
class Pictures : public VideoDecodeCallback {
public:
    explicit Pictures(bool hold) : m_hold(hold) {}
    void OnDecodedFrame(const unsigned char*, int, int, int64_t, uint64_t, int) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_count;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return !m_hold; });
    }
    void OnDecodeEvent(const unsigned char*, int, int, int64_t, uint64_t, int) override {}
    void WaitFor(long count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_count >= count; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hold = false;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    long m_count = 0;
    bool m_hold;
};

std::string Clip(const std::string& name, const std::string& size) {
    const std::string path = bench::MediaFolder(QUILLET_BINARY_DIR) + "/" + name;
    if (bench::FileExists(path)) return path;
    const std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=" + size +
                            ":rate=25 -frames:v 20 -c:v libx264 -preset veryfast -g 1 -bf 0 -f h264 '" + path + "'";
    return std::system(cmd.c_str()) == 0 ? path : "";
}

Growth HeldDecoder(uint64_t byteBound) {
    const std::vector<testsupport::AccessUnit> key = testsupport::ReadAccessUnits(Clip("memory-720p-intra.h264", "1280x720"));
    Growth g;
    if (key.empty()) return g;
    const long baselineKb = bench::StatusKb("VmRSS:");
    Pictures pictures(true);
    IVideoDecode* decoder = IVideoDecode::Create(DECODE_USE_SOFTWARE);
    decoder->SetPoolByteLimit(byteBound);
    decoder->StartDecode(true, 1, &pictures);
    decoder->IncomingFrame(key[0].bytes.data(), static_cast<uint32_t>(key[0].bytes.size()), 0, FRAME_TYPE_KEY,
                           CODEC_FMT_H264);
    pictures.WaitFor(1);
    // Frames the held decoder never reaches: only their bytes count.
    std::vector<unsigned char> frame(kHeldFrameBytes, 0x5A);
    for (int i = 0; i < kHeldFrames; ++i)
        g.accepted += decoder->IncomingFrame(frame.data(), static_cast<uint32_t>(frame.size()), i, 2,
                                             CODEC_FMT_H264) == 0;
    g.peakKb = bench::StatusKb("VmHWM:") - baselineKb;
    pictures.Release();
    IVideoDecode::Destroy(&decoder);
    return g;
}

Growth SizePerFrame(bool changing) {
    const auto large = testsupport::ReadAccessUnits(Clip("memory-720p-intra.h264", "1280x720"));
    const auto small = testsupport::ReadAccessUnits(Clip("memory-360p-intra.h264", "640x360"));
    Growth g;
    if (large.empty() || small.empty()) return g;
    const long baselineKb = bench::StatusKb("VmRSS:");
    Pictures pictures(false);
    IVideoDecode* decoder = IVideoDecode::Create(DECODE_USE_SOFTWARE);
    decoder->StartDecode(true, 1, &pictures);
    long settledKb = 0;
    for (int i = 0; i < kSizeFrames; ++i) {
        const auto& units = changing && i % 2 ? small : large;
        const testsupport::AccessUnit& au = units[static_cast<size_t>(i) % units.size()];
        g.accepted += decoder->IncomingFrame(au.bytes.data(), static_cast<uint32_t>(au.bytes.size()), i,
                                             FRAME_TYPE_KEY, CODEC_FMT_H264) == 0;
        pictures.WaitFor(i + 1);  // one at a time: the pool stays empty
        if (i == 99) settledKb = bench::StatusKb("VmRSS:");
    }
    g.driftKb = bench::StatusKb("VmRSS:") - settledKb;
    g.peakKb = bench::StatusKb("VmHWM:") - baselineKb;
    IVideoDecode::Destroy(&decoder);
    return g;
}

}  // namespace

int main() {
    const Growth bounded = bench::InChild<Growth>([] { return HeldDecoder(kByteBound); });
    const Growth counted = bench::InChild<Growth>([] { return HeldDecoder(UINT64_MAX); });
    std::printf("held decoder, 2 MiB frames: byte bound %llu MiB: %d frames queued, peak +%ld KiB; count bound "
                "alone: %d frames, peak +%ld KiB; within bound + 16 MiB: %s; ratio %.3f\n",
                static_cast<unsigned long long>(kByteBound >> 20), bounded.accepted, bounded.peakKb,
                counted.accepted, counted.peakKb,
                bounded.peakKb > 0 && bounded.peakKb <= static_cast<long>((kByteBound >> 10) + 16 * 1024) ? "yes"
                                                                                                           : "NO",
                counted.peakKb > 0 ? static_cast<double>(bounded.peakKb) / counted.peakKb : 0.0);
    const Growth changing = bench::InChild<Growth>([] { return SizePerFrame(true); });
    const Growth constant = bench::InChild<Growth>([] { return SizePerFrame(false); });
    std::printf("size per frame, %d pictures: alternating 720p/360p peak +%ld KiB, drift %+ld KiB after the "
                "100th; 720p only peak +%ld KiB, drift %+ld KiB; ratio %.3f\n",
                kSizeFrames, changing.peakKb, changing.driftKb, constant.peakKb, constant.driftKb,
                constant.peakKb > 0 ? static_cast<double>(changing.peakKb) / constant.peakKb : 0.0);
    return 0;
}
