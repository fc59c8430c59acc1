#pragma once
// Marks the end of each video frame in pushed MPEG transport-stream bytes.
//
// A recorder's transport stream gives a video PES no length when the frame
// is too large for the 16-bit field, and a demuxer then ends the frame only
// when the next frame's first packet arrives, one frame interval later. Yet
// the frame's last TS packet is known when it arrives: a muxer fills the
// packet that ends a PES with adaptation-field stuffing (every other packet
// of the PES is full). After such a packet this pass adds one TS packet on
// the same PID that starts an empty PES (marked as a discontinuity, so the
// continuity count stays right for the packets that follow); the demuxer
// ends the frame there, and the empty PES ends unseen at the next frame.
// Bytes that are not a transport stream (no sync byte at the start of every
// 188 bytes) pass through untouched from there on.
//
// Owned by the passive source; used on the pushing thread only.
#include <algorithm>
#include <cstdint>
#include <map>

class TsFrameEndMarker {
public:
    static constexpr int kPacketSize = 188;

    // Hands data to sink(pointer, size) in order, with the marks; returns
    // the first non-zero result of sink, else 0.
    template <typename Sink>
    int Pass(const unsigned char* data, int size, Sink&& sink) {
        if (m_disabled) return sink(data, size);
        // Bytes go on in runs as long as possible: one run up to each mark.
        const unsigned char* run = data;
        while (size > 0) {
            const int take = std::min(size, kPacketSize - m_held);
            std::copy(data, data + take, m_packet + m_held);
            m_held += take;
            data += take;
            size -= take;
            if (m_held < kPacketSize) break;
            m_held = 0;
            const bool ends = EndsUnboundedPes();
            if (m_disabled) break;  // the rest goes on with the run
            if (ends) {
                if (int result = sink(run, static_cast<int>(data - run))) return result;
                if (int result = sink(m_mark, kPacketSize)) return result;
                run = data;
            }
        }
        const int rest = static_cast<int>(data - run) + size;
        return rest > 0 ? sink(run, rest) : 0;
    }

private:
    struct PidState {
        bool unboundedOpen = false;  // a video PES without a length is running
        unsigned char streamId = 0;  // its stream id
    };

    // Looks at the packet just completed; true when it ends a video PES that
    // gave no length (m_mark then holds the packet to add). Sets m_disabled
    // when the bytes are not a transport stream.
    bool EndsUnboundedPes();

    bool m_disabled = false;
    unsigned char m_packet[kPacketSize] = {};
    int m_held = 0;  // bytes of the current packet seen
    unsigned char m_mark[kPacketSize] = {};
    std::map<int, PidState> m_pids;
};
