/*
 * Wraps each video access unit or audio block in a program-stream pack and collects the packs in
 * m_out until TakeBytes hands them over. Both append calls go through StartPack, which writes the
 * pack header and, where due, the system header and map. Audio and video share m_headersWritten,
 * so whichever is appended first carries the headers.
 */
#include "psformat/PsMuxer.h"

#include <algorithm>

namespace psmux {

bool ContainsKeyFrame(const uint8_t* au, size_t size, uint8_t videoStreamType) {
    for (size_t i = 0; i + 3 < size; ++i) {
        if (au[i] != 0 || au[i + 1] != 0 || au[i + 2] != 1) continue;
        const uint8_t header = au[i + 3];
        if (videoStreamType == kStreamTypeH265) {
            const int type = (header >> 1) & 0x3F;
            if (type >= 16 && type <= 21) return true;
        } else if ((header & 0x1F) == 5) {
            return true;
        }
    }
    return false;
}

PsMuxer::PsMuxer(const PsMuxerOptions& options) : m_options(options) {
    // The lower bound of 1 keeps the loop in AppendVideo advancing; a step of 0 would never end.
    // The upper bound is 65527, which leaves room for the 5 PTS bytes.
    m_options.maxPesPayload = std::min(std::max<size_t>(m_options.maxPesPayload, 1), MaxPesPayload(5));
    m_streams.push_back(PsMapEntry{m_options.videoStreamType, kVideoStreamId, {}});
    if (m_options.audioStreamType != 0) m_streams.push_back(PsMapEntry{m_options.audioStreamType, kAudioStreamId, {}});
}

void PsMuxer::StartPack(uint64_t pts, bool withHeaders) {
    WritePackHeader(m_out, pts, 25000, m_options.packStuffing);
    if (withHeaders || !m_headersWritten) {
        WriteSystemHeader(m_out, m_streams);
        WriteProgramStreamMap(m_out, m_streams);
        m_headersWritten = true;
    }
}

size_t PsMuxer::AppendVideo(const uint8_t* au, size_t size, uint64_t pts, bool keyFrame) {
    if (!au || size == 0) return 0;
    const size_t before = m_out.size();
    StartPack(pts, keyFrame && m_options.headersOnEveryKeyFrame);
    // With the default of 8000, a 20000-byte unit becomes payloads of 8000, 8000 and 4000.
    for (size_t offset = 0; offset < size; offset += m_options.maxPesPayload) {
        const bool first = offset == 0;
        const size_t chunk = std::min(m_options.maxPesPayload, size - offset);
        WritePes(m_out, kVideoStreamId, au + offset, chunk, first || m_options.ptsOnEveryPes, pts, first);
    }
    return m_out.size() - before;
}

size_t PsMuxer::AppendAudio(const uint8_t* data, size_t size, uint64_t pts) {
    if (m_options.audioStreamType == 0 || !data || size == 0 || size > MaxPesPayload(5)) return 0;
    const size_t before = m_out.size();
    StartPack(pts, false);
    WritePes(m_out, kAudioStreamId, data, size, true, pts, true);
    return m_out.size() - before;
}

void PsMuxer::AppendProgramEnd() { WriteProgramEnd(m_out); }

std::vector<uint8_t> PsMuxer::TakeBytes() {
    std::vector<uint8_t> bytes;
    // The swap empties m_out but leaves m_headersWritten set, so later packs do not repeat the
    // headers merely because the bytes were taken.
    bytes.swap(m_out);
    return bytes;
}

}  // namespace psmux
