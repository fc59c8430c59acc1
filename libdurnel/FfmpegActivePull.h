#pragma once
// The source for a URL that libdurnel opens itself: RTSP and RTMP live
// streams, files and any other URL the demuxer accepts. Chooses the RTSP
// transport, converts MP4-style packets to Annex-B (all but RTSP), paces
// URLs other than RTSP/RTMP at their frame rate, retries failed reads and
// seeks. Created and deleted by StreamClientImpl; Start on the caller's
// thread, ReadPacket on the read-loop thread (see DataParser).
#include <string>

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
    // Opens m_url with the options of its scheme, finds the video stream and
    // sets codec, filter and pacing. Used by Start and by every reconnection.
    // 0 or -1 (logged).
    int OpenStream();
    int ReopenStream() override;
    const char* EventUrl() const override;
    void DeliverVideoPacket(AVPacket* packet, int64_t timestamp, int frameType) override;
    // Compares the start of the URL, lower-cased, with a lower-case scheme.
    bool UrlBeginsWith(const char* scheme) const;
    bool IsNetworkStream() const;
    int64_t GetDurationOfStream() const;

    FfmpegAnnexBFilter m_filter;
    std::string m_url;  // as given to Start; reconnections open it again
    bool m_useTcp = true;
};
