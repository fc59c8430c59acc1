// What it costs to show a stream on screen, measured side by side in one run
// under one Xvfb server (1280x720): our control playing an 8 s 1080p25 clip
// through the URL adapter into a 1280x720 video window, headless and shown
// through the SDL display, against a desktop player with X11 output and
// software decoding (mpv --vo=x11 --hwdec=no), a pipeline framework with an X
// image sink (gst-launch-1.0 ... ximagesink) and ffmpeg -re decoding and
// scaling without display; H.264 and H.265, three alternating rounds, CPU as
// a share of one core (the process's own; the X server's is shown apart).
// Players that are not installed are skipped with a message.
//
// The 4K rows: a 20 s 3840x2160 25 fps H.265 clip at 12 Mbit/s through the
// control into a 1280x720 window on processors 0 and 1 only, with its
// dropped pictures and latency, against taskset -c 0,1 ffmpeg -re -threads 2
// decoding alone (-f null -) and decoding and scaling (-vf scale=1280:720).
// QUILLET_BENCH_CORES=A,B puts both sides on processors A and B instead
// (for a shared machine whose processors 0 and 1 are taken).
//
// Arguments: [rounds N] [shown|4k] (one part only).
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "BenchCommon.h"
#include "BenchMedia.h"
#include "BenchProcess.h"
#include "HeadlessDesktop.h"
#include "PacedPlayback.h"
#include "SdlDisplay.h"
#include "XvfbServer.h"
#include "windows.h"

namespace {

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 720;
constexpr int kClipSeconds = 8;
constexpr int kUhdSeconds = 20;

struct Share {
    bool ran = false;
    double cpuSeconds = 0;
    double seconds = 0;
    double xServerCpuSeconds = 0;
    long peakRssKb = 0;
    double Percent() const { return seconds > 0 ? 100.0 * cpuSeconds / seconds : 0; }
};

bool OnPath(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

bool HasGstElement(const char* element) {
    return std::system((std::string("gst-inspect-1.0 ") + element + " >/dev/null 2>&1").c_str()) == 0;
}

struct OursResult {
    bool ran = false;
    double cpuSeconds = 0;
    double seconds = 0;
    long packets = 0;
    long pictures = 0;
    long dropped = 0;
    double latencyMedianMs = 0;
    double latencyP99Ms = 0;
    long peakRssKb = 0;
};

// Our control in a child process of its own, shown through the SDL display
// or headless. Like the players' figures, CPU and wall time are the whole
// child's: its windows, the display's start and stop, the run.
OursResult RunOurs(const std::string& clip, bool shown, int maxSeconds) {
    return bench::InChild<OursResult>([&] {
        OursResult r;
        const auto start = std::chrono::steady_clock::now();
        HeadlessDesktop::SetScreenSize(kScreenWidth, kScreenHeight);
        HWND window = bench::MakeVideoWindow();
        if (shown && SdlDisplay::Start("bench_display") != 0) return r;
        const bench::PacedPlayback run = bench::PlayPaced(clip, window, maxSeconds);
        if (shown) SdlDisplay::Stop();
        DestroyWindow(window);
        r.ran = run.started && run.pictures > 0;
        r.cpuSeconds = bench::ProcessCpuSeconds();  // all of this child's
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        r.packets = run.packets;
        r.pictures = run.pictures;
        r.dropped = run.dropped;
        r.latencyMedianMs = run.latencyMedianMs;
        r.latencyP99Ms = run.latencyP99Ms;
        r.peakRssKb = bench::StatusKb("VmHWM:");
        return r;
    });
}

Share ShareOf(const OursResult& r) {
    Share s;
    s.ran = r.ran;
    s.cpuSeconds = r.cpuSeconds;
    s.seconds = r.seconds;
    s.peakRssKb = r.peakRssKb;
    return s;
}

Share RunCommand(const std::vector<std::string>& argv) {
    const bench::CommandRun run = bench::RunQuietly(argv);
    Share s;
    s.ran = run.succeeded;
    s.cpuSeconds = run.cpuSeconds;
    s.seconds = run.seconds;
    s.peakRssKb = run.peakRssKb;
    return s;
}

struct Player {
    std::string name;
    bool available;
    // One measured run on the clip; the X server's CPU is added by the caller.
    std::function<Share(const std::string& clip, bool h265)> run;
};

void RunShownComparison(int rounds, const std::string& h264, const std::string& h265, pid_t xServer) {
    const bool haveMpv = OnPath("mpv");
    const bool haveGst = OnPath("gst-launch-1.0") && HasGstElement("ximagesink") && HasGstElement("avdec_h264");
    if (!haveMpv) std::printf("mpv is not installed: the desktop player is skipped (apt-get install mpv)\n");
    if (!haveGst) std::printf("gst-launch-1.0 with ximagesink is not installed: the pipeline framework is skipped\n");
    const std::string scale = "scale=" + std::to_string(kScreenWidth) + ":" + std::to_string(kScreenHeight);
    std::vector<Player> players = {
        {"ours, headless", true, [](const std::string& clip, bool) { return ShareOf(RunOurs(clip, false, 60)); }},
        {"ours, shown (SDL display)", true,
         [](const std::string& clip, bool) { return ShareOf(RunOurs(clip, true, 60)); }},
        {"mpv --vo=x11 --hwdec=no", haveMpv,
         [](const std::string& clip, bool) {
             return RunCommand({"mpv", "--no-config", "--really-quiet", "--vo=x11", "--hwdec=no", "--no-audio",
                                "--no-osc", "--geometry=1280x720+0+0", "--no-keepaspect-window", clip});
         }},
        {"gst-launch-1.0 ... ximagesink", haveGst,
         [](const std::string& clip, bool isH265) {
             const std::string codec = isH265 ? "h265" : "h264";
             return RunCommand({"gst-launch-1.0", "-q", "filesrc", "location=" + clip, "!", "qtdemux", "!",
                                codec + "parse", "!", "avdec_" + codec, "!", "videoconvert", "!", "videoscale", "!",
                                "video/x-raw,width=1280,height=720", "!", "ximagesink"});
         }},
        {"ffmpeg -re, decode + scale", true,
         [scale](const std::string& clip, bool) {
             return RunCommand({"ffmpeg", "-nostdin", "-hide_banner", "-re", "-i", clip, "-vf",
                                scale + ":flags=bilinear", "-pix_fmt", "bgra", "-f", "null", "-"});
         }},
    };
    for (int codec = 0; codec < 2; ++codec) {
        const bool isH265 = codec == 1;
        const std::string& clip = isH265 ? h265 : h264;
        std::map<std::string, std::vector<Share>> results;
        std::vector<double> shownOverPlayer;
        // Alternating rounds, so load that comes and goes on a shared machine
        // falls on every side alike.
        for (int round = 0; round < rounds; ++round) {
            std::map<std::string, Share> thisRound;
            for (const Player& player : players) {
                if (!player.available) continue;
                const double xBefore = bench::ProcessCpuSecondsOf(xServer);
                Share s = player.run(clip, isH265);
                s.xServerCpuSeconds = bench::ProcessCpuSecondsOf(xServer) - xBefore;
                results[player.name].push_back(s);
                thisRound[player.name] = s;
            }
            const Share& shown = thisRound["ours, shown (SDL display)"];
            const Share& mpv = thisRound["mpv --vo=x11 --hwdec=no"];
            if (shown.ran && mpv.ran && mpv.Percent() > 0) shownOverPlayer.push_back(shown.Percent() / mpv.Percent());
        }
        std::printf("%s, %d s 1080p25 into 1280x720 under Xvfb, share of one core over %d alternating rounds:\n",
                    isH265 ? "H.265" : "H.264", kClipSeconds, rounds);
        std::map<std::string, double> medians;
        for (const Player& player : players) {
            if (!player.available) continue;
            std::vector<double> percents, xPercents, peaksMiB;
            for (const Share& s : results[player.name]) {
                if (!s.ran) continue;
                percents.push_back(s.Percent());
                peaksMiB.push_back(s.peakRssKb / 1024.0);
                xPercents.push_back(s.seconds > 0 ? 100.0 * s.xServerCpuSeconds / s.seconds : 0);
            }
            if (percents.empty()) {
                std::printf("  %-32s failed\n", player.name.c_str());
                continue;
            }
            medians[player.name] = bench::MedianOf(percents);
            const bool oursShown = player.name == "ours, shown (SDL display)";
            std::printf("  %-32s %5.1f %% (%.1f-%.1f), X server %4.1f %%, peak memory %.0f MiB%s\n",
                        player.name.c_str(), bench::MedianOf(percents),
                        *std::min_element(percents.begin(), percents.end()),
                        *std::max_element(percents.begin(), percents.end()), bench::MedianOf(xPercents),
                        bench::MedianOf(peaksMiB), oursShown ? " (goal <= 110)" : "");
        }
        const char* codecName = isH265 ? "H.265" : "H.264";
        if (!shownOverPlayer.empty())
            std::printf(
                "  %s ours shown / mpv: ratio %.3f (median of per-round ratios, range %.3f-%.3f; goal <= 0.8)\n",
                codecName, bench::MedianOf(shownOverPlayer),
                *std::min_element(shownOverPlayer.begin(), shownOverPlayer.end()),
                *std::max_element(shownOverPlayer.begin(), shownOverPlayer.end()));
        const double shown = medians["ours, shown (SDL display)"];
        for (const char* peer : {"gst-launch-1.0 ... ximagesink", "ffmpeg -re, decode + scale"})
            if (medians.count(peer) && medians[peer] > 0)
                std::printf("  %s ours shown / %s: ratio %.3f\n", codecName, peer, shown / medians[peer]);
        std::fflush(stdout);
    }
}

// The two processors of the 4K rows: QUILLET_BENCH_CORES as "A,B", else 0 and 1.
std::pair<int, int> UhdCores() {
    const char* text = std::getenv("QUILLET_BENCH_CORES");
    int first = 0, second = 1;
    if (text && std::sscanf(text, "%d,%d", &first, &second) == 2 && first >= 0 && second >= 0 &&
        first < CPU_SETSIZE && second < CPU_SETSIZE)
        return {first, second};
    return {0, 1};
}

// Our control on the two processors, in a child of its own, headless into a
// 1280x720 window.
OursResult RunOursOnTwo(const std::string& clip) {
    return bench::InChild<OursResult>([&] {
        const auto [first, second] = UhdCores();
        cpu_set_t two;
        CPU_ZERO(&two);
        CPU_SET(first, &two);
        CPU_SET(second, &two);
        sched_setaffinity(0, sizeof(two), &two);  // before any thread exists, so all inherit it
        return RunOurs(clip, false, kUhdSeconds * 3);
    });
}

// Alternating rounds of ours and the two ffmpeg peers (decoding alone, and
// decoding and scaling to the window's size), all on processors 0 and 1 with
// two decoding threads; medians of the per-round ratios.
void RunUhd(const std::string& clip, int rounds) {
    const std::string scale = "scale=" + std::to_string(kScreenWidth) + ":" + std::to_string(kScreenHeight);
    const auto [first, second] = UhdCores();
    const std::string cores = std::to_string(first) + "," + std::to_string(second);
    const std::vector<std::string> ffmpeg = {"taskset", "-c", cores, "ffmpeg", "-nostdin", "-hide_banner",
                                             "-re", "-threads", "2", "-i", clip};
    std::vector<std::string> decodeOnly = ffmpeg, decodeScale = ffmpeg;
    for (const char* arg : {"-f", "null", "-"})
        decodeOnly.push_back(arg);
    for (const std::string& arg : {std::string("-vf"), scale, std::string("-f"), std::string("null"), std::string("-")})
        decodeScale.push_back(arg);
    std::printf("4K: %d s 3840x2160 25 fps H.265 at 12 Mbit/s into a 1280x720 window, processors %s only (%s), "
                "%d alternating rounds\n",
                kUhdSeconds, cores.c_str(), clip.c_str(), rounds);
    std::vector<double> oursPercents, overDecode, overScale, medians, p99s;
    long worstDropped = 0;
    int cleanRounds = 0;
    for (int round = 0; round < rounds; ++round) {
        const OursResult ours = RunOursOnTwo(clip);
        const Share alone = RunCommand(decodeOnly);
        const Share scaled = RunCommand(decodeScale);
        if (!ours.ran) {
            std::printf("  round %d: ours failed\n", round + 1);
            continue;
        }
        const double oursPercent = 100.0 * ours.cpuSeconds / ours.seconds;
        std::printf(
            "  round %d: ours %.1f %% of a core (%.1f s wall), %ld of %ld pictures, %ld dropped, packet -> present "
            "median %.1f ms, p99 %.1f ms; ffmpeg decode %.1f %%, decode+scale %.1f %% (load %s)\n",
            round + 1, oursPercent, ours.seconds, ours.pictures, ours.packets, ours.dropped, ours.latencyMedianMs,
            ours.latencyP99Ms, alone.Percent(), scaled.Percent(), bench::LoadAverage().c_str());
        std::fflush(stdout);
        oursPercents.push_back(oursPercent);
        medians.push_back(ours.latencyMedianMs);
        p99s.push_back(ours.latencyP99Ms);
        worstDropped = std::max(worstDropped, ours.dropped);
        if (ours.dropped == 0) ++cleanRounds;
        if (alone.ran && alone.Percent() > 0) overDecode.push_back(oursPercent / alone.Percent());
        if (scaled.ran && scaled.Percent() > 0) overScale.push_back(oursPercent / scaled.Percent());
    }
    if (oursPercents.empty()) return;
    std::printf("  ours: %.1f %% of a core (median), %d of %zu rounds without a dropped picture (worst %ld; goal all), "
                "packet -> present median %.1f ms, p99 %.1f ms\n",
                bench::MedianOf(oursPercents), cleanRounds, oursPercents.size(), worstDropped,
                bench::MedianOf(medians), bench::MedianOf(p99s));
    if (!overScale.empty())
        std::printf("  4K CPU ours / ffmpeg -re -threads 2 decode+scale: ratio %.3f (goal <= 0.9)\n",
                    bench::MedianOf(overScale));
    if (!overDecode.empty())
        std::printf("  4K CPU ours / ffmpeg -re -threads 2 decode alone: ratio %.3f (goal <= 1.15)\n",
                    bench::MedianOf(overDecode));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const bench::BenchOptions options = bench::ParseOptions(argc, argv, 3);
    const std::string& only = options.only;
    const std::string dir = bench::MediaFolder(QUILLET_BINARY_DIR);
    const std::string h264 = dir + "/display_1080p25_8s_h264.mp4", h265 = dir + "/display_1080p25_8s_h265.mp4";
    const std::string uhd = dir + "/display_2160p25_20s_h265.mp4";
    const std::string x265 = "-c:v libx265 -preset ultrafast -x265-params log-level=error:bframes=0";
    if (only != "4k" && (!bench::MakeBusyClip(h264, "1920x1080", kClipSeconds,
                                   "-c:v libx264 -preset veryfast -bf 0 -b:v 4M -maxrate 4M -bufsize 8M") ||
                         !bench::MakeBusyClip(h265, "1920x1080", kClipSeconds, x265 + " -b:v 4M -maxrate 4M -bufsize 8M"))) {
        std::printf("could not generate the 1080p clips\n");
        return 1;
    }
    if (only != "shown" && !bench::MakeBusyClip(uhd, "3840x2160", kUhdSeconds, x265 + " -b:v 12M -maxrate 12M -bufsize 24M")) {
        std::printf("could not generate the 4K clip\n");
        return 1;
    }

    if (only != "4k") {
        testsupport::XvfbServer server;
        std::string why;
        if (!server.Start(why, std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24")) {
            std::printf("Xvfb cannot start (%s): the shown comparison is skipped\n", why.c_str());
        } else {
            setenv("DISPLAY", server.Display().c_str(), 1);
            RunShownComparison(options.rounds, h264, h265, server.Pid());
            unsetenv("DISPLAY");
        }
    }
    if (only != "shown") RunUhd(uhd, options.rounds);
    return 0;
}
