// Decoding speed and memory of one IVideoDecode instance against
// `ffmpeg -threads 1 -i X -f null -` on the same stream in the same run.
//
// Both sides decode on one thread: the instance leaves libavcodec's thread
// count at its default of 1, and the command line is given -threads 1. The
// instance is fed as fast as its pool accepts frames (never more than 90
// queued, so no frame is refused); its time runs from the first frame fed to
// the last picture delivered and includes the copy into the pool and the
// I420 packing. The command line's time includes reading and parsing the
// file, which the instance does not do; each measurement runs in a child
// process of its own and the best of three rounds is kept.
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "AccessUnits.h"
#include "MediaFormat.h"
#include "BenchProcess.h"
#include "voram/IVideoDecode.h"

namespace {

const int kRounds = 3;
const size_t kMaxQueued = 90;
const long kFramesInClip = 30 * 25;

struct Measurement {
    double seconds = 0;
    double cpuSeconds = 0;
    long pictures = 0;
    long peakRssKb = 0;  // the instance: peak minus the resident size before Create
};

// Counts pictures and lets the feeder wait for room in the pool.
class Counter : public VideoDecodeCallback {
public:
    void OnDecodedFrame(const unsigned char*, int, int, int64_t, uint64_t frameSeq, int) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_pictures;
        m_lastSeq = frameSeq;
        m_changed.notify_all();
    }
    void OnDecodeEvent(const unsigned char*, int, int, int64_t, uint64_t, int) override {}

    void WaitForRoom(uint64_t fed) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return fed < m_pictures + kMaxQueued; });
    }
    long WaitForSeq(uint64_t seq) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_pictures > 0 && m_lastSeq == seq; });
        return static_cast<long>(m_pictures);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint64_t m_pictures = 0;
    uint64_t m_lastSeq = 0;
};

Measurement DecodeWithInstance(const std::vector<testsupport::AccessUnit>& units, int codecFmt) {
    Measurement m;
    const long baselineKb = bench::StatusKb("VmRSS:");
    Counter counter;
    IVideoDecode* decoder = IVideoDecode::Create(DECODE_USE_SOFTWARE);
    decoder->StartDecode(true, 1, &counter);
    const double cpuBefore = bench::ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < units.size(); ++i) {
        counter.WaitForRoom(i);
        decoder->IncomingFrame(units[i].bytes.data(), static_cast<uint32_t>(units[i].bytes.size()),
                               static_cast<int64_t>(i) * 3600, units[i].key ? FRAME_TYPE_KEY : 2, codecFmt);
    }
    m.pictures = counter.WaitForSeq(units.size() - 1);
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.cpuSeconds = bench::ProcessCpuSeconds() - cpuBefore;
    m.peakRssKb = bench::StatusKb("VmHWM:") - baselineKb;
    IVideoDecode::Destroy(&decoder);
    return m;
}

// Runs one instance measurement in a child process, so that its peak
// resident size is its own; library log lines go to /dev/null.
Measurement MeasureInstance(const std::string& clip, int codecFmt) {
    return bench::InChild<Measurement>([&] {
        const std::vector<testsupport::AccessUnit> units = testsupport::ReadAccessUnits(clip);
        return units.empty() ? Measurement{} : DecodeWithInstance(units, codecFmt);
    });
}

// ffmpeg -threads 1 -i clip -f null -, timed with the child's own rusage.
Measurement MeasureCommandLine(const std::string& clip, long pictures) {
    const bench::CommandRun run =
        bench::RunQuietly({"ffmpeg", "-nostdin", "-hide_banner", "-threads", "1", "-i", clip, "-f", "null", "-"});
    Measurement m;
    m.seconds = run.seconds;
    m.cpuSeconds = run.cpuSeconds;
    m.peakRssKb = run.peakRssKb;
    m.pictures = run.succeeded ? pictures : 0;
    return m;
}

std::string Clip(const std::string& name, const std::string& encoder) {
    const std::string dir = std::string(QUILLET_BINARY_DIR) + "/bench-media";
    mkdir(dir.c_str(), 0755);
    const std::string path = dir + "/" + name;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && st.st_size > 0) return path;
    std::printf("generating %s (once per build folder)\n", path.c_str());
    std::fflush(stdout);
    const std::string partial = path + ".part";
    // Moving pattern with temporal noise at about 4 Mbit/s, like a busy camera.
    const std::string cmd =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
        "testsrc2=size=1920x1080:rate=25,noise=alls=12:allf=t -t 30 " +
        encoder + " -b:v 4M -maxrate 4M -bufsize 8M -g 50 -pix_fmt yuv420p -f " +
        (name.find(".hevc") != std::string::npos ? "hevc" : "h264") + " '" + partial + "'";
    if (std::system(cmd.c_str()) != 0) return "";
    rename(partial.c_str(), path.c_str());
    return path;
}

void Report(const char* label, const std::string& clip, int codecFmt) {
    if (clip.empty()) {
        std::printf("%s: could not generate the input\n", label);
        return;
    }
    Measurement ours, peer;
    for (int round = 0; round < kRounds; ++round) {
        Measurement a = MeasureInstance(clip, codecFmt);
        Measurement b = MeasureCommandLine(clip, kFramesInClip);
        if (a.pictures > 0 && (ours.pictures == 0 || a.seconds < ours.seconds)) ours = a;
        if (b.pictures > 0 && (peer.pictures == 0 || b.seconds < peer.seconds)) peer = b;
    }
    if (ours.pictures == 0 || peer.pictures == 0) {
        std::printf("%s: a measurement failed\n", label);
        return;
    }
    const double oursRate = ours.pictures / ours.seconds;
    const double peerRate = peer.pictures / peer.seconds;
    const double oursCpu = ours.cpuSeconds / ours.pictures * 1e3;
    const double peerCpu = peer.cpuSeconds / peer.pictures * 1e3;
    std::printf("%s (%s)\n", label, clip.c_str());
    std::printf("  IVideoDecode:       %7.1f pictures/s  %6.3f ms CPU/picture  (%ld pictures)\n", oursRate, oursCpu,
                ours.pictures);
    std::printf("  ffmpeg -threads 1:  %7.1f pictures/s  %6.3f ms CPU/picture  (%ld pictures)\n", peerRate, peerCpu,
                peer.pictures);
    std::printf("  ratio (rate ours/ffmpeg): %.3f   CPU per picture ours/ffmpeg: %.3f\n", oursRate / peerRate,
                oursCpu / peerCpu);
    std::printf("  peak RSS: decoder instance %ld KiB (above the process before Create); ffmpeg process %ld KiB\n",
                ours.peakRssKb, peer.peakRssKb);
    std::fflush(stdout);
}

}  // namespace

// Arguments: "h264" or "h265" to run one of the two streams; none runs both.
int main(int argc, char** argv) {
    const std::string only = argc > 1 ? argv[1] : "";
    if (only.empty() || only == "h264")
        Report("H.264 1080p25 30 s", Clip("voram-1080p25-30s.h264", "-c:v libx264 -preset veryfast"), CODEC_FMT_H264);
    if (only.empty() || only == "h265")
        Report("H.265 1080p25 30 s",
               Clip("voram-1080p25-30s.hevc", "-c:v libx265 -preset ultrafast -x265-params log-level=error"),
               CODEC_FMT_H265);
    return 0;
}
