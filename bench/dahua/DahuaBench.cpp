// The road of a Dahua live view, measured: the recorder simulator sends a
// 1080p25 H.264 channel in real time; the SDK stand-in hands its stream
// (the recorder's frame container) to the Dahua adapter, which pushes it
// into a passive stream client (FrameRateCtrlOn); packets go to the decoder
// and pictures through the Direct3D renderer into a 1280x720 window of our
// window layer.
//
// CPU: seconds per minute of video, against the same stream played as a
// file by the URL adapter (what PlayVod runs), each side in a child process
// of its own, in alternating rounds.
//
// Latency: from the simulator's send time of each frame (its send log, wall
// clock) to the end of the frame's Present, with the stages in between:
// send -> OnVideoPacket (SDK, frame container, passive client: buffer,
// probe, demuxer, pacing), OnVideoPacket -> decoded picture (the decoder's
// pool and decode), decoded picture -> presented (the renderer).
//
// Where the time goes (measured with this program): each frame of the
// container announces its length, so the passive client hands it on as soon
// as its bytes are in, without a parser holding it back for the next frame.
// What remains is the wire, the decode and the present. The pacing schedule
// starts when the stream's first bytes arrive, so the frames the probe and
// the stream analysis read ahead are not held back as a lasting backlog,
// and a frame that arrives late is caught up on.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "DahuaAdapter.h"
#include "HeadlessDesktop.h"
#include "PacedPlayback.h"
#include "SimulatorProcess.h"
#include "VodAdapter.h"
#include "d3d9_testhooks.h"
#include "windows.h"

namespace {

constexpr int kClipSeconds = 30;
constexpr int kFrameRate = 25;
constexpr const char* kUser = "bench";
constexpr const char* kPassword = "bench-pass";

int64_t WallUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

struct Measurement {
    double cpuSeconds = 0;
    long pictures = 0;
    long peakRssKb = 0;
    long matched = 0;  // pictures whose send time was found
    double totalMedianMs = 0, totalP99Ms = 0;
    double toPacketMs = 0, toPictureMs = 0, toPresentMs = 0;  // stage medians
};

// Wall-clock stamps of each frame (by its 90 kHz pts) on its way through an adapter.
struct Stamps {
    int64_t packet = 0, picture = 0, presented = 0;
};

template <typename Adapter>
class Timed : public Adapter {
public:
    using Adapter::Adapter;
    void OnVideoPacket(const unsigned char* data, int size, int64_t timestamp, int frameType, int codecFmt) override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stamps[timestamp].packet = WallUs();
        }
        Adapter::OnVideoPacket(data, size, timestamp, frameType, codecFmt);
    }
    void OnDecodedFrame(const unsigned char* picture, int width, int height, int64_t pts, uint64_t frameSeq,
                        int isSoftDecode) override {
        const int64_t decoded = WallUs();
        Adapter::OnDecodedFrame(picture, width, height, pts, frameSeq, isSoftDecode);  // presents
        const int64_t presented = WallUs();
        std::lock_guard<std::mutex> lock(m_mutex);
        Stamps& s = m_stamps[pts];
        s.picture = decoded;
        s.presented = presented;
        ++m_pictures;
    }
    long Pictures() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_pictures;
    }
    std::map<int64_t, Stamps> TakeStamps() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stamps;
    }

private:
    std::mutex m_mutex;  // guards everything below
    std::map<int64_t, Stamps> m_stamps;
    long m_pictures = 0;
};

void PumpFor(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until)
        HeadlessDesktop::PumpUntil([] { return false; }, 50);
}

double Percentile(std::vector<double> values, int percent) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * percent / 100)];
}

// The simulator's send log: pts -> send time (first pass of each pts only).
std::map<int64_t, int64_t> ReadSendLog(const std::string& path) {
    std::map<int64_t, int64_t> sent;
    std::ifstream in(path);
    long long channel = 0, pts = 0, us = 0;
    while (in >> channel >> pts >> us)
        sent.emplace(pts, us);
    return sent;
}

// The recorder's frame container times its frames from the stream's start
// (the client's timestamps count on from the second its date names), so
// the stamps are lined up with the send log: the client's first frame is
// one of those sent in the second before it arrived, and of those the one
// with no frame arriving before it was sent and the shortest median wait
// is it. Client timestamp -> send time.
std::map<int64_t, int64_t> LinedUp(const std::map<int64_t, int64_t>& sent, const std::map<int64_t, Stamps>& stamps) {
    std::map<int64_t, int64_t> best;
    if (stamps.empty()) return best;
    const int64_t firstTimestamp = stamps.begin()->first;
    const int64_t firstArrival = stamps.begin()->second.packet;
    double bestMedian = 1e18;
    for (const auto& [pts, sendUs] : sent) {
        if (sendUs > firstArrival || sendUs < firstArrival - 1000000) continue;
        std::map<int64_t, int64_t> lined;
        std::vector<double> waits;
        bool early = false;
        for (const auto& [timestamp, s] : stamps) {
            const auto send = sent.find(pts + timestamp - firstTimestamp);
            if (send == sent.end() || s.packet == 0) continue;
            if (s.packet < send->second) {
                early = true;
                break;
            }
            lined[timestamp] = send->second;
            waits.push_back(static_cast<double>(s.packet - send->second));
        }
        if (early || waits.empty() || Percentile(waits, 50) >= bestMedian) continue;
        bestMedian = Percentile(waits, 50);
        best.swap(lined);
    }
    return best;
}

Measurement RunLive(int port, const std::string& sendLog) {
    Measurement m;
    HWND window = bench::MakeVideoWindow();
    Parameter params;
    params.Set("devaddress", "127.0.0.1");
    params.Set("devport", std::to_string(port));
    params.Set("username", kUser);
    params.Set("password", kPassword);
    params.Set("channel", "1");
    std::map<int64_t, Stamps> stamps;
    {
        Timed<DahuaAdapter> adapter(&params, nullptr);
        const double cpuBefore = bench::ProcessCpuSeconds();
        if (adapter.CheckParameters(false) != 0 || adapter.StartRealPlay(window) != 0) return m;
        PumpFor(kClipSeconds * 1000);
        adapter.EndRealPlay();
        m.cpuSeconds = bench::ProcessCpuSeconds() - cpuBefore;
        m.pictures = adapter.Pictures();
        stamps = adapter.TakeStamps();
    }
    m.peakRssKb = bench::StatusKb("VmHWM:");
    DestroyWindow(window);

    const std::map<int64_t, int64_t> sent = LinedUp(ReadSendLog(sendLog), stamps);
    std::vector<double> total, toPacket, toPicture, toPresent;
    for (const auto& entry : stamps) {
        const Stamps& s = entry.second;
        auto send = sent.find(entry.first);
        if (send == sent.end() || s.packet == 0 || s.presented == 0) continue;
        total.push_back((s.presented - send->second) / 1000.0);
        toPacket.push_back((s.packet - send->second) / 1000.0);
        toPicture.push_back((s.picture - s.packet) / 1000.0);
        toPresent.push_back((s.presented - s.picture) / 1000.0);
    }
    m.matched = static_cast<long>(total.size());
    m.totalMedianMs = Percentile(total, 50);
    m.totalP99Ms = Percentile(total, 99);
    m.toPacketMs = Percentile(toPacket, 50);
    m.toPictureMs = Percentile(toPicture, 50);
    m.toPresentMs = Percentile(toPresent, 50);
    return m;
}

Measurement RunFile(const std::string& mp4) {
    Measurement m;
    HWND window = bench::MakeVideoWindow();
    Parameter params;
    params.Set("url", mp4);
    {
        Timed<VodAdapter> adapter(&params, nullptr);
        const double cpuBefore = bench::ProcessCpuSeconds();
        if (adapter.StartRealPlay(window) != 0) return m;
        const auto start = std::chrono::steady_clock::now();
        while (adapter.Pictures() < kClipSeconds * kFrameRate &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(kClipSeconds + 10))
            PumpFor(100);
        adapter.EndRealPlay();
        m.cpuSeconds = bench::ProcessCpuSeconds() - cpuBefore;
        m.pictures = adapter.Pictures();
    }
    m.peakRssKb = bench::StatusKb("VmHWM:");
    DestroyWindow(window);
    return m;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// A 30 s 1080p25 H.264 clip like a busy camera (moving pattern with temporal
// noise, about 4 Mbit/s, no B-frames, a key frame every 2 s), made once.
bool MakeClip(const std::string& mp4) {
    if (Exists(mp4)) return true;
    std::printf("generating %s (once per build folder)\n", mp4.c_str());
    std::fflush(stdout);
    const std::string encode =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
        "testsrc2=size=1920x1080:rate=25,noise=alls=12:allf=t -t 30 -c:v libx264 "
        "-preset veryfast -bf 0 -b:v 4M -maxrate 4M -bufsize 8M -g 50 -pix_fmt yuv420p '" +
        mp4 + ".part.mp4' && mv '" + mp4 + ".part.mp4' '" + mp4 + "'";
    return std::system(encode.c_str()) == 0;
}

double Median(std::vector<double> values) { return Percentile(std::move(values), 50); }
}  // namespace

// Arguments: [rounds N] (default 2).
int main(int argc, char** argv) {
    int rounds = 2;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
    const std::string dir = std::string(QUILLET_BINARY_DIR) + "/bench-media";
    mkdir(dir.c_str(), 0755);
    const std::string mp4 = dir + "/dahua_1080p25_30s.mp4";
    if (!MakeClip(mp4)) {
        std::printf("could not generate the input\n");
        return 1;
    }
    const std::string sendLog = dir + "/dahua_send.log";

    std::vector<Measurement> live, file;
    for (int round = 0; round < rounds; ++round) {
        {
            SimulatorProcess simulator(std::string(QUILLET_BINARY_DIR) + "/bin/devsim",
                                       {"--account", std::string(kUser) + ":" + kPassword, "--send-log", sendLog,
                                        "--channel", mp4 + "@2024-05-01T10:00:00"},
                                       dir + "/dahua_devsim.log");
            if (!simulator.WaitReady(30000)) {
                std::printf("the simulator did not start\n");
                return 1;
            }
            const int port = simulator.Port();
            live.push_back(bench::InChild<Measurement>([&] { return RunLive(port, sendLog); }));
        }
        file.push_back(bench::InChild<Measurement>([&] { return RunFile(mp4); }));
        if (live.back().pictures == 0 || file.back().pictures == 0) {
            std::printf("a measurement failed (live %ld pictures, file %ld)\n", live.back().pictures,
                        file.back().pictures);
            return 1;
        }
    }
    auto perMinute = [](const Measurement& m) { return m.cpuSeconds * 60.0 * kFrameRate / m.pictures; };
    std::vector<double> liveCpu, fileCpu, medians, p99s, toPacket, toPicture, toPresent;
    for (const Measurement& m : live) {
        liveCpu.push_back(perMinute(m));
        medians.push_back(m.totalMedianMs);
        p99s.push_back(m.totalP99Ms);
        toPacket.push_back(m.toPacketMs);
        toPicture.push_back(m.toPictureMs);
        toPresent.push_back(m.toPresentMs);
    }
    for (const Measurement& m : file)
        fileCpu.push_back(perMinute(m));

    std::printf("live 1080p25 H.264 (%s) into a 1280x720 window, %d s per run, medians of %d alternating rounds\n",
                mp4.c_str(), kClipSeconds, rounds);
    std::printf(
        "  Dahua live view: CPU %.2f s per minute of video (%ld pictures, %ld with a send time, peak RSS "
        "%ld KiB)\n",
        Median(liveCpu), live.back().pictures, live.back().matched, live.back().peakRssKb);
    std::printf("  same stream as a file through the URL adapter (PlayVod): CPU %.2f s per minute (%ld pictures)\n",
                Median(fileCpu), file.back().pictures);
    std::printf("  CPU ratio %.3f (Dahua live / PlayVod file; target <= 1.15)\n", Median(liveCpu) / Median(fileCpu));
    std::printf("  latency send -> Present: median %.1f ms, p99 %.1f ms (goal median <= 20 ms, p99 <= 40 ms; load %s)\n",
                Median(medians), Median(p99s), bench::LoadAverage().c_str());
    std::printf(
        "    stage medians: send -> packet out of the passive client %.1f ms, packet -> decoded picture "
        "%.1f ms, decoded -> presented %.1f ms\n",
        Median(toPacket), Median(toPicture), Median(toPresent));
    return 0;
}
