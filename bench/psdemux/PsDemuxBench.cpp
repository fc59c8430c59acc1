// bench_psdemux: PsFrameDemuxer throughput on a 1080p H.264 program stream of
// at least 50 MB, fed pack by pack as the Hik adapter does, against
// `ffmpeg -f mpeg -i X -c copy -f null -` on the same file in the same run.
// Two layouts: frames in PES packets as large as they go (most frames need
// one: handed over in place) and frames split into 8000-byte PES packets
// (joined in the frame buffer). Media is generated once per build tree.
extern "C" {
#include <libavformat/avformat.h>
}

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "psformat/PsFrameDemuxer.h"
#include "psformat/PsMuxer.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// SourceClip creates this folder, so it has to run before ProgramStream writes here.
const std::string kMediaDir = std::string(QUILLET_BINARY_DIR) + "/bench-media";

// An empty file counts as missing, so the caller generates it again instead of reusing it.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// A file that cannot be opened gives an empty vector, not an error; main's size check is what
// stops the run then.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
    // The bytes go under a temporary name first, so a run cut short here leaves no half-written
    // file that Exists would later accept as finished.
    const std::string partial = path + ".part";
    {
        // The inner block closes the stream, which flushes its buffer before the rename below.
        std::ofstream out(partial, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) return false;
    }
    return std::rename(partial.c_str(), path.c_str()) == 0;
}

// 20 s of noisy 1080p video at 25 Mbit/s: about 60 MB of H.264.
std::string SourceClip() {
    const std::string path = kMediaDir + "/psdemux-1080p.ts";
    if (Exists(path)) return path;
    ::mkdir(kMediaDir.c_str(), 0755);
    std::printf("generating %s ...\n", path.c_str());
    std::fflush(stdout);
    const std::string partial = kMediaDir + "/part-psdemux-1080p.ts";
    const std::string cmd =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 "
        "-vf noise=alls=12:allf=t -t 20 -pix_fmt yuv420p -c:v libx264 -preset ultrafast -b:v 25M -maxrate 25M "
        "-bufsize 25M -g 50 -f mpegts '" +
        partial + "'";
    // The rename runs only after ffmpeg exits with 0, so the cached name appears only for a
    // finished clip. An empty path tells main that generation failed.
    if (std::system(cmd.c_str()) != 0 || std::rename(partial.c_str(), path.c_str()) != 0) return "";
    return path;
}

// The program stream of the clip's access units, PES payloads of at most
// maxPesPayload bytes.
std::string ProgramStream(const std::string& clip, size_t maxPesPayload) {
    // The payload limit is part of the name, so each layout has its own cached file. The other
    // muxer options are not, so after changing them the cached file must be deleted to take
    // effect.
    const std::string path = kMediaDir + "/psdemux-1080p-pes" + std::to_string(maxPesPayload) + ".ps";
    if (Exists(path)) return path;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, clip.c_str(), nullptr, nullptr) < 0) return "";
    psmux::PsMuxerOptions options;
    options.maxPesPayload = maxPesPayload;
    options.packStuffing = 6;
    psmux::PsMuxer muxer(options);
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        AVPacket* packet = av_packet_alloc();
        while (video >= 0 && av_read_frame(format, packet) >= 0) {
            // MPEG-TS time stamps already count in 90 kHz units, as a program stream's do, so pts
            // is passed on without rescaling.
            if (packet->stream_index == video)
                muxer.AppendVideo(packet->data, static_cast<size_t>(packet->size), static_cast<uint64_t>(packet->pts),
                                  (packet->flags & AV_PKT_FLAG_KEY) != 0);
            // Runs for packets of other streams too, since each read hands over a new reference.
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    avformat_close_input(&format);
    if (!WriteFile(path, muxer.TakeBytes())) return "";
    return path;
}

class CountingCallback : public PSFrameDemuxerCallback {
public:
    void OnVideoFrame(const unsigned char* data, int size, int, int64_t) override {
        ++frames;
        bytes += static_cast<uint64_t>(size);
        // Reads the last byte of the frame, so size must be at least 1.
        check += data[size - 1];
    }
    uint64_t frames = 0, bytes = 0, check = 0;
};

// A view into the stream's bytes, not a copy: the vector must outlive it and stay unchanged.
struct Pack {
    const unsigned char* data;
    int size;
};

// Pack boundaries as the Hik adapter finds them: each pack start code.
std::vector<Pack> SplitPacks(const Bytes& stream) {
    std::vector<size_t> starts;
    // Written as i + 4 <= size because size - 4 would wrap around for a stream shorter than four
    // bytes.
    for (size_t i = 0; i + 4 <= stream.size(); ++i)
        if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1 && stream[i + 3] == 0xBA) starts.push_back(i);
    // The end of the stream closes the last pack: starts 0 and 5000 in 9000 bytes give packs of
    // 5000 and 4000. With no start code at all, no pack results.
    starts.push_back(stream.size());
    std::vector<Pack> packs;
    for (size_t k = 0; k + 1 < starts.size(); ++k)
        packs.push_back(Pack{stream.data() + starts[k], static_cast<int>(starts[k + 1] - starts[k])});
    return packs;
}

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Best of several passes, in MB/s (10^6 bytes).
double DemuxRate(const Bytes& stream, uint64_t& framesOut, uint64_t& singlePesPacks) {
    // Split before the clock starts, so the search for boundaries does not count against the
    // demuxer.
    const std::vector<Pack> packs = SplitPacks(stream);
    singlePesPacks = 0;
    double best = 1e30;
    for (int pass = 0; pass < 5; ++pass) {
        CountingCallback callback;
        // A fresh demuxer per pass, so no buffered data carries over from the one before.
        PsFrameDemuxer demuxer(&callback);
        const Clock::time_point start = Clock::now();
        for (const Pack& pack : packs)
            demuxer.InputData(pack.data, pack.size);
        best = std::min(best, Seconds(start));
        framesOut = callback.frames;
        if (callback.check == 0xFFFFFFFFFFFFFFFFull) std::printf("!");  // keeps the work observable
    }
    // Counted outside the timed passes. 00 00 01 E0 starts a video PES packet; H.264 payload
    // cannot imitate it, because emulation prevention breaks up such runs and a NAL header's top
    // bit is 0.
    for (const Pack& pack : packs) {
        int pes = 0;
        for (int i = 0; i + 4 <= pack.size; ++i)
            if (pack.data[i] == 0 && pack.data[i + 1] == 0 && pack.data[i + 2] == 1 && pack.data[i + 3] == 0xE0) ++pes;
        if (pes == 1) ++singlePesPacks;
    }
    // For example, 60,000,000 bytes in a best pass of 0.02 s give 3000 MB/s.
    return static_cast<double>(stream.size()) / best / 1e6;
}

double FfmpegRate(const std::string& path, size_t size) {
    const std::string cmd =
        "ffmpeg -nostdin -hide_banner -loglevel error -f mpeg -i '" + path + "' -c copy -f null - > /dev/null";
    double best = 1e30;
    for (int pass = 0; pass < 3; ++pass) {
        // The time includes starting the shell and ffmpeg, and ffmpeg reading the file, whereas
        // DemuxRate works on bytes already in memory.
        const Clock::time_point start = Clock::now();
        // One failed pass gives up the whole figure; main takes 0 as failure, prints a ratio of 0
        // and exits with 1.
        if (std::system(cmd.c_str()) != 0) return 0;
        best = std::min(best, Seconds(start));
    }
    return static_cast<double>(size) / best / 1e6;
}

}  // namespace

int main() {
    const std::string clip = SourceClip();
    if (clip.empty()) {
        std::fprintf(stderr, "bench_psdemux: could not generate the 1080p clip\n");
        return 1;
    }
    const size_t layouts[] = {psmux::MaxPesPayload(5), 8000};
    int status = 0;
    for (size_t maxPes : layouts) {
        const std::string path = ProgramStream(clip, maxPes);
        const Bytes stream = ReadFile(path);
        // Also catches a stream that could not be built or read, as it arrives here with no bytes.
        if (stream.size() < 50u * 1000 * 1000) {
            std::fprintf(stderr, "bench_psdemux: %s holds only %zu bytes\n", path.c_str(), stream.size());
            return 1;
        }
        uint64_t frames = 0, singlePes = 0;
        const double ours = DemuxRate(stream, frames, singlePes);
        const double ffmpeg = FfmpegRate(path, stream.size());
        std::printf("PES payload <= %zu bytes: %.1f MB, %llu frames (%llu packs with one PES)\n", maxPes,
                    stream.size() / 1e6, static_cast<unsigned long long>(frames),
                    static_cast<unsigned long long>(singlePes));
        std::printf("  PsFrameDemuxer %.0f MB/s, ffmpeg -f mpeg -c copy %.0f MB/s, ratio %.1fx\n", ours, ffmpeg,
                    ffmpeg > 0 ? ours / ffmpeg : 0.0);
        // Only noted, not returned at once, so the remaining layout is still measured.
        if (ffmpeg <= 0) status = 1;
    }
    return status;
}
