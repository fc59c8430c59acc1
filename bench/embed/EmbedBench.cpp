// What embedding costs a host, measured side by side in one run under one
// Xvfb server (1280x800):
//
// - cpu: four views of a 10 s 1080p25 clip in the GTK example (960x600
//   window, the views in native X windows of GTK, the main loop GLib's)
//   against the same four views in quillet-host --display (a 2x2 grid of
//   views of the size GTK gave the example's, read from the X server; our
//   own loop and SDL window); alternating rounds, each process's
//   whole CPU time from its start to its exit after the four runs ended (the
//   X server's is shown apart). Goal: ratio <= 1.05.
// - pictures: four offscreen views of the same clip in this process, driven
//   by a poll() loop on the wakeup descriptor; every picture the host is
//   handed is counted against the clip's pictures (dropped = the rest).
// - latency: a notice posted from a worker thread, as the player threads
//   post theirs, until its handler runs on the host's thread through the
//   wakeup descriptor and quillet_dispatch, against the bare wakeup of an
//   eventfd the worker writes (the floor any main loop pays). Goal: median
//   below 2 ms.
// - idle: the GTK example with four idle views (its text field's cursor
//   not blinking), its CPU over 20 s. Goal: below 0.1 % of a core.
//
// Arguments: [rounds N] [cpu|pictures|latency|idle] (one part only).
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <quillet/quillet_embed.h>

#include "BenchCommon.h"
#include "BenchMedia.h"
#include "BenchProcess.h"
#include "TestSupport.h"
#include "XvfbServer.h"
#include "windows.h"

namespace {

constexpr int kClipSeconds = 10;
constexpr int kClipPictures = kClipSeconds * 25;
constexpr int kViews = 4;
// Long enough for the clock-tick CPU counts (10 ms) to resolve 0.05 %.
constexpr double kIdleSeconds = 20;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Registers the built control into a registry root of the benchmark's own.
bool RegisterControl(const std::string& root) {
    setenv("QUILLET_REGISTRY_ROOT", root.c_str(), 1);
    return bench::RunQuietly({QUILLET_BINARY_DIR "/bin/regsvr", "/s", QUILLET_BINARY_DIR "/lib/libquillet.so"})
        .succeeded;
}

std::string HostScript(const std::string& clip) {
    std::ostringstream script;
    for (int view = 1; view <= kViews; ++view)
        script << view << " PushParameter url \"" << clip << "\"\n" << view << " PlayVod\n";
    for (int view = 1; view <= kViews; ++view)
        script << "wait " << view << " event 2 60s\n";
    script << "quit\n";
    return script.str();
}

struct Run {
    bool ran = false;
    double cpuSeconds = 0;
    double xServerCpuSeconds = 0;
    double seconds = 0;
};

Run Measure(const std::vector<std::string>& argv, pid_t xServer) {
    const double xBefore = bench::ProcessCpuSecondsOf(xServer);
    const bench::CommandRun run = bench::RunQuietly(argv);
    Run r;
    r.ran = run.succeeded;
    r.cpuSeconds = run.cpuSeconds;
    r.seconds = run.seconds;
    r.xServerCpuSeconds = bench::ProcessCpuSecondsOf(xServer) - xBefore;
    return r;
}

// The text the GTK example printed so far.
std::string ExampleLog(const std::string& log) {
    std::ifstream in(log);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Starts the GTK example (--events, no run) and waits until it printed its
// views' X windows; false when it did not within 30 s.
bool StartGtkExample(std::unique_ptr<testsupport::ChildProcess>& example, const std::string& log) {
    std::remove(log.c_str());
    example = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{QUILLET_BINARY_DIR "/bin/quillet-gtk-example", "--events"}, log);
    const Clock::time_point start = Clock::now();
    auto ready = [&] { return ExampleLog(log).find("view 4 0x") != std::string::npos; };
    while (!ready() && example->Running() && SecondsSince(start) < 30)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return ready();
}

void StopGtkExample(testsupport::ChildProcess& example) {
    example.Signal(SIGTERM);
    example.Wait();
}

// The size GTK gives the example's first view, once it has held for 300 ms
// (GTK allocates after the window shows); false when it cannot be read.
bool GtkViewSize(const std::string& scratch, const std::string& display, int& width, int& height) {
    const std::string log = scratch + "/size.log";
    std::unique_ptr<testsupport::ChildProcess> example;
    if (!StartGtkExample(example, log)) return false;
    const std::string text = ExampleLog(log);
    const Window view = std::strtoul(text.c_str() + text.find("view 1 0x") + 7, nullptr, 16);
    Display* x = XOpenDisplay(display.c_str());
    bool read = false;
    if (x) {
        unsigned int last[2] = {0, 0};
        for (int same = 0, tries = 0; same < 3 && tries < 100; ++tries) {
            Window root;
            int px, py;
            unsigned int w, h, border, depth;
            if (!XGetGeometry(x, view, &root, &px, &py, &w, &h, &border, &depth)) break;
            same = w == last[0] && h == last[1] ? same + 1 : 0;
            last[0] = w;
            last[1] = h;
            read = same == 3;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        XCloseDisplay(x);
        width = static_cast<int>(last[0]);
        height = static_cast<int>(last[1]);
    }
    StopGtkExample(*example);
    return read;
}

void RunCpuComparison(int rounds, const std::string& clip, const std::string& scratch,
                      const testsupport::XvfbServer& xvfb) {
    // quillet-host's views get the size of the GTK example's: the cost of
    // scaling depends on it (widths off a multiple of 16 scale slower).
    int viewWidth = 0, viewHeight = 0;
    if (!GtkViewSize(scratch, xvfb.Display(), viewWidth, viewHeight)) {
        std::printf("cpu: the size of the GTK example's views cannot be read\n");
        return;
    }
    const std::string wallSize = std::to_string(2 * viewWidth) + "x" + std::to_string(2 * viewHeight);
    const std::string script = scratch + "/four-views.qhs";
    std::ofstream(script) << HostScript(clip);
    const pid_t xServer = xvfb.Pid();
    std::vector<double> gtk, host, gtkX, hostX, ratios;
    for (int round = 0; round < rounds; ++round) {
        const Run a = Measure({QUILLET_BINARY_DIR "/bin/quillet-gtk-example", "--url", clip, "--play", "--quit-at-end"},
                              xServer);
        const Run b = Measure({QUILLET_BINARY_DIR "/bin/quillet-host", "--grid", "2x2", "--size", wallSize,
                               "--display", script},
                              xServer);
        if (!a.ran || !b.ran) {
            std::printf("round %d: a run failed (GTK example %s, quillet-host %s)\n", round + 1, a.ran ? "ok" : "failed",
                        b.ran ? "ok" : "failed");
            continue;
        }
        gtk.push_back(a.cpuSeconds);
        host.push_back(b.cpuSeconds);
        gtkX.push_back(a.xServerCpuSeconds);
        hostX.push_back(b.xServerCpuSeconds);
        ratios.push_back(a.cpuSeconds / b.cpuSeconds);
        std::printf("round %d: GTK example %.2f s CPU in %.1f s, quillet-host %.2f s CPU in %.1f s\n", round + 1,
                    a.cpuSeconds, a.seconds, b.cpuSeconds, b.seconds);
    }
    if (ratios.empty()) return;
    std::printf("four %dx%d views of %d s 1080p25, CPU seconds per process (median of %zu rounds): GTK example "
                "%.2f (X server %.2f), quillet-host --display %.2f (X server %.2f)\n",
                viewWidth, viewHeight, kClipSeconds, ratios.size(), bench::MedianOf(gtk), bench::MedianOf(gtkX), bench::MedianOf(host),
                bench::MedianOf(hostX));
    std::printf("embed cpu: GTK example over quillet-host --display ratio %.3f (goal <= 1.05)\n",
                bench::MedianOf(ratios));
}

struct PictureCount {
    int pictures = 0;
    bool started = false, ended = false;
};

void CountPicture(void* user, const unsigned char*, int, int, int, int, int, int, int) {
    auto* count = static_cast<PictureCount*>(user);
    if (count->started && !count->ended) ++count->pictures;
}

void NoteEvent(void* user, long type, long, const char*) {
    auto* count = static_cast<PictureCount*>(user);
    if (type == 1) count->started = true;
    if (type == 0 || type == 2) count->ended = true;
}

void RunPictures(const std::string& clip) {
    PictureCount counts[kViews];
    quillet_view* views[kViews] = {};
    for (int i = 0; i < kViews; ++i) {
        views[i] = quillet_view_create_offscreen(480, 270, CountPicture, &counts[i]);
        if (!views[i]) {
            std::printf("pictures: no offscreen view (%s)\n", quillet_last_error());
            return;
        }
        quillet_view_set_event_callback(views[i], NoteEvent, &counts[i]);
        const char* args[] = {"url", clip.c_str()};
        quillet_view_call(views[i], "PushParameter", 2, args, nullptr);
        quillet_view_call(views[i], "PlayVod", 0, nullptr, nullptr);
    }
    pollfd wakeup{quillet_wakeup_fd(), POLLIN, 0};
    const Clock::time_point start = Clock::now();
    auto allEnded = [&] {
        for (const PictureCount& c : counts)
            if (!c.ended) return false;
        return true;
    };
    while (!allEnded() && SecondsSince(start) < 4 * kClipSeconds) {
        poll(&wakeup, 1, 1000);
        quillet_dispatch();
    }
    int handed = 0;
    for (int i = 0; i < kViews; ++i) {
        handed += counts[i].pictures;
        quillet_view_destroy(views[i]);
    }
    const int expected = kViews * kClipPictures;
    std::printf("embed pictures: four offscreen views of %d s 1080p25, %d of %d pictures handed to the host, "
                "dropped %d, ratio %.3f against the clip\n",
                kClipSeconds, handed, expected, expected > handed ? expected - handed : 0,
                static_cast<double>(handed) / expected);
}

// The notice's handler: when the last posted notice arrived.
std::atomic<long long> g_handledNs{0};

LRESULT CALLBACK NoticeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) {
        g_handledNs = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

long long NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Samples of `post` (on a worker thread) until `received` is seen on this
// thread, waiting in poll() on `fd` and running `dispatch` when it wakes.
template <typename Post, typename Dispatch>
std::vector<double> Latencies(int samples, int fd, Post post, Dispatch dispatch, const std::atomic<long long>& received) {
    std::vector<double> ms;
    for (int i = 0; i < samples; ++i) {
        const long long before = received.load();
        std::atomic<long long> postedNs{0};
        std::thread worker([&] {
            std::this_thread::sleep_for(std::chrono::microseconds(500 + 37 * (i % 50)));
            postedNs = NowNs();
            post();
        });
        pollfd wakeup{fd, POLLIN, 0};
        while (received.load() == before) {
            poll(&wakeup, 1, 1000);
            dispatch();
        }
        worker.join();
        ms.push_back((received.load() - postedNs.load()) / 1e6);
    }
    return ms;
}

void RunLatency() {
    const WNDCLASSEXW notice{sizeof(WNDCLASSEXW), 0, NoticeProc, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                             u"EmbedBenchNotice", nullptr};
    RegisterClassExW(&notice);
    const int fd = quillet_wakeup_fd();
    HWND window = CreateWindowExW(0, u"EmbedBenchNotice", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (fd < 0 || !window) {
        std::printf("latency: no wakeup descriptor or window\n");
        return;
    }
    quillet_dispatch();
    const std::vector<double> ours =
        Latencies(500, fd, [&] { PostMessageW(window, WM_APP, 0, 0); }, [] { quillet_dispatch(); }, g_handledNs);
    DestroyWindow(window);
    quillet_dispatch();

    const int event = eventfd(0, EFD_NONBLOCK);
    std::atomic<long long> woken{0};
    const std::vector<double> bare = Latencies(
        500, event,
        [&] {
            const uint64_t one = 1;
            if (write(event, &one, sizeof(one)) != sizeof(one)) std::abort();
        },
        [&] {
            uint64_t value = 0;
            if (read(event, &value, sizeof(value)) == sizeof(value)) woken = NowNs();
        },
        woken);
    close(event);
    const double oursMs = bench::MedianOf(ours), bareMs = bench::MedianOf(bare);
    std::printf("embed latency: notice from a worker thread to its handler through the wakeup descriptor, median "
                "%.3f ms (goal < 2 ms); bare eventfd wakeup %.3f ms; ratio %.2f against the bare wakeup\n",
                oursMs, bareMs, bareMs > 0 ? oursMs / bareMs : 0);
}

// GTK settings of the idle run: the text field's cursor does not blink, so
// what is measured is the views' cost, not GTK's own ticks.
void WriteQuietGtkSettings(const std::string& configHome) {
    mkdir(configHome.c_str(), 0755);
    mkdir((configHome + "/gtk-3.0").c_str(), 0755);
    std::ofstream(configHome + "/gtk-3.0/settings.ini") << "[Settings]\ngtk-cursor-blink=false\n";
}

void RunIdle(const std::string& scratch) {
    WriteQuietGtkSettings(scratch + "/idle-config");
    setenv("XDG_CONFIG_HOME", (scratch + "/idle-config").c_str(), 1);
    std::unique_ptr<testsupport::ChildProcess> example;
    if (!StartGtkExample(example, scratch + "/idle.log")) {
        std::printf("idle: the GTK example did not start\n");
        unsetenv("XDG_CONFIG_HOME");
        return;
    }
    // Let the start's own work settle, then measure.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double before = bench::ProcessCpuSecondsOf(example->Pid());
    const Clock::time_point from = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(kIdleSeconds));
    const double share = 100.0 * (bench::ProcessCpuSecondsOf(example->Pid()) - before) / SecondsSince(from);
    std::printf("embed idle: the GTK example with four idle views, %.3f %% of a core over %.0f s, ratio %.2f "
                "against the goal of 0.1 %%\n",
                share, kIdleSeconds, share / 0.1);
    StopGtkExample(*example);
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace

int main(int argc, char** argv) {
    const bench::BenchOptions options = bench::ParseOptions(argc, argv, 2);
    const std::string media = bench::MediaFolder(QUILLET_BINARY_DIR);
    const std::string clip = media + "/embed-busy-1080p-10s.mp4";
    if (!bench::MakeBusyClip(clip, "1920x1080", kClipSeconds,
                             "-c:v libx264 -preset veryfast -bf 0 -b:v 4M -maxrate 4M -bufsize 8M")) {
        std::printf("bench_embed: ffmpeg could not make the clip\n");
        return 1;
    }
    if (!RegisterControl(media + "/embed-registry")) {
        std::printf("bench_embed: regsvr failed\n");
        return 1;
    }
    testsupport::XvfbServer xvfb;
    std::string why;
    if (!xvfb.Start(why, "1280x800x24")) {
        std::printf("bench_embed: no Xvfb (%s)\n", why.c_str());
        return 1;
    }
    setenv("DISPLAY", xvfb.Display().c_str(), 1);
    const std::string& only = options.only;
    if (only.empty() || only == "cpu") RunCpuComparison(options.rounds, clip, media, xvfb);
    if (only.empty() || only == "idle") RunIdle(media);
    // The in-process parts last: they make this process the library's host.
    if (only.empty() || only == "latency") RunLatency();
    if (only.empty() || only == "pictures") RunPictures(clip);
    return 0;
}
