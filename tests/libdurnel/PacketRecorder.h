#pragma once
// A StreamClientCallback that records every packet and event, for the
// libdurnel tests. Callbacks arrive on the client's read-loop thread; the
// test thread waits on them. m_lock guards everything recorded.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "durnel/IStreamClient.h"

struct RecordedPacket {
    int64_t timestamp = 0;
    int frameType = 0;
    int codecFmt = 0;
    int size = 0;
    bool annexB = false;           // begins with a 3- or 4-byte start code
    bool hasParameterSet = false;  // carries an SPS (H.264) or VPS (H.265) NAL
    std::chrono::steady_clock::time_point arrival;
};

struct RecordedEvent {
    int event = -1;
    int reserved = -1;
    std::string url;
};

class PacketRecorder final : public StreamClientCallback {
public:
    void OnVideoPacket(const unsigned char* data, int size, int64_t timestamp, int frameType, int codecFmt) override;
    int OnStreamEvent(int event, int reserved, const char* url) override;

    // True once at least count packets arrived within timeoutMs.
    bool WaitForPackets(size_t count, int timeoutMs);
    // True once an event arrived within timeoutMs.
    bool WaitForEvent(int timeoutMs);
    // True once at least count events arrived within timeoutMs.
    bool WaitForEvents(size_t count, int timeoutMs);
    // The event values in the order they came.
    std::vector<int> EventCodes();
    std::vector<RecordedPacket> Packets();
    std::vector<RecordedEvent> Events();
    size_t PacketCount();

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<RecordedPacket> m_packets;
    std::vector<RecordedEvent> m_events;
};

// Owns a client for one test and destroys it at the end.
struct ClientHolder {
    explicit ClientHolder(enDataModule module, enFrameRateCtrl rateCtrl = FrameRateCtrlOn)
        : client(IStreamClient::Create(module, rateCtrl)) {}
    ~ClientHolder() { IStreamClient::Destroy(&client); }
    ClientHolder(const ClientHolder&) = delete;
    ClientHolder& operator=(const ClientHolder&) = delete;
    IStreamClient* operator->() { return client; }
    IStreamClient* client;
};

// Milliseconds the call takes.
template <typename F>
int64_t ElapsedMs(F&& f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}
