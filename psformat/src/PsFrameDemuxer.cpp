#include "psformat/PsFrameDemuxer.h"

#include <cstring>

namespace {

const unsigned char kProgramEnd = 0xB9;
const unsigned char kPackHeader = 0xBA;
const unsigned char kSystemHeader = 0xBB;
const unsigned char kStreamMap = 0xBC;
const unsigned char kPrivateStream1 = 0xBD;
const unsigned char kVideoStreamId = 0xE0;
const unsigned char kLastVideoStreamId = 0xEF;
const unsigned char kAudioStreamId = 0xC0;

int Read16(const unsigned char* p) { return (p[0] << 8) | p[1]; }

bool IsVideoStreamType(int type) { return type == 0x1B || type == 0x24; }
bool IsAudioStreamType(int type) { return type == 0x90 || type == 0x91; }

// The units that end a PES payload early when its length field claims too much.
bool EndsPayload(unsigned char code) {
    return code == kVideoStreamId || code == kAudioStreamId || (code >= kPackHeader && code <= kPrivateStream1);
}

// First i in [from, to) with 00 00 01 at p[i] and accept(p[i + 3]), or -1.
// The caller guarantees that p[to + 2] is readable. memchr finds the 01 byte
// quickly; video payloads hold few of them.
template <typename Accept>
int FindStartCode(const unsigned char* p, int from, int to, Accept accept) {
    int i = from;
    while (i < to) {
        const void* one = std::memchr(p + i + 2, 1, static_cast<size_t>(to - i));
        if (!one) return -1;
        int j = static_cast<int>(static_cast<const unsigned char*>(one) - p) - 2;
        if (p[j] == 0 && p[j + 1] == 0 && accept(p[j + 3])) return j;
        i = j + 1;
    }
    return -1;
}

}  // namespace

PsFrameDemuxer::PsFrameDemuxer(PSFrameDemuxerCallback* callback)
    : m_callback(callback), m_frameBuffer(new unsigned char[kFrameBufferSize]()) {}

PsFrameDemuxer::~PsFrameDemuxer() = default;

void PsFrameDemuxer::InputData(const unsigned char* data, int size) {
    if (!data || size <= 0) return;
    m_frame.pts = 0;
    m_frame.streamType = 0;
    m_frame.pieceCount = 0;

    int offset = 0;
    for (;;) {
        int r = ParseUnit(data + offset, size - offset);
        if (r <= 0) break;
        offset += r;
    }
    DeliverFrame();
}

void PsFrameDemuxer::DeliverFrame() {
    if (!m_callback || m_frame.pieceCount == 0) return;
    const int64_t pts = static_cast<int64_t>(m_frame.pts);
    if (m_frame.pieceCount == 1) {
        // The common case: one video PES per pack, handed over in place.
        m_callback->OnVideoFrame(m_frame.pieces[0].data, m_frame.pieces[0].length, m_frame.streamType, pts);
        return;
    }
    m_frameLength = 0;
    for (int k = 0; k < m_frame.pieceCount; ++k) {
        const Piece& piece = m_frame.pieces[k];
        if (!piece.data || piece.length <= 0 || piece.length >= kFrameBufferSize - m_frameLength) continue;
        std::memcpy(m_frameBuffer.get() + m_frameLength, piece.data, static_cast<size_t>(piece.length));
        m_frameLength += piece.length;
    }
    if (m_frameLength != 0) m_callback->OnVideoFrame(m_frameBuffer.get(), m_frameLength, m_frame.streamType, pts);
}

int PsFrameDemuxer::ParseUnit(const unsigned char* p, int n) {
    if (!p) return -1;
    int r = FindNextUnit(p, n);
    if (r <= 0 || !m_unit.pesMatched) return r;

    const MapEntry& entry = m_map.entries[m_unit.entryIndex];
    if (entry.streamId == kVideoStreamId) {
        if (IsVideoStreamType(entry.streamType) && m_frame.pieceCount < kMaxPieces) {
            if (m_unit.pts != 0) m_frame.pts = m_unit.pts;
            m_frame.streamType = entry.streamType;
            m_frame.pieces[m_frame.pieceCount++] = Piece{m_unit.payload, m_unit.payloadLength};
        }
    } else if (entry.streamId == kAudioStreamId) {
        if (IsAudioStreamType(entry.streamType) && m_callback)
            m_callback->OnAudioFrame(m_unit.payload, m_unit.payloadLength, entry.streamType,
                                     static_cast<int64_t>(m_unit.pts));
    }
    return r;
}

int PsFrameDemuxer::FindNextUnit(const unsigned char* p, int n) {
    if (n <= 0) return -1;
    m_unit = CurrentUnit{};

    // Until the first pack header of this demuxer's life only 00 00 01 BA counts.
    int i = FindStartCode(
        p, 0, n - 4, [this](unsigned char code) { return code >= kProgramEnd && (m_packSeen || code == kPackHeader); });
    if (i < 0) return 0;

    const unsigned char* unit = p + i;
    const int m = n - i;
    const unsigned char code = unit[3];
    int length = 0;
    if (code == kProgramEnd) {
        length = 4;
    } else if (code == kPackHeader) {
        m_packSeen = true;
        if (m >= 14) {
            length = 14 + (unit[13] & 7);
            if (m < length) length = 0;
        }
    } else if (code == kSystemHeader || code == kPrivateStream1) {
        if (m >= 6) {
            length = 6 + Read16(unit + 4);
            if (m < length) length = 0;
        }
    } else if (code == kStreamMap) {
        length = ParseMap(unit, m);
    } else {
        length = ParsePes(unit, m);
    }
    // An incomplete unit ends the input: the rest of it is dropped.
    if (length <= 0 || length > m) return 0;
    return i + length;
}

int PsFrameDemuxer::ParseMap(const unsigned char* p, int m) {
    if (m < 6) return 0;
    const int length = 6 + Read16(p + 4);
    if (m < length) return 0;
    // The fixed fields and the elementary stream map length must lie inside
    // the map; a map too short for them is skipped and the old map kept.
    if (length < 12) return length;
    const int info = Read16(p + 8);
    if (12 + info > length) return length;
    const int mapLength = Read16(p + 10 + info);

    m_map.seen = true;
    m_map.entryCount = 0;
    const int first = 12 + info;
    int pos = first;
    while (pos - first < mapLength && m_map.entryCount < kMaxMapEntries && pos + 4 <= length) {
        const unsigned char streamType = p[pos];
        const unsigned char streamId = p[pos + 1];
        if (streamId >= kAudioStreamId) m_map.entries[m_map.entryCount++] = MapEntry{streamType, streamId};
        pos += 4 + Read16(p + pos + 2);
    }
    return length;
}

int PsFrameDemuxer::ParsePes(const unsigned char* p, int m) {
    if (m < 6) return 0;
    int length = 6 + Read16(p + 4);
    if (length == 6 && p[3] >= kVideoStreamId && p[3] <= kLastVideoStreamId) length = UnboundedPesLength(p, m);
    if (length <= 0 || m < length) return 0;

    uint64_t pts = 0;
    int payloadLength = 0;
    const int headerSize = ParsePesHeader(p, m, length, pts, payloadLength);
    if (headerSize < 0 || !m_map.seen) return length;

    for (int k = 0; k < m_map.entryCount; ++k) {
        if (m_map.entries[k].streamId != p[3]) continue;
        m_unit.pesMatched = true;
        m_unit.entryIndex = k;
        m_unit.pts = pts;
        m_unit.payload = p + headerSize;
        m_unit.payloadLength = payloadLength;
        break;
    }
    return length;
}

int PsFrameDemuxer::UnboundedPesLength(const unsigned char* p, int m) const {
    if (m < 9 || m < 9 + p[8]) return 0;
    // No NAL unit of H.264 or H.265 begins with a byte of 0xB9 or above (its
    // forbidden bit is set), so the next such start code is the next unit.
    const int found = FindStartCode(p, 9 + p[8], m - 3, [](unsigned char code) { return code >= kProgramEnd; });
    return found > 0 ? found : m;
}

int PsFrameDemuxer::ParsePesHeader(const unsigned char* p, int m, int packetLength, uint64_t& pts,
                                   int& payloadLength) const {
    if (m < 10 || p[0] != 0 || p[1] != 0 || p[2] != 1) return -1;
    const int headerDataLength = p[8];
    const int headerSize = 9 + headerDataLength;
    // A header that claims more bytes than its packet holds would make the
    // payload start inside the following units.
    if (m < headerSize || headerSize > packetLength) return -1;

    pts = 0;
    if ((p[7] & 0x80) && headerDataLength >= 5) {
        pts = (static_cast<uint64_t>(p[9] & 0x0E) << 29) | (static_cast<uint64_t>(p[10]) << 22) |
              (static_cast<uint64_t>(p[11] & 0xFE) << 14) | (static_cast<uint64_t>(p[12]) << 7) |
              (static_cast<uint64_t>(p[13]) >> 1);
    }

    // The payload the packet announces: PES_packet_length - header data length - 3.
    const int declared = packetLength - headerSize;
    if (declared < 1) return -1;
    // A start code of a pack, header, map or first audio/video PES inside the
    // announced payload cuts it short. One found at or past the declared end
    // changes nothing, so the scan stops there (it stays linear in the input).
    int scanEnd = headerSize + declared;
    if (scanEnd > m - 3) scanEnd = m - 3;
    const int found = FindStartCode(p, headerSize, scanEnd, EndsPayload);
    payloadLength = found > headerSize ? found - headerSize : declared;
    return headerSize;
}
