#include "ChaosMode.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "ChaosFaults.h"
#include "ChaosRun.h"
#include "HeadlessDesktop.h"
#include "ModeSoak.h"
#include "SoakSource.h"
#include "WatchingFactory.h"

namespace {

constexpr double kHostCallGoalMs = 50;
constexpr int64_t kRssGrowthKb = 8 * 1024;

// The source's parameters with its port replaced by the proxy's.
std::map<std::string, std::string> ThroughProxy(const SoakSource& source, int proxyPort) {
    std::map<std::string, std::string> params = source.Parameters();
    const std::string from = "127.0.0.1:" + std::to_string(source.ServerPort());
    if (params.count("devport")) params["devport"] = std::to_string(proxyPort);
    if (params.count("url")) {
        std::string& url = params["url"];
        const size_t at = url.find(from);
        if (at != std::string::npos) url.replace(at, from.size(), "127.0.0.1:" + std::to_string(proxyPort));
    }
    return params;
}

bool Report(const ChaosResult& r, bool smoke) {
    const bool frozenOk = r.worstFrozenPlayingMs <= r.frozenBoundMs;
    const bool recoveredOk = r.missedRecoveries == 0;
    const bool callsOk = r.worstCallMs <= kHostCallGoalMs && r.worstMessageMs <= kHostCallGoalMs;
    const bool flatOk = r.lastWindow.fds <= r.firstWindow.fds && r.lastWindow.threads <= r.firstWindow.threads &&
                        r.lastWindow.rssKb <= r.firstWindow.rssKb + kRssGrowthKb;
    const bool ok = frozenOk && recoveredOk && (smoke || (callsOk && flatOk));
    std::printf("\nchaos %-10s | %6d | %6d | %10d | %6d | %13d | %5.1f s (%4.1f) | %6.1f / %6.1f ms%s | %6lld -> %6lld KB | "
                "%3d -> %3d | %3d -> %3d%s | %s\n",
                r.mode, r.faults, r.losses, r.recoveries, r.missedRecoveries, r.hostRetries, r.worstFrozenPlayingMs / 1000.0,
                r.frozenBoundMs / 1000.0, r.worstCallMs, r.worstMessageMs, callsOk ? "" : "*",
                static_cast<long long>(r.firstWindow.rssKb), static_cast<long long>(r.lastWindow.rssKb),
                r.firstWindow.fds, r.lastWindow.fds, r.firstWindow.threads, r.lastWindow.threads,
                flatOk ? "" : "*", ok ? "ok" : "GOAL MISSED");
    std::fflush(stdout);
    return ok;
}

}  // namespace

const char* ChaosTableHeading() {
    return "chaos mode       | faults | losses | recoveries | missed | host retries  | frozen-playing (bound) | worst call / "
           "message   | rss first -> last min | fds       | threads   | result";
}

int ChaosOneMode(const std::string& name, const std::string& folder, double minutes, unsigned seed, bool smoke) {
    TuneAllocatorForSoak();
    const std::vector<std::string>& live = SoakSource::LiveModes();
    std::unique_ptr<SoakSource> mode =
        std::find(live.begin(), live.end(), name) != live.end() ? SoakSource::Create(name, folder) : nullptr;
    if (!mode) {
        std::fprintf(stderr, "quillet_soak: no live mode '%s'\n", name.c_str());
        return 1;
    }
    if (!mode->Prepare() || mode->ServerPort() == 0) {
        std::printf("\nchaos %-10s cannot start its servers here: GOAL MISSED\n", mode->Name());
        return 1;
    }
    std::printf("chaos-seed %s %u\n", mode->Name(), seed);
    ChaosFaults faults(mode->ServerPort(), seed);
    HeadlessDesktop::SetScreenSize(640, 360);
    HWND host = CreateSoakHostWindow();
    auto factory = std::make_unique<testsupport::WatchingFactory>();
    testsupport::WatchingFactory* watched = factory.get();
    CQuilletCtrl ctrl(std::move(factory));
    if (!host || !ctrl.CreateControlWindow(host, RECT{0, 0, 640, 360}) || !watched->window) {
        std::fprintf(stderr, "quillet_soak: cannot create the windows\n");
        return 1;
    }
    PushSoakParameters(ctrl, ThroughProxy(*mode, faults.ProxyPort()));
    ChaosRun run(ctrl, *watched->window, *mode, faults, seed + 1);
    const bool ok = Report(run.Run(static_cast<int64_t>(minutes * 60000)), smoke);
    ctrl.DestroyControlWindow();
    DestroyWindow(host);
    HeadlessDesktop::PumpMessages();
    return ok ? 0 : 1;
}
