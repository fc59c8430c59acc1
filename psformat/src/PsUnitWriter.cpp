/*
 * Serialises program-stream units at the end of the caller's vector. Units with a length field
 * start with two zero bytes in its place; once the body is written, PatchLength fills them in or
 * cuts the vector back to where the unit began. The map computes its checksum last, because the
 * CRC also covers the length.
 */
#include "psformat/PsUnitWriter.h"

namespace psmux {
namespace {

void Put16(std::vector<uint8_t>& out, size_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

void PutStartCode(std::vector<uint8_t>& out, uint8_t code) { out.insert(out.end(), {0x00, 0x00, 0x01, code}); }

// Writes the 16-bit length of the unit that began at `start` (counting the
// bytes after the length field) into bytes 4-5. A unit too long for the field
// is taken back out: returns -1.
int PatchLength(std::vector<uint8_t>& out, size_t start) {
    // The 6 bytes left out are the start code and the length field itself.
    const size_t length = out.size() - start - 6;
    if (length > 0xFFFF) {
        out.resize(start);
        return -1;
    }
    out[start + 4] = static_cast<uint8_t>(length >> 8);
    out[start + 5] = static_cast<uint8_t>(length);
    return 0;
}

bool IsVideoId(uint8_t id) { return id >= 0xE0 && id <= 0xEF; }

}  // namespace

// The packet length also counts two flag bytes, the header length byte and the header data, so a
// header with only a PTS (5 bytes) leaves 65527.
size_t MaxPesPayload(int headerDataLength) { return 0xFFFF - 3 - static_cast<size_t>(headerDataLength); }

void WritePackHeader(std::vector<uint8_t>& out, uint64_t scr, uint32_t muxRate, int stuffing) {
    scr &= 0x1FFFFFFFFull;
    stuffing &= 7;
    PutStartCode(out, 0xBA);
    // The 33 bits are split 3, 15 and 15, with a marker bit after each group, so the shifts skip
    // marker positions. An scr of 90000 gives the five bytes 44 00 16 FC 84.
    out.push_back(static_cast<uint8_t>(0x44 | ((scr >> 27) & 0x38) | ((scr >> 28) & 0x03)));
    out.push_back(static_cast<uint8_t>(scr >> 20));
    out.push_back(static_cast<uint8_t>(((scr >> 12) & 0xF8) | 0x04 | ((scr >> 13) & 0x03)));
    out.push_back(static_cast<uint8_t>(scr >> 5));
    out.push_back(static_cast<uint8_t>(((scr << 3) & 0xF8) | 0x04));  // SCR extension 0
    out.push_back(0x01);
    // The 22-bit rate is followed by two marker bits: 25000 becomes 01 86 A3.
    out.push_back(static_cast<uint8_t>(muxRate >> 14));
    out.push_back(static_cast<uint8_t>(muxRate >> 6));
    out.push_back(static_cast<uint8_t>(((muxRate << 2) & 0xFC) | 0x03));
    out.push_back(static_cast<uint8_t>(0xF8 | stuffing));
    out.insert(out.end(), static_cast<size_t>(stuffing), 0xFF);
}

int WriteSystemHeader(std::vector<uint8_t>& out, const std::vector<PsMapEntry>& streams, uint32_t rateBound) {
    const size_t start = out.size();
    PutStartCode(out, 0xBB);
    Put16(out, 0);
    int audio = 0, video = 0;
    // Any id outside E0 to EF counts as audio here and gets the small audio buffer bound below.
    for (const PsMapEntry& s : streams)
        (IsVideoId(s.streamId) ? video : audio)++;
    out.push_back(static_cast<uint8_t>(0x80 | ((rateBound >> 15) & 0x7F)));
    out.push_back(static_cast<uint8_t>(rateBound >> 7));
    out.push_back(static_cast<uint8_t>(((rateBound << 1) & 0xFE) | 0x01));
    out.push_back(static_cast<uint8_t>((audio & 0x3F) << 2));    // not fixed rate, not CSPS
    out.push_back(static_cast<uint8_t>(0xE0 | (video & 0x1F)));  // audio and video locked
    out.push_back(0x7F);
    for (const PsMapEntry& s : streams) {
        out.push_back(s.streamId);
        if (IsVideoId(s.streamId)) {
            out.push_back(0xE0 | (1024 >> 8));  // scale 1024 bytes: 1 MiB
            out.push_back(1024 & 0xFF);
        } else {
            out.push_back(0xC0 | (32 >> 8));  // scale 128 bytes: 4 KiB
            out.push_back(32);
        }
    }
    return PatchLength(out, start);
}

int WriteProgramStreamMap(std::vector<uint8_t>& out, const std::vector<PsMapEntry>& entries, uint8_t version,
                          const std::vector<uint8_t>& programInfo) {
    const size_t start = out.size();
    PutStartCode(out, 0xBC);
    Put16(out, 0);
    out.push_back(static_cast<uint8_t>(0xE0 | (version & 0x1F)));  // current, version
    out.push_back(0xFF);
    // Put16 keeps only the low 16 bits, but a size that overflows it also makes the whole unit too
    // long, so PatchLength removes the unit. The same holds for the descriptor sizes below.
    Put16(out, programInfo.size());
    out.insert(out.end(), programInfo.begin(), programInfo.end());
    const size_t mapLengthAt = out.size();
    Put16(out, 0);
    for (const PsMapEntry& e : entries) {
        out.push_back(e.streamType);
        out.push_back(e.streamId);
        Put16(out, e.descriptors.size());
        out.insert(out.end(), e.descriptors.begin(), e.descriptors.end());
    }
    const size_t mapLength = out.size() - mapLengthAt - 2;
    out[mapLengthAt] = static_cast<uint8_t>(mapLength >> 8);
    out[mapLengthAt + 1] = static_cast<uint8_t>(mapLength);
    // The four bytes must exist before PatchLength runs, since the unit length counts them. Two
    // entries without descriptors give a map length of 8 and a unit length of 18.
    out.insert(out.end(), 4, 0);  // CRC, written once the length is in place
    if (PatchLength(out, start) != 0) return -1;
    const uint32_t crc = Crc32Mpeg(out.data() + start, out.size() - start - 4);
    for (int k = 0; k < 4; ++k)
        out[out.size() - 4 + k] = static_cast<uint8_t>(crc >> (24 - 8 * k));
    return 0;
}

int WritePes(std::vector<uint8_t>& out, uint8_t streamId, const uint8_t* payload, size_t size, bool hasPts,
             uint64_t pts, bool dataAlignment, int headerStuffing) {
    const int headerDataLength = (hasPts ? 5 : 0) + headerStuffing;
    // Checked before anything is appended, so a refusal leaves out unchanged. The header length
    // has to fit one byte, and the size limit means PatchLength cannot fail at the end.
    if (headerStuffing < 0 || headerDataLength > 0xFF || size > MaxPesPayload(headerDataLength)) return -1;
    const size_t start = out.size();
    PutStartCode(out, streamId);
    Put16(out, 0);
    out.push_back(dataAlignment ? 0x84 : 0x80);
    out.push_back(hasPts ? 0x80 : 0x00);
    out.push_back(static_cast<uint8_t>(headerDataLength));
    if (hasPts) {
        pts &= 0x1FFFFFFFFull;
        // Same 3, 15 and 15 split as the SCR, but each marker is the lowest bit of its byte. A PTS
        // of 90000 gives 21 00 05 BF 21, which ParsePesHeader turns back into 90000.
        out.push_back(static_cast<uint8_t>(0x21 | ((pts >> 29) & 0x0E)));
        out.push_back(static_cast<uint8_t>(pts >> 22));
        out.push_back(static_cast<uint8_t>(((pts >> 14) & 0xFE) | 0x01));
        out.push_back(static_cast<uint8_t>(pts >> 7));
        out.push_back(static_cast<uint8_t>(((pts << 1) & 0xFE) | 0x01));
    }
    out.insert(out.end(), static_cast<size_t>(headerStuffing), 0xFF);
    // The payload must not point into out: the appends above may already have reallocated it.
    if (size) out.insert(out.end(), payload, payload + size);
    return PatchLength(out, start);
}

void WriteProgramEnd(std::vector<uint8_t>& out) { PutStartCode(out, 0xB9); }

uint32_t Crc32Mpeg(const uint8_t* data, size_t size) {
    // Starting from all ones makes leading zero bytes, such as those of the start code, affect the
    // result. There is no final inversion, so empty input returns 0xFFFFFFFF.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= static_cast<uint32_t>(data[i]) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

}  // namespace psmux
