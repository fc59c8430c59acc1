// Feeds arbitrary bytes to PsFrameDemuxer: as one input, and split at each
// pack start code the way the Hik adapter hands packs over (map and pack-seen
// state carried from pack to pack). Every pack is copied into a buffer of its
// own size so that a read past its end is caught, and every delivered byte is
// read so that a frame reaching outside its input is caught too.
//
// A demuxer costs a 2 MB zeroed buffer, which under ASan takes longer than a
// whole run, so two demuxers live for the process and are brought into one
// fixed state before each input by a pack with an empty map (pack seen, map
// seen, no entries). Inputs whose size is a multiple of 32 also go
// through a fresh demuxer, for the rules before the first pack and map.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "psformat/PsFrameDemuxer.h"

namespace {

class TouchingCallback : public PSFrameDemuxerCallback {
public:
    void OnVideoFrame(const unsigned char* data, int size, int streamType, int64_t pts) override {
        Touch(data, size, streamType, pts);
    }
    void OnAudioFrame(const unsigned char* data, int size, int streamType, int64_t pts) override {
        Touch(data, size, streamType, pts);
    }

private:
    void Touch(const unsigned char* data, int size, int streamType, int64_t pts) {
        if (size <= 0 || size >= PsFrameDemuxer::kFrameBufferSize + 65536 || pts < 0 || pts > 0x1FFFFFFFFll ||
            streamType <= 0 || streamType > 0xFF)
            __builtin_trap();
        unsigned sum = 0;
        for (int i = 0; i < size; ++i)
            sum += data[i];
        m_sum = m_sum + sum;
    }
    volatile unsigned m_sum = 0;
};

// A pack header and a program stream map without entries.
const unsigned char kResetPack[] = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01,
                                    0x01, 0x86, 0xA3, 0xF8, 0x00, 0x00, 0x01, 0xBC, 0x00, 0x0A,
                                    0xE0, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

bool IsPackStart(const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == 0xBA; }

void FeedPacks(PsFrameDemuxer& demuxer, const uint8_t* data, size_t size) {
    size_t start = 0;
    for (size_t i = 1; i <= size; ++i) {
        if (i + 4 <= size && !IsPackStart(data + i)) continue;
        if (i + 4 > size) i = size;
        std::vector<unsigned char> pack(data + start, data + i);
        demuxer.InputData(pack.data(), static_cast<int>(pack.size()));
        start = i;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 22)) return 0;
    static TouchingCallback callback;
    static PsFrameDemuxer whole(&callback);
    static PsFrameDemuxer packs(&callback);

    whole.InputData(kResetPack, sizeof kResetPack);
    whole.InputData(data, static_cast<int>(size));
    packs.InputData(kResetPack, sizeof kResetPack);
    FeedPacks(packs, data, size);

    if (size % 32 == 0) {
        PsFrameDemuxer fresh(&callback);
        FeedPacks(fresh, data, size);
    }
    return 0;
}
