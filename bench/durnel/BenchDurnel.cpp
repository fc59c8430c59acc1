// Measures libdurnel on this machine:
//  1. packets per second of an unpaced read of a 1080p H.264 MP4, through the
//     pull source (pacing switched off by the tuning hook) and through the
//     passive source (FrameRateCtrlOff), against `ffmpeg -c copy -f null` on
//     the same file in the same run, with and without ffmpeg's own Annex-B
//     filter (median of several alternating rounds);
//  2. how long Stop takes while streaming, paused, retrying after the server
//     died, stuck in a read on a frozen server, still opening, and while the
//     passive reader or a pusher waits.
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DurnelTuning.h"
#include "durnel/IStreamClient.h"
#include "TestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Counts packets and waits for the end of the run. A packet only bumps an
// atomic counter, so the measuring thread is not woken once per packet.
class CountingCallback : public StreamClientCallback {
public:
    void OnVideoPacket(const unsigned char*, int, int64_t, int, int) override { ++m_packets; }
    int OnStreamEvent(int, int, const char*) override {
        std::lock_guard<std::mutex> lock(m_lock);
        m_ended = true;
        m_changed.notify_all();
        return 0;
    }
    bool WaitForEnd(int timeoutMs) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_ended; });
    }
    bool WaitForPackets(long count, int timeoutMs) {
        auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (m_packets.load() < count) {
            if (Clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    long Packets() const { return m_packets.load(); }

private:
    std::mutex m_lock;  // guards m_ended
    std::condition_variable m_changed;
    std::atomic<long> m_packets{0};
    bool m_ended = false;
};

struct Client {
    Client(enDataModule module, enFrameRateCtrl rateCtrl) : client(IStreamClient::Create(module, rateCtrl)) {}
    ~Client() { IStreamClient::Destroy(&client); }
    IStreamClient* client;
};

double StopMs(IStreamClient* client) {
    auto start = Clock::now();
    client->Stop();
    return SecondsSince(start) * 1000.0;
}

// One timed read: wall-clock and CPU seconds (user + system). The CPU
// figure hardly moves with the load other processes put on the machine.
struct Timing {
    double wall = -1;
    double cpu = -1;
};

double ProcessCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// ffmpeg's transcoding loop as its -benchmark line gives it ("rtime", and
// "utime" + "stime"): reading every packet (and filtering it, with a -bsf
// option) and handing it to the null muxer. Process start, opening the input
// and probing its streams happen before that loop and are not in it.
Timing FfmpegLoop(const std::string& path, const std::string& outputOptions) {
    std::string command = "ffmpeg -hide_banner -nostdin -nostats -benchmark -i '" + path + "' " + outputOptions +
                          " -c copy -f null - 2>&1";
    Timing timing;
    FILE* output = ::popen(command.c_str(), "r");
    if (output == nullptr) return timing;
    char line[512];
    while (std::fgets(line, sizeof(line), output) != nullptr) {
        double user = 0, system = 0, real = 0;
        if (std::sscanf(line, "bench: utime=%lfs stime=%lfs rtime=%lfs", &user, &system, &real) == 3) {
            timing.wall = real;
            timing.cpu = user + system;
        }
    }
    return ::pclose(output) == 0 ? timing : Timing();
}

// From Start's return (the input is open and probed) to the end of the
// stream: every packet read, put through the Annex-B filter and handed to the
// callback.
Timing PullRead(const std::string& path, long* packets) {
    DurnelTuning tuning;
    tuning.pacePull = false;
    SetDurnelTuningForTesting(tuning);
    CountingCallback callback;
    Client c(ActivePull, FrameRateCtrlOn);
    int started = c.client->Start(path.c_str(), true, &callback);
    SetDurnelTuningForTesting(DurnelTuning());
    Timing timing;
    if (started != 0) return timing;
    auto start = Clock::now();
    double cpuStart = ProcessCpuSeconds();
    if (!callback.WaitForEnd(300000)) return timing;
    timing.wall = SecondsSince(start);
    timing.cpu = ProcessCpuSeconds() - cpuStart;
    *packets = callback.Packets();
    return timing;
}

// From Start to the last packet's callback: pushing the file in 256 KiB
// pieces from a second thread, probing, reading and delivering.
Timing PassiveRead(const std::vector<unsigned char>& bytes, long packets) {
    CountingCallback callback;
    auto start = Clock::now();
    double cpuStart = ProcessCpuSeconds();
    Client c(PassiveReceived, FrameRateCtrlOff);
    c.client->Start("", false, &callback);
    std::thread pusher([&] {
        const int chunk = 256 * 1024;
        for (size_t offset = 0; offset < bytes.size(); offset += chunk) {
            int size = static_cast<int>(std::min<size_t>(chunk, bytes.size() - offset));
            if (c.client->PushData(bytes.data() + offset, size) != 0) break;
        }
    });
    Timing timing;
    if (callback.WaitForPackets(packets, 300000)) {
        timing.wall = SecondsSince(start);
        timing.cpu = ProcessCpuSeconds() - cpuStart;
    }
    c.client->Stop();
    pusher.join();
    return timing;
}

double Best(const std::vector<double>& seconds) { return *std::min_element(seconds.begin(), seconds.end()); }

// Timings of one side over the rounds.
struct Side {
    explicit Side(const char* name) : label(name) {}
    const char* label;
    std::vector<double> wall;
    std::vector<double> cpu;
    void Add(const Timing& timing) {
        wall.push_back(timing.wall);
        cpu.push_back(timing.cpu);
    }
};

void ReportRate(const Side& side, long packets) {
    double best = Best(side.wall);
    std::printf("%-38s median %7.0f packets/s  best %7.0f  (%ld packets, median %.3f s wall, %.3f s CPU)\n", side.label,
                packets / Median(side.wall), packets / best, packets, Median(side.wall), Median(side.cpu));
}

void ReportRatio(const Side& ours, const Side& theirs) {
    std::printf("ratio %-42s %.2f (wall, medians)  %.2f (wall, bests)  %.2f (CPU, medians)\n",
                (std::string(ours.label) + " / " + theirs.label).c_str(), Median(theirs.wall) / Median(ours.wall),
                Best(theirs.wall) / Best(ours.wall), Median(theirs.cpu) / Median(ours.cpu));
}

// 1080p, 30 fps at 4 Mbit/s (a camera's main stream): ten seconds encoded,
// repeated to 30 minutes (54000 packets, ~900 MB) so that one read takes a
// few hundred milliseconds on both sides. The index comes first (faststart)
// so the passive source can read the same file without seeking; every side
// reads this one file. Empty when it cannot be made.
std::string RateClip() {
    std::string piece = testsupport::CachedClip(
        "bench-1080p-4M-10s.mp4",
        "-f lavfi -i testsrc2=size=1920x1080:rate=30:duration=10 -c:v libx264 -preset ultrafast -b:v 4M -maxrate 4M "
        "-bufsize 8M -g 60 -pix_fmt yuv420p");
    if (piece.empty()) return "";
    return testsupport::CachedClip("bench-1080p-4M-30min.mp4",
                                   "-stream_loop 179 -i '" + piece + "' -c copy -movflags +faststart");
}

// The pull side alone, for running under a profiler.
void MeasurePullOnly() {
    std::string path = RateClip();
    if (path.empty()) return;
    long packets = 0;
    Side pull("pull");
    for (int round = 0; round < 7; ++round)
        pull.Add(PullRead(path, &packets));
    ReportRate(pull, packets);
}

bool Failed(const Timing& timing) { return timing.wall <= 0 || timing.cpu <= 0; }

void MeasureRates() {
    std::string path = RateClip();
    if (path.empty()) return;

    // Rounds alternate the sides so that a busy moment of the machine hits
    // all of them alike; the medians are compared.
    const int kRounds = 9;
    long packets = 0;
    Side pull("pull"), ffmpeg("ffmpeg"), ffmpegAnnexB("ffmpeg -bsf:v h264_mp4toannexb");
    for (int round = 0; round < kRounds; ++round) {
        Timing ours = PullRead(path, &packets);
        Timing plain = FfmpegLoop(path, "");
        Timing filtered = FfmpegLoop(path, "-bsf:v h264_mp4toannexb");
        if (Failed(ours) || Failed(plain) || Failed(filtered)) {
            std::printf("rate measurement failed (pull %.3f s, ffmpeg %.3f s, ffmpeg with filter %.3f s)\n", ours.wall,
                        plain.wall, filtered.wall);
            return;
        }
        pull.Add(ours);
        ffmpeg.Add(plain);
        ffmpegAnnexB.Add(filtered);
    }
    std::printf("unpaced read of a 1080p30 4 Mbit/s H.264 MP4, %d rounds\n", kRounds);
    ReportRate(pull, packets);
    ReportRate(ffmpeg, packets);
    ReportRate(ffmpegAnnexB, packets);
    ReportRatio(pull, ffmpeg);
    ReportRatio(pull, ffmpegAnnexB);

    std::vector<unsigned char> bytes = testsupport::ReadFileBytes(path);
    Side passive("passive, FrameRateCtrlOff");
    for (int round = 0; round < 3; ++round) {
        Timing timing = PassiveRead(bytes, packets);
        if (Failed(timing)) {
            std::printf("passive rate measurement failed\n");
            return;
        }
        passive.Add(timing);
    }
    ReportRate(passive, packets);
    ReportRatio(passive, ffmpeg);
}

void ReportStop(const char* state, double ms) { std::printf("stop latency %-28s %7.1f ms\n", state, ms); }

void MeasureStops() {
    std::string clip = testsupport::CachedClip(
        "bench-h264-25.mp4",
        "-f lavfi -i testsrc=size=320x240:rate=25:duration=10 -c:v libx264 -bf 0 -g 25 -pix_fmt yuv420p");
    {
        CountingCallback callback;
        Client c(ActivePull, FrameRateCtrlOn);
        c.client->Start(clip.c_str(), true, &callback);
        callback.WaitForPackets(10, 10000);
        ReportStop("streaming (paced file)", StopMs(c.client));
    }
    {
        CountingCallback callback;
        Client c(ActivePull, FrameRateCtrlOn);
        c.client->Start(clip.c_str(), true, &callback);
        callback.WaitForPackets(5, 10000);
        c.client->Pause();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ReportStop("paused", StopMs(c.client));
    }
    {
        testsupport::TempDir dir;
        testsupport::NginxRtmpServer server(dir.Path());
        std::string flv = testsupport::CachedClip(
            "bench-h264-25.flv",
            "-f lavfi -i testsrc=size=320x240:rate=25:duration=4 -c:v libx264 -g 25 -pix_fmt yuv420p");
        if (server.WaitReady()) {
            testsupport::ChildProcess publisher({"ffmpeg", "-nostdin", "-loglevel", "error", "-re", "-stream_loop",
                                                 "-1", "-i", flv, "-c", "copy", "-f", "flv", server.Url("cam")});
            CountingCallback callback;
            std::unique_ptr<Client> c;
            for (int attempt = 0; attempt < 20; ++attempt) {
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
                c = std::make_unique<Client>(ActivePull, FrameRateCtrlOn);
                if (c->client->Start(server.Url("cam").c_str(), true, &callback) == 0) break;
                c.reset();
            }
            if (c && callback.WaitForPackets(10, 20000)) {
                server.Process().Kill();
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // inside the 2 s wait
                ReportStop("retrying (RTMP server died)", StopMs(c->client));
            }
        }
    }
    {
        testsupport::TempDir dir;
        testsupport::RtspTestServer server("h264", dir.File("server.log"));
        if (server.WaitReady()) {
            CountingCallback callback;
            Client c(ActivePull, FrameRateCtrlOn);
            if (c.client->Start(server.Url().c_str(), true, &callback) == 0 && callback.WaitForPackets(10, 20000)) {
                server.Process().Signal(SIGSTOP);
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                ReportStop("frozen read (RTSP SIGSTOP)", StopMs(c.client));
            }
            server.Process().Signal(SIGCONT);
        }
    }
    {
        testsupport::SilentTcpListener listener;
        std::string url = "rtsp://127.0.0.1:" + std::to_string(listener.Port()) + "/stream";
        CountingCallback callback;
        Client c(ActivePull, FrameRateCtrlOn);
        std::thread opener([&] { c.client->Start(url.c_str(), true, &callback); });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        auto start = Clock::now();
        c.client->Stop();
        opener.join();
        ReportStop("opening (silent RTSP server)", SecondsSince(start) * 1000.0);
    }
    {
        CountingCallback callback;
        Client c(PassiveReceived, FrameRateCtrlOn);
        c.client->Start("", false, &callback);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ReportStop("passive, reader waits for bytes", StopMs(c.client));
    }
    {
        std::vector<unsigned char> bytes = testsupport::ReadFileBytes(clip);
        CountingCallback callback;
        Client c(PassiveReceived, FrameRateCtrlOn);
        c.client->Start("", false, &callback);
        // Paced at 25 fps, the reader drains slowly; a full buffer holds the
        // pusher of a 3 MiB block.
        std::vector<unsigned char> block(3 * 1048576, 0);
        std::copy(bytes.begin(), bytes.end(), block.begin());
        std::thread pusher([&] { c.client->PushData(block.data(), static_cast<int>(block.size())); });
        callback.WaitForPackets(5, 10000);
        ReportStop("passive, pusher waits for room", StopMs(c.client));
        pusher.join();
    }
}

}  // namespace

// No argument: rates and stops; "rates" or "stops": one of them; "pull":
// only the pull source's rate (for a profiler).
int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string only = argc > 1 ? argv[1] : "";
    if (only.empty() || only == "rates") MeasureRates();
    if (only.empty() || only == "stops") MeasureStops();
    if (only == "pull") MeasurePullOnly();
    return 0;
}
