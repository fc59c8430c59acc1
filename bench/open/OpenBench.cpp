// How fast a run starts and how little the host waits: 20 rounds per source
// of PlayVod -> first presented picture ("preview success", which the
// control reports as the first decoded picture goes to the renderer), each
// on a fresh control, with the longest time any call or dispatched message
// held the host's thread. The live-RTSP figure is set against ffmpeg's own
// first decoded frame on the same mount (ffmpeg -fflags nobuffer -i URL
// -frames:v 1 -f null -), rounds alternating side by side. Meanwhile two
// paced file runs measure how closely playback keeps recorded time.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "BenchProcess.h"
#include "TestSupport.h"
#include "TimedHost.h"
#include "durnel/IStreamClient.h"

using hosttest::TimedHost;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRounds = 20;

struct Figures {
    std::vector<double> values;
    void Add(double v) { values.push_back(v); }
    double Median() const {
        if (values.empty()) return 0;
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    double Max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// One round on a fresh control: ms to the first picture (negative when none
// came), and the longest the host's thread was held in the round.
struct Round {
    double firstPictureMs = -1;
    double heldMs = 0;
};

Round PlayOnce(const std::string& url) {
    Round round;
    TimedHost host;
    if (!host.Ready()) return round;
    host.Push(u"url", Wide(url));
    host.ResetLongest();
    const Clock::time_point start = Clock::now();
    host.Call([&] { host.ctrl->PlayVod(); });
    if (host.WaitForEvents(EVENT_PREVIEW_SUCCESS, 1, std::chrono::seconds(20)))
        round.firstPictureMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    host.Pump(std::chrono::milliseconds(200));
    host.Call([&] { host.ctrl->StopPlayVod(); });
    host.Settle();
    round.heldMs = host.LongestMs();
    return round;
}

// Arrival times of a paced run's packets, by stream client directly.
class PacedRun : public StreamClientCallback {
public:
    void OnVideoPacket(const unsigned char*, int, int64_t timestamp, int, int) override {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_count++ == 0) {
            m_firstArrival = Clock::now();
            m_firstStamp = m_lastStamp = timestamp;
        }
        m_lastArrival = Clock::now();
        // Presentation times run out of decoding order where a stream has
        // B-frames: the recording spans the earliest to the latest.
        m_firstStamp = std::min(m_firstStamp, timestamp);
        m_lastStamp = std::max(m_lastStamp, timestamp);
    }
    int OnStreamEvent(int, int, const char*) override {
        m_ended = true;
        return 0;
    }
    // Played seconds from the first to the last packet, recorded seconds
    // from the earliest to the latest picture.
    void Run(const std::string& path) {
        IStreamClient* client = IStreamClient::Create(ActivePull, FrameRateCtrlOn);
        if (client->Start(path.c_str(), true, this) == 0)
            while (!m_ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        IStreamClient::Destroy(&client);
        std::lock_guard<std::mutex> lock(m_lock);
        played = std::chrono::duration<double>(m_lastArrival - m_firstArrival).count();
        recorded = (m_lastStamp - m_firstStamp) / 90000.0;
    }
    double played = 0;
    double recorded = 0;

private:
    std::mutex m_lock;
    long m_count = 0;
    Clock::time_point m_firstArrival, m_lastArrival;
    int64_t m_firstStamp = 0, m_lastStamp = 0;
    std::atomic<bool> m_ended{false};
};

void PrintSource(FILE* out, const char* name, const Figures& first, const char* goal) {
    std::fprintf(out, "open %-12s PlayVod to first picture: median %.0f ms, max %.0f ms over %zu rounds%s\n", name,
                 first.Median(), first.Max(), first.values.size(), goal);
}

}  // namespace

int main() {
    // The libraries log every opening; the results go to the real stdout.
    std::fflush(stdout);
    FILE* out = fdopen(dup(1), "w");
    bench::SilenceOutput();
    testsupport::TempDir dir;
    const std::string file = testsupport::CachedClip(
        "bench-open-10s.mp4",
        "-f lavfi -i testsrc=size=640x360:rate=25 -t 10 -c:v libx264 -bf 0 -g 25 -pix_fmt yuv420p");
    const std::string flv = testsupport::CachedClip(
        "bench-open-10s.flv",
        "-f lavfi -i testsrc=size=640x360:rate=25 -t 10 -c:v libx264 -bf 0 -g 25 -pix_fmt yuv420p");
    const std::string vfr = testsupport::CachedClip(
        "bench-open-vfr.mkv",
        "-f lavfi -i testsrc=size=160x120:rate=25 -t 20 -c:v libx264 -bf 0 -g 25 -pix_fmt yuv420p "
        "-vf select='not(between(mod(n\\,100)\\,40\\,62))*not(eq(mod(n\\,7)\\,3))' -fps_mode vfr");
    const std::string cfr = testsupport::CachedClip(
        "bench-open-cfr-60s.mp4",
        "-f lavfi -i testsrc=size=160x120:rate=25 -t 60 -c:v libx264 -bf 0 -g 25 -pix_fmt yuv420p");
    // 25 fps for 2 s, 5 fps for 2 s, 25 fps again, with B-frames, in the two
    // containers that keep and that drop decoding times.
    const char* bframesVfr =
        "-f lavfi -i testsrc=size=160x120:rate=25 -t 6 -c:v libx264 -bf 2 -g 25 -pix_fmt yuv420p "
        "-vf select='lt(n\\,50)+gte(n\\,100)+not(mod(n\\,5))' -fps_mode vfr";
    const std::string bVfrMkv = testsupport::CachedClip("bench-open-bframes-vfr.mkv", bframesVfr);
    const std::string bVfrMp4 = testsupport::CachedClip("bench-open-bframes-vfr.mp4", bframesVfr);
    if (file.empty() || flv.empty() || vfr.empty() || cfr.empty() || bVfrMkv.empty() || bVfrMp4.empty()) {
        std::fprintf(out, "open: could not make the clips\n");
        return 1;
    }

    testsupport::RtspTestServer live("h264", dir.File("live.log"));
    testsupport::RtspTestServer finite("h264", dir.File("finite.log"), {"--file", file});
    testsupport::NginxRtmpServer rtmp(dir.Path());
    if (!live.WaitReady() || !finite.WaitReady() || !rtmp.WaitReady()) {
        std::fprintf(out, "open: the servers did not start\n");
        return 1;
    }
    testsupport::ChildProcess publisher({"ffmpeg", "-nostdin", "-loglevel", "error", "-re", "-stream_loop", "-1", "-i",
                                         flv, "-c", "copy", "-f", "flv", rtmp.Url("cam")},
                                        dir.File("publisher.log"));
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the publisher connects

    // Recorded time, measured while the rounds run (a paced read costs little).
    PacedRun vfrRun, cfrRun, bVfrMkvRun, bVfrMp4Run;
    std::thread vfrThread([&] { vfrRun.Run(vfr); });
    std::thread cfrThread([&] { cfrRun.Run(cfr); });
    std::thread bVfrThread([&] {
        bVfrMkvRun.Run(bVfrMkv);
        bVfrMp4Run.Run(bVfrMp4);
    });

    struct Source {
        const char* name;
        std::string url;
        const char* goal;
        Figures first;
    };
    Source sources[] = {
        {"live-rtsp", live.Url(), " (goal 300 ms)", {}},
        {"finite-rtsp", finite.Url(), "", {}},
        {"rtmp", rtmp.Url("cam"), "", {}},
        {"file", file, "", {}},
    };
    Figures held, peer;
    int failures = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (Source& source : sources) {
            Round r = PlayOnce(source.url);
            if (r.firstPictureMs < 0)
                ++failures;
            else
                source.first.Add(r.firstPictureMs);
            held.Add(r.heldMs);
        }
        // The peer on the same live mount, right after ours.
        bench::CommandRun ff = bench::RunQuietly(
            {"ffmpeg", "-nostdin", "-fflags", "nobuffer", "-i", live.Url(), "-frames:v", "1", "-f", "null", "-"});
        if (ff.succeeded) peer.Add(ff.seconds * 1000);
    }
    vfrThread.join();
    cfrThread.join();
    bVfrThread.join();

    for (const Source& source : sources)
        PrintSource(out, source.name, source.first, source.goal);
    std::fprintf(out,
                 "open host thread held by any control call or dispatched message: median %.1f ms, max %.1f ms "
                 "(goal: starts 50 ms, stops 100 ms)\n",
                 held.Median(), held.Max());
    if (failures) std::fprintf(out, "open rounds without a first picture: %d\n", failures);
    const double ours = sources[0].first.Median();
    std::fprintf(out,
                 "open live-rtsp first picture: ours %.0f ms, ffmpeg -fflags nobuffer %.0f ms (medians); "
                 "ratio %.2f\n",
                 ours, peer.Median(), peer.Median() > 0 ? ours / peer.Median() : 0.0);
    auto pacing = [out](const char* name, const PacedRun& run, const char* goal) {
        const double error = run.recorded > 0 ? 100.0 * (run.played - run.recorded) / run.recorded : 0;
        std::fprintf(out, "pacing %s: played %.4f s of %.4f s recorded (%+.3f %%, goal %s)\n", name, run.played,
                     run.recorded, error, goal);
    };
    pacing("variable-rate recording", vfrRun, "0.5 %");
    pacing("variable-rate recording with B-frames (mkv)", bVfrMkvRun, "0.5 %");
    pacing("variable-rate recording with B-frames (mp4)", bVfrMp4Run, "0.5 %");
    pacing("60 s constant-rate file", cfrRun, "0.2 %");
    return 0;
}
