#pragma once
// Converts MP4-style (length-prefixed) H.264/H.265 packets to Annex-B byte
// streams with FFmpeg's "h264_mp4toannexb" / "hevc_mp4toannexb" bitstream
// filters. Streams that already are Annex-B pass through unchanged. Used on
// the read-loop thread only.
#include <functional>

struct AVBSFContext;
struct AVCodecParameters;
struct AVPacket;
struct AVRational;

class FfmpegAnnexBFilter {
public:
    FfmpegAnnexBFilter() = default;
    ~FfmpegAnnexBFilter();
    FfmpegAnnexBFilter(const FfmpegAnnexBFilter&) = delete;
    FfmpegAnnexBFilter& operator=(const FfmpegAnnexBFilter&) = delete;

    // 0 on success, -1 (logged) when the filter cannot be set up.
    int Open(const char* filterName, const AVCodecParameters* codecpar, AVRational timeBase);
    void Close();
    bool IsOpen() const { return m_context != nullptr; }
    // Feeds one packet (its reference is taken) and hands every filtered
    // packet to deliver; the filtered packet is freed right after the call.
    void Filter(AVPacket* packet, const std::function<void(const AVPacket&)>& deliver);

private:
    AVBSFContext* m_context = nullptr;
    AVPacket* m_output = nullptr;
};
