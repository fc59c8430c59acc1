// What a view's sound costs, and how well it keeps step with the picture.
//
// CPU: the URL adapter plays a 1080p25 file with stereo AAC audio paced into
// its window, once with the sound off and once on (SDL's dummy driver
// consumes the output in real time), side by side in alternating rounds,
// each run in a child process of its own. The peer is ffplay on the same
// file without a display, which then plays only the audio (its video
// packets are read and dropped): what its audio costs it. (ffplay with -an
// as well has nothing to end on and never exits.)
//
// A/V offset: a 60 s clip whose picture flashes white on the first frame of
// every second while its sound beeps from that frame on. The view plays it
// with its sound into SDL's disk driver; each flash's presentation (the
// renderer's present returned) is timed, and each beep's onset in the
// written samples is timed as the output hears it (the test support's
// DiskWrites: the driver writes each device buffer as it is mixed, and the
// output counts a buffer heard one buffer after its mix).
//
// Prints the CPU seconds of each run and a ratio line: the CPU the sound
// adds to the view against the CPU ffplay's audio adds (goal: at most 1.0);
// then the offset's median and worst over the beeps (goal: median under
// 20 ms, worst under 45 ms; positive: the sound after the picture).
//
// Arguments: [rounds N] (default 2); env QUILLET_BENCH_SECONDS (default 15)
// the length of each CPU run, QUILLET_BENCH_OFFSET_SECONDS (default 60) the
// length of the offset clip.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "BenchCommon.h"
#include "BenchProcess.h"
#include "DiskAudio.h"
#include "FlashTimingAdapter.h"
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

struct OffsetRun {
    bool ok = false;
    int flashes = 0;
    int beeps = 0;
    double medianMs = 0;  // of the offsets' magnitudes
    double worstMs = 0;
    double meanMs = 0;  // signed: positive when the sound comes after the picture
    double bufferPeriodMs = 0;  // the driver's time from one device buffer to the next
};

// Plays the flash-and-beep clip with its sound into the disk driver and
// measures each beep against its flash.
OffsetRun MeasureOffsets(const std::string& url, int seconds) {
    OffsetRun result;
    char folder[] = "/tmp/quillet-sound-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) return result;
    const std::string out = std::string(folder) + "/out.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    HWND window = bench::MakeVideoWindow();
    Parameter params;
    params.Set("url", url);
    soundtest::DiskWrites writes(out);
    if (!SoundOutput::Shared().Open()) return result;

    std::vector<Clock::time_point> flashes;
    {
        soundtest::FlashTimingAdapter adapter(&params, nullptr);
        adapter.SetSound(true);
        if (adapter.CheckParameters(false) == 0 && adapter.StartRealPlay(window) == 0) {
            HeadlessDesktop::PumpUntil([] { return false; }, static_cast<DWORD>(seconds + 2) * 1000);
            adapter.EndRealPlay();
            flashes = adapter.Flashes();
        }
    }
    DestroyWindow(window);

    result.bufferPeriodMs = SoundOutput::kBufferFrames * 1000.0 / writes.FramesPerSecond();
    const std::vector<int16_t> left = soundtest::DiskAudio(out).Left();
    std::remove(out.c_str());
    rmdir(folder);
    std::vector<double> offsets;
    double sum = 0;
    for (long onset = soundtest::FirstLoud(left, 0, 1000); onset >= 0;
         onset = soundtest::FirstLoud(left, static_cast<size_t>(onset) + SoundOutput::kRate / 2, 1000)) {
        Clock::time_point heard;
        if (!writes.HeardAt(onset, heard) || flashes.empty()) continue;
        double best = 1e9;
        for (const Clock::time_point& flash : flashes) {
            const double ms = std::chrono::duration<double, std::milli>(heard - flash).count();
            if (std::fabs(ms) < std::fabs(best)) best = ms;
        }
        if (std::fabs(best) > 500) continue;  // no flash of its own
        offsets.push_back(std::fabs(best));
        sum += best;
    }
    result.flashes = static_cast<int>(flashes.size());
    result.beeps = static_cast<int>(offsets.size());
    if (offsets.empty()) return result;
    result.meanMs = sum / static_cast<double>(offsets.size());
    result.worstMs = *std::max_element(offsets.begin(), offsets.end());
    result.medianMs = bench::MedianOf(offsets);
    result.ok = true;
    return result;
}

std::string FlashBeepClip(int seconds) {
    const std::string clip = bench::MediaFolder(QUILLET_BINARY_DIR) + "/sound-flash-beeps-exact-" +
                             std::to_string(seconds) + "s.mp4";
    if (bench::FileExists(clip)) return clip;
    const std::string length = std::to_string(seconds);
    const bench::CommandRun made = bench::RunQuietly(
        {"ffmpeg", "-y", "-f", "lavfi", "-i",
         "color=c=black:s=640x360:r=25:d=" + length +
             ",drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:enable=lt(mod(t\\,1)\\,0.04)",
         "-f", "lavfi", "-i",
         "aevalsrc=0.125*sin(2*PI*1000*t)*lt(mod(t\\,1)\\,0.05):s=48000:d=" + length,
         "-ac", "2", "-c:v", "libx264", "-preset", "veryfast", "-g", "50", "-bf", "0", "-pix_fmt", "yuv420p", "-c:a",
         "aac", "-b:a", "128k", clip});
    return made.succeeded ? clip : "";
}

double FfplayAudioCpu(const std::string& url, int seconds) {
    const bench::CommandRun run = bench::RunQuietly(
        {"ffplay", "-nodisp", "-autoexit", "-loglevel", "quiet", "-t", std::to_string(seconds), url});
    return run.succeeded ? run.cpuSeconds : -1;
}

// Measures and prints the A/V offset line; 0, or 1 when it could not be measured.
int ReportOffsets() {
    const char* secondsText = std::getenv("QUILLET_BENCH_OFFSET_SECONDS");
    const int seconds = secondsText ? std::max(5, std::atoi(secondsText)) : 60;
    const std::string clip = FlashBeepClip(seconds);
    if (clip.empty()) {
        std::printf("sound: cannot make the flash-and-beep clip with ffmpeg\n");
        return 1;
    }
    const OffsetRun run = bench::InChild<OffsetRun>([&] { return MeasureOffsets(clip, seconds); });
    if (!run.ok) {
        std::printf("sound: the A/V offset run failed (%d flashes, %d beeps)\n", run.flashes, run.beeps);
        return 1;
    }
    std::printf("A/V offset over %d s (%d beeps, %d flashes): median %.1f ms, worst %.1f ms, mean %+.1f ms "
                "(goal: median under 20 ms, worst under 45 ms); device buffers every %.2f ms\n",
                seconds, run.beeps, run.flashes, run.medianMs, run.worstMs, run.meanMs, run.bufferPeriodMs);
    return 0;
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
        return ReportOffsets();
    }
    std::printf("ffplay CPU seconds for the audio alone: %.3f\n", peer);
    std::printf("sound CPU against ffplay's audio: ratio %.2f (goal <= 1.0)\n", peer > 0 ? ours / peer : 0.0);
    return ReportOffsets();
}
