#pragma once
// The process's one audio output: an SDL2 audio device opened the first time
// a view asks for sound and kept open until the process ends, into which the
// sound of every registered view is mixed. SDL reaches PipeWire, PulseAudio
// or ALSA as the machine has them (SDL_AUDIODRIVER chooses, e.g. "disk" or
// "dummy" without a sound card).
//
// Threads: Open on any thread (the control's); Add and Remove on any
// thread; the mix runs on SDL's audio thread. m_lock guards the device id
// and the stream list, and is held while the audio thread mixes, so a
// stream removed here is never mixed again once Remove returns.
// Ownership: Shared() is made once and never destroyed (SDL's audio thread
// may still run while the process exits); the streams belong to the views.
#include <cstdint>
#include <mutex>
#include <vector>

class SoundStream;

class SoundOutput {
public:
    static constexpr int kRate = 48000;
    static constexpr int kChannels = 2;
    // Frames per device buffer: 20 ms.
    static constexpr int kBufferFrames = 960;

    static SoundOutput& Shared();

    // Opens the device when it is not open yet; true when it is open. A
    // failure (no audio driver or device) is logged and tried again at the
    // next call.
    bool Open();
    // The stream is mixed from the next device buffer on, until Remove.
    void Add(SoundStream* stream);
    void Remove(SoundStream* stream);

private:
    SoundOutput() = default;
    static void MixCallback(void* self, uint8_t* bytes, int length);
    // Audio thread: fills frames frames of out with the streams' sound.
    void Mix(int16_t* out, int frames);

    std::mutex m_lock;
    uint32_t m_device = 0;  // SDL_AudioDeviceID; 0 while not open
    std::vector<SoundStream*> m_streams;
    std::vector<int32_t> m_sum;  // the audio thread's mixing buffer
    // The audio thread's clock: when the next buffer is heard (steady clock,
    // microseconds); 0 before the first buffer. It advances by the frames
    // mixed and follows the wall clock slowly, so a late or early callback
    // does not move the sound. A device whose buffers come at another rate
    // than their length says (its clock off the wall clock's, a driver that
    // sleeps a buffer's length after each) would leave the clock behind by
    // a steady amount: m_rateUs, what each buffer took beyond its length on
    // average, is learnt and added, so the clock stays on the wall clock.
    int64_t m_clockUs = 0;
    int64_t m_rateUs = 0;
};
