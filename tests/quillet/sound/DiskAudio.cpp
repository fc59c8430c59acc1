#include "DiskAudio.h"

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include "SoundOutput.h"

namespace soundtest {

void UseDiskAudio(const std::string& path) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
}

size_t DiskAudio::Frames() const {
    struct stat info {};
    return stat(m_path.c_str(), &info) == 0 ? static_cast<size_t>(info.st_size) / 4 : 0;
}

std::vector<int16_t> DiskAudio::Left(size_t from) const {
    std::vector<int16_t> left;
    FILE* file = std::fopen(m_path.c_str(), "rb");
    if (file == nullptr) return left;
    std::fseek(file, static_cast<long>(from * 4), SEEK_SET);
    int16_t frame[2];
    while (std::fread(frame, sizeof(frame), 1, file) == 1)
        left.push_back(frame[0]);
    std::fclose(file);
    return left;
}

DiskWrites::DiskWrites(std::string path) : m_path(std::move(path)), m_thread([this] { Sample(); }) {}

DiskWrites::~DiskWrites() {
    m_sampling = false;
    m_thread.join();
}

void DiskWrites::Sample() {
    const DiskAudio file(m_path);
    while (m_sampling.load()) {
        const long frames = static_cast<long>(file.Frames());
        const Clock::time_point now = Clock::now();
        if (frames > 0) {
            const long buffer = (frames - 1) / SoundOutput::kBufferFrames;
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_buffers.empty() || buffer > m_buffers.back().first) m_buffers.emplace_back(buffer, now);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(250));  // sampling the file's growth
    }
}

double DiskWrites::FramesPerSecond() const {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_buffers.size() < 2) return kRate;
    const double seconds = std::chrono::duration<double>(m_buffers.back().second - m_buffers.front().second).count();
    const double frames = double(m_buffers.back().first - m_buffers.front().first) * SoundOutput::kBufferFrames;
    return seconds >= 1 ? frames / seconds : kRate;
}

bool DiskWrites::HeardAt(long frame, Clock::time_point& heard) const {
    const long buffer = frame / SoundOutput::kBufferFrames;
    std::lock_guard<std::mutex> lock(m_lock);
    for (size_t i = 1; i < m_buffers.size(); ++i) {
        if (m_buffers[i].first < buffer) continue;
        const auto& [before, beforeTime] = m_buffers[i - 1];
        const auto& [after, afterTime] = m_buffers[i];
        if (before > buffer) return false;
        const Clock::time_point mixed = beforeTime + (afterTime - beforeTime) * (buffer - before) / (after - before);
        const long inBuffer = frame % SoundOutput::kBufferFrames + SoundOutput::kBufferFrames;
        heard = mixed + std::chrono::microseconds(int64_t{inBuffer} * 1000000 / kRate);
        return true;
    }
    return false;
}

long FirstLoud(const std::vector<int16_t>& samples, size_t from, int threshold) {
    for (size_t i = from; i < samples.size(); ++i)
        if (std::abs(samples[i]) > threshold) return static_cast<long>(i);
    return -1;
}

int Peak(const std::vector<int16_t>& samples, size_t from) {
    int peak = 0;
    for (size_t i = from; i < samples.size(); ++i)
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    return peak;
}

double Rms(const std::vector<int16_t>& samples, size_t from, size_t count) {
    double sum = 0;
    for (size_t i = from; i < from + count && i < samples.size(); ++i)
        sum += double(samples[i]) * samples[i];
    return count > 0 ? std::sqrt(sum / double(count)) : 0;
}

double PeakFrequency(const std::vector<int16_t>& samples, size_t from) {
    constexpr size_t kSize = 32768;
    if (samples.size() < from + kSize) return 0;
    std::vector<std::complex<double>> bins(kSize);
    for (size_t i = 0; i < kSize; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(kSize - 1));
        bins[i] = double(samples[from + i]) * hann;
    }
    // Iterative radix-2 FFT: bit-reversed order, then the butterflies.
    for (size_t i = 1, j = 0; i < kSize; ++i) {
        size_t bit = kSize >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) std::swap(bins[i], bins[j]);
    }
    for (size_t length = 2; length <= kSize; length <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2 * M_PI / double(length));
        for (size_t start = 0; start < kSize; start += length) {
            std::complex<double> w = 1;
            for (size_t k = 0; k < length / 2; ++k, w *= step) {
                const std::complex<double> a = bins[start + k], b = bins[start + k + length / 2] * w;
                bins[start + k] = a + b;
                bins[start + k + length / 2] = a - b;
            }
        }
    }
    size_t best = 1;
    for (size_t i = 1; i < kSize / 2 - 1; ++i)
        if (std::abs(bins[i]) > std::abs(bins[best])) best = i;
    // Parabolic interpolation over the log magnitudes of the peak and its neighbours.
    const double l = std::log(std::abs(bins[best - 1]) + 1e-9), c = std::log(std::abs(bins[best]) + 1e-9),
                 r = std::log(std::abs(bins[best + 1]) + 1e-9);
    const double shift = 0.5 * (l - r) / (l - 2 * c + r);
    return (double(best) + shift) * kRate / double(kSize);
}

}  // namespace soundtest
