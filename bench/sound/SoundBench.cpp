// What a view's sound costs: the URL adapter plays a 1080p25 file with
// stereo AAC audio paced into its window, once with the sound off and once
// on (SDL's dummy driver consumes the output in real time), side by side in
// alternating rounds, each run in a child process of its own. The peer is
// ffplay on the same file without a display, which then plays only the
// audio (its video packets are read and dropped): what its audio costs it.
// (ffplay with -an as well has nothing to end on and never exits.)
//
// Prints the CPU seconds of each run and a ratio line: the CPU the sound
// adds to the view against the CPU ffplay's audio adds (goal: at most 1.0).
//
// Arguments: [rounds N] (default 2); env QUILLET_BENCH_SECONDS (default 15)
// the length of each run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchCommon.h"
#include "BenchProcess.h"
#include "HeadlessDesktop.h"
#include "Parameter.h"
#include "PacedPlayback.h"
#include "PlayNotify.h"
#include "VodAdapter.h"
#include "SoundOutput.h"

namespace {

using Clock = std::chrono::steady_clock;

struct ViewRun {
    bool ok = false;
    double cpuSeconds = 0;
};

// One paced run of seconds of url, its sound on or off.
ViewRun PlayView(const std::string& url, bool sound, int seconds) {
    ViewRun run;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    HWND window = bench::MakeVideoWindow();
    Parameter params;
    params.Set("url", url);
    if (sound && !SoundOutput::Shared().Open()) return run;
    const double cpuBefore = bench::ProcessCpuSeconds();
    {
        VodAdapter adapter(&params, nullptr);
        adapter.SetSound(sound);
        if (adapter.CheckParameters(false) != 0 || adapter.StartRealPlay(window) != 0) return run;
        HeadlessDesktop::PumpUntil([] { return false; }, static_cast<DWORD>(seconds) * 1000);
        adapter.EndRealPlay();
    }
    run.cpuSeconds = bench::ProcessCpuSeconds() - cpuBefore;
    run.ok = true;
    DestroyWindow(window);
    return run;
}

double FfplayAudioCpu(const std::string& url, int seconds) {
    const bench::CommandRun run = bench::RunQuietly(
        {"ffplay", "-nodisp", "-autoexit", "-loglevel", "quiet", "-t", std::to_string(seconds), url});
    return run.succeeded ? run.cpuSeconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const bench::BenchOptions options = bench::ParseOptions(argc, argv, 2);
    const char* secondsText = std::getenv("QUILLET_BENCH_SECONDS");
    const int seconds = secondsText ? std::max(3, std::atoi(secondsText)) : 15;
    const std::string clip =
        bench::MediaFolder(QUILLET_BINARY_DIR) + "/sound-1080p25-aac-" + std::to_string(seconds + 5) + "s.mp4";
    if (!bench::FileExists(clip)) {
        const bench::CommandRun made = bench::RunQuietly(
            {"ffmpeg", "-y", "-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=25:d=" + std::to_string(seconds + 5), "-f",
             "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=" + std::to_string(seconds + 5), "-ac", "2",
             "-c:v", "libx264", "-preset", "veryfast", "-g", "50", "-bf", "0", "-pix_fmt", "yuv420p", "-c:a", "aac",
             "-b:a", "128k", clip});
        if (!made.succeeded) {
            std::printf("sound: cannot make %s with ffmpeg\n", clip.c_str());
            return 1;
        }
    }
    std::vector<double> silent, sounding, peerAudio;
    for (int round = 0; round < options.rounds; ++round) {
        const ViewRun off = bench::InChild<ViewRun>([&] { return PlayView(clip, false, seconds); });
        const ViewRun on = bench::InChild<ViewRun>([&] { return PlayView(clip, true, seconds); });
        if (!off.ok || !on.ok) {
            std::printf("sound: a view's run failed\n");
            return 1;
        }
        silent.push_back(off.cpuSeconds);
        sounding.push_back(on.cpuSeconds);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        peerAudio.push_back(FfplayAudioCpu(clip, seconds));
    }
    const double ours = bench::MedianOf(sounding) - bench::MedianOf(silent);
    const double peer = bench::MedianOf(peerAudio);
    std::printf("sound: %d s of 1080p25 with AAC, %d rounds, load %s\n", seconds, options.rounds,
                bench::LoadAverage().c_str());
    std::printf("view CPU seconds: sound off %.3f, on %.3f (the sound adds %.3f)\n", bench::MedianOf(silent),
                bench::MedianOf(sounding), ours);
    if (peer < 0) {
        std::printf("ffplay did not run: no ratio\n");
        return 0;
    }
    std::printf("ffplay CPU seconds for the audio alone: %.3f\n", peer);
    std::printf("sound CPU against ffplay's audio: ratio %.2f (goal <= 1.0)\n", peer > 0 ? ours / peer : 0.0);
    return 0;
}
