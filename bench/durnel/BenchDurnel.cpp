// Measures libdurnel on this machine:
//  1. packets per second of an unpaced read of a 1080p H.264 MP4, through the
//     pull source (pacing switched off by the tuning hook) and through the
//     passive source (FrameRateCtrlOff), against `ffmpeg -c copy -f null` on
//     the same file in the same run (best of three each);
//  2. how long Stop takes while streaming, paused, retrying after the server
//     died, stuck in a read on a frozen server, still opening, and while the
//     passive reader or a pusher waits.
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

#include "DurnelTuning.h"
#include "IStreamClient.h"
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

double Best(int runs, const std::function<double()>& rate) {
    double best = 0;
    for (int i = 0; i < runs; ++i) best = std::max(best, rate());
    return best;
}

double FfmpegSeconds(const std::string& path, const std::string& options) {
    auto start = Clock::now();
    if (testsupport::RunCommand("ffmpeg -nostdin -loglevel error -i '" + path + "' " + options + " -c copy -f null -") != 0)
        return -1;
    return SecondsSince(start);
}

// Packets per second of `ffmpeg -c copy -f null` over the file: the
// shortest of five full runs less the shortest of five one-packet runs
// (process start, opening), so the figure is ffmpeg's reading rate. The
// client's figures leave its opening out as well.
double FfmpegRate(const std::string& path, long packets) {
    double full = 1e9;
    double startup = 1e9;
    for (int i = 0; i < 5; ++i) {
        full = std::min(full, FfmpegSeconds(path, ""));
        startup = std::min(startup, FfmpegSeconds(path, "-frames:v 1"));
    }
    if (full <= 0 || startup < 0 || full <= startup) return 0;
    return packets / (full - startup);
}

double PullRate(const std::string& path, long* packets) {
    DurnelTuning tuning;
    tuning.pacePull = false;
    SetDurnelTuningForTesting(tuning);
    CountingCallback callback;
    Client c(ActivePull, FrameRateCtrlOn);
    if (c.client->Start(path.c_str(), true, &callback) != 0) return 0;
    auto start = Clock::now();  // the opening is left out, as for ffmpeg
    if (!callback.WaitForEnd(120000)) return 0;
    double seconds = SecondsSince(start);
    SetDurnelTuningForTesting(DurnelTuning());
    *packets = callback.Packets();
    return *packets / seconds;
}

double PassiveRate(const std::vector<unsigned char>& bytes, long packets) {
    CountingCallback callback;
    auto start = Clock::now();
    Client c(PassiveReceived, FrameRateCtrlOff);
    c.client->Start("", false, &callback);
    std::thread pusher([&] {
        const int chunk = 256 * 1024;
        for (size_t offset = 0; offset < bytes.size(); offset += chunk) {
            int size = static_cast<int>(std::min<size_t>(chunk, bytes.size() - offset));
            if (c.client->PushData(bytes.data() + offset, size) != 0) break;
        }
    });
    bool done = callback.WaitForPackets(packets, 120000);
    double seconds = SecondsSince(start);
    c.client->Stop();
    pusher.join();
    return done ? packets / seconds : 0;
}

void ReportRate(const char* label, double ours, double ffmpeg) {
    std::printf("%-34s %10.0f packets/s   ffmpeg %10.0f packets/s   ratio %.2f\n", label, ours, ffmpeg,
                ffmpeg > 0 ? ours / ffmpeg : 0.0);
}

void ReportStop(const char* state, double ms) { std::printf("stop latency %-28s %7.1f ms\n", state, ms); }

void MeasureRates() {
    // 1080p, 30 fps at 4 Mbit/s (a camera's main stream): ten seconds
    // encoded, repeated to 300 s (9000 packets) so that the reading, not the
    // start, dominates. The faststart copy puts the index first so the
    // passive source can read it without seeking.
    std::string piece = testsupport::CachedClip(
        "bench-1080p-4M-10s.mp4",
        "-f lavfi -i testsrc2=size=1920x1080:rate=30:duration=10 -c:v libx264 -preset ultrafast -b:v 4M -maxrate 4M "
        "-bufsize 8M -g 60 -pix_fmt yuv420p");
    std::string path = testsupport::CachedClip("bench-1080p-4M.mp4", "-stream_loop 29 -i '" + piece + "' -c copy");
    std::string fast = testsupport::CachedClip("bench-1080p-4M-faststart.mp4", "-i '" + path + "' -c copy -movflags +faststart");
    if (path.empty() || fast.empty()) return;
    long packets = 0;
    double pull = Best(3, [&] { return PullRate(path, &packets); });
    double ffmpeg = FfmpegRate(path, packets);
    ReportRate("pull, unpaced (1080p MP4)", pull, ffmpeg);

    std::vector<unsigned char> bytes = testsupport::ReadFileBytes(fast);
    double passive = Best(3, [&] { return PassiveRate(bytes, packets); });
    double ffmpegFast = FfmpegRate(fast, packets);
    ReportRate("passive, FrameRateCtrlOff (MP4)", passive, ffmpegFast);
}

void MeasureStops() {
    std::string clip = testsupport::CachedClip(
        "bench-h264-25.mp4", "-f lavfi -i testsrc=size=320x240:rate=25:duration=10 -c:v libx264 -bf 0 -g 25 -pix_fmt yuv420p");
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
            "bench-h264-25.flv", "-f lavfi -i testsrc=size=320x240:rate=25:duration=4 -c:v libx264 -g 25 -pix_fmt yuv420p");
        if (server.WaitReady()) {
            testsupport::ChildProcess publisher({"ffmpeg", "-nostdin", "-loglevel", "error", "-re", "-stream_loop", "-1",
                                                 "-i", flv, "-c", "copy", "-f", "flv", server.Url("cam")});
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
        std::thread pusher([&] {
            c.client->PushData(block.data(), static_cast<int>(block.size()));
        });
        callback.WaitForPackets(5, 10000);
        ReportStop("passive, pusher waits for room", StopMs(c.client));
        pusher.join();
    }
}

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    MeasureRates();
    MeasureStops();
    return 0;
}
