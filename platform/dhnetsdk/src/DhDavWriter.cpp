#include "DhDavWriter.h"

#include <ctime>

#include "devicewire/LocalTime.h"

using namespace devicewire;

namespace {

constexpr uint8_t kKindKeyFrame = 0xfd, kKindOtherFrame = 0xfc, kKindAudio = 0xf0;
// Header extensions: 0x82 the picture's size, 0x81 its codec and rate,
// 0x83 the sound's channels, codec and sample-rate index.
constexpr uint8_t kExtPictureSize = 0x82, kExtPictureCodec = 0x81, kExtAudio = 0x83;
constexpr uint8_t kCodecH264 = 0x02, kCodecH265 = 0x0c, kCodecALaw = 0x0e, kCodecMuLaw = 0x0a;
constexpr uint8_t kRate8000 = 0x02;
constexpr size_t kHeaderSize = 24, kTrailerSize = 8;
constexpr int64_t kG711BytesPerSecond = 8000;

void PutLe16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutLe32(std::vector<uint8_t>& out, uint32_t value) {
    PutLe16(out, value & 0xffff);
    PutLe16(out, value >> 16);
}

// The header's date: second, minute, hour, day, month and year since 2000
// in 6, 6, 5, 5, 4 and 6 bits.
uint32_t PackedDate(int64_t wallClockMs) {
    std::tm tm{};
    int millis = 0;
    MsToLocalTime(wallClockMs, tm, millis);
    const uint32_t year = static_cast<uint32_t>(tm.tm_year + 1900 - 2000) & 0x3f;
    return static_cast<uint32_t>(tm.tm_sec) | static_cast<uint32_t>(tm.tm_min) << 6 |
           static_cast<uint32_t>(tm.tm_hour) << 12 | static_cast<uint32_t>(tm.tm_mday) << 17 |
           static_cast<uint32_t>(tm.tm_mon + 1) << 22 | year << 26;
}

}  // namespace

void DhDavWriter::Open(const WireOpenReply& reply) {
    m_reply = reply;
    m_open = true;
    m_started = false;
    m_frameNumber = 0;
}

void DhDavWriter::Write(const WireFrame& frame) {
    if (!m_open) return;
    if (frame.audio)
        WriteAudio(frame);
    else
        WriteVideo(frame);
}

void DhDavWriter::WriteVideo(const WireFrame& frame) {
    if (!m_started) {
        if (!frame.key) return;
        m_started = true;
        m_startPts = frame.pts;
        m_date = PackedDate(frame.wallClockMs);
    }
    std::vector<uint8_t> extensions;
    if (frame.key) {
        extensions = {kExtPictureSize, 0, 0, 0};
        PutLe16(extensions, m_reply.width);
        PutLe16(extensions, m_reply.height);
        const uint8_t rate = static_cast<uint8_t>(m_reply.frameRate < 255 ? m_reply.frameRate : 255);
        extensions.insert(extensions.end(), {kExtPictureCodec, 0,
                                             m_reply.codec == WIRE_CODEC_H265 ? kCodecH265 : kCodecH264, rate});
    }
    Append(frame.key ? kKindKeyFrame : kKindOtherFrame, frame.pts, extensions, frame.data, frame.size);
}

void DhDavWriter::WriteAudio(const WireFrame& frame) {
    if (!m_started) return;
    const int64_t endPts = frame.pts + static_cast<int64_t>(frame.size) * 90000 / kG711BytesPerSecond;
    if (endPts <= m_startPts) return;
    size_t skip = 0;
    int64_t pts = frame.pts;
    if (pts < m_startPts) {
        skip = static_cast<size_t>((m_startPts - pts) * kG711BytesPerSecond / 90000);
        pts = m_startPts;
    }
    if (skip >= frame.size) return;
    const std::vector<uint8_t> extensions = {kExtAudio, 1, frame.muLaw ? kCodecMuLaw : kCodecALaw, kRate8000};
    Append(kKindAudio, pts, extensions, frame.data + skip, frame.size - skip);
}

void DhDavWriter::Append(uint8_t kind, int64_t pts90k, const std::vector<uint8_t>& extensions, const uint8_t* data,
                         size_t size) {
    const size_t headerStart = m_out.size();
    const uint32_t length = static_cast<uint32_t>(kHeaderSize + extensions.size() + size + kTrailerSize);
    const int64_t ms = pts90k > m_startPts ? (pts90k - m_startPts + 45) / 90 : 0;
    m_out.insert(m_out.end(), {'D', 'H', 'A', 'V', kind, 0, 0, 0});
    PutLe32(m_out, m_frameNumber++);
    PutLe32(m_out, length);
    PutLe32(m_out, m_date);
    PutLe16(m_out, static_cast<uint32_t>(ms) & 0xffff);
    m_out.push_back(static_cast<uint8_t>(extensions.size()));
    // The checksum: the sum of the header's other 23 bytes.
    uint8_t sum = 0;
    for (size_t i = headerStart; i < m_out.size(); ++i) sum = static_cast<uint8_t>(sum + m_out[i]);
    m_out.push_back(sum);
    m_out.insert(m_out.end(), extensions.begin(), extensions.end());
    m_out.insert(m_out.end(), data, data + size);
    m_out.insert(m_out.end(), {'d', 'h', 'a', 'v'});
    PutLe32(m_out, length);
}

std::vector<uint8_t> DhDavWriter::Take() {
    std::vector<uint8_t> out;
    out.swap(m_out);
    return out;
}
