// What a recording costs a view: the URL adapter plays the 30 s 1080p25
// clip paced (as a camera delivers it) into its window, once without and once
// with a recording of every packet to a fragmented MP4 file, side by side in
// alternating rounds, each run in a child process of its own. Both runs have
// the same packet tap, which counts the stream's bytes; only the second hands
// the packets on to a recorder. Two cases: one view in a 1280x720 window, and
// a wall of 16 views in 480x270 tiles, each view recording.
//
// Prints, per case, the process CPU as a share of one core without and with
// the recording, and two ratio lines: the CPU with recording against the same
// views without (goals: under 1.03 for one view, under 1.05 for the wall),
// and the bytes written per second against the stream's (about 1: nothing is
// re-encoded).
//
// Arguments: [rounds N] (default 2) [live|wall] (default both); env
// QUILLET_BENCH_SECONDS (default 20) the length of each run.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchCommon.h"
#include "BenchMedia.h"
#include "BenchProcess.h"
#include "HeadlessDesktop.h"
#include "Parameter.h"
#include "VodAdapter.h"
#include "durnel/IStreamRecord.h"

namespace {

using Clock = std::chrono::steady_clock;

struct ViewsRun {
    bool ok = false;
    double seconds = 0;
    double cpuSeconds = 0;
    long long streamBytes = 0;
    long long fileBytes = 0;
};

// The packet tap of every view: counts the bytes and hands the packets on
// to the recorder, if any. WritePacket runs on the view's source thread.
class CountingTap : public IStreamRecord {
public:
    explicit CountingTap(IStreamRecord* recorder) : m_recorder(recorder) {}
    ~CountingTap() override = default;
    int Start(const char*, StreamRecordCallback*) override { return -1; }
    void WritePacket(const unsigned char* data, int size, int64_t timestamp, int codecFmt) override {
        m_bytes += size;
        if (m_recorder) m_recorder->WritePacket(data, size, timestamp, codecFmt);
    }
    int Stop() override { return 0; }
    int GetError() override { return 0; }
    long long Bytes() const { return m_bytes.load(); }

private:
    IStreamRecord* m_recorder;
    std::atomic<long long> m_bytes{0};
};

class QuietRecordCallback : public StreamRecordCallback {
public:
    void OnRecordEvent(int, int, const char*) override {}
};

long long FileSize(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

HWND MakeTile(int x, int y, int width, int height) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"QuilletBenchRecordTile";
    RegisterClassExW(&wc);
    return CreateWindowExW(0, u"QuilletBenchRecordTile", u"", WS_POPUP | WS_VISIBLE, x, y, width, height, nullptr,
                           nullptr, nullptr, nullptr);
}

// One view per tile (1: 1280x720; 16: a 4x4 wall of 480x270), each playing
// url paced for `seconds`, each recording to folder/view-N.mp4 when asked.
ViewsRun PlayViews(const std::string& url, int views, int seconds, bool record, const std::string& folder) {
    struct View {
        Parameter params;
        HWND window = nullptr;
        std::unique_ptr<VodAdapter> adapter;
        IStreamRecord* recorder = nullptr;
        std::unique_ptr<CountingTap> tap;
        std::string path;
    };
    QuietRecordCallback callback;
    std::vector<std::unique_ptr<View>> wall;
    ViewsRun run;
    run.ok = true;
    for (int i = 0; i < views; ++i) {
        auto view = std::make_unique<View>();
        view->params.Set("url", url);
        view->window = views == 1 ? MakeTile(0, 0, 1280, 720) : MakeTile(480 * (i % 4), 270 * (i / 4), 480, 270);
        view->adapter = std::make_unique<VodAdapter>(&view->params, nullptr);
        if (record) {
            view->path = folder + "/record-view-" + std::to_string(i + 1) + ".mp4";
            view->recorder = IStreamRecord::Create();
            if (view->recorder->Start(view->path.c_str(), &callback) != 0) run.ok = false;
        }
        view->tap = std::make_unique<CountingTap>(view->recorder);
        // Tapped from the first packet (a key frame): the file holds the whole stream.
        view->adapter->SetRecordTap(view->tap.get());
        wall.push_back(std::move(view));
    }
    HeadlessDesktop::PumpMessages();
    const double cpuBefore = bench::ProcessCpuSeconds();
    const auto start = Clock::now();
    for (auto& view : wall)
        if (view->adapter->StartRealPlay(view->window) != 0) run.ok = false;
    while (Clock::now() - start < std::chrono::seconds(seconds))
        HeadlessDesktop::PumpUntil([] { return false; }, 50);
    for (auto& view : wall) {
        view->adapter->SetRecordTap(nullptr);
        if (view->recorder) view->recorder->Stop();
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.cpuSeconds = bench::ProcessCpuSeconds() - cpuBefore;
    for (auto& view : wall) {
        view->adapter->EndRealPlay();
        view->adapter.reset();
        if (view->recorder) IStreamRecord::Destroy(&view->recorder);  // writes the rest and closes the file
        run.streamBytes += view->tap->Bytes();
        if (record) run.fileBytes += FileSize(view->path);
        DestroyWindow(view->window);
    }
    return run;
}

void Measure(const char* name, const std::string& url, int views, int seconds, int rounds, double goal,
             const std::string& folder) {
    std::vector<double> alone, recording, bytesRatio;
    for (int round = 0; round < rounds; ++round) {
        const ViewsRun a = bench::InChild<ViewsRun>([&] { return PlayViews(url, views, seconds, false, folder); });
        const ViewsRun b = bench::InChild<ViewsRun>([&] { return PlayViews(url, views, seconds, true, folder); });
        if (!a.ok || !b.ok || a.seconds <= 0 || b.seconds <= 0 || b.streamBytes <= 0) {
            std::printf("record %s: a run failed\n", name);
            return;
        }
        alone.push_back(a.cpuSeconds / a.seconds);
        recording.push_back(b.cpuSeconds / b.seconds);
        bytesRatio.push_back(static_cast<double>(b.fileBytes) / static_cast<double>(b.streamBytes));
    }
    const double cpuAlone = bench::MedianOf(alone), cpuRecording = bench::MedianOf(recording);
    std::printf("record %s: CPU %.1f %% of a core without recording, %.1f %% with (%d views, %d s, %d rounds)\n", name,
                cpuAlone * 100, cpuRecording * 100, views, seconds, rounds);
    std::printf("record %s: CPU with recording against the views alone: ratio %.3f (goal under %.2f)\n", name,
                cpuAlone > 0 ? cpuRecording / cpuAlone : 0.0, goal);
    std::printf("record %s: bytes written per second against the stream's: ratio %.3f\n", name,
                bench::MedianOf(bytesRatio));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const bench::BenchOptions options = bench::ParseOptions(argc, argv, 2);
    const char* secondsText = std::getenv("QUILLET_BENCH_SECONDS");
    const int seconds = secondsText && std::atoi(secondsText) > 0 ? std::atoi(secondsText) : 20;
    const std::string folder = bench::MediaFolder(QUILLET_BINARY_DIR);
    const std::string h264 = folder + "/busy-1080p25-30s.h264", mp4 = folder + "/busy-1080p25-30s.mp4";
    if (!bench::MakeBusyClip1080p(h264, mp4)) {
        std::printf("record: ffmpeg could not make the clip\n");
        return 1;
    }
    if (options.only.empty() || options.only == "live")
        Measure("live 1080p25", mp4, 1, seconds, options.rounds, 1.03, folder);
    if (options.only.empty() || options.only == "wall")
        Measure("wall 16x1080p25", mp4, 16, seconds, options.rounds, 1.05, folder);
    return 0;
}
