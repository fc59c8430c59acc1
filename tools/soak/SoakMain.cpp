// quillet_soak [--minutes N] [--cycles N] [--stop-goal-ms N] [--mode NAME]:
// start/stop cycles of every landed mode (file, rtsp, rtmp, dahua-live,
// dahua-playback) through the control, 1,000 per mode unless the time runs
// out first (the minutes are shared among the modes). Prints one line per
// mode and exits non-zero when a goal is missed: resident memory rising by
// more than 16 KB per 100 cycles over the second half, open file
// descriptors, threads or GDI objects not back to their count before the
// cycles, or a stop holding the host's thread for 100 ms or more (the test
// suite's smoke run loosens that one for a loaded machine).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "CQuilletCtrl.h"
#include "HeadlessDesktop.h"
#include "SoakRun.h"
#include "TestSupport.h"

namespace {

constexpr double kMaxSlopeKb = 16;

HWND CreateHostWindow() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"QuilletSoakHost";
    RegisterClassExW(&wc);
    return CreateWindowExW(0, u"QuilletSoakHost", u"soak", WS_POPUP | WS_VISIBLE, 0, 0, 640, 360, nullptr, nullptr,
                           nullptr, nullptr);
}

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool Report(const SoakResult& r, int64_t maxStopUs) {
    const bool slopeOk = r.rssSlopeKb <= kMaxSlopeKb;
    const bool countsOk =
        r.before.fds == r.after.fds && r.before.threads == r.after.threads && r.before.gdiObjects == r.after.gdiObjects;
    const bool stopOk = r.slowestStopUs < maxStopUs;
    const bool played = r.cycles == 0 || r.firstPictures > 0;
    std::printf(
        "\nsoak %-14s cycles %4d first-pictures %4d | rss slope %7.1f KB/100 cycles%s (rss %lld -> %lld KB) | "
        "fds %d -> %d | threads %d -> %d | gdi %d -> %d | slowest stop %.1f ms | slowest start %.1f ms | "
        "slowest other call %.1f ms | %s\n",
        r.mode, r.cycles, r.firstPictures, r.rssSlopeKb, r.slopeMeasured ? "" : " (too few cycles)",
        static_cast<long long>(r.before.rssKb), static_cast<long long>(r.after.rssKb), r.before.fds, r.after.fds,
        r.before.threads, r.after.threads, r.before.gdiObjects, r.after.gdiObjects, r.slowestStopUs / 1000.0,
        r.slowestStartUs / 1000.0, r.slowestOtherUs / 1000.0,
        slopeOk && countsOk && stopOk && played ? "ok" : "GOAL MISSED");
    std::fflush(stdout);
    return slopeOk && countsOk && stopOk && played;
}

}  // namespace

int main(int argc, char** argv) {
    int cycles = 1000;
    double minutes = 60;
    int64_t maxStopUs = 100000;
    std::string onlyMode;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--cycles") == 0) cycles = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--minutes") == 0) minutes = std::atof(argv[i + 1]);
        if (std::strcmp(argv[i], "--stop-goal-ms") == 0) maxStopUs = std::atoll(argv[i + 1]) * 1000;
        if (std::strcmp(argv[i], "--mode") == 0) onlyMode = argv[i + 1];
    }
    testsupport::TempDir folder;
    auto modes = SoakSource::LandedModes(folder.Path());
    if (!onlyMode.empty())
        modes.erase(std::remove_if(modes.begin(), modes.end(), [&](const auto& m) { return onlyMode != m->Name(); }),
                    modes.end());
    HeadlessDesktop::SetScreenSize(640, 360);
    HWND host = CreateHostWindow();
    CQuilletCtrl ctrl(IControlFactory::CreateDefault());
    if (!host || !ctrl.CreateControlWindow(host, RECT{0, 0, 640, 360})) {
        std::fprintf(stderr, "quillet_soak: cannot create the windows\n");
        return 1;
    }
    const int64_t perModeMs = static_cast<int64_t>(minutes * 60000 / static_cast<double>(modes.size()));
    bool allOk = true;
    unsigned seed = 1;
    for (auto& mode : modes) {
        if (!mode->Prepare()) {
            std::printf("\nsoak %-14s cannot start its servers here: GOAL MISSED\n", mode->Name());
            allOk = false;
            continue;
        }
        for (const auto& param : mode->Parameters()) {
            BSTR key = SysAllocString(std::u16string(param.first.begin(), param.first.end()).c_str());
            BSTR value = SysAllocString(std::u16string(param.second.begin(), param.second.end()).c_str());
            ctrl.PushParameter(key, value);
            SysFreeString(key);
            SysFreeString(value);
        }
        SoakRun run(ctrl, *mode, seed++);
        allOk = Report(run.Run(cycles, NowMs() + perModeMs), maxStopUs) && allOk;
    }
    ctrl.DestroyControlWindow();
    DestroyWindow(host);
    HeadlessDesktop::PumpMessages();
    return allOk ? 0 : 1;
}
