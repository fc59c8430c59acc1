// A view's sound stream mixed by hand (no device): a packet's priming
// frames are not heard and the sound after them keeps its place in time.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "SoundOutput.h"
#include "SoundStream.h"

namespace {

constexpr int kRate = SoundOutput::kRate;
constexpr int kChannels = SoundOutput::kChannels;

struct Heard {
    long first = -1;  // the first loud frame
    long frames = 0;  // loud frames
};

// 20 ms of loud 8 kHz A-law (0xAA is near full scale), due at the start of
// a 50 ms mix, with skipFrames of it (at 8 kHz) announced as priming.
Heard MixLoudALaw(int skipFrames) {
    const std::vector<unsigned char> bytes(160, 0xAA);
    constexpr int64_t kDueUs = 1000000000;
    StreamAudioPacket packet{};
    packet.codec = AudioCodecG711A;
    packet.sampleRate = 8000;
    packet.channels = 1;
    packet.data = bytes.data();
    packet.size = static_cast<int>(bytes.size());
    packet.dueUs = kDueUs;
    packet.skipFrames = skipFrames;
    SoundStream stream(SoundOutput::Shared());
    stream.Push(packet);
    constexpr int kFrames = kRate / 20;
    std::vector<int32_t> sum(static_cast<size_t>(kFrames) * kChannels, 0);
    stream.MixInto(sum.data(), kFrames, kDueUs);
    Heard heard;
    for (long frame = 0; frame < kFrames; ++frame) {
        const int32_t left = sum[static_cast<size_t>(frame) * kChannels];
        if (left < 10000 && left > -10000) continue;
        if (heard.first < 0) heard.first = frame;
        ++heard.frames;
    }
    return heard;
}

TEST(SoundStream, PrimingFramesAreDroppedAndTheRestKeepsItsTime) {
    const Heard whole = MixLoudALaw(0);
    const Heard primed = MixLoudALaw(80);  // 10 ms, 480 frames at the output's rate
    ASSERT_GE(whole.first, 0);
    EXPECT_LE(whole.first, 24) << "the sound starts when due";
    EXPECT_NEAR(primed.first - whole.first, 480, 8) << "the sound after the priming keeps its time";
    EXPECT_NEAR(whole.frames - primed.frames, 480, 8) << "the priming is not heard";
}

}  // namespace
