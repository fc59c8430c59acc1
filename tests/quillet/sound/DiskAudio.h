#pragma once
// SDL's disk audio driver as the tests' loudspeaker: UseDiskAudio points the
// driver at a file before the process first opens its audio; DiskAudio reads
// back what the output wrote (48 kHz, two interleaved signed 16-bit
// channels) and measures its left channel.
#include <atomic>
#include <cmath>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace soundtest {

constexpr int kRate = 48000;

// Sets SDL_AUDIODRIVER=disk and SDL_DISKAUDIOFILE=path.
void UseDiskAudio(const std::string& path);

class DiskAudio {
public:
    explicit DiskAudio(std::string path) : m_path(std::move(path)) {}
    // Frames written so far.
    size_t Frames() const;
    // The left channel from frame `from` on.
    std::vector<int16_t> Left(size_t from = 0) const;

private:
    std::string m_path;
};

// Times the disk driver's writes. The driver writes each device buffer as
// it is mixed, sleeping a buffer's length between them, so it takes its
// frames a little slower than the wall clock, which the output follows:
// the sound in the file is then up to that much denser than kRate says.
// The file grows in the
// C library's write buffer's steps; each growth times the device buffer
// that holds its last byte, and the buffers between lie in step.
//
// A thread of its own samples the file's size every quarter millisecond
// from construction (before the output opens) until destruction; the
// queries run on any thread (m_lock guards the timings).
class DiskWrites {
public:
    using Clock = std::chrono::steady_clock;
    explicit DiskWrites(std::string path);
    ~DiskWrites();
    DiskWrites(const DiskWrites&) = delete;
    DiskWrites& operator=(const DiskWrites&) = delete;

    // Frames the driver took per second of wall time so far; kRate before
    // it has taken a second's.
    double FramesPerSecond() const;
    // How far the driver's pace is off kRate, as a fraction: the output
    // keeps the sound on the wall clock by resampling it towards the
    // driver's pace, so a tone's frequency in the file may be off by that
    // much besides what is measured.
    double PaceOff() const { return std::abs(FramesPerSecond() / kRate - 1); }
    // When the output hears `frame`: one device buffer after its buffer
    // was mixed, at its place in the buffer. False when not timed (yet).
    bool HeardAt(long frame, Clock::time_point& heard) const;

private:
    void Sample();

    std::string m_path;
    std::atomic<bool> m_sampling{true};
    mutable std::mutex m_lock;
    std::vector<std::pair<long, Clock::time_point>> m_buffers;  // (device buffer, when it was written), rising
    std::thread m_thread;  // last: starts once the members above are made
};

// The first frame at or after `from` whose magnitude exceeds threshold; -1 when none.
long FirstLoud(const std::vector<int16_t>& samples, size_t from = 0, int threshold = 300);
// The largest magnitude from `from` on.
int Peak(const std::vector<int16_t>& samples, size_t from = 0);
// The root mean square of count samples from `from`.
double Rms(const std::vector<int16_t>& samples, size_t from, size_t count);
// The frequency (Hz) of the strongest bin of a 32768-point FFT from `from`,
// refined between its neighbours; 0 when there are too few samples.
double PeakFrequency(const std::vector<int16_t>& samples, size_t from);

}  // namespace soundtest
