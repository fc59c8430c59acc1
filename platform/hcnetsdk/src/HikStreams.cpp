#include "HikStreams.h"

#include <cstring>

#include "devicewire/LocalTime.h"

using namespace devicewire;

// The memset leaves every field not assigned below at zero. Any codec other than H.265 is reported
// as H.264.
NET_DVR_MEDIA_HEADER MakeMediaHeader(const WireOpenReply& reply, WORD systemFormat) {
    NET_DVR_MEDIA_HEADER header;
    std::memset(&header, 0, sizeof(header));
    std::memcpy(header.byTag, "QMH1", 4);
    header.wVersion = 1;
    header.wSystemFormat = systemFormat;
    header.wVideoFormat = reply.codec == WIRE_CODEC_H265 ? NET_DVR_VIDEO_H265 : NET_DVR_VIDEO_H264;
    header.wWidth = reply.width;
    header.wHeight = reply.height;
    header.dwFrameRate = reply.frameRate;
    return header;
}

HikLiveView::HikLiveView(LONG handle, REALDATACALLBACK callback, void* user)
    : m_handle(handle), m_callback(callback), m_user(user), m_cutter(static_cast<uint32_t>(handle) + 1, 64, 1500) {}

void HikLiveView::Deliver(DWORD dataType, const uint8_t* data, size_t size) {
    if (m_callback) m_callback(m_handle, dataType, const_cast<BYTE*>(data), static_cast<DWORD>(size), m_user);
}

void HikLiveView::OnStreamReopened(const WireOpenReply&) {
    m_muxer.reset();
    m_audioType = 0;
}

void HikLiveView::OnFrame(const WireFrame& frame) {
    if (!m_muxer) {
        NET_DVR_MEDIA_HEADER header = MakeMediaHeader(m_stream.Reply(), 2);
        Deliver(NET_DVR_SYSHEAD, reinterpret_cast<const uint8_t*>(&header), sizeof(header));
    }
    // The stream map names the audio from its first packet on: the muxer
    // starts again with it, its next pack carrying the new map.
    const uint8_t audioType =
        !frame.audio ? m_audioType : frame.muLaw ? psmux::kStreamTypeAudio91 : psmux::kStreamTypeAudio90;
    if (!m_muxer || audioType != m_audioType) {
        psmux::PsMuxerOptions options;
        options.videoStreamType =
            m_stream.Reply().codec == WIRE_CODEC_H265 ? psmux::kStreamTypeH265 : psmux::kStreamTypeH264;
        options.audioStreamType = audioType;
        m_muxer = std::make_unique<psmux::PsMuxer>(options);
        m_audioType = audioType;
    }
    const uint64_t pts = static_cast<uint64_t>(frame.pts) & 0x1FFFFFFFFull;
    if (frame.audio)
        m_muxer->AppendAudio(frame.data, frame.size, pts);
    else
        m_muxer->AppendVideo(frame.data, frame.size, pts, frame.key);
    std::vector<uint8_t> pack = m_muxer->TakeBytes();
    m_cutter.Cut(pack.data(), pack.size(),
                 [this](const uint8_t* data, size_t size) { Deliver(NET_DVR_STREAMDATA, data, size); });
}

void HikPlayback::SetCallback(PLAYESCALLBACK callback, void* user) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_callback = callback;
    m_user = user;
}

// The callback and its user pointer are copied as a pair under the lock, then called without it,
// so a callback may itself call SetCallback without deadlocking.
void HikPlayback::Deliver(NET_DVR_PACKET_INFO_EX& packet) {
    PLAYESCALLBACK callback;
    void* user;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        callback = m_callback;
        user = m_user;
    }
    if (callback) callback(m_handle, &packet, user);
}

void HikPlayback::OnFrame(const WireFrame& frame) {
    const WireOpenReply& reply = m_stream.Reply();
    NET_DVR_PACKET_INFO_EX packet;
    std::memset(&packet, 0, sizeof(packet));
    packet.wWidth = reply.width;
    packet.wHeight = reply.height;
    packet.dwFrameRate = reply.frameRate;
    if (!m_headerSent) {
        m_headerSent = true;
        NET_DVR_MEDIA_HEADER header = MakeMediaHeader(reply, 1);
        packet.dwPacketType = NET_DVR_PACKET_HEADER;
        packet.dwPacketSize = sizeof(header);
        packet.pPacketBuffer = reinterpret_cast<BYTE*>(&header);
        Deliver(packet);
    }
    std::tm tm{};
    int millis = 0;
    MsToLocalTime(frame.wallClockMs, tm, millis);
    packet.dwTimeStamp = static_cast<DWORD>(static_cast<uint64_t>(frame.wallClockMs));
    packet.dwTimeStampHigh = static_cast<DWORD>(static_cast<uint64_t>(frame.wallClockMs) >> 32);
    packet.dwYear = static_cast<DWORD>(tm.tm_year + 1900);
    packet.dwMonth = static_cast<DWORD>(tm.tm_mon + 1);
    packet.dwDay = static_cast<DWORD>(tm.tm_mday);
    packet.dwHour = static_cast<DWORD>(tm.tm_hour);
    packet.dwMinute = static_cast<DWORD>(tm.tm_min);
    packet.dwSecond = static_cast<DWORD>(tm.tm_sec);
    packet.dwMillisecond = static_cast<DWORD>(millis);
    if (frame.audio) {
        // A sound packet between the pictures: its own time, no frame number.
        packet.dwFrameNum = m_frameNumber;
        packet.dwFlag = frame.muLaw ? NET_DVR_PACKET_FLAG_MULAW : 0;
        packet.dwPacketType = NET_DVR_PACKET_AUDIO;
    } else {
        packet.dwFrameNum = m_frameNumber++;
        packet.dwFlag = frame.key ? 1 : 0;
        packet.dwPacketType = frame.key ? NET_DVR_PACKET_KEY_FRAME : NET_DVR_PACKET_FRAME;
    }
    packet.dwPacketSize = static_cast<DWORD>(frame.size);
    packet.pPacketBuffer = const_cast<BYTE*>(frame.data);
    Deliver(packet);
}
