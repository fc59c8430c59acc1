#include "psformat/PsPackAssembler.h"

#include <cstring>

namespace {

const unsigned char kProgramEnd = 0xB9;
const unsigned char kPackHeader = 0xBA;
const unsigned char kPrivateStream1 = 0xBD;
const int kFixedPesHeader = 9;  // start code, stream id, length, flags, header data length

bool IsVideoStreamId(unsigned char id) { return id >= 0xE0 && id <= 0xEF; }
bool IsStartCode(const unsigned char* p) { return p[0] == 0 && p[1] == 0 && p[2] == 1; }

}  // namespace

PsPackAssembler::PsPackAssembler(PsFrameDemuxer* demuxer)
    : m_demuxer(demuxer), m_pack(new unsigned char[kPackBufferSize]()) {}

void PsPackAssembler::TakeChunk(const unsigned char* data, int size) {
    if (!data || size < 4) return;
    // A pack header at the start of a chunk ends the pack collected so far,
    // whole or not.
    if (m_length > 0 && IsStartCode(data) && data[3] == kPackHeader) HandOver();
    if (size >= kPackBufferSize - m_length) return;
    std::memcpy(m_pack.get() + m_length, data, static_cast<size_t>(size));
    m_length += size;
    if (WalkUnits()) HandOver();
}

void PsPackAssembler::HandOver() {
    if (m_demuxer) m_demuxer->InputData(m_pack.get(), m_length);
    m_length = 0;
    m_walked = 0;
    m_walkStopped = false;
    m_videoInPack = false;
    m_lastVideoFull = false;
}

bool PsPackAssembler::WalkUnits() {
    while (!m_walkStopped && m_length - m_walked >= 4) {
        const unsigned char* unit = m_pack.get() + m_walked;
        const int left = m_length - m_walked;
        if (!IsStartCode(unit) || unit[3] < kProgramEnd) {
            // Not a unit start: the units' lengths no longer tell where the
            // pack ends.
            m_walkStopped = true;
            break;
        }
        const unsigned char code = unit[3];
        if (code == kPackHeader && m_walked > 0) {
            // The next pack begins inside this chunk: the pack before it is
            // whole by its own end.
            const int next = m_walked;
            if (m_demuxer) m_demuxer->InputData(m_pack.get(), next);
            std::memmove(m_pack.get(), m_pack.get() + next, static_cast<size_t>(m_length - next));
            m_length -= next;
            m_walked = 0;
            m_videoInPack = false;
            m_lastVideoFull = false;
            continue;
        }
        int length;
        if (code == kProgramEnd) {
            length = 4;
        } else if (code == kPackHeader) {
            if (left < 14) break;
            length = 14 + (unit[13] & 7);
        } else {
            if (left < 6) break;
            const int declared = (unit[4] << 8) | unit[5];
            if (declared == 0 && code >= kPrivateStream1) {
                // A PES without its length runs to the next unit.
                m_walkStopped = true;
                break;
            }
            length = 6 + declared;
        }
        if (length > left) break;  // the unit's end is still to come
        if (IsVideoStreamId(code) && length >= kFixedPesHeader) {
            const int payload = length - kFixedPesHeader - unit[8];
            m_videoInPack = true;
            m_lastVideoFull = payload >= m_largestVideoPayload;
            if (payload > m_largestVideoPayload) m_largestVideoPayload = payload;
        }
        m_walked += length;
    }
    return !m_walkStopped && m_walked == m_length && m_videoInPack && !m_lastVideoFull;
}
