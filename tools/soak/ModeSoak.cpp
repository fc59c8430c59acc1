#include "ModeSoak.h"

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "CQuilletCtrl.h"
#include "HeadlessDesktop.h"
#include "SoakRun.h"
#include "SoakSource.h"

namespace {

constexpr double kMaxSlopeKb = 16;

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
        "\nsoak %-14s cycles %4d first-pictures %4d | rss slope %7.1f KB/100 cycles%s (rss %lld -> %lld KB, "
        "heap in use %lld -> %lld KB) | "
        "fds %d -> %d | threads %d -> %d | gdi %d -> %d | slowest stop %.1f ms | slowest start %.1f ms | "
        "slowest other call %.1f ms | %s\n",
        r.mode, r.cycles, r.firstPictures, r.rssSlopeKb, r.slopeMeasured ? "" : " (too few cycles)",
        static_cast<long long>(r.before.rssKb), static_cast<long long>(r.after.rssKb),
        static_cast<long long>(r.before.heapInUseKb), static_cast<long long>(r.after.heapInUseKb), r.before.fds,
        r.after.fds, r.before.threads, r.after.threads, r.before.gdiObjects, r.after.gdiObjects,
        r.slowestStopUs / 1000.0, r.slowestStartUs / 1000.0, r.slowestOtherUs / 1000.0,
        slopeOk && countsOk && stopOk && played ? "ok" : "GOAL MISSED");
    std::fflush(stdout);
    return slopeOk && countsOk && stopOk && played;
}

}  // namespace

HWND CreateSoakHostWindow() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"QuilletSoakHost";
    RegisterClassExW(&wc);
    return CreateWindowExW(0, u"QuilletSoakHost", u"soak", WS_POPUP | WS_VISIBLE, 0, 0, 640, 360, nullptr, nullptr,
                           nullptr, nullptr);
}

void PushSoakParameters(CQuilletCtrl& ctrl, const std::map<std::string, std::string>& params) {
    for (const auto& param : params) {
        BSTR key = SysAllocString(std::u16string(param.first.begin(), param.first.end()).c_str());
        BSTR value = SysAllocString(std::u16string(param.second.begin(), param.second.end()).c_str());
        ctrl.PushParameter(key, value);
        SysFreeString(key);
        SysFreeString(value);
    }
}

void TuneAllocatorForSoak() {
    // glibc keeps what a run frees resident: threads that allocate at the
    // same time get arenas of their own (up to eight per core), and once the
    // first large block has been freed it serves later large blocks (a run's
    // buffers, the demuxer's probe data) from those arenas instead of mapping
    // them, so their space is reused piecemeal and seldom returned. Resident
    // memory then climbs in steps that follow the machine's load, not what
    // the control holds. Long-running hosts tune this with mallopt, and so
    // does the soak, before any thread starts: two arenas, and blocks from
    // 128 KiB up mapped and unmapped whole. A steady rise then means memory
    // still held; the heap in use is reported beside it.
    mallopt(M_ARENA_MAX, 2);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
}

int SoakOneMode(const std::string& name, const std::string& folder, int cycles, double minutes, int64_t maxStopUs) {
    TuneAllocatorForSoak();
    std::unique_ptr<SoakSource> mode = SoakSource::Create(name, folder);
    if (!mode) {
        std::fprintf(stderr, "quillet_soak: no mode '%s'\n", name.c_str());
        return 1;
    }
    const int64_t deadlineMs = NowMs() + static_cast<int64_t>(minutes * 60000);
    if (!mode->Prepare()) {
        std::printf("\nsoak %-14s cannot start its servers here: GOAL MISSED\n", mode->Name());
        return 1;
    }
    HeadlessDesktop::SetScreenSize(640, 360);
    HWND host = CreateSoakHostWindow();
    CQuilletCtrl ctrl(IControlFactory::CreateDefault());
    if (!host || !ctrl.CreateControlWindow(host, RECT{0, 0, 640, 360})) {
        std::fprintf(stderr, "quillet_soak: cannot create the windows\n");
        return 1;
    }
    PushSoakParameters(ctrl, mode->Parameters());
    bool ok = false;
    {
        SoakRun run(ctrl, *mode, 1);
        ok = Report(run.Run(cycles, deadlineMs), maxStopUs);
    }
    ctrl.DestroyControlWindow();
    DestroyWindow(host);
    HeadlessDesktop::PumpMessages();
    return ok ? 0 : 1;
}
