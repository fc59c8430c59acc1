#pragma once
// Converts MP4-style (length-prefixed) H.264/H.265 packets to Annex-B byte
// streams with FFmpeg's "h264_mp4toannexb" / "hevc_mp4toannexb" bitstream
// filters. Streams that already are Annex-B pass through unchanged. Used on
// the read-loop thread only.
#include "FfmpegHandles.h"

struct AVCodecParameters;
struct AVRational;

class FfmpegAnnexBFilter {
public:
    FfmpegAnnexBFilter() = default;
    FfmpegAnnexBFilter(const FfmpegAnnexBFilter&) = delete;
    FfmpegAnnexBFilter& operator=(const FfmpegAnnexBFilter&) = delete;

    // 0 on success, -1 (logged) when the filter cannot be set up.
    int Open(const char* filterName, const AVCodecParameters* codecpar, AVRational timeBase);
    void Close();
    bool IsOpen() const { return m_context != nullptr; }
    // Feeds one packet (its reference is taken); -1 (logged) when the filter
    // refuses it.
    int Send(AVPacket* packet);
    // The next filtered packet, valid until the next Receive; nullptr once the
    // filter needs more input. Frees the packet it returned before.
    const AVPacket* Receive();

private:
    FfmpegBsfPtr m_context;
    FfmpegPacketPtr m_output;
};
