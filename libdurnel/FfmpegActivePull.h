#pragma once
// The source for a URL that libdurnel opens itself: RTSP and RTMP live
// streams, files and any other URL the demuxer accepts. Chooses the RTSP
// transport, converts MP4-style packets to Annex-B (all but RTSP), paces
// URLs other than RTSP/RTMP at their frame rate, retries failed reads and
// seeks. Created and deleted by StreamClientImpl; Start on the caller's
// thread, ReadPacket on the read-loop thread (see DataParser).
#include "DataParser.h"
#include "FfmpegAnnexBFilter.h"

class FfmpegActivePull : public DataParser {
public:
    explicit FfmpegActivePull(int frameRateCtrl);
    ~FfmpegActivePull() override;

    int Start(const char* url, bool useTcp, StreamClientCallback* callback, const std::atomic<bool>* stopFlag) override;
    void Stop() override;
    int ReadPacket() override;
    int Seek(int positionMs) override;

private:
    void DeliverVideoPacket(AVPacket* packet, int64_t timestamp, int frameType) override;

    FfmpegAnnexBFilter m_filter;
};
