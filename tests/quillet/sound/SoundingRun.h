#pragma once
// One adapter's run with its sound on into SDL's disk driver: its notices to
// a recorder window, its pictures to a plain window, what the output writes
// to a file of the test's own; and the wait for a stretch of sound in it.
#include <memory>
#include <string>

#include "AdapterTestSupport.h"
#include "DiskAudio.h"
#include "Parameter.h"
#include "SoundOutput.h"
#include "TestSupport.h"

namespace soundtest {

template <class Adapter>
struct SoundingRun {
    testsupport::TempDir dir;
    DiskAudio audio{dir.File("out.raw")};
    DiskWrites writes{dir.File("out.raw")};
    adaptertest::NotifyRecorder recorder;
    rendertest::PlainWindow video{160, 120};
    Parameter params;
    std::unique_ptr<Adapter> adapter;
    bool playback = false;  // a device's recorded range ("begintime", "endtime") rather than its live view

    // Opens the output on the disk driver and starts the live view (or the
    // URL run, or the playback) of params with its sound on; false when
    // something failed.
    bool Start() {
        UseDiskAudio(dir.File("out.raw"));
        if (!SoundOutput::Shared().Open()) return false;
        adapter = std::make_unique<Adapter>(&params, recorder.Handle());
        adapter->SetSound(true);
        if (adapter->CheckParameters(playback) != 0) return false;
        return (playback ? adapter->StartPlayBack(video.Handle()) : adapter->StartRealPlay(video.Handle())) == 0;
    }
    void End() {
        if (playback)
            adapter->EndPlayBack();
        else
            adapter->EndRealPlay();
    }
    // Pumps until the output holds `frames` frames after its first loud one;
    // that frame, or -1 when it did not come within timeoutMs.
    long WaitForSound(size_t frames, DWORD timeoutMs) {
        long start = -1;
        const bool came = HeadlessDesktop::PumpUntil(
            [&] {
                const std::vector<int16_t> left = audio.Left();
                start = FirstLoud(left);
                return start >= 0 && left.size() > static_cast<size_t>(start) + frames;
            },
            timeoutMs);
        return came ? start : -1;
    }
    // After Start: the frequency and the RMS level of a second of the sound
    // heard from a quarter second after its beginning (the run then ends),
    // with how far the driver's pace was off (DiskWrites::PaceOff); 0 when
    // no picture or no sound came.
    struct Tone {
        double frequency = 0;
        double rms = 0;
        double paceOff = 0;
    };
    Tone HeardTone() {
        if (!recorder.WaitFor(NOTIFY_FIRST_FRAME, 20000)) return {};
        const long start = WaitForSound(kRate * 3 / 2, 10000);
        End();
        if (start < 0) return {};
        const std::vector<int16_t> left = audio.Left();
        const size_t from = static_cast<size_t>(start) + kRate / 4;
        return {PeakFrequency(left, from), Rms(left, from, kRate), writes.PaceOff()};
    }
};

}  // namespace soundtest
