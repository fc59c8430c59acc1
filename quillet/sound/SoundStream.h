#pragma once
// One view's sound: its audio packets decoded into the output's format and
// queued with the time each is due, mixed into the shared output at its
// volume. A paced stream's packets come due on the picture's pacing clock,
// so sound and picture share one clock; an unpaced (live) stream's packets
// are due a short jitter delay after they arrive. Playing runs on from chunk
// to chunk. A chunk a little off its due time (the output's clock drifting
// from the picture's) is resampled by at most kMaxStretchPermille of its
// length (kMaxLiveStretchPermille live) towards it, which is not heard as a
// jump; one more than kToleranceUs off (a stall, a jump in the source's
// clock) is placed anew: silence until it is due, or its late part dropped.
//
// Threads: Push on the thread that delivers the packets (the stream client's
// read loop); Flush and SetVolume on any thread; MixInto on the output's
// audio thread. m_lock guards the queue and the play position.
// Ownership: the view's adapter owns the stream; the stream registers itself
// with the output for its whole life.
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "AudioDecoder.h"
#include "durnel/IStreamClient.h"

class SoundOutput;

class SoundStream {
public:
    // How long after its arrival an unpaced packet is due: a jitter buffer.
    static constexpr int64_t kLiveDelayUs = 100000;
    // The most sound a live stream may queue before its newest packet;
    // older sound goes first beyond it.
    static constexpr int64_t kMaxQueuedUs = 200000;
    static constexpr int64_t kToleranceUs = 40000;
    static constexpr int64_t kStretchFromUs = 3000;
    // 2 %: well above what a sound card's clock is off the wall clock, and
    // above the near 1 % a driver that sleeps a buffer's length between
    // buffers (SDL's disk and dummy drivers) loses.
    static constexpr int kMaxStretchPermille = 20;
    // A live chunk's due time carries its arrival's jitter: chasing it
    // would be heard as wavering pitch, so it is followed more gently.
    static constexpr int kMaxLiveStretchPermille = 5;

    explicit SoundStream(SoundOutput& output);
    ~SoundStream();
    SoundStream(const SoundStream&) = delete;
    SoundStream& operator=(const SoundStream&) = delete;

    // Decodes the packet and queues its sound.
    void Push(const StreamAudioPacket& packet);
    // Drops every queued sample (pause, seek, loss).
    void Flush();
    // 0 (silent) to 100 (as decoded); linear gain.
    void SetVolume(int volume) { m_volume = volume; }
    // Adds frames frames of sound due from playAtUs (steady clock) on to sum.
    void MixInto(int32_t* sum, int frames, int64_t playAtUs);

private:
    struct Chunk {
        int64_t dueUs;                 // when samples[0] is due
        std::vector<int16_t> samples;  // interleaved, the output's channels
        bool live = false;             // due a jitter delay after its arrival
        size_t offset = 0;             // samples already played or dropped
        bool placed = false;           // its place in the output was chosen
    };
    // Resamples the chunk's unplayed frames to that many more (or fewer).
    static void Stretch(Chunk& chunk, int64_t frames);
    // Under m_lock: the queued sound's length in microseconds.
    int64_t QueuedUsLocked() const;

    SoundOutput& m_output;
    AudioDecoder m_decoder;         // Push's thread only
    std::vector<int16_t> m_decoded;  // Push's thread only
    int64_t m_skipFrames = 0;        // Push's thread only: output frames of priming still to drop
    std::atomic<int> m_volume{100};
    std::mutex m_lock;
    std::deque<Chunk> m_queue;
    size_t m_queuedSamples = 0;
    bool m_playing = false;  // the last mix ended inside the queue's sound
};
