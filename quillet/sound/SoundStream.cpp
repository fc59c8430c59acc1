#include "SoundStream.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "SoundOutput.h"

namespace {
constexpr int kChannels = SoundOutput::kChannels;
constexpr int64_t kRate = SoundOutput::kRate;

int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
int64_t FramesToUs(int64_t frames) { return frames * 1000000 / kRate; }
int64_t UsToFrames(int64_t us) { return us * kRate / 1000000; }
}  // namespace

SoundStream::SoundStream(SoundOutput& output) : m_output(output), m_decoder(SoundOutput::kRate, kChannels) {
    m_output.Add(this);
}

SoundStream::~SoundStream() { m_output.Remove(this); }

int64_t SoundStream::QueuedUsLocked() const { return FramesToUs(static_cast<int64_t>(m_queuedSamples / kChannels)); }

void SoundStream::Push(const StreamAudioPacket& packet) {
    m_decoded.clear();
    m_decoder.Decode(packet, m_decoded);
    // The codec's priming is not heard: it may reach into the next packets.
    if (packet.skipFrames > 0 && packet.sampleRate > 0)
        m_skipFrames = static_cast<int64_t>(packet.skipFrames) * kRate / packet.sampleRate;
    const int64_t skipped = std::min<int64_t>(m_skipFrames, static_cast<int64_t>(m_decoded.size() / kChannels));
    m_skipFrames -= skipped;
    m_decoded.erase(m_decoded.begin(), m_decoded.begin() + skipped * kChannels);
    if (m_decoded.empty()) return;
    const bool live = packet.dueUs == 0;
    Chunk chunk{live ? NowUs() + kLiveDelayUs : packet.dueUs + FramesToUs(skipped), m_decoded, live};
    const int64_t newestUs = FramesToUs(static_cast<int64_t>(chunk.samples.size() / kChannels));
    std::lock_guard<std::mutex> lock(m_lock);
    m_queuedSamples += chunk.samples.size();
    m_queue.push_back(std::move(chunk));
    // A live stream plays as it arrives: when more than kMaxQueuedUs of
    // sound waits before the newest packet (a burst after a stall), the
    // oldest goes rather than delaying what follows. The newest packet's own
    // length does not count: a device may send its sound in packets longer
    // than the jitter delay.
    while (live && m_queue.size() > 1 && QueuedUsLocked() - newestUs > kMaxQueuedUs) {
        m_queuedSamples -= m_queue.front().samples.size() - m_queue.front().offset;
        m_queue.pop_front();
        m_playing = false;
    }
}

void SoundStream::Flush() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_queue.clear();
    m_queuedSamples = 0;
    m_playing = false;
}

void SoundStream::Stretch(Chunk& chunk, int64_t frames) {
    const int64_t from = static_cast<int64_t>(chunk.samples.size() - chunk.offset) / kChannels;
    const int64_t to = from + frames;
    if (from < 2 || to < 2) return;
    std::vector<int16_t> stretched(static_cast<size_t>(to) * kChannels);
    const int16_t* source = chunk.samples.data() + chunk.offset;
    // Linear interpolation: output frame j lies at j * (from - 1) / (to - 1) of the input.
    for (int64_t j = 0; j < to; ++j) {
        const int64_t scaled = j * (from - 1);
        const int64_t i = scaled / (to - 1);
        const int64_t weight = scaled % (to - 1);
        const int64_t next = std::min(i + 1, from - 1);
        for (int c = 0; c < kChannels; ++c)
            stretched[j * kChannels + c] = static_cast<int16_t>(
                (source[i * kChannels + c] * (to - 1 - weight) + source[next * kChannels + c] * weight) / (to - 1));
    }
    chunk.samples = std::move(stretched);
    chunk.offset = 0;
}

void SoundStream::MixInto(int32_t* sum, int frames, int64_t playAtUs) {
    const int32_t volume = m_volume.load();
    std::lock_guard<std::mutex> lock(m_lock);
    int frame = 0;
    while (frame < frames && !m_queue.empty()) {
        Chunk& chunk = m_queue.front();
        int64_t left = static_cast<int64_t>(chunk.samples.size() - chunk.offset) / kChannels;
        int64_t drop = 0;
        if (!chunk.placed) {
            // Positive: the chunk is due after the output frame it would follow.
            const int64_t error = chunk.dueUs + FramesToUs(static_cast<int64_t>(chunk.offset / kChannels)) -
                                  (playAtUs + FramesToUs(frame));
            if (m_playing && std::abs(error) <= kToleranceUs) {
                if (std::abs(error) > kStretchFromUs) {
                    const int64_t most = left * (chunk.live ? kMaxLiveStretchPermille : kMaxStretchPermille) / 1000;
                    const int64_t change = std::clamp(UsToFrames(error), -most, most);
                    Stretch(chunk, change);
                    m_queuedSamples += static_cast<size_t>(change * kChannels);
                }
            } else {
                if (error > 0) {
                    const int64_t gap = UsToFrames(error);
                    if (gap >= frames - frame) break;  // due after this buffer
                    frame += static_cast<int>(gap);
                } else {
                    drop = std::min(left, UsToFrames(-error));
                }
            }
            chunk.placed = true;
            left = static_cast<int64_t>(chunk.samples.size() - chunk.offset) / kChannels;
        }
        const int64_t count = std::min<int64_t>(left - drop, frames - frame);
        const int16_t* from = chunk.samples.data() + chunk.offset + drop * kChannels;
        int32_t* to = sum + static_cast<size_t>(frame) * kChannels;
        for (int64_t i = 0; i < count * kChannels; ++i)
            to[i] += from[i] * volume / 100;
        const size_t used = static_cast<size_t>(drop + count) * kChannels;
        chunk.offset += used;
        m_queuedSamples -= used;
        frame += static_cast<int>(count);
        // A chunk dropped whole (late) played nothing: the next is placed by its own time.
        if (count > 0) m_playing = true;
        if (chunk.offset == chunk.samples.size()) m_queue.pop_front();
    }
    // Ran dry: the next chunk is placed by its due time.
    if (frame < frames) m_playing = false;
}
