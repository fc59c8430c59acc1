#pragma once
// A streaming MPEG program-stream muxer that writes what recorders send:
// every access unit in a pack of its own (pack header, on key frames also a
// system header and the program stream map, then the video PES packets), with
// large access units split over several PES packets and the PTS on the first.
//
//   psmux::PsMuxerOptions options;
//   options.videoStreamType = psmux::kStreamTypeH265;
//   psmux::PsMuxer muxer(options);
//   muxer.AppendVideo(au, auSize, pts, psmux::ContainsKeyFrame(au, auSize, options.videoStreamType));
//   std::vector<uint8_t> pack = muxer.TakeBytes();  // one pack per Append call
//
// A plain object, used from one thread at a time.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "psformat/PsUnitWriter.h"

namespace psmux {

struct PsMuxerOptions {
    uint8_t videoStreamType = kStreamTypeH264;  // kStreamTypeH264 or kStreamTypeH265 (or any other byte)
    uint8_t audioStreamType = 0;                // kStreamTypeAudio90/91; 0: no audio stream in the map
    size_t maxPesPayload = 8000;                // payload bytes per video PES (clamped to what fits)
    int packStuffing = 0;                       // 0..7 stuffing bytes in each pack header
    bool ptsOnEveryPes = false;                 // repeat the PTS in the continuation PES packets
    bool headersOnEveryKeyFrame = true;         // system header + map on key frames (always on the first pack)
};

// True when an Annex B access unit holds an IDR/IRAP picture (H.264 NAL type
// 5; H.265 types 16-21), the frames recorders announce with a map.
bool ContainsKeyFrame(const uint8_t* au, size_t size, uint8_t videoStreamType);

class PsMuxer {
public:
    explicit PsMuxer(const PsMuxerOptions& options = PsMuxerOptions());

    // Appends one pack with the access unit (Annex B bytes) and its 33-bit
    // 90 kHz PTS. Returns the pack's size, 0 when size is 0.
    size_t AppendVideo(const uint8_t* au, size_t size, uint64_t pts, bool keyFrame);
    // Appends one pack with one audio PES (at most MaxPesPayload(5) bytes).
    // Returns the pack's size, 0 when there is no audio stream or the data
    // does not fit one PES.
    size_t AppendAudio(const uint8_t* data, size_t size, uint64_t pts);
    // Appends the program end code.
    void AppendProgramEnd();

    // The bytes appended since the last TakeBytes (whole packs).
    const std::vector<uint8_t>& Bytes() const { return m_out; }
    std::vector<uint8_t> TakeBytes();

    // The map entries this muxer announces.
    const std::vector<PsMapEntry>& Streams() const { return m_streams; }

private:
    void StartPack(uint64_t pts, bool withHeaders);

    PsMuxerOptions m_options;
    std::vector<PsMapEntry> m_streams;
    std::vector<uint8_t> m_out;
    bool m_headersWritten = false;
};

}  // namespace psmux
