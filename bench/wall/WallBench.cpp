// A wall of views on one 1920x1080 screen: 16 views of 1080p25 H.264 in
// 480x270 tiles, 25 views of 720p25 in 384x216 tiles, and the walls a
// security console shows: sub-streams of 704x576 (D1) H.264 25 fps, 36 views
// in 6x6 and 64 in 8x8, with the scaling curve of the 8x8 wall (1, 4, 16, 36
// and 64 of its tiles playing) so the cost per view is seen to stay flat.
// Each view plays a different stretch of a generated clip, paced by the
// container's views (each control made by class id through a registry root
// in the build folder and driven through IDispatch, playing with its URL
// adapter). Prints every view's presented frame rate and longest stall (for
// the walls above 25 views the views short of the goal, counted), the whole
// run's CPU time against as many paced single-threaded ffmpeg
// decode-and-scale processes on the same clips run side by side, and the
// peak resident memory per view.
//
// Arguments: [SECONDS] (default 60) [16|25|36|64|curve] (default all).
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "IViewWall.h"
#include "d3d9_testhooks.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMaxViews = 64;
constexpr int kListedViews = 25;  // walls up to this size list every view
constexpr int kClipStride = 1;  // seconds between the views' stretches (a key frame each second)

struct WallCase {
    int cols, rows, clipWidth, clipHeight;
    const char* bitrate;
    int playing = 0;  // views of the grid that play (the first ones); 0: all
    double cpuGoal = 1.10;
    double memoryGoalMiB = 0;  // per view; 0: none

    int Views() const { return playing > 0 ? playing : cols * rows; }
};

struct WallResult {
    bool ok = false;
    int views = 0;
    double fps[kMaxViews] = {};
    double stallMs[kMaxViews] = {};
    long presented[kMaxViews] = {};
    double cpuSeconds = 0, wallSeconds = 0;
    long baseRssKb = 0, peakRssKb = 0;
    long idleWallRssKb = 0;  // with every view made, before any plays
};

// Per presenting window: presents and their spacing. Written on the decode
// threads through the present observer, read on the wall's thread after the
// run; m_lock guards m_windows.
class PresentLog {
public:
    struct Stats {
        long count = 0;
        Clock::time_point first, last;
        Clock::duration longestGap{};
    };
    static void Observe(HWND window, void* context) { static_cast<PresentLog*>(context)->Add(window); }
    void Add(HWND window) {
        const Clock::time_point now = Clock::now();
        std::lock_guard<std::mutex> lock(m_lock);
        Stats& s = m_windows[window];
        if (s.count++ == 0)
            s.first = now;
        else
            s.longestGap = std::max(s.longestGap, now - s.last);
        s.last = now;
    }
    std::map<HWND, Stats> Take() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_windows;
    }

private:
    std::mutex m_lock;
    std::map<HWND, Stats> m_windows;
};

class EndCounter : public HostedViewEventCallback {
public:
    void OnEventAction(int, long eventType, long, const std::string&) override {
        ends += eventType == 2;
        failures += eventType == 0;
    }
    int ends = 0, failures = 0;
};

bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

// One long moving, noisy clip per size (like a busy camera), cut into a
// stretch per view starting a second apart; generated once per build folder.
std::vector<std::string> MakeClips(const WallCase& c, int seconds) {
    const std::string dir = std::string(QUILLET_BINARY_DIR) + "/bench-media";
    mkdir(dir.c_str(), 0755);
    const int views = c.Views();
    const int clipSeconds = seconds + 2;
    const std::string size = std::to_string(c.clipWidth) + "x" + std::to_string(c.clipHeight);
    const std::string base = dir + "/wall_" + size + "_" + std::to_string(clipSeconds + views * kClipStride) + "s.mp4";
    if (!Exists(base)) {
        std::printf("generating %s (once per build folder)\n", base.c_str());
        std::fflush(stdout);
        if (!Run("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=" + size +
                 ":rate=25,noise=alls=12:allf=t -t " + std::to_string(clipSeconds + views * kClipStride) +
                 " -c:v libx264 -preset veryfast -bf 0 -b:v " + c.bitrate + " -maxrate " + c.bitrate +
                 " -bufsize 8M -g 25 -pix_fmt yuv420p '" + base + ".part.mp4' && mv '" + base + ".part.mp4' '" + base +
                 "'"))
            return {};
    }
    std::vector<std::string> clips;
    for (int v = 0; v < views; ++v) {
        const std::string clip = dir + "/wall_" + size + "_" + std::to_string(clipSeconds) + "s_from" +
                                 std::to_string(v * kClipStride) + ".mp4";
        if (!Exists(clip) &&
            !Run("ffmpeg -nostdin -hide_banner -loglevel error -y -ss " + std::to_string(v * kClipStride) + " -i '" +
                 base + "' -t " + std::to_string(clipSeconds) + " -c copy '" + clip + ".part.mp4' && mv '" + clip +
                 ".part.mp4' '" + clip + "'"))
            return {};
        clips.push_back(clip);
    }
    return clips;
}

// Our side, in a child process of its own: every view plays its clip to the end.
WallResult RunWall(const WallCase& c, const std::vector<std::string>& clips, int seconds) {
    WallResult r;
    r.views = c.Views();
    EndCounter events;
    PresentLog presents;
    ViewWallOptions options;
    options.cols = c.cols;
    options.rows = c.rows;
    options.width = 1920;
    options.height = 1080;
    r.baseRssKb = bench::StatusKb("VmRSS:");
    const double cpuBefore = bench::ProcessCpuSeconds();
    IViewWall* wall = IViewWall::Create(options, &events);
    if (!wall) return r;
    wall->PumpUntil([] { return false; }, 500);
    r.idleWallRssKb = bench::StatusKb("VmRSS:");
    D3d9Test_SetPresentObserver(&PresentLog::Observe, &presents);
    const Clock::time_point start = Clock::now();
    std::string result, error;
    for (int v = 1; v <= r.views; ++v) {
        wall->View(v)->Invoke("PushParameter", {"url", clips[static_cast<size_t>(v - 1)]}, &result, &error);
        wall->View(v)->Invoke("PlayVod", {}, &result, &error);
    }
    const bool ended = wall->PumpUntil([&] { return events.ends + events.failures >= r.views; },
                                       static_cast<unsigned>(seconds + 60) * 1000);
    r.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    D3d9Test_SetPresentObserver(nullptr, nullptr);
    const std::map<HWND, PresentLog::Stats> stats = presents.Take();
    for (const auto& [window, s] : stats) {
        int view = 0;
        for (HWND w = window; w && !view; w = GetParent(w))
            for (int v = 1; v <= r.views && !view; ++v)
                if (wall->View(v)->Window() == w) view = v;
        if (!view || s.count < 2) continue;
        const double span = std::chrono::duration<double>(s.last - s.first).count();
        r.presented[view - 1] += s.count;
        r.fps[view - 1] = span > 0 ? (s.count - 1) / span : 0;
        r.stallMs[view - 1] = std::chrono::duration<double, std::milli>(s.longestGap).count();
    }
    r.peakRssKb = bench::StatusKb("VmHWM:");
    IViewWall::Destroy(wall);
    r.cpuSeconds = bench::ProcessCpuSeconds() - cpuBefore;
    r.ok = ended && events.failures == 0;
    return r;
}

struct CaseFigures {
    int views = 0;
    double oursCpuPerView = 0, peerCpuPerView = 0;  // CPU seconds per view and minute of video
    double oursMiBPerView = 0, peerMiBPerView = 0;
    double playingMiBPerView = 0;  // over the idle wall: what playing adds per view
};

CaseFigures RunCase(const WallCase& c, int seconds) {
    CaseFigures figures;
    const int views = c.Views();
    const int tileW = 1920 / c.cols, tileH = 1080 / c.rows;
    const std::vector<std::string> clips = MakeClips(c, seconds);
    if (clips.empty()) {
        std::printf("could not generate the clips\n");
        return figures;
    }
    std::printf("== %d views of %dx%d H.264 25 fps in %dx%d tiles of a %dx%d grid, %d s each (load %s)\n", views,
                c.clipWidth, c.clipHeight, tileW, tileH, c.cols, c.rows, seconds + 2, bench::LoadAverage().c_str());
    std::fflush(stdout);
    const WallResult ours = bench::InChild<WallResult>([&] { return RunWall(c, clips, seconds); });
    std::vector<std::vector<std::string>> peers;
    const std::string scale = "scale=" + std::to_string(tileW) + ":" + std::to_string(tileH);
    for (const std::string& clip : clips)
        peers.push_back({"ffmpeg", "-nostdin", "-hide_banner", "-re", "-threads", "1", "-filter_threads", "1", "-i",
                         clip, "-vf", scale, "-pix_fmt", "bgra", "-f", "null", "-"});
    const std::vector<bench::CommandRun> peerRuns = bench::RunQuietlyTogether(peers);
    double peerCpu = 0, peerWall = 0;
    long peerRss = 0;
    bool peersOk = true;
    for (const bench::CommandRun& run : peerRuns) {
        peerCpu += run.cpuSeconds;
        peerWall = std::max(peerWall, run.seconds);
        peerRss += run.peakRssKb;
        peersOk = peersOk && run.succeeded;
    }

    double worstFps = 1e9, worstStall = 0;
    int shortViews = 0;
    for (int v = 0; v < views; ++v) {
        if (views <= kListedViews)
            std::printf("  view %2d: %6.2f fps presented (%ld pictures), longest stall %6.1f ms\n", v + 1, ours.fps[v],
                        ours.presented[v], ours.stallMs[v]);
        worstFps = std::min(worstFps, ours.fps[v]);
        worstStall = std::max(worstStall, ours.stallMs[v]);
        shortViews += ours.fps[v] < 24.9 || ours.stallMs[v] > 200;
    }
    std::printf("  slowest view %.2f fps (goal >= 24.9), longest stall %.1f ms (goal <= 200); "
                "%d of %d views short of either goal%s\n",
                worstFps, worstStall, shortViews, views, ours.ok ? "" : "  [not every view reached its end]");
    figures.views = views;
    figures.oursMiBPerView = (ours.peakRssKb - ours.baseRssKb) / 1024.0 / views;
    figures.playingMiBPerView = (ours.peakRssKb - ours.idleWallRssKb) / 1024.0 / views;
    figures.peerMiBPerView = peerRss / 1024.0 / views;
    const double minutes = (seconds + 2) / 60.0;
    figures.oursCpuPerView = ours.cpuSeconds / views / minutes;
    figures.peerCpuPerView = peerCpu / views / minutes;
    std::printf(
        "  peak memory: %.1f MiB per view%s (%ld KiB whole process, %ld KiB before the views, %ld KiB with the "
        "wall made and idle: %.1f MiB per playing view over it); ffmpeg %.1f MiB per process\n",
        figures.oursMiBPerView,
        c.memoryGoalMiB > 0 ? (" (goal <= " + std::to_string(static_cast<int>(c.memoryGoalMiB)) + ")").c_str() : "",
        ours.peakRssKb, ours.baseRssKb, ours.idleWallRssKb, figures.playingMiBPerView, figures.peerMiBPerView);
    std::printf("  CPU: ours %.1f s in %.1f s, %d paced ffmpeg -threads 1 -filter_threads 1 %.1f s in %.1f s%s\n",
                ours.cpuSeconds, ours.wallSeconds, views, peerCpu, peerWall, peersOk ? "" : "  [an ffmpeg failed]");
    std::printf("  wall %d views %dp CPU ours/ffmpeg ratio %.3f (goal <= %.2f)\n", views, c.clipHeight,
                peerCpu > 0 ? ours.cpuSeconds / peerCpu : 0.0, c.cpuGoal);
    std::fflush(stdout);
    return figures;
}

// The console's sub-stream: D1 at a recorder's multi-view bit rate.
WallCase ConsoleWall(int cols, int rows, int playing = 0) {
    WallCase c{cols, rows, 704, 576, "768k"};
    c.playing = playing;
    c.cpuGoal = 0.75;
    c.memoryGoalMiB = 10;
    return c;
}

// The 8x8 console wall with 1 to 64 of its tiles playing: CPU and memory per
// view should stay flat as views are added.
void RunCurve(int seconds) {
    std::vector<CaseFigures> curve;
    for (int playing : {1, 4, 16, 36, 64})
        curve.push_back(RunCase(ConsoleWall(8, 8, playing), seconds));
    std::printf("== scaling curve, 704x576 views in the 8x8 grid's 240x135 tiles\n");
    for (const CaseFigures& f : curve)
        std::printf("  curve %2d views: CPU %.2f s per view-minute (ffmpeg %.2f, ratio %.3f), memory %.1f MiB per "
                    "playing view over the idle 8x8 wall (ffmpeg %.1f per process)\n",
                    f.views, f.oursCpuPerView, f.peerCpuPerView,
                    f.peerCpuPerView > 0 ? f.oursCpuPerView / f.peerCpuPerView : 0.0, f.playingMiBPerView,
                    f.peerMiBPerView);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QUILLET_REGISTRY_ROOT", QUILLET_BINARY_DIR "/registry", 1);
    if (!Run(QUILLET_BINARY_DIR "/bin/regsvr /s " QUILLET_BINARY_DIR "/lib/libquillet.so")) {
        std::printf("could not register the control\n");
        return 1;
    }
    const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
    const std::string only = argc > 2 ? argv[2] : "";
    if (only.empty() || only == "16") RunCase(WallCase{4, 4, 1920, 1080, "4M"}, seconds);
    if (only.empty() || only == "25") RunCase(WallCase{5, 5, 1280, 720, "2M"}, seconds);
    if (only.empty() || only == "36") RunCase(ConsoleWall(6, 6), seconds);
    if (only.empty() || only == "64") RunCase(ConsoleWall(8, 8), seconds);
    if (only.empty() || only == "curve") RunCurve(seconds);
    return 0;
}
