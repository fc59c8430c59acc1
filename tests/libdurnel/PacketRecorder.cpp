/*
 * Turns each callback into a small record, appends it to a list and wakes the waiting test. Packet
 * bytes are inspected during the callback and not kept; only their size and the findings are.
 * Nothing clears the lists, so waits count from the recorder's construction, and readers get
 * copies that later callbacks cannot change.
 */
#include "PacketRecorder.h"

#include <chrono>

namespace {
// Looks through the Annex-B start codes of a packet for a parameter set.
bool HasParameterSet(const unsigned char* data, int size, int codecFmt) {
    // The bound keeps the header byte readable. A 4-byte start code matches from its second zero.
    for (int i = 0; i + 3 < size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1) continue;
        unsigned char header = data[i + 3];
        // H.264 keeps the NAL type in the low five bits: 0x67 gives 7. H.265 keeps it in bits 1 to
        // 6: 0x40 gives 32.
        if (codecFmt == 1 && (header & 0x1f) == 7) return true;
        if (codecFmt == 2 && ((header >> 1) & 0x3f) == 32) return true;
    }
    return false;
}
}  // namespace

void PacketRecorder::OnVideoPacket(const unsigned char* data, int size, int64_t timestamp, int frameType,
                                   int codecFmt) {
    RecordedPacket packet;
    packet.arrival = std::chrono::steady_clock::now();
    packet.timestamp = timestamp;
    packet.frameType = frameType;
    packet.codecFmt = codecFmt;
    packet.size = size;
    packet.annexB = data != nullptr && size >= 4 && data[0] == 0 && data[1] == 0 &&
                    (data[2] == 1 || (data[2] == 0 && data[3] == 1));
    packet.hasParameterSet = data != nullptr && HasParameterSet(data, size, codecFmt);
    // Locked only once the scan is done, so a large packet does not hold up the test thread.
    std::lock_guard<std::mutex> lock(m_lock);
    m_packets.push_back(packet);
    m_changed.notify_all();
}

int PacketRecorder::OnStreamEvent(int event, int reserved, const char* url) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_events.push_back(RecordedEvent{event, reserved, url != nullptr ? url : ""});
    m_changed.notify_all();
    return 0;
}

bool PacketRecorder::WaitForPackets(size_t count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_lock);
    // The condition is tested before sleeping, so packets that came earlier count at once; on
    // timeout its last value is returned.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_packets.size() >= count; });
}

bool PacketRecorder::WaitForEvent(int timeoutMs) { return WaitForEvents(1, timeoutMs); }

bool PacketRecorder::WaitForEvents(size_t count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_events.size() >= count; });
}

std::vector<int> PacketRecorder::EventCodes() {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<int> codes;
    for (const RecordedEvent& e : m_events)
        codes.push_back(e.event);
    return codes;
}

std::vector<RecordedPacket> PacketRecorder::Packets() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_packets;
}

std::vector<RecordedEvent> PacketRecorder::Events() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_events;
}

size_t PacketRecorder::PacketCount() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_packets.size();
}
