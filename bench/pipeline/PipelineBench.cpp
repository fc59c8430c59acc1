// The whole picture road of a URL run, measured: stream client -> decoder ->
// Direct3D renderer -> a 1280x720 window of our window layer.
//
// Unpaced: the file's H.264 bytes are pushed into a passive stream client
// with its pacing off (FrameRateCtrlOff), so packets flow as fast as the
// decoder takes them; the adapter base decodes on one thread and presents
// every picture. Compared with `ffmpeg -threads 1 -i X -vf
// scale=1280:720:flags=bilinear -pix_fmt bgra -f null -` on the same file,
// in the same run (medians of alternating rounds, every measurement in a child
// process of its own; CPU time as well as wall time).
//
// Paced: the URL adapter plays the MP4 file at its frame rate for its whole
// 30 s: CPU seconds per minute of video, peak resident size, the latency
// from a packet's OnVideoPacket to the end of its picture's Present, and the
// cost of a 10 s pause taken on the way.
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "BenchCommon.h"
#include "BenchMedia.h"
#include "BenchProcess.h"
#include "PacedPlayback.h"
#include "HeadlessDesktop.h"
#include "AdapterBase.h"
#include "d3d9_testhooks.h"
#include "windows.h"

namespace {

typedef std::chrono::steady_clock Clock;

const long kFramesInClip = 30 * 25;
const int kMaxQueued = 60;
const double kPauseSeconds = 10;  // packets handed to the decoder but not yet drawn

struct Measurement {
    double seconds = 0;
    double cpuSeconds = 0;
    long pictures = 0;
    long presented = 0;
    long peakRssKb = 0;
    double latencyMedianMs = 0;
    double latencyP99Ms = 0;
    double pausedCpuSeconds = 0;  // over kPauseSeconds of pause in a paced run
};

// The adapter base fed by a passive stream client without pacing. The read
// thread is held back while kMaxQueued packets wait for their pictures, so
// the decoder's pool never refuses one.
class UnpacedAdapter : public AdapterBase {
public:
    UnpacedAdapter() : AdapterBase(nullptr, nullptr) {}
    ~UnpacedAdapter() override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        StopRunning();
        ReleaseSource();
        Teardown();
    }

    int Start(HWND videoWnd) {
        BeginRun();
        if (InitDecodeAndRender(videoWnd) != 0) return -1;
        m_streamClient = IStreamClient::Create(PassiveReceived, FrameRateCtrlOff);
        return m_streamClient && m_streamClient->Start("", false, this) == 0 ? 0 : -1;
    }
    int Push(const std::vector<unsigned char>& bytes) {
        const size_t piece = 64 * 1024;
        for (size_t offset = 0; offset < bytes.size(); offset += piece) {
            int size = static_cast<int>(std::min(piece, bytes.size() - offset));
            if (m_streamClient->PushData(bytes.data() + offset, size) != 0) return -1;
        }
        return 0;
    }
    // Pictures drawn; waits until `count` were drawn or nothing happened for idleMs.
    long WaitForPictures(long count, int idleMs) {
        std::unique_lock<std::mutex> lock(m_mutex);
        long seen = -1;
        while (m_pictures < count && seen != m_pictures) {
            seen = m_pictures;
            m_changed.wait_for(lock, std::chrono::milliseconds(idleMs));
        }
        return m_pictures;
    }
    Clock::time_point FirstPacket() const { return m_firstPacket; }
    Clock::time_point LastPicture() const { return m_lastPicture; }
    int ReleaseSource() override {
        if (m_streamClient) IStreamClient::Destroy(&m_streamClient);
        return 0;
    }

    void OnVideoPacket(const unsigned char* data, int size, int64_t timestamp, int frameType, int codecFmt) override {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_packets == 0) m_firstPacket = Clock::now();
            m_changed.wait(lock, [&] { return m_stopping || m_packets - m_pictures < kMaxQueued; });
            ++m_packets;
        }
        AdapterBase::OnVideoPacket(data, size, timestamp, frameType, codecFmt);
    }
    void OnDecodedFrame(const unsigned char* picture, int width, int height, int64_t pts, uint64_t frameSeq,
                        int isSoftDecode) override {
        AdapterBase::OnDecodedFrame(picture, width, height, pts, frameSeq, isSoftDecode);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_pictures;
            m_lastPicture = Clock::now();
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;  // guards everything below
    std::condition_variable m_changed;
    bool m_stopping = false;
    long m_packets = 0;
    long m_pictures = 0;
    Clock::time_point m_firstPacket, m_lastPicture;
};

Measurement RunUnpaced(const std::string& elementaryStream) {
    Measurement m;
    std::ifstream in(elementaryStream, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) return m;
    HWND window = bench::MakeVideoWindow();
    const long presentsBefore = D3d9Test_PresentCount();
    {
        UnpacedAdapter adapter;
        if (adapter.Start(window) != 0) return m;
        const double cpuBefore = bench::ProcessCpuSeconds();
        if (adapter.Push(bytes) != 0) return m;
        m.pictures = adapter.WaitForPictures(kFramesInClip, 5000);
        m.cpuSeconds = bench::ProcessCpuSeconds() - cpuBefore;
        m.seconds = std::chrono::duration<double>(adapter.LastPicture() - adapter.FirstPacket()).count();
    }
    m.presented = D3d9Test_PresentCount() - presentsBefore;
    m.peakRssKb = bench::StatusKb("VmHWM:");
    DestroyWindow(window);
    return m;
}

Measurement RunPaced(const std::string& mp4, double pauseSeconds) {
    Measurement m;
    HWND window = bench::MakeVideoWindow();
    const long presentsBefore = D3d9Test_PresentCount();
    const bench::PacedPlayback run = bench::PlayPaced(mp4, window, 60, pauseSeconds);
    m.pictures = run.pictures;
    m.latencyMedianMs = run.latencyMedianMs;
    m.latencyP99Ms = run.latencyP99Ms;
    m.seconds = run.seconds;
    m.cpuSeconds = run.cpuSeconds;
    m.pausedCpuSeconds = run.pausedCpuSeconds;
    m.presented = D3d9Test_PresentCount() - presentsBefore;
    m.peakRssKb = bench::StatusKb("VmHWM:");
    DestroyWindow(window);
    return m;
}

// ffmpeg -threads 1 decoding and scaling to 1280x720 BGRA, timed with the
// child's own rusage.
// filterThreads 0 leaves ffmpeg's filter threads at their default (it then
// scales on several threads while it decodes on one); realTime reads the
// input at its frame rate (-re), like a paced playback.
Measurement RunFfmpeg(const std::string& input, int filterThreads, bool realTime = false) {
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-hide_banner"};
    if (filterThreads > 0) args.insert(args.end(), {"-filter_threads", std::to_string(filterThreads)});
    if (realTime) args.push_back("-re");
    args.insert(args.end(), {"-threads", "1", "-i", input, "-vf", "scale=1280:720:flags=bilinear", "-pix_fmt", "bgra",
                             "-f", "null", "-"});
    const bench::CommandRun run = bench::RunQuietly(args);
    Measurement m;
    m.seconds = run.seconds;
    m.cpuSeconds = run.cpuSeconds;
    m.peakRssKb = run.peakRssKb;
    m.pictures = m.presented = run.succeeded ? kFramesInClip : 0;
    return m;
}

// The median of one field over the rounds that succeeded.
template <typename Field>
double Median(const std::vector<Measurement>& rounds, Field field) {
    std::vector<double> values;
    for (const Measurement& m : rounds)
        if (m.pictures > 0) values.push_back(field(m));
    return bench::MedianOf(values);
}

// Medians over the rounds of one side of the unpaced comparison.
struct Summary {
    long rounds = 0;
    double rate = 0;        // pictures (presented, for ours) per wall second
    double cpuSeconds = 0;  // CPU seconds for the whole clip
    double wallSeconds = 0;
    double cpuPerPictureMs = 0;
    long pictures = 0;
};

Summary Summarise(const std::vector<Measurement>& rounds) {
    Summary s;
    for (const Measurement& m : rounds)
        s.rounds += m.pictures > 0 ? 1 : 0;
    s.rate = Median(rounds, [](const Measurement& m) { return m.presented / m.seconds; });
    s.cpuSeconds = Median(rounds, [](const Measurement& m) { return m.cpuSeconds; });
    s.wallSeconds = Median(rounds, [](const Measurement& m) { return m.seconds; });
    s.cpuPerPictureMs = Median(rounds, [](const Measurement& m) { return 1000.0 * m.cpuSeconds / m.presented; });
    s.pictures = static_cast<long>(Median(rounds, [](const Measurement& m) { return double(m.presented); }));
    return s;
}

void PrintSummary(const char* name, const Summary& s) {
    std::printf(
        "  %-34s %7.1f pictures/s  wall %5.2f s  CPU %5.2f s  (%.2f ms CPU/picture, %ld pictures, %ld rounds)\n", name,
        s.rate, s.wallSeconds, s.cpuSeconds, s.cpuPerPictureMs, s.pictures, s.rounds);
}

void PrintRatios(const char* peerName, const Summary& ours, const Summary& peer) {
    if (peer.rounds == 0) return;
    std::printf("  vs %-31s rate ratio %.3f (target >= 0.9)   CPU ratio ours/peer %.3f\n", peerName,
                ours.rate / peer.rate, ours.cpuSeconds / peer.cpuSeconds);
}

}  // namespace

// Arguments: [rounds N] [unpaced|paced|ours]; "ours" runs only our unpaced
// side, in this process, for profiling.
int main(int argc, char** argv) {
    const bench::BenchOptions options = bench::ParseOptions(argc, argv, 5);
    const int rounds = options.rounds;
    const std::string& only = options.only;
    const std::string dir = bench::MediaFolder(QUILLET_BINARY_DIR);
    const std::string h264 = dir + "/pipeline_1080p25_30s.h264", mp4 = dir + "/pipeline_1080p25_30s.mp4";
    if (!bench::MakeBusyClip1080p(h264, mp4)) {
        std::printf("could not generate the input\n");
        return 1;
    }
    if (only == "ours") {
        Measurement m = RunUnpaced(h264);
        std::printf("ours: %ld presented in %.2f s, %.2f CPU s\n", m.presented, m.seconds, m.cpuSeconds);
        return m.pictures > 0 ? 0 : 1;
    }

    // Serial peer: ffmpeg on one thread for decoding and one for filtering,
    // like our decode thread, which decodes and renders. The literal peer
    // leaves the scale filter's threads at their default (several).
    Summary ours, serialPeer, literalPeer;
    if (only != "paced") {
        std::vector<Measurement> oursRounds, serialRounds, literalRounds;
        // Alternating rounds, so load that comes and goes on a shared machine
        // falls on every side alike.
        for (int round = 0; round < rounds; ++round) {
            oursRounds.push_back(bench::InChild<Measurement>([&] { return RunUnpaced(h264); }));
            serialRounds.push_back(RunFfmpeg(h264, 1));
            literalRounds.push_back(RunFfmpeg(h264, 0));
        }
        ours = Summarise(oursRounds);
        serialPeer = Summarise(serialRounds);
        literalPeer = Summarise(literalRounds);
        if (ours.rounds == 0 || serialPeer.rounds == 0) {
            std::printf("an unpaced measurement failed\n");
            return 1;
        }
        std::printf("unpaced, 30 s 1080p25 H.264 into a 1280x720 window (%s); medians of %d alternating rounds\n",
                    h264.c_str(), rounds);
        PrintSummary("durnel->voram->Direct3d9Render", ours);
        PrintSummary("ffmpeg -filter_threads 1 -threads 1", serialPeer);
        PrintSummary("ffmpeg -threads 1 (literal)", literalPeer);
        PrintRatios("-filter_threads 1 (like for like)", ours, serialPeer);
        PrintRatios("the literal command", ours, literalPeer);
        std::fflush(stdout);
    }
    if (only == "unpaced") return 0;

    Measurement paced = bench::InChild<Measurement>([&] { return RunPaced(mp4, kPauseSeconds); });
    if (paced.pictures == 0) {
        std::printf("the paced measurement failed\n");
        return 1;
    }
    // The like-for-like peer of a paced run is ffmpeg paced too (-re): both
    // then decode each picture with caches gone cold since the last one.
    Measurement pacedPeer = RunFfmpeg(mp4, 1, true);
    const double oursPerMinute = paced.cpuSeconds * 60.0 / 30.0;
    std::printf("paced real time, the URL adapter on %s (%.1f s wall)\n", mp4.c_str(), paced.seconds);
    std::printf("  CPU per minute of video: %.2f s  (target < 1.15 of ffmpeg's decode+scale)\n", oursPerMinute);
    if (pacedPeer.pictures > 0) {
        const double peerPerMinute = pacedPeer.cpuSeconds * 60.0 / 30.0;
        std::printf("    ffmpeg -re -filter_threads 1 -threads 1 per minute: %.2f s (ratio %.3f, like for like)\n",
                    peerPerMinute, oursPerMinute / peerPerMinute);
    }
    if (serialPeer.rounds > 0) {
        const double serialPerMinute = serialPeer.cpuSeconds * 2, literalPerMinute = literalPeer.cpuSeconds * 2;
        std::printf(
            "    unpaced ffmpeg per minute: %.2f s with -filter_threads 1 (ratio %.3f), %.2f s literal "
            "(ratio %.3f)\n",
            serialPerMinute, oursPerMinute / serialPerMinute, literalPerMinute, oursPerMinute / literalPerMinute);
    }
    std::printf("  peak RSS: %ld KiB (whole process; ffmpeg -re %ld KiB)\n", paced.peakRssKb, pacedPeer.peakRssKb);
    std::printf(
        "  OnVideoPacket -> Present latency: median %.1f ms, 99th percentile %.1f ms  (goal median <= 6 ms, p99 <= 15 "
        "ms)\n",
        paced.latencyMedianMs, paced.latencyP99Ms);
    std::printf("  paused for %.0f s: %.3f %% of a core  (goal < 0.1 %%)\n", kPauseSeconds,
                100.0 * paced.pausedCpuSeconds / kPauseSeconds);
    std::printf("  pictures: %ld decoded, %ld presented\n", paced.pictures, paced.presented);
    return 0;
}
