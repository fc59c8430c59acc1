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

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Seconds ffmpeg spends in its transcoding loop ("rtime" of -benchmark):
// reading every packet (and filtering it, with a -bsf option) and handing it
// to the null muxer. Process start, opening the input and probing its
// streams happen before that loop and are not in it. -1 on failure.
double FfmpegLoopSeconds(const std::string& path, const std::string& outputOptions) {
    std::string command = "ffmpeg -hide_banner -nostdin -nostats -benchmark -i '" + path + "' " + outputOptions +
                          " -c copy -f null - 2>&1";
    FILE* output = ::popen(command.c_str(), "r");
    if (output == nullptr) return -1;
    double seconds = -1;
    char line[512];
    while (std::fgets(line, sizeof(line), output) != nullptr) {
        const char* rtime = std::strstr(line, "rtime=");
        if (std::strncmp(line, "bench: utime=", 13) == 0 && rtime != nullptr) seconds = std::atof(rtime + 6);
    }
    return ::pclose(output) == 0 ? seconds : -1;
}

// Seconds from Start's return (the input is open and probed) to the end of
// the stream: every packet read, put through the Annex-B filter and handed to
// the callback. -1 on failure.
double PullSeconds(const std::string& path, long* packets) {
    DurnelTuning tuning;
    tuning.pacePull = false;
    SetDurnelTuningForTesting(tuning);
    CountingCallback callback;
    Client c(ActivePull, FrameRateCtrlOn);
    int started = c.client->Start(path.c_str(), true, &callback);
    SetDurnelTuningForTesting(DurnelTuning());
    if (started != 0) return -1;
    auto start = Clock::now();
    if (!callback.WaitForEnd(300000)) return -1;
    double seconds = SecondsSince(start);
    *packets = callback.Packets();
    return seconds;
}

// Seconds from Start to the last packet's callback: pushing the file in
// 256 KiB pieces from a second thread, probing, reading and delivering.
double PassiveSeconds(const std::vector<unsigned char>& bytes, long packets) {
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
    bool done = callback.WaitForPackets(packets, 300000);
    double seconds = SecondsSince(start);
    c.client->Stop();
    pusher.join();
    return done ? seconds : -1;
}

void ReportRate(const char* label, const std::vector<double>& seconds, long packets) {
    auto best = std::min_element(seconds.begin(), seconds.end());
    std::printf("%-40s median %9.0f packets/s  best %9.0f packets/s  (%ld packets, median %.3f s)\n", label,
                packets / Median(seconds), best != seconds.end() ? packets / *best : 0.0, packets, Median(seconds));
}

void ReportRatio(const char* label, const std::vector<double>& ours, const std::vector<double>& theirs) {
    std::printf("ratio %-34s median %.2f\n", label, Median(theirs) / Median(ours));
}

void MeasureRates() {
    // 1080p, 30 fps at 4 Mbit/s (a camera's main stream): ten seconds
    // encoded, repeated to 30 minutes (54000 packets, ~900 MB) so that one
    // read takes a few hundred milliseconds on both sides. The index comes
    // first (faststart) so the passive source can read the same file without
    // seeking; every side reads this one file.
    std::string piece = testsupport::CachedClip(
        "bench-1080p-4M-10s.mp4",
        "-f lavfi -i testsrc2=size=1920x1080:rate=30:duration=10 -c:v libx264 -preset ultrafast -b:v 4M -maxrate 4M "
        "-bufsize 8M -g 60 -pix_fmt yuv420p");
    if (piece.empty()) return;
    std::string path = testsupport::CachedClip("bench-1080p-4M-30min.mp4",
                                               "-stream_loop 179 -i '" + piece + "' -c copy -movflags +faststart");
    if (path.empty()) return;

    // Rounds alternate the sides so that a busy moment of the machine hits
    // all of them alike; the medians are compared.
    const int kRounds = 7;
    long packets = 0;
    std::vector<double> pull, ffmpeg, ffmpegAnnexB;
    for (int round = 0; round < kRounds; ++round) {
        double ours = PullSeconds(path, &packets);
        double plain = FfmpegLoopSeconds(path, "");
        double filtered = FfmpegLoopSeconds(path, "-bsf:v h264_mp4toannexb");
        if (ours <= 0 || plain <= 0 || filtered <= 0) {
            std::printf("rate measurement failed (pull %.3f s, ffmpeg %.3f s, ffmpeg+bsf %.3f s)\n", ours, plain,
                        filtered);
            return;
        }
        pull.push_back(ours);
        ffmpeg.push_back(plain);
        ffmpegAnnexB.push_back(filtered);
    }
    ReportRate("pull, unpaced (1080p MP4)", pull, packets);
    ReportRate("ffmpeg -c copy -f null", ffmpeg, packets);
    ReportRate("ffmpeg -bsf:v h264_mp4toannexb", ffmpegAnnexB, packets);
    ReportRatio("pull / ffmpeg", pull, ffmpeg);
    ReportRatio("pull / ffmpeg with the filter", pull, ffmpegAnnexB);

    std::vector<unsigned char> bytes = testsupport::ReadFileBytes(path);
    std::vector<double> passive;
    for (int round = 0; round < 3; ++round) {
        double seconds = PassiveSeconds(bytes, packets);
        if (seconds > 0) passive.push_back(seconds);
    }
    ReportRate("passive, FrameRateCtrlOff (1080p MP4)", passive, packets);
    ReportRatio("passive / ffmpeg", passive, ffmpeg);
}

void ReportStop(const char* state, double ms) { std::printf("stop latency %-28s %7.1f ms\n", state, ms); }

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

// No argument: both parts; "rates" or "stops": one of them.
int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string only = argc > 1 ? argv[1] : "";
    if (only.empty() || only == "rates") MeasureRates();
    if (only.empty() || only == "stops") MeasureStops();
    return 0;
}
