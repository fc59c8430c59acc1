// A live 1080p25 H.264 channel from the recorder simulator through the whole
// path -- device SDK, program-stream demuxer, decoder, renderer, the control's
// 1280x720 video window on the composed screen -- against the same channel
// played as a file (the same packets in MP4) through PlayVod.
//
// Each run is a child process of its own driving a CQuilletCtrl with the
// real factory; the simulator runs in a process of its own, so its CPU time
// is not counted. Rounds alternate live and file, so load that comes and goes
// falls on both alike; the CPU figures are medians.
//
// Latency, glass to glass: from the simulator's send time of a live frame
// (its send log, wall clock) to the end of that frame's Present.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BenchMedia.h"
#include "AnsiText.h"
#include "BenchProcess.h"
#include "BenchCommon.h"
#include "PacedPlayback.h"
#include "SimulatorProcess.h"
#include "CQuilletCtrl.h"
#include "HeadlessDesktop.h"
#include "HostParameters.h"
#include "HikAdapter.h"
#include "QuilletWnd.h"
#include "d3d9_testhooks.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kFrameRate = 25;
constexpr const char* kUser = "bench";
constexpr const char* kPassword = "bench-pass";

int64_t WallClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

struct Measurement {
    long pictures = 0;  // presented while measuring
    double cpuSeconds = 0;
    double latencyMedianMs = 0;
    double latencyP99Ms = 0;
    long latencySamples = 0;
};

// The Hik adapter with the wall-clock time of each picture's Present kept by
// its 33-bit program-stream timestamp.
class TimedHikAdapter : public HikAdapter {
public:
    using HikAdapter::HikAdapter;
    ~TimedHikAdapter() override {
        EndRealPlay();  // while this class still answers the decoder
    }
    void OnDecodedFrame(const unsigned char* picture, int width, int height, int64_t pts, uint64_t frameSeq,
                        int isSoftDecode) override {
        HikAdapter::OnDecodedFrame(picture, width, height, pts, frameSeq, isSoftDecode);  // presents
        const int64_t presented = WallClockMs();
        std::lock_guard<std::mutex> lock(s_lock);
        s_presented[pts & 0x1FFFFFFFFll] = presented;
    }
    // Present times by timestamp, of every timed adapter of this process.
    static std::map<int64_t, int64_t> Presented() {
        std::lock_guard<std::mutex> lock(s_lock);
        return s_presented;
    }

private:
    static std::mutex s_lock;  // guards s_presented
    static std::map<int64_t, int64_t> s_presented;
};
std::mutex TimedHikAdapter::s_lock;
std::map<int64_t, int64_t> TimedHikAdapter::s_presented;

class BenchFactory : public IControlFactory {
public:
    std::unique_ptr<IAdapter> CreateAdapter(enAdapterKind kind, Parameter* params, HWND notifyWnd) override {
        if (kind == ADAPTER_HIK) return std::make_unique<TimedHikAdapter>(params, notifyWnd);
        return m_default->CreateAdapter(kind, params, notifyWnd);
    }
    std::unique_ptr<IVideoWindow> CreateVideoWindow() override { return std::make_unique<QuilletWnd>(); }

private:
    std::unique_ptr<IControlFactory> m_default = IControlFactory::CreateDefault();
};

// Send times (ms) of live frames by timestamp, from the lines sent at or
// after sinceMs; the log holds microseconds since the epoch.
std::map<int64_t, int64_t> ReadSendLog(const std::string& path, int64_t sinceMs) {
    std::map<int64_t, int64_t> sent;
    std::ifstream in(path);
    long long channel = 0, pts = 0, sentUs = 0;
    while (in >> channel >> pts >> sentUs)
        if (channel == 0 && sentUs / 1000 >= sinceMs) sent[pts & 0x1FFFFFFFFll] = sentUs / 1000;
    return sent;
}

// One run through the control: a live view of the simulator's channel (port
// > 0) or PlayVod of the file. CPU is measured over `seconds` from the first
// picture on.
Measurement RunControl(int port, const std::string& mp4, const std::string& sendLog, int seconds) {
    Measurement m;
    HeadlessDesktop::SetScreenSize(kWidth, kHeight);
    HWND host = bench::MakeVideoWindow();  // 1280x720
    const int64_t startedMs = WallClockMs();
    {
        CQuilletCtrl ctrl(std::make_unique<BenchFactory>());
        if (!ctrl.CreateControlWindow(host, RECT{0, 0, kWidth, kHeight})) return m;
        HeadlessDesktop::PumpMessages();
        if (port > 0) {
            bench::PushParameters(ctrl, {{"devtype", "hik"},
                           {"devaddress", "127.0.0.1"},
                           {"devport", std::to_string(port)},
                           {"username", kUser},
                           {"password", kPassword},
                           {"channel", "1"}});
            if (ctrl.RealPlay() != S_OK) return m;
        } else {
            bench::PushParameters(ctrl, {{"url", mp4}});
            if (ctrl.PlayVod() != S_OK) return m;
        }
        const long before = D3d9Test_PresentCount();
        if (!HeadlessDesktop::PumpUntil([&] { return D3d9Test_PresentCount() > before; }, 20000)) return m;
        const long first = D3d9Test_PresentCount();
        const double cpuBefore = bench::ProcessCpuSeconds();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        HeadlessDesktop::PumpUntil([&] { return std::chrono::steady_clock::now() >= until; },
                                   static_cast<DWORD>(seconds * 1000 + 1000));
        m.cpuSeconds = bench::ProcessCpuSeconds() - cpuBefore;
        m.pictures = D3d9Test_PresentCount() - first;
        ctrl.StopRealPlay();
        HeadlessDesktop::PumpMessages();
        ctrl.DestroyControlWindow();
    }
    DestroyWindow(host);
    if (port <= 0) return m;

    const std::map<int64_t, int64_t> sent = ReadSendLog(sendLog, startedMs);
    std::vector<double> latencies;
    for (const auto& [pts, presentedMs] : TimedHikAdapter::Presented()) {
        auto s = sent.find(pts);
        if (s != sent.end()) latencies.push_back(static_cast<double>(presentedMs - s->second));
    }
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        m.latencyMedianMs = latencies[latencies.size() / 2];
        m.latencyP99Ms = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    }
    m.latencySamples = static_cast<long>(latencies.size());
    return m;
}

// The median of one field over the rounds that had pictures.
template <typename Field>
double MedianOverRounds(const std::vector<Measurement>& rounds, Field field) {
    std::vector<double> values;
    for (const Measurement& m : rounds)
        if (m.pictures > 0) values.push_back(field(m));
    return bench::MedianOf(values);
}

// CPU seconds per minute of video shown.
double CpuPerMinute(const Measurement& m) { return m.cpuSeconds * 60.0 * kFrameRate / m.pictures; }

}  // namespace

// Arguments: [rounds N] [seconds S] (defaults 3 rounds of 20 s each side).
int main(int argc, char** argv) {
    int rounds = 3, seconds = 20;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
        if (arg == "seconds") seconds = std::min(25, std::max(5, std::atoi(argv[i + 1])));
    }
    const std::string dir = bench::MediaFolder(QUILLET_BINARY_DIR);
    const std::string h264 = dir + "/pipeline_1080p25_30s.h264", mp4 = dir + "/pipeline_1080p25_30s.mp4";
    if (!bench::MakeBusyClip1080p(h264, mp4)) {
        std::printf("could not generate the input\n");
        return 1;
    }
    const std::string sendLog = dir + "/hik_send.log";
    SimulatorProcess simulator(std::string(QUILLET_BINARY_DIR) + "/bin/devsim",
                               {"--account", std::string(kUser) + ":" + kPassword, "--send-log", sendLog, "--channel",
                                mp4 + "@2024-05-01T10:00:00"},
                               dir + "/hik_devsim.log");
    if (!simulator.WaitReady(60000)) {
        std::printf("the recorder simulator did not start\n");
        return 1;
    }

    std::vector<Measurement> live, file;
    for (int round = 0; round < rounds; ++round) {
        live.push_back(
            bench::InChild<Measurement>([&] { return RunControl(simulator.Port(), mp4, sendLog, seconds); }));
        file.push_back(bench::InChild<Measurement>([&] { return RunControl(0, mp4, sendLog, seconds); }));
    }
    const double liveCpu = MedianOverRounds(live, CpuPerMinute), fileCpu = MedianOverRounds(file, CpuPerMinute);
    if (liveCpu <= 0 || fileCpu <= 0) {
        std::printf("a measurement failed (live %zu, file %zu rounds with pictures)\n", live.size(), file.size());
        return 1;
    }
    std::printf(
        "live 1080p25 H.264 from the recorder simulator into a 1280x720 control window; %d alternating "
        "rounds of %d s (%s)\n",
        rounds, seconds, mp4.c_str());
    std::printf("  pictures per round: live %.0f, file %.0f\n",
                MedianOverRounds(live, [](const Measurement& m) { return double(m.pictures); }),
                MedianOverRounds(file, [](const Measurement& m) { return double(m.pictures); }));
    std::printf(
        "  CPU per minute of video: live through RealPlay %.2f s, the file through PlayVod %.2f s: ratio %.3f "
        "(target <= 1.10)\n",
        liveCpu, fileCpu, liveCpu / fileCpu);
    std::printf(
        "  glass-to-glass latency, simulator send -> Present: median %.1f ms, p99 %.1f ms over %.0f frames "
        "(goal median <= 20 ms, p99 <= 40 ms; load %s)\n",
        MedianOverRounds(live, [](const Measurement& m) { return m.latencyMedianMs; }),
        MedianOverRounds(live, [](const Measurement& m) { return m.latencyP99Ms; }),
        MedianOverRounds(live, [](const Measurement& m) { return double(m.latencySamples); }),
        bench::LoadAverage().c_str());
    return 0;
}
