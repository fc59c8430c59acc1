#include "SoundOutput.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>

#include "Diagnostics.h"
#include "SoundStream.h"

SoundOutput& SoundOutput::Shared() {
    static SoundOutput* output = new SoundOutput();  // never destroyed, see the header
    return *output;
}

bool SoundOutput::Open() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_device != 0) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        LogWarning("SoundOutput::Open(), no audio output: the view plays without sound");
        LogWarning("SoundOutput::Open(), cause: ", SDL_GetError());
        return false;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = kRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = kChannels;
    wanted.samples = kBufferFrames;
    wanted.callback = &SoundOutput::MixCallback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to what the device takes.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
        LogWarning("SoundOutput::Open(), no audio device: the view plays without sound");
        LogWarning("SoundOutput::Open(), cause: ", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    LogInfo("SoundOutput::Open(), ", SDL_GetCurrentAudioDriver(), " output at ", kRate, " Hz, ", kChannels,
            " channels");
    m_device = device;
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void SoundOutput::Add(SoundStream* stream) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_streams.push_back(stream);
}

void SoundOutput::Remove(SoundStream* stream) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_streams.erase(std::remove(m_streams.begin(), m_streams.end(), stream), m_streams.end());
}

void SoundOutput::MixCallback(void* self, uint8_t* bytes, int length) {
    static_cast<SoundOutput*>(self)->Mix(reinterpret_cast<int16_t*>(bytes),
                                         length / static_cast<int>(sizeof(int16_t) * kChannels));
}

void SoundOutput::Mix(int16_t* out, int frames) {
    // The buffer asked for now is heard once the one playing has gone out.
    const int64_t heardUs = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count() +
                            int64_t{kBufferFrames} * 1000000 / kRate;
    // A device that stalled or ran far ahead starts the clock anew.
    constexpr int64_t kRestartUs = 200000;
    if (m_clockUs == 0 || heardUs - m_clockUs > kRestartUs || m_clockUs - heardUs > kRestartUs) {
        m_clockUs = heardUs;
        m_rateUs = 0;
    } else {
        // A proportional and an integral share of the clock's error: the
        // integral learns the device's rate, so no steady error remains.
        const int64_t error = heardUs - m_clockUs;
        m_rateUs += error / 1024;
        m_clockUs += error / 16;
    }
    const int64_t playAtUs = m_clockUs;
    m_clockUs += int64_t{frames} * 1000000 / kRate + m_rateUs;
    std::lock_guard<std::mutex> lock(m_lock);
    m_sum.assign(static_cast<size_t>(frames) * kChannels, 0);
    for (SoundStream* stream : m_streams)
        stream->MixInto(m_sum.data(), frames, playAtUs);
    for (size_t i = 0; i < m_sum.size(); ++i)
        out[i] = static_cast<int16_t>(std::clamp<int32_t>(m_sum[i], INT16_MIN, INT16_MAX));
}
