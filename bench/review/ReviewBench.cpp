// Review playback through the control (real factory, 1280x720 window on the
// composed screen), each run a child process of its own:
//  - CPU: a 1080p25 recording played through PlayVod at 16x against the same
//    at 1x, CPU seconds per second of wall time; the two alternate round by
//    round so load that comes and goes falls on both alike;
//  - seek latency: from the call (SeekTo for the file, SeekToTime for a Hik
//    and a Dahua playback from the recorder simulator) to the first picture
//    of the new position on the screen. The recording is blue for its first
//    40 s and red for its last 20 s; each seek goes to the other colour.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "AnsiText.h"
#include "BenchCommon.h"
#include "BenchMedia.h"
#include "BenchProcess.h"
#include "CQuilletCtrl.h"
#include "HeadlessDesktop.h"
#include "HostParameters.h"
#include "PacedPlayback.h"
#include "SimulatorProcess.h"
#include "VirtualScreen.h"
#include "d3d9_testhooks.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr const char* kUser = "bench";
constexpr const char* kPassword = "bench-pass";
constexpr int kSeeks = 9;  // per source and round
constexpr int kCpuSeconds1x = 6;
constexpr double kCpuSeconds16x = 1.2;  // the 30 s recording lasts under 2 s at 16x

struct CpuRun {
    double cpuPerSecond = 0;  // CPU seconds per second of wall time
    long pictures = 0;
};

struct SeekRun {
    double latencyMs[kSeeks] = {};
    int count = 0;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The control in a 1280x720 window; run(ctrl) measures once the first
// picture is shown.
template <typename Result, typename Run>
Result WithControl(const std::vector<std::pair<std::string, std::string>>& parameters, bool playback, Run run) {
    Result result;
    HeadlessDesktop::SetScreenSize(kWidth, kHeight);
    HWND host = bench::MakeVideoWindow();
    {
        CQuilletCtrl ctrl(IControlFactory::CreateDefault());
        if (!ctrl.CreateControlWindow(host, RECT{0, 0, kWidth, kHeight})) return result;
        HeadlessDesktop::PumpMessages();
        bench::PushParameters(ctrl, parameters);
        if ((playback ? ctrl.PlayBack() : ctrl.PlayVod()) != S_OK) return result;
        const long before = D3d9Test_PresentCount();
        if (HeadlessDesktop::PumpUntil([&] { return D3d9Test_PresentCount() > before; }, 20000)) result = run(ctrl);
        ctrl.StopPlayVod();
        HeadlessDesktop::PumpMessages();
        ctrl.DestroyControlWindow();
    }
    DestroyWindow(host);
    return result;
}

CpuRun MeasureCpu(const std::string& mp4, int step) {
    return WithControl<CpuRun>({{"url", mp4}}, false, [&](CQuilletCtrl& ctrl) {
        CpuRun r;
        if (ctrl.SetPlaySpeed(step) != S_OK) return r;
        const double seconds = step == 0 ? kCpuSeconds1x : kCpuSeconds16x;
        const long first = D3d9Test_PresentCount();
        const double cpuBefore = bench::ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        HeadlessDesktop::PumpUntil([&] { return SecondsSince(start) >= seconds; },
                                   static_cast<DWORD>(seconds * 1000 + 1000));
        r.cpuPerSecond = (bench::ProcessCpuSeconds() - cpuBefore) / SecondsSince(start);
        r.pictures = D3d9Test_PresentCount() - first;
        return r;
    });
}

bool Red(COLORREF c) { return GetRValue(c) > 150 && GetBValue(c) < 100; }

// Seeks back and forth between the two colours; each latency runs from the
// call to the screen showing the target's colour.
SeekRun MeasureSeeks(const std::vector<std::pair<std::string, std::string>>& parameters, bool playback) {
    return WithControl<SeekRun>(parameters, playback, [&](CQuilletCtrl& ctrl) {
        SeekRun r;
        for (int i = 0; i < kSeeks; ++i) {
            const bool toRed = i % 2 == 0;
            BSTR time = AnsiToBstr(toRed ? "2024-05-01 10:00:45" : "2024-05-01 10:00:05");
            const auto start = std::chrono::steady_clock::now();
            const HRESULT hr = playback ? ctrl.SeekToTime(time) : ctrl.SeekTo(toRed ? 45000 : 5000);
            SysFreeString(time);
            if (hr != S_OK) break;
            const bool landed = HeadlessDesktop::PumpUntil(
                [&] { return Red(VirtualScreen::GetScreenPixel(kWidth / 2, kHeight / 4)) == toRed; }, 10000);
            if (!landed) break;
            r.latencyMs[r.count++] = SecondsSince(start) * 1000;
            // Let the new position play a moment, as a reviewer would.
            HeadlessDesktop::PumpUntil([] { return false; }, 300);
        }
        return r;
    });
}

}  // namespace

// Arguments: [rounds N] (default 3).
int main(int argc, char** argv) {
    const bench::BenchOptions options = bench::ParseOptions(argc, argv, 3);
    const std::string dir = bench::MediaFolder(QUILLET_BINARY_DIR);
    const std::string h264 = dir + "/pipeline_1080p25_30s.h264", mp4 = dir + "/pipeline_1080p25_30s.mp4";
    const std::string minute = dir + "/review_two_colours_60s.mp4";
    const std::string makeMinute =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i color=c=0x3050C0:s=640x360:r=25:d=40 "
        "-f lavfi -i color=c=0xC04030:s=640x360:r=25:d=20 -filter_complex '[0][1]concat=n=2:v=1:a=0' "
        "-c:v libx264 -g 25 -bf 0 -pix_fmt yuv420p " +
        minute;
    if (!bench::MakeBusyClip1080p(h264, mp4) ||
        (!bench::FileExists(minute) && std::system(makeMinute.c_str()) != 0)) {
        std::printf("could not generate the inputs\n");
        return 1;
    }
    SimulatorProcess simulator(std::string(QUILLET_BINARY_DIR) + "/bin/devsim",
                               {"--account", std::string(kUser) + ":" + kPassword, "--channel",
                                minute + "@2024-05-01T10:00:00"},
                               dir + "/review_devsim.log");
    if (!simulator.WaitReady(60000)) {
        std::printf("the recorder simulator did not start\n");
        return 1;
    }

    std::vector<double> cpu1, cpu16;
    for (int round = 0; round < options.rounds; ++round) {
        const CpuRun one = bench::InChild<CpuRun>([&] { return MeasureCpu(mp4, 0); });
        const CpuRun sixteen = bench::InChild<CpuRun>([&] { return MeasureCpu(mp4, 4); });
        if (one.pictures > 0) cpu1.push_back(one.cpuPerSecond);
        if (sixteen.pictures > 0) cpu16.push_back(sixteen.cpuPerSecond);
    }
    const double c1 = bench::MedianOf(cpu1), c16 = bench::MedianOf(cpu16);
    if (c1 <= 0 || c16 <= 0) {
        std::printf("a CPU measurement failed (%zu rounds at 1x, %zu at 16x)\n", cpu1.size(), cpu16.size());
        return 1;
    }
    std::printf("1080p25 H.264 file (%s) through PlayVod into a 1280x720 window, %d alternating rounds\n",
                mp4.c_str(), options.rounds);
    std::printf("  CPU per second: 16x (key frames only) %.3f s, 1x %.3f s: ratio %.3f (goal <= 1.5; load %s)\n",
                c16, c1, c16 / c1, bench::LoadAverage().c_str());

    const std::vector<std::pair<std::string, std::string>> device = {{"devaddress", "127.0.0.1"},
                                                                     {"devport", std::to_string(simulator.Port())},
                                                                     {"username", kUser},
                                                                     {"password", kPassword},
                                                                     {"channel", "1"},
                                                                     {"begintime", "2024-05-01 10:00:00"},
                                                                     {"endtime", "2024-05-01 10:01:00"}};
    struct Source {
        const char* name;
        std::vector<std::pair<std::string, std::string>> parameters;
        bool playback;
    };
    std::vector<std::pair<std::string, std::string>> hik = device, dahua = device;
    hik.emplace_back("devtype", "hik");
    dahua.emplace_back("devtype", "dahua");
    const Source sources[] = {{"file (SeekTo)", {{"url", minute}}, false},
                              {"Hik playback (SeekToTime)", hik, true},
                              {"Dahua playback (SeekToTime)", dahua, true}};
    int failed = 0;
    for (const Source& source : sources) {
        std::vector<double> latencies;
        for (int round = 0; round < options.rounds; ++round) {
            const SeekRun r = bench::InChild<SeekRun>([&] { return MeasureSeeks(source.parameters, source.playback); });
            latencies.insert(latencies.end(), r.latencyMs, r.latencyMs + r.count);
        }
        if (latencies.empty()) {
            std::printf("  seek of the %s: no seek landed\n", source.name);
            ++failed;
            continue;
        }
        std::sort(latencies.begin(), latencies.end());
        std::printf("  seek of the %s, call to the new position's first picture: median %.1f ms, max %.1f ms over %zu "
                    "seeks (goal median < 300 ms)\n",
                    source.name, bench::MedianOf(latencies), latencies.back(), latencies.size());
    }
    return failed == 0 ? 0 : 1;
}
