// Pushes arbitrary bytes into a passive stream client, the way the Dahua
// adapter hands over what its SDK delivers, and lets the read loop probe,
// open and read them. The input goes in as pieces whose sizes come from its
// first bytes, so pushes of every shape meet the byte buffer. Once the
// reader has taken everything the client is stopped, which ends the read
// that waits for more; every delivered packet is read through.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "durnel/IStreamClient.h"

namespace {

class TouchingCallback : public StreamClientCallback {
public:
    void OnVideoPacket(const unsigned char* data, int size, int64_t, int frameType, int codecFmt) override {
        if (size < 0 || (size > 0 && data == nullptr) || (frameType != 1 && frameType != 2) ||
            (codecFmt != 1 && codecFmt != 2))
            __builtin_trap();
        unsigned sum = 0;
        for (int i = 0; i < size; ++i)
            sum += data[i];
        m_sum = m_sum + sum;
    }
    int OnStreamEvent(int event, int reserved, const char* url) override {
        if (event < 0 || event > StreamEventLost || reserved != 0 || url == nullptr) __builtin_trap();
        return 0;
    }

private:
    volatile unsigned m_sum = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TouchingCallback callback;
    IStreamClient* client = IStreamClient::Create(PassiveReceived, FrameRateCtrlOff);
    if (client->Start("", false, &callback) != 0) __builtin_trap();
    // The first byte chooses the piece size: 1 to 4096 bytes.
    size_t piece = size > 0 ? 1 + data[0] * 16 : 1;
    for (size_t at = 0; at < size; at += piece) {
        size_t n = size - at < piece ? size - at : piece;
        if (client->PushData(data + at, static_cast<int>(n)) != 0) __builtin_trap();
    }
    // Let the reader take everything (bounded: a demuxer may stop reading).
    for (int i = 0; i < 200 && client->GetBufferedSize() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    IStreamClient::Destroy(&client);
    return 0;
}
