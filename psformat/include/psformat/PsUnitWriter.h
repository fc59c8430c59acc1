#pragma once
// Writers for the single units of an MPEG program stream (ISO/IEC 13818-1).
// Each appends one whole unit to `out`; none keeps state. Those that can fail
// return 0, or -1 (and append nothing) when the unit would not fit its
// 16-bit length field. Use them directly to
// build unusual streams (tests, fuzz seeds); PsMuxer builds ordinary ones.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace psmux {

const uint8_t kStreamTypeMpeg2Video = 0x02;
const uint8_t kStreamTypeH264 = 0x1B;
const uint8_t kStreamTypeH265 = 0x24;
const uint8_t kStreamTypeAudio90 = 0x90;  // device audio (G.711 A-law on most recorders)
const uint8_t kStreamTypeAudio91 = 0x91;  // device audio (G.711 mu-law on most recorders)

const uint8_t kVideoStreamId = 0xE0;
const uint8_t kAudioStreamId = 0xC0;
const uint8_t kPaddingStreamId = 0xBE;

// The largest payload one PES packet can carry with a header of
// `headerDataLength` bytes after its fixed part.
size_t MaxPesPayload(int headerDataLength);

// One program stream map entry.
struct PsMapEntry {
    uint8_t streamType = 0;
    uint8_t streamId = 0;
    std::vector<uint8_t> descriptors;  // elementary_stream_info bytes
};

// Pack header (14 bytes + `stuffing` 0xFF bytes, 0..7). `scr` is the 33-bit
// system clock reference base (90 kHz); muxRate in units of 50 bytes/s.
void WritePackHeader(std::vector<uint8_t>& out, uint64_t scr, uint32_t muxRate = 25000, int stuffing = 0);

// System header naming each stream with a buffer bound fitting its kind.
int WriteSystemHeader(std::vector<uint8_t>& out, const std::vector<PsMapEntry>& streams, uint32_t rateBound = 25000);

// Program stream map with the entries in order, `programInfo` as the
// program_stream_info bytes, and a CRC-32 over the unit.
int WriteProgramStreamMap(std::vector<uint8_t>& out, const std::vector<PsMapEntry>& entries, uint8_t version = 0,
                          const std::vector<uint8_t>& programInfo = {});

// PES packet of `streamId` carrying `size` payload bytes (at most
// MaxPesPayload of its header), with a PTS when hasPts. `headerStuffing` 0xFF
// bytes are added to the header; dataAlignment marks the start of an access unit.
int WritePes(std::vector<uint8_t>& out, uint8_t streamId, const uint8_t* payload, size_t size, bool hasPts,
             uint64_t pts, bool dataAlignment = false, int headerStuffing = 0);

// Program end code 00 00 01 B9.
void WriteProgramEnd(std::vector<uint8_t>& out);

// CRC-32 as MPEG-2 systems use it (polynomial 0x04C11DB7, no reflection).
uint32_t Crc32Mpeg(const uint8_t* data, size_t size);

}  // namespace psmux
