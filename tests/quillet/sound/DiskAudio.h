#pragma once
// SDL's disk audio driver as the tests' loudspeaker: UseDiskAudio points the
// driver at a file before the process first opens its audio; DiskAudio reads
// back what the output wrote (48 kHz, two interleaved signed 16-bit
// channels) and measures its left channel.
#include <cstdint>
#include <string>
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
