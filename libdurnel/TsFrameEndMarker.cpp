#include "TsFrameEndMarker.h"

#include <cstring>

namespace {

constexpr unsigned char kSync = 0x47;
constexpr int kHeaderSize = 4;

bool StartsUnboundedVideoPes(const unsigned char* pes, int size) {
    return size >= 6 && pes[0] == 0 && pes[1] == 0 && pes[2] == 1 && pes[3] >= 0xE0 && pes[3] <= 0xEF &&
           pes[4] == 0 && pes[5] == 0;
}

// True when the adaptation field at af (af[0] its length) holds stuffing:
// more bytes than its flags' fields need. A length of 0 is one stuffing byte.
bool HoldsStuffing(const unsigned char* af) {
    const int length = af[0];
    if (length == 0) return true;
    const unsigned char flags = af[1];
    if (flags & 0x03) return false;  // private data or an extension: sizes not worth reading
    const int needed = 1 + ((flags & 0x10) ? 6 : 0) + ((flags & 0x08) ? 6 : 0) + ((flags & 0x04) ? 1 : 0);
    return length > needed;
}

}  // namespace

bool TsFrameEndMarker::EndsUnboundedPes() {
    const unsigned char* p = m_packet;
    if (p[0] != kSync) {
        m_disabled = true;
        return false;
    }
    const int pid = ((p[1] & 0x1F) << 8) | p[2];
    const bool unitStart = (p[1] & 0x40) != 0;
    const int control = (p[3] >> 4) & 3;
    if (!(control & 1)) return false;  // no payload
    int payload = kHeaderSize;
    bool stuffed = false;
    if (control & 2) {
        payload = kHeaderSize + 1 + p[4];
        if (payload > kPacketSize) return false;
        stuffed = HoldsStuffing(p + 4);
    }
    PidState& state = m_pids[pid];
    if (unitStart) {
        state.unboundedOpen = StartsUnboundedVideoPes(p + payload, kPacketSize - payload);
        if (state.unboundedOpen) state.streamId = p[payload + 3];
    }
    if (!state.unboundedOpen || !stuffed) return false;
    state.unboundedOpen = false;

    // The mark: same PID, a new unit, the same continuity count with the
    // discontinuity indicator, stuffing, then a PES header without payload.
    unsigned char* m = m_mark;
    m[0] = kSync;
    m[1] = static_cast<unsigned char>(0x40 | (pid >> 8));
    m[2] = static_cast<unsigned char>(pid & 0xFF);
    m[3] = static_cast<unsigned char>(0x30 | (p[3] & 0x0F));
    const int emptyPes = 9;
    const int afLength = kPacketSize - kHeaderSize - 1 - emptyPes;
    m[4] = static_cast<unsigned char>(afLength);
    m[5] = 0x80;  // discontinuity indicator
    std::memset(m + 6, 0xFF, static_cast<size_t>(afLength - 1));
    unsigned char* header = m + kHeaderSize + 1 + afLength;
    const unsigned char emptyHeader[emptyPes] = {0x00, 0x00, 0x01, state.streamId, 0x00, 0x00, 0x80, 0x00, 0x00};
    std::memcpy(header, emptyHeader, emptyPes);
    return true;
}
